// The tab "Карта" of the card parameters dialog.

#include "card/card_data_module.h"
#include "chrom/language_lines.h"
#include "dialogs/card_form_pages.h"
#include "dialogs/dialog_style.h"
#include "dialogs/float_edit.h"
#include "dialogs/spin_edit.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using card_form::inRange;
using card_form::makeLabel;
using card_form::named;

namespace {

// PickBox shows this text when the card has neither a component list nor a name; Store then writes
// it as the component name.
const QString NotSetComponent = QStringLiteral("Не задан");

// List texts are kept one entry per line, each line ended by CR LF.
QString joinLines(const QComboBox *ABox)
{
    // Worked example: items A and B give "A\r\nB\r\n", and an empty box gives an empty string.
    QString text;
    for (int i = 0; i < ABox->count(); ++i)
        text += ABox->itemText(i) + QStringLiteral("\r\n");
    return text;
}

QStringList itemTexts(const QComboBox *ABox)
{
    QStringList texts;
    for (int i = 0; i < ABox->count(); ++i)
        texts << ABox->itemText(i);
    return texts;
}

// Component names as an analyst looks for them among sixty and more: alphabetical, case aside,
// numbers in names by their value ("C9" before "C10").
QStringList sortedComponents(QStringList ANames)
{
    // Russian collation orders Cyrillic names alphabetically. The stable sort keeps names that
    // compare equal, such as names differing only in case, in the order they were given.
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(ANames.begin(), ANames.end(), collator);
    return ANames;
}

} // namespace

// Worked example: index 3 in a box of three items gives -1, which setCurrentIndex takes as no
// selection.
int card_form::inRange(const QComboBox *ABox, int AIndex)
{
    return AIndex >= 0 && AIndex < ABox->count() ? AIndex : -1;
}

// The type row runs across the top, standard values sit on the left, subgroups and data sit on the
// right, and the component row runs across the bottom.
TCardFormCardPage::TCardFormCardPage(TCardDataModule &ACard, const TDialogHooks &AHooks,
                                     QWidget *AParent)
    : QWidget(AParent), m_card(ACard), m_hooks(AHooks)
{
    // "Тип контрольной карты"
    auto *typeGroup = new QGroupBox(QStringLiteral("Тип контрольной карты"), this);
    CardTypeSelectBox = named(new QComboBox(typeGroup), "CardTypeSelectBox");
    RPercentCheckBox = named(new QCheckBox(QStringLiteral("Размах в %(относительный)"), typeGroup),
                             "RPercentCheckBox");
    // The relative-range box starts disabled; ApplyCardTypeLayout enables it only for type index
    // 1.
    RPercentCheckBox->setEnabled(false);
    auto *typeLayout = new QHBoxLayout(typeGroup);
    typeLayout->addWidget(CardTypeSelectBox, 1);
    typeLayout->addSpacing(12);
    typeLayout->addWidget(RPercentCheckBox);

    // "Стандартные значения"
    StandartValuesBox =
        named(new QGroupBox(QStringLiteral("Стандартные значения"), this), "StandartValuesBox");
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
    auto *subGroup = new QGroupBox(QStringLiteral("Параметры подгрупп"), this);
    SubGroupEdit = named(new TSpinEdit(subGroup), "SubGroupEdit");
    // These ranges are the defaults; ApplyCardTypeLayout narrows them for type indices 3 and 4 and
    // restores them for the others.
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
    auto *dataGroup = new QGroupBox(QStringLiteral("Данные"), this);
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
    auto *compGroup = new QGroupBox(QStringLiteral("Выбор компонента и параметра для ввода"), this);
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
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);
    grid->addWidget(typeGroup, 0, 0, 1, 2);
    grid->addWidget(StandartValuesBox, 1, 0);
    grid->addLayout(right, 1, 1);
    grid->addWidget(compGroup, 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    connect(CardTypeSelectBox, &QComboBox::currentIndexChanged, this,
            &TCardFormCardPage::CardTypeSelectBoxChange);
    // PickBox shares the card type handler, so choosing a component reruns the layout and the
    // value kinds. Only the type box emits CardTypeChosen.
    connect(PickBox, &QComboBox::currentIndexChanged, this,
            &TCardFormCardPage::CardTypeSelectBoxChange);
    connect(StandartValueCheckBox, &QCheckBox::toggled, this,
            &TCardFormCardPage::StandartValueCheckBoxClick);
    connect(SubGroupOnChromCount, &QCheckBox::toggled, this,
            &TCardFormCardPage::SubGroupOnChromCountClick);
    connect(DataInputTypeBox, &QComboBox::currentIndexChanged, this,
            &TCardFormCardPage::DataInputTypeBoxChange);
    connect(ChromTypeBox, &QComboBox::currentIndexChanged, this,
            &TCardFormCardPage::ChromTypeBoxChange);
    connect(SpeedButton1, &QPushButton::clicked, this, &TCardFormCardPage::SpeedButton1Click);
    // The page only forwards the request. The form opens the file and calls back SetChromNames and
    // SetComponents.
    connect(OpenChrom, &QPushButton::clicked, this, &TCardFormCardPage::OpenChromRequested);
    connect(PrevCompButton, &QToolButton::clicked, this, &TCardFormCardPage::PrevCompButtonClick);
    connect(NextCompButton, &QToolButton::clicked, this, &TCardFormCardPage::NextCompButtonClick);
}

