#include "dialogs/card_custom_form.h"

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "card/settings_store.h"
#include "chrom/chrom_module.h"
#include "chrom/language_lines.h"
#include "dialogs/dialog_style.h"
#include "dialogs/float_edit.h"
#include "dialogs/spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tab positions: "Паспорт", "Карта", "Автоввод".
constexpr int PassportTab = 0;
constexpr int CardTab = 1;
constexpr int AutoTab = 2;

const QString NotSetComponent = QStringLiteral("Не задан");

// List texts are kept one entry per line, each line ended by CR LF.
QString joinLines(const QComboBox *ABox)
{
    QString text;
    for (int i = 0; i < ABox->count(); ++i)
        text += ABox->itemText(i) + QStringLiteral("\r\n");
    return text;
}

QLabel *makeLabel(const QString &AText, QWidget *AParent, const char *AName = nullptr)
{
    auto *label = new QLabel(AText, AParent);
    if (AName)
        label->setObjectName(QString::fromLatin1(AName));
    return label;
}

template <typename W> W *named(W *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// Passport memory: value names in the order they are written.
const char *const PassportValueNames[] = {"OperatorEdit", "LaboratoryEdit", "MethodEdit",
                                          "ParamEdit",    "FactorEdit",     "PeriodEdit"};

} // namespace

