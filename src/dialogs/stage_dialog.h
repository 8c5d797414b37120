#pragma once
// The small dialogs of held limits: "Зафиксировать границы" (a reference period of subgroups or
// of dates, and a reason, which computing fixed limits again requires) and "Новый этап" (the
// subgroup the stage starts at and why). Each does its work on the card when accepted and stays
// open with the reason shown when the card refuses it.

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class TCardDataModule;

class TStageDialog : public QDialog
{
    Q_OBJECT
public:
    enum class TMode
    {
        FixLimits,
        NewStage,
    };
    // ADefaultRow: the subgroup the analyst stands on (a period from the start of its stage, or
    // the start of a new stage), 0 for none.
    TStageDialog(TCardDataModule &ACard, TMode AMode, int ADefaultRow, QWidget *AParent = nullptr);

    // Shows the dialog modally; true when the card's stages changed.
    static bool ExecFor(TCardDataModule &ACard, TMode AMode, int ADefaultRow, QWidget *AParent);

    QLabel *StagesLabel = nullptr; // the stages as they are
    QRadioButton *BySubGroupsButton = nullptr;
    QRadioButton *ByDatesButton = nullptr;
    QSpinBox *FromEdit = nullptr; // first subgroup of the period, or of the new stage
    QSpinBox *ToEdit = nullptr;
    QDateEdit *FromDateEdit = nullptr;
    QDateEdit *ToDateEdit = nullptr;
    QLineEdit *ReasonEdit = nullptr;
    QLabel *ErrorLabel = nullptr;

    void accept() override;

private:
    TCardDataModule &m_card;
    TMode m_mode;
};
