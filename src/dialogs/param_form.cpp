/*
 * Edits the card's Settings in place. The constructor builds the controls and ends with
 * FormCreate, which copies the current settings into them. Button1Click writes every control back
 * and accepts. Button2Click only resets the controls to defaults, and nothing is stored until
 * Принять is pressed. Closing the window any other way rejects it and changes no setting.
 */
#include "dialogs/param_form.h"

#include "card/card_data_module.h"
#include "card/special_causes.h"
#include "dialogs/dialog_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QStringList TParamForm::FormatNames()
{
    // The index of each entry is its FloatFormat code and shows index + 1 decimals: code 2 is
    // "0.000".
    return {QStringLiteral("0.0"),      QStringLiteral("0.00"),    QStringLiteral("0.000"),
            QStringLiteral("0.0000"),   QStringLiteral("0.00000"), QStringLiteral("0.000000"),
            QStringLiteral("0.0000000")};
}

QStringList TParamForm::StartActionNames()
{
    // Listed in the order of the StartAction codes 0 … 3.
    return {QStringLiteral("Нет"), QStringLiteral("Загрузка последнего файла карты"),
            QStringLiteral("Вызов диалога загрузки файла карты"),
            QStringLiteral("Вызов диалога создания карты")};
}

TParamForm::TParamForm(TCardDataModule &ACard, QWidget *AParent) : QDialog(AParent), m_card(ACard)
{
    setObjectName(QStringLiteral("ParamForm"));
    setWindowTitle(QStringLiteral("Настройки"));
    setFont(DialogFont(12));

    FormatBox = new QComboBox(this);
    FormatBox->setObjectName(QStringLiteral("FormatBox"));
    FormatBox->addItems(FormatNames());
    StartBox = new QComboBox(this);
    StartBox->setObjectName(QStringLiteral("StartBox"));
    StartBox->addItems(StartActionNames());
    AutoCalcBox =
        new QCheckBox(QStringLiteral("Автоперерасчет карты при вводе данных из файлов"), this);
    AutoCalcBox->setObjectName(QStringLiteral("AutoCalcBox"));
    AutoReloadBox =
        new QCheckBox(QStringLiteral("Автоперезагрузка данных при смене параметров карты"), this);
    AutoReloadBox->setObjectName(QStringLiteral("AutoReloadBox"));

    AskReasonBox =
        new QCheckBox(QStringLiteral("Спрашивать причину при выключении подгруппы"), this);
    AskReasonBox->setObjectName(QStringLiteral("AskReasonBox"));

    CheckCausesBox = new QCheckBox(QStringLiteral("Проверять критерии особых причин"), this);
    CheckCausesBox->setObjectName(QStringLiteral("CheckCausesBox"));
    auto *causes = new QHBoxLayout;
    causes->setContentsMargins(22, 0, 0, 0);
    causes->addWidget(new QLabel(QStringLiteral("Критерии"), this));
    // Box i + 1 stands for bit i of SpecialCauseMask; the same order is used when reading and
    // writing.
    for (int i = 0; i < SpecialCauseCriterionCount; ++i) {
        auto *box = new QCheckBox(QString::number(i + 1), this);
        box->setObjectName(QStringLiteral("CauseBox%1").arg(i + 1));
        CauseBoxes[static_cast<std::size_t>(i)] = box;
        causes->addWidget(box);
        // The choice of criteria means something only while the check is on.
        connect(CheckCausesBox, &QCheckBox::toggled, box, &QCheckBox::setEnabled);
    }
    causes->addStretch(1);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->addWidget(new QLabel(QStringLiteral("Формат вывода данных"), this), 0, 0);
    fields->addWidget(FormatBox, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Действие при запуске"), this), 1, 0);
    fields->addWidget(StartBox, 1, 1);
    AnalystEdit = new QLineEdit(this);
    AnalystEdit->setObjectName(QStringLiteral("AnalystEdit"));
    AnalystEdit->setPlaceholderText(QStringLiteral("имя входа в систему"));
    AnalystEdit->setToolTip(QStringLiteral("Записывается в историю изменений карты рядом с "
                                           "именем входа в систему"));
    fields->addWidget(new QLabel(QStringLiteral("Аналитик"), this), 2, 0);
    fields->addWidget(AnalystEdit, 2, 1);
    fields->setColumnStretch(1, 1);

    auto *top = new QVBoxLayout;
    top->setContentsMargins(10, 10, 10, 6);
    top->addLayout(fields);
    top->addSpacing(4);
    top->addWidget(AutoCalcBox);
    top->addWidget(AutoReloadBox);
    top->addWidget(AskReasonBox);
    top->addWidget(CheckCausesBox);
    top->addLayout(causes);
    top->addStretch(1);

    Button1 = new QPushButton(QStringLiteral("Принять"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("По умолчанию"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    FitButton(Button1, 100);
    FitButton(Button2, 100);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("BottomPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addLayout(top, 1);
    root->addWidget(panel);

    connect(Button1, &QPushButton::clicked, this, &TParamForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TParamForm::Button2Click);

    const QSize hint = sizeHint();
    // The window size is fixed at the larger of 411×173 and what the layout asks for.
    setFixedSize(std::max(411, hint.width()), std::max(173, hint.height()));

    // Runs after the connections are made, so the controls already respond to the values it sets.
    FormCreate();
}

void TParamForm::FormCreate()
{
    // Codes 7 … 10 (scientific) show the last pattern; −1 and other codes show none.
    const int format = std::min(6, m_card.Settings.FloatFormat);
    // A code of 9, for example, becomes index 6, the "0.0000000" entry.
    FormatBox->setCurrentIndex(format >= 0 ? format : -1);
    // Remembered so that Button1Click can tell whether the user chose another entry.
    m_shownFormat = FormatBox->currentIndex();
    // An unknown start code shows no entry; if left that way it is saved as −1.
    StartBox->setCurrentIndex(m_card.Settings.StartAction >= 0 &&
                                      m_card.Settings.StartAction < StartBox->count()
                                  ? m_card.Settings.StartAction
                                  : -1);
    AutoCalcBox->setChecked(m_card.Settings.AutoCalc);
    AutoReloadBox->setChecked(m_card.Settings.AutoReload);
    AskReasonBox->setChecked(m_card.Settings.AskExcludeReason);
    AnalystEdit->setText(m_card.Settings.AnalystName);
    CheckCausesBox->setChecked(m_card.Settings.CheckSpecialCauses);
    for (int i = 0; i < SpecialCauseCriterionCount; ++i) {
        QCheckBox *box = CauseBoxes[static_cast<std::size_t>(i)];
        // Takes bit i of the mask; for example, a mask of 5 checks boxes 1 and 3.
        box->setChecked((unsigned(m_card.Settings.SpecialCauseMask) >> i) & 1u);
        // Set directly because setChecked with an unchanged state emits no toggled signal, so the
        // connection alone could leave the boxes enabled.
        box->setEnabled(m_card.Settings.CheckSpecialCauses);
    }
}

void TParamForm::Button1Click()
{
    // A scientific format (7 … 10) shows as the last fixed entry; it is kept unless another
    // entry was chosen.
    if (FormatBox->currentIndex() != m_shownFormat || m_card.Settings.FloatFormat < 7)
        m_card.Settings.FloatFormat = FormatBox->currentIndex();
    // With no entry selected, −1 is stored.
    m_card.Settings.StartAction = StartBox->currentIndex();
    m_card.Settings.AutoCalc = AutoCalcBox->isChecked();
    m_card.Settings.AutoReload = AutoReloadBox->isChecked();
    m_card.Settings.AskExcludeReason = AskReasonBox->isChecked();
    // The name is stored with surrounding spaces removed.
    m_card.Settings.AnalystName = AnalystEdit->text().trimmed();
    m_card.Settings.CheckSpecialCauses = CheckCausesBox->isChecked();
    unsigned mask = 0;
    // Rebuilds the dialog's bits only from the boxes.
    for (int i = 0; i < SpecialCauseCriterionCount; ++i)
        if (CauseBoxes[static_cast<std::size_t>(i)]->isChecked())
            mask |= 1u << i;
    // Bits past the eighth are not the dialog's: they stay as the settings had them.
    m_card.Settings.SpecialCauseMask =
        int((unsigned(m_card.Settings.SpecialCauseMask) & ~SpecialCauseAllCriteria) | mask);
    // Accepts only after every setting is written.
    accept();
}

void TParamForm::Button2Click()
{
    // Defaults: "0.000" and loading the last card file. The analyst name is left as it is.
    FormatBox->setCurrentIndex(2);
    StartBox->setCurrentIndex(1);
    AutoCalcBox->setChecked(false);
    AutoReloadBox->setChecked(false);
    AskReasonBox->setChecked(true);
    CheckCausesBox->setChecked(false);
    // Every criterion is checked, although the boxes stay disabled because the check above is off.
    for (QCheckBox *box : CauseBoxes)
        box->setChecked(true);
}