TCardCustomForm::TCardCustomForm(TCardDataModule &ACard, QWidget *AParent,
                                 const TDialogHooks &AHooks, std::unique_ptr<SettingsStore> AReg)
    : QDialog(AParent), m_card(ACard), m_hooks(AHooks.withDefaults()), Reg(std::move(AReg))
{
    setObjectName(QStringLiteral("CardCustomForm"));
    setWindowTitle(QStringLiteral("Настройка параметров карты"));
    setFont(DialogFont(12));

    PageControl = named(new QTabWidget(this), "PageControl");
    TabSheet3 = named(new QWidget, "TabSheet3");
    TabSheet1 = named(new QWidget, "TabSheet1");
    TabSheet2 = named(new QWidget, "TabSheet2");
    BuildPassportTab(TabSheet3);
    BuildCardTab(TabSheet1);
    BuildAutoTab(TabSheet2);
    PageControl->addTab(TabSheet3, QStringLiteral("Паспорт"));
    PageControl->addTab(TabSheet1, QStringLiteral("Карта"));
    PageControl->addTab(TabSheet2, QStringLiteral("Автоввод"));

    ChangeCardButton = named(new QPushButton(QStringLiteral("Принять"), this), "ChangeCardButton");
    ChangeCardButton->setDefault(true);
    Button1 = named(new QPushButton(QStringLiteral("Отмена"), this), "Button1");
    for (QPushButton *b : {ChangeCardButton, Button1})
        FitButton(b);
    NewCardCheckBox = named(new QCheckBox(this), "NewCardCheckBox");
    NewCardCheckBox->setVisible(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(NewCardCheckBox);
    buttons->addStretch(1);
    buttons->addWidget(ChangeCardButton);
    buttons->addWidget(Button1);
    buttons->addStretch(1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 8);
    root->addWidget(PageControl, 1);
    root->addLayout(buttons);

    connect(ChangeCardButton, &QPushButton::clicked, this, &TCardCustomForm::ChangeCardButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TCardCustomForm::Button1Click);

    // Fixed size: the designed client area, or more where this system's font needs it.
    const QSize hint = sizeHint();
    setFixedSize(std::max(720, hint.width()), std::max(385, hint.height()));

    FormCreate();
}

TCardCustomForm::~TCardCustomForm() = default;

bool TCardCustomForm::execFor(TCardDataModule &ACard, QWidget *AParent, const TDialogHooks &AHooks)
{
    {
        TCardCustomForm form(ACard, AParent, AHooks);
        form.exec();
    }
    return ACard.CardIsAccept;
}

bool TCardCustomForm::Run(TCardDataModule &ACard, QWidget *AParent, const QString &ACardFile,
                          bool *ANewCard, const TDialogHooks &AHooks)
{
    TCardCustomForm form(ACard, AParent, AHooks);
    form.SetCardFile(ACardFile);
    const bool accepted = form.exec() == QDialog::Accepted;
    if (ANewCard)
        *ANewCard = accepted && form.NewCardChosen();
    return accepted;
}

void TCardCustomForm::SetCardFile(const QString &AFileName)
{
    NewCardCheckBox->setVisible(!AFileName.isEmpty());
    NewCardCheckBox->setChecked(false);
    NewCardCheckBox->setText(
        QStringLiteral("Новая карта (файл %1 не изменится)").arg(QFileInfo(AFileName).fileName()));
    NewCardCheckBox->setToolTip(
        QStringLiteral("Принять параметры как новую карту: при сохранении программа спросит "
                       "имя файла, а карта в файле %1 останется прежней.")
            .arg(QDir::toNativeSeparators(AFileName)));
    if (!AFileName.isEmpty())
        setWindowTitle(QStringLiteral("Настройка параметров карты — ") +
                       QFileInfo(AFileName).fileName());
}

bool TCardCustomForm::NewCardChosen() const
{
    return NewCardCheckBox->isVisible() && NewCardCheckBox->isChecked();
}

// --- building ---

void TCardCustomForm::BuildCardTab(QWidget *ATab)
{
    // "Тип контрольной карты"
    auto *typeGroup = new QGroupBox(QStringLiteral("Тип контрольной карты"), ATab);
    CardTypeSelectBox = named(new QComboBox(typeGroup), "CardTypeSelectBox");
    RPercentCheckBox = named(new QCheckBox(QStringLiteral("Размах в %(относительный)"), typeGroup),
                             "RPercentCheckBox");
    RPercentCheckBox->setEnabled(false);
    auto *typeLayout = new QHBoxLayout(typeGroup);
    typeLayout->addWidget(CardTypeSelectBox, 1);
    typeLayout->addSpacing(12);
    typeLayout->addWidget(RPercentCheckBox);

    // "Стандартные значения"
    StandartValuesBox =
        named(new QGroupBox(QStringLiteral("Стандартные значения"), ATab), "StandartValuesBox");
    StandartValueCheckBox =
        named(new QCheckBox(QStringLiteral("Стандартные значения заданы"), StandartValuesBox),
              "StandartValueCheckBox");
    XStandart = named(new TFloatEdit(m_card.FormatLocale, StandartValuesBox), "XStandart");
    RStandart = named(new TFloatEdit(m_card.FormatLocale, StandartValuesBox), "RStandart");
    RStandart->setMaxLength(10);
    SStandart = named(new TFloatEdit(m_card.FormatLocale, StandartValuesBox), "SStandart");
    AverageLabel = makeLabel(QStringLiteral("Среднее"), StandartValuesBox, "AverageLabel");
    DiapasonLabel = makeLabel(QStringLiteral("Размах"), StandartValuesBox, "DiapasonLabel");
    SKOLabel = makeLabel(QStringLiteral("Внутригрупповое стандартное отклонение"),
                         StandartValuesBox, "SKOLabel");
    SKOLabel->setWordWrap(true);
    for (TFloatEdit *e : {XStandart, RStandart, SStandart})
        e->setFixedWidth(110);
    auto *stdLayout = new QGridLayout(StandartValuesBox);
    stdLayout->addWidget(StandartValueCheckBox, 0, 0, 1, 2);
    stdLayout->addWidget(AverageLabel, 1, 0);
    stdLayout->addWidget(XStandart, 1, 1);
    stdLayout->addWidget(DiapasonLabel, 2, 0);
    stdLayout->addWidget(RStandart, 2, 1);
    stdLayout->addWidget(SKOLabel, 3, 0);
    stdLayout->addWidget(SStandart, 3, 1);
    stdLayout->setColumnStretch(0, 1);
    stdLayout->setRowStretch(4, 1);

    // "Параметры подгрупп"
    auto *subGroup = new QGroupBox(QStringLiteral("Параметры подгрупп"), ATab);
    SubGroupEdit = named(new TSpinEdit(subGroup), "SubGroupEdit");
    SubGroupEdit->setRange(3, 1000);
    MeasureCountEdit = named(new TSpinEdit(subGroup), "MeasureCountEdit");
    MeasureCountEdit->setRange(2, 6);
    for (QSpinBox *s : {SubGroupEdit, MeasureCountEdit})
        s->setFixedWidth(70);
    SubGroupOnChromCount =
        named(new QCheckBox(QStringLiteral("По количеству хроматограмм"), subGroup),
              "SubGroupOnChromCount");
    auto *subLayout = new QGridLayout(subGroup);
    subLayout->addWidget(makeLabel(QStringLiteral("Подгрупп в карте"), subGroup), 0, 0);
    subLayout->addWidget(SubGroupEdit, 0, 1);
    subLayout->addWidget(SubGroupOnChromCount, 1, 0, 1, 2);
    subLayout->addWidget(makeLabel(QStringLiteral("Измерений в подгруппе"), subGroup), 2, 0);
    subLayout->addWidget(MeasureCountEdit, 2, 1);
    subLayout->setColumnStretch(0, 1);

    // "Данные"
    auto *dataGroup = new QGroupBox(QStringLiteral("Данные"), ATab);
    DataInputTypeBox = named(new QComboBox(dataGroup), "DataInputTypeBox");
    DataInputTypeBox->addItems(
        {QStringLiteral("Ручной ввод"), QStringLiteral("Автоматически (из папки)")});
    ChromTypeBox = named(new QComboBox(dataGroup), "ChromTypeBox");
    ChromTypeBox->addItems(
        {QStringLiteral("Все"), QStringLiteral("Анализ"), QStringLiteral("Градуировка")});
    ChromTypeLabel = makeLabel(QStringLiteral("Тип хроматограмм"), dataGroup, "ChromTypeLabel");
    auto *dataLayout = new QGridLayout(dataGroup);
    dataLayout->addWidget(makeLabel(QStringLiteral("Тип ввода данных"), dataGroup), 0, 0);
    dataLayout->addWidget(DataInputTypeBox, 0, 1);
    dataLayout->addWidget(ChromTypeLabel, 1, 0);
    dataLayout->addWidget(ChromTypeBox, 1, 1);
    dataLayout->setColumnStretch(1, 1);

    // "Выбор компонента и параметра для ввода"
    auto *compGroup = new QGroupBox(QStringLiteral("Выбор компонента и параметра для ввода"), ATab);
    SpeedButton1 = named(new QPushButton(QStringLiteral("Вручную"), compGroup), "SpeedButton1");
    SpeedButton1->setToolTip(QStringLiteral("Ввести название компонента вручную"));
    OpenChrom = named(new QPushButton(QStringLiteral("Из хроматограммы"), compGroup), "OpenChrom");
    OpenChrom->setToolTip(
        QStringLiteral("Загрузить наим.компонентов и концентрации из хроматограммы"));
    PrevCompButton = named(new QToolButton(compGroup), "PrevCompButton");
    PrevCompButton->setArrowType(Qt::LeftArrow);
    PrevCompButton->setToolTip(QStringLiteral("Предыдущий компонент"));
    NextCompButton = named(new QToolButton(compGroup), "NextCompButton");
    NextCompButton->setArrowType(Qt::RightArrow);
    NextCompButton->setToolTip(QStringLiteral("Следующий компонент"));
    PickBox = named(new QComboBox(compGroup), "PickBox");
    PickBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PickBox->setMinimumContentsLength(20);
    FitButton(SpeedButton1, 0);
    FitButton(OpenChrom, 0);
    ConcNumberSelectBox = named(new QComboBox(compGroup), "ConcNumberSelectBox");
    ConcNumberSelectBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ConcNumberSelectBox->setMinimumContentsLength(18);
    auto *compLayout = new QGridLayout(compGroup);
    auto *compButtons = new QHBoxLayout;
    compButtons->addWidget(makeLabel(QStringLiteral("Выбранный компонент"), compGroup));
    compButtons->addStretch(1);
    compButtons->addWidget(SpeedButton1);
    compButtons->addWidget(OpenChrom);
    auto *pickRow = new QHBoxLayout;
    pickRow->setSpacing(2);
    pickRow->addWidget(PrevCompButton);
    pickRow->addWidget(PickBox, 1);
    pickRow->addWidget(NextCompButton);
    compLayout->addLayout(compButtons, 0, 0);
    compLayout->addLayout(pickRow, 1, 0);
    compLayout->addWidget(makeLabel(QStringLiteral("Параметр"), compGroup), 0, 1);
    compLayout->addWidget(ConcNumberSelectBox, 1, 1);
    compLayout->setColumnStretch(0, 3);
    compLayout->setColumnStretch(1, 2);
    compLayout->setHorizontalSpacing(16);

    auto *right = new QVBoxLayout;
    right->addWidget(subGroup);
    right->addWidget(dataGroup);
    auto *grid = new QGridLayout(ATab);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);
    grid->addWidget(typeGroup, 0, 0, 1, 2);
    grid->addWidget(StandartValuesBox, 1, 0);
    grid->addLayout(right, 1, 1);
    grid->addWidget(compGroup, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    connect(CardTypeSelectBox, &QComboBox::currentIndexChanged, this,
            &TCardCustomForm::CardTypeSelectBoxChange);
    connect(PickBox, &QComboBox::currentIndexChanged, this,
            &TCardCustomForm::CardTypeSelectBoxChange);
    connect(StandartValueCheckBox, &QCheckBox::toggled, this,
            &TCardCustomForm::StandartValueCheckBoxClick);
    connect(SubGroupOnChromCount, &QCheckBox::toggled, this,
            &TCardCustomForm::SubGroupOnChromCountClick);
    connect(DataInputTypeBox, &QComboBox::currentIndexChanged, this,
            &TCardCustomForm::DataInputTypeBoxChange);
    connect(ChromTypeBox, &QComboBox::currentIndexChanged, this,
            &TCardCustomForm::ChromTypeBoxChange);
    connect(SpeedButton1, &QPushButton::clicked, this, &TCardCustomForm::SpeedButton1Click);
    connect(OpenChrom, &QPushButton::clicked, this, &TCardCustomForm::OpenChromClick);
    connect(PrevCompButton, &QToolButton::clicked, this, &TCardCustomForm::PrevCompButtonClick);
    connect(NextCompButton, &QToolButton::clicked, this, &TCardCustomForm::NextCompButtonClick);
}

void TCardCustomForm::BuildAutoTab(QWidget *ATab)
{
    auto *dirGroup = new QGroupBox(QStringLiteral("Папка хроматограмм"), ATab);
    ChromDirEdit = named(new QLineEdit(dirGroup), "ChromDirEdit");
    ChromDirBrowseButton = named(new QToolButton(dirGroup), "ChromDirBrowseButton");
    ChromDirBrowseButton->setText(QStringLiteral("…"));
    ChromDirBrowseButton->setToolTip(QStringLiteral("Выбор папки с хроматограммами"));
    ShowFileListButton =
        named(new QPushButton(QStringLiteral("Файлы"), dirGroup), "ShowFileListButton");
    ShowFileListButton->setToolTip(QStringLiteral("Показ списка хроматограмм в папке"));
    auto *dirLayout = new QHBoxLayout(dirGroup);
    dirLayout->setSpacing(2);
    dirLayout->addWidget(ChromDirEdit, 1);
    dirLayout->addWidget(ChromDirBrowseButton);
    dirLayout->addSpacing(8);
    dirLayout->addWidget(ShowFileListButton);
    FitButton(ShowFileListButton);

    auto *filterGroup = new QGroupBox(QStringLiteral("Выбор хроматограмм"), ATab);
    ChromFilterTypeBox = named(new QComboBox(filterGroup), "ChromFilterTypeBox");
    ChromFilterTypeBox->addItems({QStringLiteral("Все(по количеству)"),
                                  QStringLiteral("В диапазоне дат"),
                                  QStringLiteral("С начальной даты")});
    auto *filterLayout = new QHBoxLayout(filterGroup);
    filterLayout->addWidget(ChromFilterTypeBox);
    filterLayout->addStretch(1);

    DateGroupBox = named(new QGroupBox(QStringLiteral("Диапазон по дате"), ATab), "DateGroupBox");
    StartDateLabel = makeLabel(QStringLiteral("Начало"), DateGroupBox, "StartDateLabel");
    EndDateLabel = makeLabel(QStringLiteral("Конец"), DateGroupBox, "EndDateLabel");
    StartDateEdit = named(new QDateTimeEdit(DateGroupBox), "StartDateEdit");
    EndDateEdit = named(new QDateTimeEdit(DateGroupBox), "EndDateEdit");
    for (QDateTimeEdit *e : {StartDateEdit, EndDateEdit}) {
        e->setCalendarPopup(true);
        // The filter compares full date-times, so the time is shown and kept too.
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        e->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
        e->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
        e->setMinimumWidth(
            e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 48);
    }
    auto *dateLayout = new QHBoxLayout(DateGroupBox);
    dateLayout->addWidget(StartDateLabel);
    dateLayout->addWidget(StartDateEdit);
    dateLayout->addSpacing(16);
    dateLayout->addWidget(EndDateLabel);
    dateLayout->addWidget(EndDateEdit);
    dateLayout->addStretch(1);

    auto *autoGroup =
        new QGroupBox(QStringLiteral("Обновлять при добавлении новых хроматограмм"), ATab);
    AutoAddCheckBox = named(new QCheckBox(QStringLiteral("Включить автообновление"), autoGroup),
                            "AutoAddCheckBox");
    AutoDeleteCheckBox =
        named(new QCheckBox(QStringLiteral("Удалять устаревшие(по количеству)"), autoGroup),
              "AutoDeleteCheckBox");
    auto *autoLayout = new QVBoxLayout(autoGroup);
    autoLayout->addWidget(AutoAddCheckBox);
    autoLayout->addWidget(AutoDeleteCheckBox);

    auto *layout = new QVBoxLayout(ATab);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(dirGroup);
    layout->addWidget(filterGroup);
    layout->addWidget(DateGroupBox);
    layout->addWidget(autoGroup);
    layout->addStretch(1);

    connect(ChromDirBrowseButton, &QToolButton::clicked, this,
            &TCardCustomForm::ChromDirEditBeforeDialog);
    connect(ChromDirEdit, &QLineEdit::textChanged, this, &TCardCustomForm::ChromDirEditChange);
    connect(ShowFileListButton, &QPushButton::clicked, this,
            &TCardCustomForm::ShowFileListButtonClick);
    connect(ChromFilterTypeBox, &QComboBox::currentIndexChanged, this,
            &TCardCustomForm::ChromFilterTypeBoxChange);
    // Only the user's click resets the filter; loading the flag does not.
    connect(AutoAddCheckBox, &QCheckBox::clicked, this, &TCardCustomForm::AutoAddCheckBoxClick);
}

void TCardCustomForm::BuildPassportTab(QWidget *ATab)
{
    auto *group = new QGroupBox(QStringLiteral("Паспорт"), ATab);
    auto *form = new QGridLayout(group);
    form->setVerticalSpacing(8);
    struct Row
    {
        const char *name;
        QString caption;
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
    form->addLayout(buttons, r, 0, 1, 2);

    auto *layout = new QVBoxLayout(ATab);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(group);
    layout->addStretch(1);

    connect(Button3, &QPushButton::clicked, this, &TCardCustomForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TCardCustomForm::Button4Click);
}

// --- opening and closing ---

void TCardCustomForm::FormCreate()
{
    // Automatic input pauses while the card is being set up.
    m_card.AutoLoadRefresh = false;
    if (!Reg) {
        const SettingsStore *own = m_card.settingsStore();
        Reg = std::make_unique<SettingsStore>(own ? own->keyPath() : ProgramSettingsKey(),
                                              own ? own->iniFile() : QString());
    }
    PageControl->setCurrentIndex(CardTab);
    m_chromLoaded = false;
    FillCardTypes();
    CardToDialog();
    ApplyCardTypeLayout();
    DataInputTypeBoxChange();
    ChromFilterTypeBoxChange();
    SubGroupOnChromCountClick();
    if (!m_card.LastChromFileName.isEmpty() && QFileInfo(m_card.LastChromFileName).isFile())
        m_chromOpenFileName = m_card.LastChromFileName;
}

void TCardCustomForm::done(int r)
{
    // However the dialog closes, automatic input may run again.
    m_card.AutoLoadRefresh = true;
    QDialog::done(r);
}

void TCardCustomForm::FillCardTypes()
{
    QScopedValueRollback guard(m_updating, true);
    CardTypeSelectBox->clear();
    for (int t = 0; t <= 4; ++t)
        CardTypeSelectBox->addItem(
            TCardDataModule::DecodeCardType(TCardDataModule::ConvertCardType(t)));
    CardTypeSelectBox->setCurrentIndex(-1);
}

void TCardCustomForm::setDateEdit(QDateTimeEdit *AEdit, double AValue, QDateTime *ALoaded,
                                  double *AStored)
{
    QDateTime dt = cardtime::ToDateTime(AValue);
    if (!dt.isValid())
        dt = QDateTime::currentDateTime();
    AEdit->setDateTime(dt);
    *ALoaded = AEdit->dateTime();
    *AStored = AValue;
}

double TCardCustomForm::dateEditValue(const QDateTimeEdit *AEdit, const QDateTime &ALoaded,
                                      double AStored) const
{
    // An untouched picker gives back the card's own value, to the last bit.
    if (AEdit->dateTime() == ALoaded)
        return AStored;
    return cardtime::FromDateTime(AEdit->dateTime());
}

void TCardCustomForm::CardToDialog()
{
    QScopedValueRollback guard(m_updating, true);
    const TMeasure &src = m_card.SourceData;
    const TCardPasport &pasp = m_card.PaspData;

    SubGroupEdit->setValue(src.SubGroupCountUser);
    MeasureCountEdit->setValue(src.MeasureCount);
    StandartValueCheckBox->setChecked(src.StandartYes);
    XStandart->setValue(src.Standart_X);
    RStandart->setValue(src.Standart_R);
    SStandart->setValue(src.Standart_S);
    const int type = TCardDataModule::ConvertCardTypeBack(src.CardType);
    CardTypeSelectBox->setCurrentIndex(type >= 0 && type <= 4 ? type : -1);
    RPercentCheckBox->setChecked(src.RInPercent);

    OperatorEdit->setText(pasp.PaspOperator);
    LaboratoryEdit->setText(pasp.PaspLaboratory);
    MethodEdit->setText(pasp.PaspMethod);
    ParamEdit->setText(pasp.PaspParametr);
    FactorEdit->setText(pasp.PaspChangeFactors);
    PeriodEdit->setText(pasp.PaspPeriod);

    auto inRange = [](const QComboBox *box, int i) { return i >= 0 && i < box->count() ? i : -1; };
    DataInputTypeBox->setCurrentIndex(inRange(DataInputTypeBox, pasp.DataInputType));
    SubGroupOnChromCount->setChecked(pasp.SubGroupCountOnChroms);
    ChromFilterTypeBox->setCurrentIndex(inRange(ChromFilterTypeBox, pasp.ChromFilterType));
    setDateEdit(StartDateEdit, pasp.DateDiapStart, &m_startLoaded, &m_startStored);
    setDateEdit(EndDateEdit, pasp.DateDiapEnd, &m_endLoaded, &m_endStored);
    // What the card takes now: a card of another type that never chose takes all.
    ChromTypeBox->setCurrentIndex(inRange(ChromTypeBox, pasp.ChromKind(src.CardType)));
    AutoAddCheckBox->setChecked(pasp.AutoAddChroms);
    // The filter can be chosen only while auto-update is off; the loaded filter stays shown.
    ChromFilterTypeBox->setEnabled(!pasp.AutoAddChroms);
    AutoDeleteCheckBox->setChecked(pasp.AutoDeleteChroms);

    PickBox->clear();
    const QStringList comps = SplitTextLines(pasp.CompList);
    if (comps.isEmpty()) {
        PickBox->addItem(pasp.CompName.isEmpty() ? NotSetComponent : pasp.CompName);
        PickBox->setCurrentIndex(0);
    } else {
        PickBox->addItems(comps);
        int index = pasp.CompIndex;
        // A stored index outside the list would lose the component; find it by its name.
        if (index < 0 || index >= comps.size())
            index = comps.indexOf(pasp.CompName);
        PickBox->setCurrentIndex(index);
    }

    const QStringList kinds = SplitTextLines(pasp.ConcList);
    if (!kinds.isEmpty()) {
        ConcNumberSelectBox->clear();
        ConcNumberSelectBox->addItems(kinds);
        ConcNumberSelectBox->setCurrentIndex(inRange(ConcNumberSelectBox, pasp.ConcIndex));
    }

    ChromDirEdit->setText(pasp.ChromDir);
    // Loading the folder is an edit of the field like any other: it becomes the last folder.
    ChromDirEditChange();

    FillValueKinds();
}

void TCardCustomForm::DialogToCard()
{
    TMeasure &src = m_card.SourceData;
    TCardPasport &pasp = m_card.PaspData;

    src.SubGroupCountUser = SubGroupEdit->value();
    src.SubGroupCount = SubGroupEdit->value();
    src.MeasureCount = MeasureCountEdit->value();
    src.StandartYes = StandartValueCheckBox->isChecked();
    src.Standart_X = XStandart->value();
    src.Standart_R = RStandart->value();
    src.Standart_S = SStandart->value();
    // A card of a type this dialog does not offer keeps its type unless another is chosen.
    if (CardTypeSelectBox->currentIndex() >= 0)
        src.CardType = TCardDataModule::ConvertCardType(CardTypeSelectBox->currentIndex());
    // The relative range is the range card's choice; a box hidden by another type is not one.
    src.RInPercent = RPercentCheckBox->isChecked() && src.CardType == TCardType::cardttypeR;

    pasp.PaspOperator = OperatorEdit->text();
    pasp.PaspLaboratory = LaboratoryEdit->text();
    pasp.PaspMethod = MethodEdit->text();
    pasp.PaspParametr = ParamEdit->text();
    pasp.PaspChangeFactors = FactorEdit->text();
    pasp.PaspPeriod = PeriodEdit->text();

    pasp.CompName = PickBox->currentText();
    pasp.CompList = joinLines(PickBox);
    pasp.CompIndex = PickBox->currentIndex();
    pasp.ConcIndex = ConcNumberSelectBox->currentIndex();
    pasp.ConcList = joinLines(ConcNumberSelectBox);
    pasp.ChromDir = ChromDirEdit->text();
    pasp.DataInputType = DataInputTypeBox->currentIndex();
    pasp.SubGroupCountOnChroms = SubGroupOnChromCount->isChecked();
    pasp.ChromFilterType = ChromFilterTypeBox->currentIndex();
    pasp.DateDiapStart = dateEditValue(StartDateEdit, m_startLoaded, m_startStored);
    pasp.DateDiapEnd = dateEditValue(EndDateEdit, m_endLoaded, m_endStored);
    pasp.XGasCardType = ChromTypeBox->currentIndex();
    // The box is offered for every card type and was shown: it counts for every type now.
    pasp.ChromTypeForAll = true;
    pasp.AutoAddChroms = AutoAddCheckBox->isChecked();
    pasp.AutoDeleteChroms = AutoDeleteCheckBox->isChecked();
}

// --- layout per card type ---

QStringList TCardCustomForm::ValueKindNames(int ACardTypeIndex, bool AChromNames,
                                            const QString &AConc1, const QString &AConc2)
{
    const QStringList peak = {QStringLiteral("Площадь"), QStringLiteral("Высота"),
                              QStringLiteral("Время удерживания")};
    switch (TCardDataModule::ConvertCardType(ACardTypeIndex)) {
    case TCardType::cardttypeRSpirt:
        return QStringList{QStringLiteral("Концентрация, % об."),
                           QStringLiteral("Концентрация, мг/дм3")} +
               peak;
    case TCardType::cardttypeXGas:
        return QStringList{QStringLiteral("Концентрация,% мол.")} + peak;
    default:
        if (AChromNames)
            return QStringList{AConc1, AConc2} + peak;
        return QStringList{QStringLiteral("Концентрация 1"), QStringLiteral("Концентрация 2")} +
               peak;
    }
}

void TCardCustomForm::FillValueKinds()
{
    QScopedValueRollback guard(m_updating, true);
    const QString chosen = ConcNumberSelectBox->currentText();
    ConcNumberSelectBox->clear();
    ConcNumberSelectBox->addItems(
        ValueKindNames(CardTypeSelectBox->currentIndex(), m_chromLoaded, m_concName1, m_concName2));
    const int keep = ConcNumberSelectBox->findText(chosen, Qt::MatchExactly);
    ConcNumberSelectBox->setCurrentIndex(keep >= 0 ? keep : 0);
}

void TCardCustomForm::ApplyCardTypeLayout()
{
    QScopedValueRollback guard(m_updating, true);
    const int type = CardTypeSelectBox->currentIndex();
    if (type >= 0 && type <= 4) {
        struct Layout
        {
            bool x, r;
            QString sko;
        };
        const QString within = QStringLiteral("Внутригрупповое стандартное отклонение");
        const Layout layouts[] = {
            {true, true, within},
            {false, false, QStringLiteral("Оценка стандартного отклонения промеж. прецизионности")},
            {false, false, within},
            {false, false,
             QStringLiteral("Оценка стандартного отклонения промеж. прецизионности%")},
            {true, false, QStringLiteral("СКО")},
        };
        const Layout &l = layouts[type];

        StandartValuesBox->setVisible(true);
        StandartValuesBox->setEnabled(true);
        StandartValueCheckBox->setVisible(true);
        StandartValueCheckBox->setEnabled(true);
        const bool given = StandartValueCheckBox->isChecked();
        AverageLabel->setVisible(given && l.x);
        XStandart->setVisible(given && l.x);
        DiapasonLabel->setVisible(given && l.r);
        RStandart->setVisible(given && l.r);
        SKOLabel->setVisible(given);
        SStandart->setVisible(given);
        SKOLabel->setText(l.sko);

        switch (type) {
        case 1:
            RPercentCheckBox->setVisible(true);
            RPercentCheckBox->setEnabled(true);
            break;
        case 3:
            RPercentCheckBox->setVisible(false);
            RPercentCheckBox->setEnabled(false);
            break;
        default:
            RPercentCheckBox->setVisible(false);
            break;
        }

        if (type == 3) {
            MeasureCountEdit->setRange(2, 2);
            MeasureCountEdit->setEnabled(false);
        } else if (type == 4) {
            MeasureCountEdit->setRange(1, 1);
            MeasureCountEdit->setEnabled(false);
        } else {
            MeasureCountEdit->setRange(2, 6);
            MeasureCountEdit->setEnabled(true);
        }
        // A change of range moves the current value to the nearest limit.
        SubGroupEdit->setRange(3, type == 3 ? 40 : 1000);

        // Calibration runs sit in the same folders as analyses for every card type.
        ChromTypeLabel->setVisible(true);
        ChromTypeBox->setVisible(true);
    }
    FillValueKinds();
}

// --- handlers ---

void TCardCustomForm::CardTypeSelectBoxChange()
{
    if (m_updating)
        return;
    // A card of another type is another card: it goes to a file of its own unless the analyst
    // unticks the box again.
    if (sender() == CardTypeSelectBox && NewCardCheckBox->isVisible())
        NewCardCheckBox->setChecked(true);
    ApplyCardTypeLayout();
}

void TCardCustomForm::StandartValueCheckBoxClick()
{
    if (m_updating)
        return;
    ApplyCardTypeLayout();
}

void TCardCustomForm::SubGroupOnChromCountClick()
{
    if (m_updating)
        return;
    // With the count taken from the chromatograms found, the typed count is not used.
    SubGroupEdit->setEnabled(!SubGroupOnChromCount->isChecked());
}

void TCardCustomForm::DataInputTypeBoxChange()
{
    if (m_updating)
        return;
    const bool fromFolder = DataInputTypeBox->currentIndex() == 1;
    PageControl->setTabVisible(AutoTab, fromFolder);
    if (!fromFolder)
        SubGroupOnChromCount->setChecked(false); // runs the subgroup rule
    SubGroupOnChromCount->setEnabled(fromFolder);
}

void TCardCustomForm::ChromTypeBoxChange()
{
    if (m_updating)
        return;
    // At once, so that a folder list made while the dialog is open already filters by it.
    m_card.PaspData.XGasCardType = ChromTypeBox->currentIndex();
}

void TCardCustomForm::ChromFilterTypeBoxChange()
{
    if (m_updating)
        return;
    switch (ChromFilterTypeBox->currentIndex()) {
    case 1:
        DateGroupBox->setVisible(true);
        for (QWidget *w :
             {static_cast<QWidget *>(StartDateLabel), static_cast<QWidget *>(StartDateEdit),
              static_cast<QWidget *>(EndDateLabel), static_cast<QWidget *>(EndDateEdit)})
            w->setVisible(true);
        break;
    case 2:
        DateGroupBox->setVisible(true);
        StartDateLabel->setVisible(true);
        StartDateEdit->setVisible(true);
        EndDateLabel->setVisible(false);
        EndDateEdit->setVisible(false);
        break;
    default:
        DateGroupBox->setVisible(false);
        break;
    }
}

void TCardCustomForm::AutoAddCheckBoxClick()
{
    {
        QScopedValueRollback guard(m_updating, true);
        ChromFilterTypeBox->setCurrentIndex(0);
    }
    ChromFilterTypeBoxChange();
    ChromFilterTypeBox->setEnabled(!AutoAddCheckBox->isChecked());
}

void TCardCustomForm::ChromDirEditBeforeDialog()
{
    QString start = ChromDirEdit->text();
    if (start.isEmpty())
        start = QCoreApplication::applicationDirPath();
    const QString dir =
        m_hooks.GetExistingDirectory(this, QStringLiteral("Выбор папки с хроматограммами"), start);
    if (!dir.isEmpty())
        ChromDirEdit->setText(dir);
}

void TCardCustomForm::ChromDirEditChange()
{
    m_card.LastChromDir = ChromDirEdit->text();
}

void TCardCustomForm::LoadChromListWithChoices()
{
    // The card's own filters stay as they are until "Принять"; the list shows what the choices
    // made here would take.
    TCardPasport &pasp = m_card.PaspData;
    TMeasure &src = m_card.SourceData;
    const TCardPasport paspBefore = pasp;
    const TCardType typeBefore = src.CardType;
    if (CardTypeSelectBox->currentIndex() >= 0)
        src.CardType = TCardDataModule::ConvertCardType(CardTypeSelectBox->currentIndex());
    pasp.ChromFilterType = ChromFilterTypeBox->currentIndex();
    pasp.DateDiapStart = dateEditValue(StartDateEdit, m_startLoaded, m_startStored);
    pasp.DateDiapEnd = dateEditValue(EndDateEdit, m_endLoaded, m_endStored);
    pasp.XGasCardType = ChromTypeBox->currentIndex();
    pasp.ChromTypeForAll = true;
    m_card.LoadChromList(ChromDirEdit->text(), PickBox->currentText(),
                         ConcNumberSelectBox->currentIndex());
    src.CardType = typeBefore;
    pasp.ChromFilterType = paspBefore.ChromFilterType;
    pasp.DateDiapStart = paspBefore.DateDiapStart;
    pasp.DateDiapEnd = paspBefore.DateDiapEnd;
    pasp.ChromTypeForAll = paspBefore.ChromTypeForAll;
    // The chromatogram type takes effect at once (see ChromTypeBoxChange).
}

void TCardCustomForm::ShowFileListButtonClick()
{
    LoadChromListWithChoices();
    m_hooks.ShowChromList(this, m_card);
}

void TCardCustomForm::OpenChromClick()
{
    QString fileName;
    if (DataInputTypeBox->currentIndex() == 1) {
        // The earliest chromatogram of the folder that passes the filters chosen here.
        LoadChromListWithChoices();
        if (!m_card.ChromFileNameData.empty())
            fileName = m_card.ChromFileNameData.front().FileName;
    }
    if (fileName.isEmpty()) {
        fileName = m_hooks.GetOpenFileName(this, QStringLiteral("Файлы хроматограмм (*.chr*)"),
                                           m_chromOpenFileName);
        if (!fileName.isEmpty())
            m_chromOpenFileName = fileName;
    }
    if (fileName.isEmpty())
        return;

    TChromModule *chrom = m_card.chromModule();
    if (!chrom) {
        if (!m_ownChrom) {
            m_ownChrom = std::make_unique<TChromModule>();
            m_ownChrom->AllowErrorMessages = false;
        }
        chrom = m_ownChrom.get();
    }
    if (!chrom->LoadChromFile(fileName, true, true, true))
        return;

    m_card.LastChromFileName = fileName;
    m_chromLoaded = true;
    m_concName1 = chrom->ConcName1();
    m_concName2 = chrom->ConcName2();
    FillValueKinds();
    FillComponentsFromChrom(*chrom);
}

void TCardCustomForm::FillComponentsFromChrom(TChromModule &AChrom)
{
    QScopedValueRollback guard(m_updating, true);
    PickBox->clear();
    PickBox->addItems(AChrom.ComponentNames());
    if (PickBox->count() > 0)
        PickBox->setCurrentIndex(0);
}

void TCardCustomForm::SpeedButton1Click()
{
    QString name;
    if (!m_hooks.InputQuery(this, QStringLiteral("Введите имя компонента"),
                            QStringLiteral("Компонент"), &name))
        return;
    // Blanks around a typed name would keep it from matching the chromatograms' names.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    QScopedValueRollback guard(m_updating, true);
    PickBox->clear();
    PickBox->addItem(name);
    PickBox->setCurrentIndex(0);
}

void TCardCustomForm::stepComponent(int ADelta)
{
    if (PickBox->count() == 0)
        return;
    QScopedValueRollback guard(m_updating, true);
    const int current = PickBox->currentIndex();
    if (current < 0) {
        PickBox->setCurrentIndex(0);
        return;
    }
    PickBox->setCurrentIndex(std::clamp(current + ADelta, 0, PickBox->count() - 1));
}

void TCardCustomForm::PrevCompButtonClick()
{
    stepComponent(-1);
}

void TCardCustomForm::NextCompButtonClick()
{
    stepComponent(+1);
}

// --- passport memory ---

void TCardCustomForm::StorePassport()
{
    if (!Reg || !Reg->OpenKey(true))
        return;
    const QLineEdit *edits[] = {OperatorEdit, LaboratoryEdit, MethodEdit,
                                ParamEdit,    FactorEdit,     PeriodEdit};
    for (int i = 0; i < 6; ++i)
        Reg->WriteString(QString::fromLatin1(PassportValueNames[i]), edits[i]->text());
    Reg->CloseKey();
}

void TCardCustomForm::RestorePassport()
{
    if (!Reg || !Reg->OpenKey(true))
        return;
    QLineEdit *edits[] = {OperatorEdit, LaboratoryEdit, MethodEdit,
                          ParamEdit,    FactorEdit,     PeriodEdit};
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromLatin1(PassportValueNames[i]);
        QString text;
        if (Reg->ValueExists(name)) {
            bool ok = false;
            text = Reg->ReadString(name, &ok);
            if (!ok)
                text.clear();
        }
        edits[i]->setText(text);
    }
    Reg->CloseKey();
}

void TCardCustomForm::Button3Click()
{
    StorePassport();
}

void TCardCustomForm::Button4Click()
{
    RestorePassport();
}

// --- closing ---

void TCardCustomForm::ChangeCardButtonClick()
{
    m_card.CardIsAccept = true;
    DialogToCard();
    accept();
}

void TCardCustomForm::Button1Click()
{
    reject();
}