// Indices 0 to 4 are turned into card types and named by DecodeCardType. The box is left with no
// selection so that Load can choose the type.
void TCardFormCardPage::FillCardTypes()
{
    QScopedValueRollback guard(m_updating, true);
    CardTypeSelectBox->clear();
    for (int t = 0; t <= 4; ++t)
        CardTypeSelectBox->addItem(
            TCardDataModule::DecodeCardType(TCardDataModule::ConvertCardType(t)));
    CardTypeSelectBox->setCurrentIndex(-1);
}

// --- card ↔ controls ---

void TCardFormCardPage::Load(const TCardDataModule &ACard)
{
    // Every control is set under the guard, so no handler fires and visibility is not updated
    // until ApplyLoaded runs.
    QScopedValueRollback guard(m_updating, true);
    // The list is filled as the card is loaded, after the dialog took its size.
    FillCardTypes();
    const TMeasure &src = ACard.SourceData;
    const TCardPasport &pasp = ACard.PaspData;

    SubGroupEdit->setValue(src.SubGroupCountUser);
    MeasureCountEdit->setValue(src.MeasureCount);
    StandartValueCheckBox->setChecked(src.StandartYes);
    XStandart->setValue(src.Standart_X);
    RStandart->setValue(src.Standart_R);
    SStandart->setValue(src.Standart_S);
    const int type = TCardDataModule::ConvertCardTypeBack(src.CardType);
    // A type outside 0 to 4 leaves the box empty, and Store then keeps the card's own type.
    CardTypeSelectBox->setCurrentIndex(type >= 0 && type <= 4 ? type : -1);
    RPercentCheckBox->setChecked(src.RInPercent);

    DataInputTypeBox->setCurrentIndex(inRange(DataInputTypeBox, int(pasp.DataInputType)));
    SubGroupOnChromCount->setChecked(pasp.SubGroupCountOnChroms);
    // What the card takes now: a card of another type that never chose takes all.
    ChromTypeBox->setCurrentIndex(inRange(ChromTypeBox, int(pasp.ChromKind(src.CardType))));

    PickBox->clear();
    m_storedCompList.clear();
    const QStringList comps = SplitTextLines(pasp.CompList);
    if (comps.isEmpty()) {
        // Without a stored list, the box holds the single stored name or "Не задан".
        // m_storedCompList stays empty, so Store writes the box as it is.
        PickBox->addItem(pasp.CompName.isEmpty() ? NotSetComponent : pasp.CompName);
        PickBox->setCurrentIndex(0);
    } else {
        // The stored place names the component; a place outside the list would lose it, so it
        // is found by its name then.
        const QString chosen = pasp.CompIndex >= 0 && pasp.CompIndex < comps.size()
                                   ? comps.at(pasp.CompIndex)
                                   : pasp.CompName;
        // Worked example: a stored list C10, C9 with CompIndex 0 chooses C10, and the sorted box
        // C9, C10 selects index 1. A chosen name that is not in the list leaves no selection.
        const QStringList shown = sortedComponents(comps);
        PickBox->addItems(shown);
        PickBox->setCurrentIndex(int(shown.indexOf(chosen)));
        // The stored list, index and shown name are kept so that Store can recognise an unchanged
        // choice.
        m_storedCompList = pasp.CompList;
        m_storedCompIndex = pasp.CompIndex;
        m_storedComp = PickBox->currentText();
    }

    // Stored value kinds are loaded only if there are any. FillValueKinds then rebuilds the list
    // for the card type and keeps the loaded selection by its text.
    const QStringList kinds = SplitTextLines(pasp.ConcList);
    if (!kinds.isEmpty()) {
        ConcNumberSelectBox->clear();
        ConcNumberSelectBox->addItems(kinds);
        ConcNumberSelectBox->setCurrentIndex(inRange(ConcNumberSelectBox, pasp.ConcIndex));
    }

    // Worked example: if the rebuilt list is Концентрация 1, Концентрация 2, Площадь, Высота,
    // Время удерживания, a loaded "Высота" is selected again at index 3, wherever it stood in the
    // stored list.
    FillValueKinds();
}

