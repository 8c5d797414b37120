#pragma once
// "Настройка параметров карты": sets up the current card (type, sizes, standard values, data
// source, component and value kind, passport). The card is copied into the controls when the
// dialog opens and back only on "Принять"; a few settings take effect at once (see the pages).
// The form assembles its tabs (card_form_pages.h), the buttons and the flow between them.

#include "dialogs/dialog_hooks.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QWidget;
class SettingsStore;
class TCardDataModule;
class TCardFormAutoPage;
class TCardFormCardPage;
class TCardFormPassportPage;
class TChromModule;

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

    bool ChromLoaded() const;
    // The file the chromatogram open dialog starts on.
    QString ChromOpenFileName() const { return m_chromOpenFileName; }

    // The value kinds of a card type index; AConc1/AConc2 replace the two concentrations of
    // the first three types when a chromatogram's own names are known.
    static QStringList ValueKindNames(int ACardTypeIndex, bool AChromNames = false,
                                      const QString &AConc1 = {}, const QString &AConc2 = {});

    void done(int r) override;

private:
    void FormCreate();
    void CardToDialog();
    void DialogToCard();
    void OpenChromClick();
    void ShowFileListButtonClick();
    // Fills the chromatogram list of the folder with the filters chosen in the dialog now.
    void LoadChromListWithChoices();
    void ChangeCardButtonClick();
    void Button1Click(); // "Отмена"

    TCardDataModule &m_card;
    TDialogHooks m_hooks;
    std::unique_ptr<SettingsStore> Reg;
    std::unique_ptr<TChromModule> m_ownChrom; // when the card module has none
    QString m_chromOpenFileName;

    QTabWidget *PageControl = nullptr;          // the three tabs
    TCardFormCardPage *TabSheet1 = nullptr;     // "Карта"
    TCardFormAutoPage *TabSheet2 = nullptr;     // "Автоввод"
    TCardFormPassportPage *TabSheet3 = nullptr; // "Паспорт"
    QCheckBox *NewCardCheckBox = nullptr;       // "Новая карта", for a card with a file
    QPushButton *ChangeCardButton = nullptr;    // "Принять": the controls go to the card
    QPushButton *Button1 = nullptr;             // "Отмена": closes without keeping changes
};
