// The tab "Паспорт" of the card parameters dialog.

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "dialogs/card_form_pages.h"
#include "dialogs/dialog_style.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using card_form::makeLabel;
using card_form::named;

// Builds one grid of six captioned line edits, with the two memory buttons under them. Each member
// edit pointer is assigned here, so Load, Store and the passport memory must not run before
// construction ends.
TCardFormPassportPage::TCardFormPassportPage(QWidget *AParent) : QWidget(AParent)
{
    auto *group = new QGroupBox(QStringLiteral("Паспорт"), this);
    auto *form = new QGridLayout(group);
    form->setVerticalSpacing(8);
    // The object names are also the names of the values in the passport memory.
    struct Row
    {
        const char *name;
        QString caption;
        // Points at the member to fill, so the loop below sets OperatorEdit and the others without
        // naming each one.
        QLineEdit **edit;
    };
    const Row rows[] = {
        {"OperatorEdit", QStringLiteral("Оператор"), &OperatorEdit},
        {"LaboratoryEdit", QStringLiteral("Лаборатория"), &LaboratoryEdit},
        {"MethodEdit", QStringLiteral("Метод анализа"), &MethodEdit},
        {"ParamEdit", QStringLiteral("Контролируемый параметр"), &ParamEdit},
        {"FactorEdit", QStringLiteral("Измен. факторы"), &FactorEdit},
        {"PeriodEdit", QStringLiteral("Период"), &PeriodEdit},
    };
    int r = 0;
    for (const Row &row : rows) {
        auto *edit = named(new QLineEdit(group), row.name);
        // setText truncates to this limit, so a longer passport line loaded from a card comes back
        // from Store cut to 80 characters.
        edit->setMaxLength(80);
        *row.edit = edit;
        form->addWidget(makeLabel(row.caption, group), r, 0);
        form->addWidget(edit, r, 1);
        ++r;
    }
    form->setColumnStretch(1, 1);

    Button3 = named(new QPushButton(QStringLiteral("Запомнить"), group), "Button3");
    Button4 = named(new QPushButton(QStringLiteral("Восстановить"), group), "Button4");
    FitButton(Button3, 110);
    FitButton(Button4, 110);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    // After the loop r is 6, so the button row takes the row under the last edit and spans both
    // columns.
    form->addLayout(buttons, r, 0, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);
    layout->addStretch(1);

    connect(Button3, &QPushButton::clicked, this, &TCardFormPassportPage::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TCardFormPassportPage::Button4Click);
}

// Copies only the six passport strings; no other part of the card is touched.
void TCardFormPassportPage::Load(const TCardDataModule &ACard)
{
    const TCardPasport &pasp = ACard.PaspData;
    OperatorEdit->setText(pasp.PaspOperator);
    LaboratoryEdit->setText(pasp.PaspLaboratory);
    MethodEdit->setText(pasp.PaspMethod);
    ParamEdit->setText(pasp.PaspParametr);
    FactorEdit->setText(pasp.PaspChangeFactors);
    PeriodEdit->setText(pasp.PaspPeriod);
}

// Overwrites all six passport strings from the edits, including empty ones.
void TCardFormPassportPage::Store(TCardDataModule &ACard) const
{
    TCardPasport &pasp = ACard.PaspData;
    pasp.PaspOperator = OperatorEdit->text();
    pasp.PaspLaboratory = LaboratoryEdit->text();
    pasp.PaspMethod = MethodEdit->text();
    pasp.PaspParametr = ParamEdit->text();
    pasp.PaspChangeFactors = FactorEdit->text();
    pasp.PaspPeriod = PeriodEdit->text();
}

// --- passport memory ---

void TCardFormPassportPage::StorePassport()
{
    // Without a store, or when OpenKey fails, the click silently saves nothing.
    if (!Reg || !Reg->OpenKey(true))
        return;
    for (const QLineEdit *edit :
         {OperatorEdit, LaboratoryEdit, MethodEdit, ParamEdit, FactorEdit, PeriodEdit})
        Reg->WriteString(edit->objectName(), edit->text());
    Reg->CloseKey();
}

void TCardFormPassportPage::RestorePassport()
{
    // Same guard as StorePassport: no store or a failed OpenKey leaves the edits as they are.
    if (!Reg || !Reg->OpenKey(true))
        return;
    for (QLineEdit *edit :
         {OperatorEdit, LaboratoryEdit, MethodEdit, ParamEdit, FactorEdit, PeriodEdit}) {
        const QString name = edit->objectName();
        QString text;
        // A missing value or a failed read gives empty text, so restoring clears that edit rather
        // than keeping what was typed.
        if (Reg->ValueExists(name)) {
            bool ok = false;
            text = Reg->ReadString(name, &ok);
            if (!ok)
                text.clear();
        }
        edit->setText(text);
    }
    Reg->CloseKey();
}

void TCardFormPassportPage::Button3Click()
{
    StorePassport();
}

void TCardFormPassportPage::Button4Click()
{
    RestorePassport();
}