void TCardFormCardPage::Store(TCardDataModule &ACard) const
{
    TMeasure &src = ACard.SourceData;
    TCardPasport &pasp = ACard.PaspData;

    // The user's subgroup count and the working count both take the typed value.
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

    // The name, the joined list and the place in the sorted box are written first; the check below
    // may replace the list and the place.
    pasp.CompName = PickBox->currentText();
    pasp.CompList = joinLines(PickBox);
    pasp.CompIndex = PickBox->currentIndex();
    // The same names and the same component as the card had: the card keeps its own list, in
    // whatever order it was stored, so that a dialog accepted unchanged changes nothing.
    if (!m_storedCompList.isEmpty() && PickBox->currentText() == m_storedComp &&
        sortedComponents(SplitTextLines(m_storedCompList)) == itemTexts(PickBox)) {
        // Worked example: the card stored "C10\r\nC9\r\n" with CompIndex 0, and the box C9, C10
        // still shows C10. The card keeps its own list and index 0 instead of the sorted list and
        // index 1.
        pasp.CompList = m_storedCompList;
        pasp.CompIndex = m_storedCompIndex;
    }
    // The value kind's place and full list are written as the box shows them; an unselected box
    // gives a ConcIndex of -1.
    pasp.ConcIndex = ConcNumberSelectBox->currentIndex();
    pasp.ConcList = joinLines(ConcNumberSelectBox);
    pasp.DataInputType = static_cast<TDataInputType>(DataInputTypeBox->currentIndex());
    pasp.SubGroupCountOnChroms = SubGroupOnChromCount->isChecked();
    pasp.XGasCardType = ChromKind();
    // The box is offered for every card type and was shown: it counts for every type now.
    pasp.ChromTypeForAll = true;
}

// This runs the handlers that Load held back, now outside the guard: the layout for the card type,
// then the input type, which emits FolderInputChanged to the form. The last call covers the case
// where the subgroup box did not change and so sent no toggled signal.
void TCardFormCardPage::ApplyLoaded()
{
    ApplyCardTypeLayout();
    DataInputTypeBoxChange();
    SubGroupOnChromCountClick();
}

int TCardFormCardPage::CardTypeIndex() const
{
    return CardTypeSelectBox->currentIndex();
}

TChromKind TCardFormCardPage::ChromKind() const
{
    return static_cast<TChromKind>(ChromTypeBox->currentIndex());
}

QString TCardFormCardPage::ComponentName() const
{
    return PickBox->currentText();
}

int TCardFormCardPage::ValueKindIndex() const
{
    return ConcNumberSelectBox->currentIndex();
}

bool TCardFormCardPage::FolderInput() const
{
    return static_cast<TDataInputType>(DataInputTypeBox->currentIndex()) == TDataInputType::Folder;
}

// This marks a chromatogram as loaded, so card types in the default branch show its two
// concentration names in place of "Концентрация 1" and "Концентрация 2".
void TCardFormCardPage::SetChromNames(const QString &AConc1, const QString &AConc2)
{
    m_chromLoaded = true;
    m_concName1 = AConc1;
    m_concName2 = AConc2;
    FillValueKinds();
}

// The list is replaced with the chromatogram's names, sorted, and the first is selected; the guard
// keeps PickBox from rerunning the layout. An empty list leaves the box empty, and Store then
// writes an empty name.
void TCardFormCardPage::SetComponents(const QStringList &ANames)
{
    QScopedValueRollback guard(m_updating, true);
    PickBox->clear();
    PickBox->addItems(sortedComponents(ANames));
    if (PickBox->count() > 0)
        PickBox->setCurrentIndex(0);
}

// --- layout per card type ---

