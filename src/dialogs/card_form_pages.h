#pragma once
// The three tabs of the card parameters dialog (TCardCustomForm), one widget each. Every page
// copies its part of the card into its controls (Load) and back (Store), and answers the user
// on its own controls; what reaches beyond a page (the tab of the automatic input, "Новая
// карта", the chromatogram list and file) it asks the form for through its signals.
//
//   card_form_card_page.cpp      "Карта": type, sizes, standard values, data, component
//   card_form_auto_page.cpp      "Автоввод": folder, choice of chromatograms, auto-update
//   card_form_passport_page.cpp  "Паспорт": the passport and its memory

#include "card/card_types.h"
#include "dialogs/dialog_hooks.h"

#include <QDateTime>
#include <QLabel>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class SettingsStore;
class TCardDataModule;
struct TCardPasport;
class TFloatEdit;

namespace card_form {

// Widgets are found by these names (tests, the dialog's established layout).
template <typename W> W *named(W *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

inline QLabel *makeLabel(const QString &AText, QWidget *AParent, const char *AName = nullptr)
{
    auto *label = new QLabel(AText, AParent);
    if (AName)
        label->setObjectName(QString::fromLatin1(AName));
    return label;
}

// AIndex when ABox has such an entry, else -1 (no entry chosen).
int inRange(const QComboBox *ABox, int AIndex);

} // namespace card_form

// "Карта": card type, subgroup sizes, standard values, data input, component and value kind.
class TCardFormCardPage : public QWidget
{
    Q_OBJECT
public:
    TCardFormCardPage(TCardDataModule &ACard, const TDialogHooks &AHooks,
                      QWidget *AParent = nullptr);

    void Load(const TCardDataModule &ACard);
    void Store(TCardDataModule &ACard) const;
    // Shows and enables the controls as the loaded card asks (type, data input, subgroups).
    void ApplyLoaded();

    // The choices as they stand now, for a chromatogram list made while the dialog is open.
    int CardTypeIndex() const;
    TChromKind ChromKind() const;
    QString ComponentName() const;
    int ValueKindIndex() const;
    bool FolderInput() const;

    // A chromatogram was read: its concentration names name the value kinds, its components
    // fill the component list.
    void SetChromNames(const QString &AConc1, const QString &AConc2);
    void SetComponents(const QStringList &ANames);
    bool ChromLoaded() const { return m_chromLoaded; }

    static QStringList ValueKindNames(int ACardTypeIndex, bool AChromNames, const QString &AConc1,
                                      const QString &AConc2);

signals:
    // The user chose another card type.
    void CardTypeChosen();
    // The data input type shows (true: from the folder) or hides the automatic input.
    void FolderInputChanged(bool AFromFolder);
    // "Из хроматограммы".
    void OpenChromRequested();

private:
    void FillCardTypes();
    void ApplyCardTypeLayout();
    void FillValueKinds();
    void stepComponent(int ADelta);

    void CardTypeSelectBoxChange();
    void StandartValueCheckBoxClick();
    void SubGroupOnChromCountClick();
    void DataInputTypeBoxChange();
    void ChromTypeBoxChange();
    void SpeedButton1Click(); // "Вручную": the component name typed by hand
    void PrevCompButtonClick();
    void NextCompButtonClick();

    TCardDataModule &m_card;
    TDialogHooks m_hooks;
    // Set while the page itself changes its controls: the handlers answer the user only.
    bool m_updating = false;
    bool m_chromLoaded = false;
    QString m_concName1;
    QString m_concName2;
    // The component list as the card stored it (maybe in another order than shown), its place
    // of the component and that component: kept while the analyst keeps both.
    QString m_storedCompList;
    int m_storedCompIndex = -1;
    QString m_storedComp;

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
    QPushButton *SpeedButton1 = nullptr; // "Вручную": asks for a component name to type
    QPushButton *OpenChrom = nullptr;
    QToolButton *PrevCompButton = nullptr;
    QToolButton *NextCompButton = nullptr;
    QComboBox *PickBox = nullptr;
    QComboBox *ConcNumberSelectBox = nullptr;
};

// "Автоввод": the chromatogram folder, which of its chromatograms are taken, auto-update.
class TCardFormAutoPage : public QWidget
{
    Q_OBJECT
public:
    TCardFormAutoPage(TCardDataModule &ACard, const TDialogHooks &AHooks,
                      QWidget *AParent = nullptr);

    void Load(const TCardDataModule &ACard);
    void Store(TCardDataModule &ACard) const;
    // Shows the date range as the loaded filter asks.
    void ApplyLoaded();

    QString ChromDir() const;
    // The filter and its dates as chosen now.
    void StoreFilter(TCardPasport &APasp) const;

signals:
    // "Файлы".
    void FileListRequested();

private:
    void ChromFilterTypeBoxChange();
    void AutoAddCheckBoxClick();
    void ChromDirEditBeforeDialog();
    void ChromDirEditChange();

    void setDateEdit(QDateTimeEdit *AEdit, double AValue, QDateTime *ALoaded, double *AStored);
    double dateEditValue(const QDateTimeEdit *AEdit, const QDateTime &ALoaded,
                         double AStored) const;

    TCardDataModule &m_card;
    TDialogHooks m_hooks;
    bool m_updating = false;
    // Dates as loaded, so that untouched pickers give back the card's exact values.
    QDateTime m_startLoaded, m_endLoaded;
    double m_startStored = 0, m_endStored = 0;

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
};

// "Паспорт": the passport lines, and "Запомнить"/"Восстановить" of the passport memory.
class TCardFormPassportPage : public QWidget
{
    Q_OBJECT
public:
    explicit TCardFormPassportPage(QWidget *AParent = nullptr);

    void Load(const TCardDataModule &ACard);
    void Store(TCardDataModule &ACard) const;
    // Where the passport memory is kept; none: the buttons do nothing.
    void SetStore(SettingsStore *AReg) { Reg = AReg; }

private:
    void StorePassport();
    void RestorePassport();
    void Button3Click(); // "Запомнить"
    void Button4Click(); // "Восстановить"

    SettingsStore *Reg = nullptr;

    QLineEdit *OperatorEdit = nullptr;
    QLineEdit *LaboratoryEdit = nullptr;
    QLineEdit *MethodEdit = nullptr;
    QLineEdit *ParamEdit = nullptr;
    QLineEdit *FactorEdit = nullptr;
    QLineEdit *PeriodEdit = nullptr;
    QPushButton *Button3 = nullptr; // "Запомнить": keeps the passport lines in the memory
    QPushButton *Button4 = nullptr; // "Восстановить": puts the kept lines back
};
