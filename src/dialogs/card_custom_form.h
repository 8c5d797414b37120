#pragma once
// "Настройка параметров карты": sets up the current card (type, sizes, standard values, data
// source, component and value kind, passport). The card is copied into the controls when the
// dialog opens and back only on "Принять"; a few settings take effect at once (see the .cpp).

#include "dialogs/dialog_hooks.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;
class SettingsStore;
class TCardDataModule;
class TChromModule;
class TFloatEdit;

class TCardCustomForm : public QDialog
{
    Q_OBJECT
public:
    // Opens on the card (FormCreate). AReg is the store of the passport memory; without one the
    // dialog opens its own accessor on the card module's settings key.
    explicit TCardCustomForm(TCardDataModule &ACard, QWidget *AParent = nullptr,
                             const TDialogHooks &AHooks = {},
                             std::unique_ptr<SettingsStore> AReg = nullptr);
    ~TCardCustomForm() override;

    // Shows the dialog modally on the card and answers the card's CardIsAccept afterwards,
    // the flag the opener acts on.
    static bool execFor(TCardDataModule &ACard, QWidget *AParent = nullptr,
                        const TDialogHooks &AHooks = {});
    // Shows the dialog modally and answers whether "Принять" was pressed. ACardFile names the
    // file the card belongs to (empty: none, or a new card); *ANewCard then tells whether the
    // analyst chose to make a new card of it instead of changing the card of that file.
    static bool Run(TCardDataModule &ACard, QWidget *AParent, const QString &ACardFile,
                    bool *ANewCard, const TDialogHooks &AHooks = {});

    // The card belongs to this file: the dialog offers "Новая карта" (ticked by itself when
    // the card type is changed), so that a different card is not saved over it unasked.
    void SetCardFile(const QString &AFileName);
    bool NewCardChosen() const;

    bool ChromLoaded() const { return m_chromLoaded; }
    // The file the chromatogram open dialog starts on.
    QString ChromOpenFileName() const { return m_chromOpenFileName; }

    // The value kinds of a card type index; AConc1/AConc2 replace the two concentrations of
    // the first three types when a chromatogram's own names are known.
    static QStringList ValueKindNames(int ACardTypeIndex, bool AChromNames = false,
                                      const QString &AConc1 = {}, const QString &AConc2 = {});

    void done(int r) override;

private:
    void BuildCardTab(QWidget *ATab);
    void BuildAutoTab(QWidget *ATab);
    void BuildPassportTab(QWidget *ATab);

    void FormCreate();
    void FillCardTypes();
    void CardToDialog();
    void DialogToCard();
    void ApplyCardTypeLayout();
    void FillValueKinds();
    void FillComponentsFromChrom(TChromModule &AChrom);
    void StorePassport();
    void RestorePassport();

    // Event handlers.
    void ChangeCardButtonClick();
    void Button1Click();
    void CardTypeSelectBoxChange();
    void StandartValueCheckBoxClick();
    void SubGroupOnChromCountClick();
    void DataInputTypeBoxChange();
    void ChromTypeBoxChange();
    void ChromFilterTypeBoxChange();
    void AutoAddCheckBoxClick();
    void ChromDirEditBeforeDialog();
    void ChromDirEditChange();
    void ShowFileListButtonClick();
    void OpenChromClick();
    void SpeedButton1Click();
    void PrevCompButtonClick();
    void NextCompButtonClick();
    void Button3Click();
    void Button4Click();

    void stepComponent(int ADelta);
    // Fills the chromatogram list of the folder with the filters chosen in the dialog now.
    void LoadChromListWithChoices();
    void setDateEdit(QDateTimeEdit *AEdit, double AValue, QDateTime *ALoaded, double *AStored);
    double dateEditValue(const QDateTimeEdit *AEdit, const QDateTime &ALoaded,
                         double AStored) const;

    TCardDataModule &m_card;
    TDialogHooks m_hooks;
    std::unique_ptr<SettingsStore> Reg;
    std::unique_ptr<TChromModule> m_ownChrom; // when the card module has none
    bool m_chromLoaded = false;
    QString m_concName1;
    QString m_concName2;
    QString m_chromOpenFileName;
    // Set while the dialog itself changes its controls: the handlers answer the user only.
    bool m_updating = false;
    // Dates as loaded, so that untouched pickers give back the card's exact values.
    QDateTime m_startLoaded, m_endLoaded;
    double m_startStored = 0, m_endStored = 0;

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet1 = nullptr; // "Карта"
    QWidget *TabSheet2 = nullptr; // "Автоввод"
    QWidget *TabSheet3 = nullptr; // "Паспорт"

    QComboBox *CardTypeSelectBox = nullptr;
    QCheckBox *RPercentCheckBox = nullptr;
    QGroupBox *StandartValuesBox = nullptr;
    QCheckBox *StandartValueCheckBox = nullptr;
    TFloatEdit *XStandart = nullptr;
    TFloatEdit *RStandart = nullptr;
    TFloatEdit *SStandart = nullptr;
    QLabel *AverageLabel = nullptr;
    QLabel *DiapasonLabel = nullptr;
    QLabel *SKOLabel = nullptr;
    QSpinBox *SubGroupEdit = nullptr;
    QCheckBox *SubGroupOnChromCount = nullptr;
    QSpinBox *MeasureCountEdit = nullptr;
    QComboBox *DataInputTypeBox = nullptr;
    QComboBox *ChromTypeBox = nullptr;
    QLabel *ChromTypeLabel = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *OpenChrom = nullptr;
    QToolButton *PrevCompButton = nullptr;
    QToolButton *NextCompButton = nullptr;
    QComboBox *PickBox = nullptr;
    QComboBox *ConcNumberSelectBox = nullptr;

    QLineEdit *ChromDirEdit = nullptr;
    QToolButton *ChromDirBrowseButton = nullptr;
    QPushButton *ShowFileListButton = nullptr;
    QComboBox *ChromFilterTypeBox = nullptr;
    QGroupBox *DateGroupBox = nullptr;
    QLabel *StartDateLabel = nullptr;
    QLabel *EndDateLabel = nullptr;
    QDateTimeEdit *StartDateEdit = nullptr;
    QDateTimeEdit *EndDateEdit = nullptr;
    QCheckBox *AutoAddCheckBox = nullptr;
    QCheckBox *AutoDeleteCheckBox = nullptr;

    QLineEdit *OperatorEdit = nullptr;
    QLineEdit *LaboratoryEdit = nullptr;
    QLineEdit *MethodEdit = nullptr;
    QLineEdit *ParamEdit = nullptr;
    QLineEdit *FactorEdit = nullptr;
    QLineEdit *PeriodEdit = nullptr;
    QPushButton *Button3 = nullptr; // "Запомнить"
    QPushButton *Button4 = nullptr; // "Восстановить"

    QCheckBox *NewCardCheckBox = nullptr;    // "Новая карта", for a card with a file
    QPushButton *ChangeCardButton = nullptr; // "Принять"
    QPushButton *Button1 = nullptr;          // "Отмена"
};
