/*
 * Lets the user choose how a card is judged and shows the card's current choices. The choices are
 * the rule set (special-cause patterns, Westgard, or a custom bit mask with a gate), the files of
 * linked cards of other levels, and how values of one run are matched. The constructor fills the
 * controls from ACard.Rules. UpdateEnabled runs after every relevant toggle so that only controls
 * meaningful for the current choice can be edited. Rules() reads all controls back into a fresh
 * TCardRules. ExecFor ties these together and writes into the card only on an accepted, changed
 * result.
 */
#include "dialogs/card_rules_dialog.h"

#include "card/card_data_module.h"
#include "card/card_rules.h"
#include "dialogs/dialog_style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace westgard;

TCardRulesDialog::TCardRulesDialog(const TCardDataModule &ACard, const QString &ACardFile,
                                   TDialogHooks AHooks, QWidget *AParent)
    : QDialog(AParent), m_hooks(AHooks.withDefaults()), m_cardFile(ACardFile)
{
    setObjectName(QStringLiteral("CardRulesDialog"));
    setWindowTitle(QStringLiteral("Правила контроля"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DialogFont(13));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);

    const TCardRules &rules = ACard.Rules;
    auto *setBox = new QGroupBox(QStringLiteral("По каким правилам судить о карте"), this);
    auto *setLayout = new QVBoxLayout(setBox);
    PatternsButton = new QRadioButton(
        QStringLiteral("Восемь критериев особых причин (как задано в «Настройках»)"), setBox);
    PatternsButton->setObjectName(QStringLiteral("PatternsButton"));
    WestgardButton =
        new QRadioButton(QStringLiteral("Правила Вестгарда: 1-2s (предупреждение, начинает "
                                        "проверку), 1-3s, 2-2s, R-4s, 4-1s, 10x"),
                         setBox);
    WestgardButton->setObjectName(QStringLiteral("WestgardButton"));
    CustomButton = new QRadioButton(QStringLiteral("Свой набор правил:"), setBox);
    CustomButton->setObjectName(QStringLiteral("CustomButton"));
    auto *kinds = new QButtonGroup(this);
    for (QRadioButton *b : {PatternsButton, WestgardButton, CustomButton}) {
        kinds->addButton(b);
        setLayout->addWidget(b);
    }
    auto *grid = new QGridLayout;
    grid->setContentsMargins(24, 0, 0, 0);
    // One check box per rule index. Its object name is "Rule_" plus the rule code, and RuleBoxes
    // keeps it at the same index for Rules().
    for (int i = 0; i < RuleCount; ++i) {
        const auto rule = static_cast<TRule>(i);
        auto *box = new QCheckBox(
            QStringLiteral("%1 — %2").arg(RuleCode(rule), RuleDescription(rule).toLower()), setBox);
        box->setObjectName(QStringLiteral("Rule_%1").arg(RuleCode(rule)));
        box->setToolTip(SeverityOf(rule) == TSeverity::Warning
                            ? QStringLiteral("Предупреждение: серия не отбраковывается")
                            : QStringLiteral("Отбраковка серии"));
        // Checked when the rule's bit is set in the stored custom mask, even if another rule set
        // kind is active.
        box->setChecked(rules.Custom & Bit(rule));
        RuleBoxes[static_cast<std::size_t>(i)] = box;
        // Six boxes per column. For example, index 7 goes to row 1, column 1.
        grid->addWidget(box, i % 6, i / 6);
    }
    setLayout->addLayout(grid);
    GateBox = new QCheckBox(QStringLiteral("Правила отбраковки проверяются, только когда есть "
                                           "значение за ±2s (1-2s начинает проверку)"),
                            setBox);
    GateBox->setObjectName(QStringLiteral("GateBox"));
    GateBox->setChecked(rules.CustomGate);
    auto *gateRow = new QHBoxLayout;
    gateRow->setContentsMargins(24, 0, 0, 0);
    gateRow->addWidget(GateBox);
    setLayout->addLayout(gateRow);
    layout->addWidget(setBox);
    (rules.Kind == TRuleSetKind::Westgard ? WestgardButton
     : rules.Kind == TRuleSetKind::Custom ? CustomButton
                                          : PatternsButton)
        ->setChecked(true);

    auto *levelBox =
        new QGroupBox(QStringLiteral("Карты других уровней той же методики (значения одной серии "
                                     "проверяются вместе)"),
                      this);
    auto *levelLayout = new QVBoxLayout(levelBox);
    LevelList = new QListWidget(levelBox);
    LevelList->setObjectName(QStringLiteral("LevelList"));
    LevelList->setMaximumHeight(70);
    for (const QString &level : rules.Levels)
        LevelList->addItem(level);
    levelLayout->addWidget(LevelList);
    auto *levelButtons = new QHBoxLayout;
    AddLevelButton = new QPushButton(QStringLiteral("Добавить карту…"), levelBox);
    AddLevelButton->setObjectName(QStringLiteral("AddLevelButton"));
    RemoveLevelButton = new QPushButton(QStringLiteral("Убрать"), levelBox);
    RemoveLevelButton->setObjectName(QStringLiteral("RemoveLevelButton"));
    FitButton(AddLevelButton);
    FitButton(RemoveLevelButton);
    levelButtons->addWidget(AddLevelButton);
    levelButtons->addWidget(RemoveLevelButton);
    levelButtons->addStretch();
    levelLayout->addLayout(levelButtons);
    SameNumberButton =
        new QRadioButton(QStringLiteral("Одна серия — подгруппы с одинаковым номером"), levelBox);
    SameNumberButton->setObjectName(QStringLiteral("SameNumberButton"));
    MinutesButton = new QRadioButton(QStringLiteral("Одна серия — значения в пределах"), levelBox);
    MinutesButton->setObjectName(QStringLiteral("MinutesButton"));
    MinutesEdit = new QSpinBox(levelBox);
    MinutesEdit->setObjectName(QStringLiteral("MinutesEdit"));
    // setValue clamps the stored minutes into 0..MaxRunMinutes, so an out-of-range stored value
    // comes back clamped from Rules().
    MinutesEdit->setRange(0, MaxRunMinutes);
    MinutesEdit->setSuffix(QStringLiteral(" мин"));
    MinutesEdit->setValue(rules.RunMinutes);
    auto *runs = new QButtonGroup(this);
    runs->addButton(SameNumberButton);
    runs->addButton(MinutesButton);
    (rules.RunMatch == TRunMatch::Minutes ? MinutesButton : SameNumberButton)->setChecked(true);
    levelLayout->addWidget(SameNumberButton);
    auto *minutesRow = new QHBoxLayout;
    minutesRow->addWidget(MinutesButton);
    minutesRow->addWidget(MinutesEdit);
    minutesRow->addWidget(new QLabel(QStringLiteral("от первого значения серии"), levelBox));
    minutesRow->addStretch();
    levelLayout->addLayout(minutesRow);
    layout->addWidget(levelBox);

    TypeNote = new QLabel(this);
    TypeNote->setObjectName(QStringLiteral("TypeNote"));
    TypeNote->setWordWrap(true);
    const TCardType type = ACard.SourceData.CardType;
    // Only the wording of the note depends on the card type. No control is disabled because of it.
    const bool typeHasRules = type == TCardType::cardttypeX || type == TCardType::cardttypeXGas;
    TypeNote->setText(typeHasRules
                          ? QStringLiteral("Значения оцениваются в долях s своего этапа: "
                                           "z = (x − CL) / s.")
                          : QStringLiteral("Правила Вестгарда применяются к X-карте средних и к "
                                           "карте единичных значений; эта карта по ним не "
                                           "проверяется."));
    layout->addWidget(TypeNote);

    AddOkCancelButtons(this, layout, QStringLiteral("ОК"));

    for (QRadioButton *b :
         {PatternsButton, WestgardButton, CustomButton, SameNumberButton, MinutesButton})
        connect(b, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    // The gate box's enabled state depends on the first rule box, so that box also triggers
    // UpdateEnabled.
    connect(RuleBoxes[0], &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(LevelList, &QListWidget::currentRowChanged, this, [this] { UpdateEnabled(); });
    connect(AddLevelButton, &QPushButton::clicked, this, [this] { AddLevel(); });
    connect(RemoveLevelButton, &QPushButton::clicked, this, [this] {
        // With no current row, takeItem returns null and the delete does nothing.
        delete LevelList->takeItem(LevelList->currentRow());
        UpdateEnabled();
    });
    UpdateEnabled();
}

// Disabled controls keep their values, and Rules() still reads them. For example, choosing
// Westgard still returns the custom bits last shown. Adding levels stops once MaxLinkedLevels
// entries exist.
void TCardRulesDialog::UpdateEnabled()
{
    const bool custom = CustomButton->isChecked();
    for (QCheckBox *box : RuleBoxes)
        box->setEnabled(custom);
    GateBox->setEnabled(custom && RuleBoxes[0]->isChecked());
    const bool rules = !PatternsButton->isChecked();
    LevelList->setEnabled(rules);
    AddLevelButton->setEnabled(rules && LevelList->count() < MaxLinkedLevels);
    RemoveLevelButton->setEnabled(rules && LevelList->currentRow() >= 0);
    SameNumberButton->setEnabled(rules);
    MinutesButton->setEnabled(rules);
    MinutesEdit->setEnabled(rules && MinutesButton->isChecked());
}

void TCardRulesDialog::AddLevel()
{
    // Starts in the card's folder, with a trailing slash. It starts with no folder when the card
    // has no file name.
    const QString file = m_hooks.GetOpenFileName(
        this, QStringLiteral("Карты Шухарта (*.crd2)"),
        // Opens in the card's folder, where the other levels usually lie.
        m_cardFile.isEmpty() ? QString() : QFileInfo(m_cardFile).absolutePath() + u'/');
    // An empty name means the user cancelled.
    if (file.isEmpty())
        return;
    if (!m_cardFile.isEmpty() &&
        QFileInfo(file).absoluteFilePath() == QFileInfo(m_cardFile).absoluteFilePath())
        return; // the card itself is no other level
    // Compares absolute paths, so a relative and an absolute name of the same file count as a
    // duplicate, and the file is not added again.
    for (int i = 0; i < LevelList->count(); ++i) {
        if (QFileInfo(LevelList->item(i)->text()).absoluteFilePath() ==
            QFileInfo(file).absoluteFilePath())
            return;
    }
    LevelList->addItem(file);
    // Selects the new entry so that "Убрать" can remove it at once.
    LevelList->setCurrentRow(LevelList->count() - 1);
    UpdateEnabled();
}

TCardRules TCardRulesDialog::Rules() const
{
    // Every field is built from the controls, whether enabled or not; nothing is carried over from
    // the card's stored rules.
    TCardRules rules;
    rules.Kind = WestgardButton->isChecked() ? TRuleSetKind::Westgard
                 : CustomButton->isChecked() ? TRuleSetKind::Custom
                                             : TRuleSetKind::Patterns;
    // Starts from an empty mask and sets one bit per checked box.
    rules.Custom = 0;
    for (int i = 0; i < RuleCount; ++i) {
        if (RuleBoxes[static_cast<std::size_t>(i)]->isChecked())
            rules.Custom |= Bit(static_cast<TRule>(i));
    }
    rules.CustomGate = GateBox->isChecked();
    for (int i = 0; i < LevelList->count(); ++i)
        rules.Levels << LevelList->item(i)->text();
    rules.RunMatch = MinutesButton->isChecked() ? TRunMatch::Minutes : TRunMatch::SameNumber;
    rules.RunMinutes = MinutesEdit->value();
    return rules;
}

// Returns true only when the dialog was accepted and the rules differ from the card's. On cancel
// or on no change, the card is left as it was and false is returned.
bool TCardRulesDialog::ExecFor(TCardDataModule &ACard, const QString &ACardFile,
                               TDialogHooks AHooks, QWidget *AParent)
{
    TCardRulesDialog dialog(ACard, ACardFile, std::move(AHooks), AParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TCardRules rules = dialog.Rules();
    if (rules == ACard.Rules)
        return false;
    ACard.Rules = rules;
    return true;
}
