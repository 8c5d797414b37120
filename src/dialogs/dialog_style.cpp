/*
 * Gives the dialogs a common font and button width, and builds the OK/Cancel row they share.
 */
#include "dialogs/dialog_style.h"

#include "common/interface_fonts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>

QFont DialogFont(int APixelSize)
{
    QFont f;
    // The families are tried in the order the list gives them.
    f.setFamilies(InterfaceFontFamilies());
    f.setPixelSize(APixelSize);
    return f;
}

void FitButton(QAbstractButton *AButton, int AMinWidth)
{
    const int text = AButton->fontMetrics().horizontalAdvance(AButton->text());
    // 28 px is 14 on each side. A 50 px text with minimum 90 gives 90; an 80 px text gives 108.
    AButton->setMinimumWidth(std::max(AMinWidth, text + 28));
}

QPushButton *AddOkCancelButtons(QDialog *ADialog, QBoxLayout *ALayout, const QString &AOkText)
{
    auto *buttons = new QDialogButtonBox(ADialog);
    QPushButton *ok = buttons->addButton(AOkText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    // As the default button, OK is the one Enter presses.
    ok->setDefault(true);
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    FitButton(ok);
    FitButton(cancel);
    // accept() is virtual: a dialog that checks its entries first keeps doing so.
    QObject::connect(buttons, &QDialogButtonBox::accepted, ADialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, ADialog, &QDialog::reject);
    // Added last, so the buttons sit below whatever the layout already holds.
    ALayout->addWidget(buttons);
    return ok;
}
