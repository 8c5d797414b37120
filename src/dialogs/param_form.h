#pragma once
// "Настройки": the number format, the start-up action, the two automatic switches of the
// program, the question for a reason of exclusion and the check of the special-cause criteria.
// Changes reach the card data module only through "Принять"; they are stored in the settings at
// program exit.

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QComboBox;
class QPushButton;
class TCardDataModule;

class TParamForm : public QDialog
{
    Q_OBJECT
public:
    explicit TParamForm(TCardDataModule &ACard, QWidget *AParent = nullptr);

    // The format patterns in code order 0 … 6 and the start-up actions in code order 0 … 3.
    static QStringList FormatNames();
    static QStringList StartActionNames();

private:
    void FormCreate();
    void Button1Click(); // "Принять"
    void Button2Click(); // "По умолчанию"

    TCardDataModule &m_card;
    QComboBox *FormatBox = nullptr;
    QComboBox *StartBox = nullptr;
    QCheckBox *AutoCalcBox = nullptr;
    QCheckBox *AutoReloadBox = nullptr;
    QCheckBox *AskReasonBox = nullptr;
    // "Аналитик": the name the change history records beside the login name.
    QLineEdit *AnalystEdit = nullptr;
    QCheckBox *CheckCausesBox = nullptr;
    std::array<QCheckBox *, 8> CauseBoxes{}; // criteria "1" … "8"
    QPushButton *Button1 = nullptr;          // "Принять": the settings go to the card module
    QPushButton *Button2 = nullptr; // "По умолчанию": the default settings into the controls
    int m_shownFormat = -1;         // the FormatBox entry shown for the stored format at opening
};