QStringList TCardFormCardPage::ValueKindNames(int ACardTypeIndex, bool AChromNames,
                                              const QString &AConc1, const QString &AConc2)
{
    // Every type ends with the three peak values. Worked example: an XGas card gives four names,
    // an RSpirt card five, and any other type two concentrations and then the peak values. With
    // AChromNames set, AConc1 and AConc2 are used as given, even when empty.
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

void TCardFormCardPage::FillValueKinds()
{
    QScopedValueRollback guard(m_updating, true);
    // The chosen text is looked up after the rebuild. If it is missing, for instance "Концентрация
    // 1" after a chromatogram renamed the first concentration, the first entry is chosen.
    const QString chosen = ConcNumberSelectBox->currentText();
    ConcNumberSelectBox->clear();
    ConcNumberSelectBox->addItems(
        ValueKindNames(CardTypeSelectBox->currentIndex(), m_chromLoaded, m_concName1, m_concName2));
    const int keep = ConcNumberSelectBox->findText(chosen, Qt::MatchExactly);
    ConcNumberSelectBox->setCurrentIndex(keep >= 0 ? keep : 0);
}

void TCardFormCardPage::ApplyCardTypeLayout()
{
    QScopedValueRollback guard(m_updating, true);
    // With no type chosen (-1), only the value kinds are rebuilt, and every control keeps its
    // visibility and range.
    const int type = CardTypeSelectBox->currentIndex();
    if (type >= 0 && type <= 4) {
        struct Layout
        {
            bool x, r;
            QString sko;
        };
        const QString within = QStringLiteral("Внутригрупповое стандартное отклонение");
        // There is one row per card type index: whether the mean and the range standards apply,
        // and the caption of the third standard value. Index 0 shows all three, indices 1 to 3
        // show only the deviation, and index 4 shows the mean and the СКО.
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
        // The value fields appear only while the box is ticked. Worked example: index 4 with the
        // box ticked shows Среднее and СКО; with it unticked, only the box shows.
        const bool given = StandartValueCheckBox->isChecked();
        AverageLabel->setVisible(given && l.x);
        XStandart->setVisible(given && l.x);
        DiapasonLabel->setVisible(given && l.r);
        RStandart->setVisible(given && l.r);
        SKOLabel->setVisible(given);
        SStandart->setVisible(given);
        SKOLabel->setText(l.sko);

        // Only index 1 shows the relative-range box. Index 3 also disables it, while the other
        // indices only hide it. Store ignores the box unless the type is the range card.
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

        // Index 3 fixes two measurements per subgroup and at most 40 subgroups; index 4 fixes one
        // measurement; the others allow 2 to 6. Worked example: a count of 5 becomes 2 on
        // switching to index 3.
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
    // The value kinds are rebuilt last, so their names follow the newly chosen type.
    FillValueKinds();
}

// --- handlers ---

void TCardFormCardPage::CardTypeSelectBoxChange()
{
    // The guard is set during loading and during the page's own list changes, so only a user's
    // choice gets through.
    if (m_updating)
        return;
    // sender() tells the type box apart from PickBox, which shares this slot; only a type choice
    // can tick "Новая карта" in the form.
    if (sender() == CardTypeSelectBox)
        emit CardTypeChosen();
    ApplyCardTypeLayout();
}

void TCardFormCardPage::StandartValueCheckBoxClick()
{
    // Ticking or unticking the box shows or hides the value fields through the layout.
    if (m_updating)
        return;
    ApplyCardTypeLayout();
}

void TCardFormCardPage::SubGroupOnChromCountClick()
{
    if (m_updating)
        return;
    // With the count taken from the chromatograms found, the typed count is not used.
    SubGroupEdit->setEnabled(!SubGroupOnChromCount->isChecked());
}

void TCardFormCardPage::DataInputTypeBoxChange()
{
    if (m_updating)
        return;
    // The form shows the "Автоввод" tab only for folder input. Manual input unticks and disables
    // the subgroup-by-count box, which enables the typed subgroup count again.
    const bool fromFolder = FolderInput();
    emit FolderInputChanged(fromFolder);
    if (!fromFolder)
        SubGroupOnChromCount->setChecked(false); // runs the subgroup rule
    SubGroupOnChromCount->setEnabled(fromFolder);
}

void TCardFormCardPage::ChromTypeBoxChange()
{
    if (m_updating)
        return;
    // At once, so that a folder list made while the dialog is open already filters by it.
    m_card.PaspData.XGasCardType = ChromKind();
}

// A typed name replaces the whole list with that one name. Cancelling the prompt, or typing only
// blanks, changes nothing.
void TCardFormCardPage::SpeedButton1Click()
{
    QString name;
    if (!m_hooks.InputQuery(window(), QStringLiteral("Введите имя компонента"),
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

// The move stops at the ends instead of wrapping: Next on the last of five items stays at index 4.
// With no selection, either button picks the first item, and the guard keeps the move from
// rerunning the layout.
void TCardFormCardPage::stepComponent(int ADelta)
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

void TCardFormCardPage::PrevCompButtonClick()
{
    stepComponent(-1);
}

void TCardFormCardPage::NextCompButtonClick()
{
    stepComponent(+1);
}
