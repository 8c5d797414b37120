#pragma once
// "Правила контроля": the rules a card is judged by (the eight special-cause patterns, the
// Westgard multirule, or a choice of rules) and the linked cards of the other control levels of
// the same method, with the rule that puts their values into one run. Changes go to the card
// only when accepted.

#include "card/westgard.h"
#include "dialogs/dialog_hooks.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TCardDataModule;

class TCardRulesDialog : public QDialog
{
    Q_OBJECT
public:
    TCardRulesDialog(const TCardDataModule &ACard, const QString &ACardFile, TDialogHooks AHooks,
                     QWidget *AParent = nullptr);

    // The rules as the controls show them.
    westgard::TCardRules Rules() const;
    // Shows the dialog modally; true when accepted, with the card's Rules changed.
    static bool ExecFor(TCardDataModule &ACard, const QString &ACardFile, TDialogHooks AHooks,
                        QWidget *AParent);

    QRadioButton *PatternsButton = nullptr;
    QRadioButton *WestgardButton = nullptr;
    QRadioButton *CustomButton = nullptr;
    std::array<QCheckBox *, westgard::RuleCount> RuleBoxes{};
    QCheckBox *GateBox = nullptr; // 1-2s warns and starts the look
    QListWidget *LevelList = nullptr;
    QPushButton *AddLevelButton = nullptr;
    QPushButton *RemoveLevelButton = nullptr;
    QRadioButton *SameNumberButton = nullptr;
    QRadioButton *MinutesButton = nullptr;
    QSpinBox *MinutesEdit = nullptr;
    QLabel *TypeNote = nullptr; // why the card type is not judged by the rules

private:
    void UpdateEnabled();
    void AddLevel();

    TDialogHooks m_hooks;
    QString m_cardFile;
};
