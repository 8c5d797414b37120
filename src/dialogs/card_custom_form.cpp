/*
 * Builds and runs the card parameters dialog: three tab pages (passport, card and automatic input)
 * in one tab widget, an accept button, a cancel button and a "Новая карта" box that shows only
 * when a card file is named. The constructor lays out and wires the pages. FormCreate then pauses
 * the card's automatic input, opens a settings store if none was given, copies the card into the
 * pages and applies their loaded state. The pages signal the form when a card type is chosen, when
 * the input source changes, and when a chromatogram or the folder list is asked for. The form
 * answers by filling the card's chromatogram list with the filters chosen so far and then putting
 * the card's own filters back. Only "Принять" copies the pages into the card and sets
 * CardIsAccept; done turns automatic input back on however the dialog closes.
 */
#include "dialogs/card_custom_form.h"

#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chrom/chrom_module.h"
#include "dialogs/card_form_pages.h"
#include "dialogs/dialog_style.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using card_form::named;

namespace {

// Tab positions: "Паспорт", "Карта", "Автоввод".
constexpr int CardTab = 1;
// The "Автоввод" tab is hidden whenever the card page reports that data is not taken from a
// folder.
constexpr int AutoTab = 2;

} // namespace

// Hooks are completed with their defaults first, and the card and auto pages are handed m_hooks.
// The tabs are added in the order that the tab constants above assume.
TCardCustomForm::TCardCustomForm(TCardDataModule &ACard, QWidget *AParent,
                                 const TDialogHooks &AHooks, std::unique_ptr<SettingsStore> AReg)
    : QDialog(AParent), m_card(ACard), m_hooks(AHooks.withDefaults()), Reg(std::move(AReg))
{
    setObjectName(QStringLiteral("CardCustomForm"));
    setWindowTitle(QStringLiteral("Настройка параметров карты"));
    setFont(DialogFont(12));

    PageControl = named(new QTabWidget(this), "PageControl");
    TabSheet3 = named(new TCardFormPassportPage, "TabSheet3");
    TabSheet1 = named(new TCardFormCardPage(m_card, m_hooks), "TabSheet1");
    TabSheet2 = named(new TCardFormAutoPage(m_card, m_hooks), "TabSheet2");
    PageControl->addTab(TabSheet3, QStringLiteral("Паспорт"));
    PageControl->addTab(TabSheet1, QStringLiteral("Карта"));
    PageControl->addTab(TabSheet2, QStringLiteral("Автоввод"));

    ChangeCardButton = named(new QPushButton(QStringLiteral("Принять"), this), "ChangeCardButton");
    ChangeCardButton->setDefault(true);
    Button1 = named(new QPushButton(QStringLiteral("Отмена"), this), "Button1");
    for (QPushButton *b : {ChangeCardButton, Button1})
        FitButton(b);
    // The box stays hidden until SetCardFile names a file; NewCardChosen counts a hidden box as
    // unticked.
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
    // A card of another type is another card: it goes to a file of its own unless the analyst
    // unticks the box again.
    connect(TabSheet1, &TCardFormCardPage::CardTypeChosen, this, [this] {
        if (NewCardCheckBox->isVisible())
            NewCardCheckBox->setChecked(true);
    });
    // This connection exists before FormCreate runs, so the ApplyLoaded of the card page already
    // sets the tab's visibility for the loaded card.
    connect(TabSheet1, &TCardFormCardPage::FolderInputChanged, this,
            [this](bool AFromFolder) { PageControl->setTabVisible(AutoTab, AFromFolder); });
    connect(TabSheet1, &TCardFormCardPage::OpenChromRequested, this,
            &TCardCustomForm::OpenChromClick);
    connect(TabSheet2, &TCardFormAutoPage::FileListRequested, this,
            &TCardCustomForm::ShowFileListButtonClick);

    // Fixed size: the designed client area, or more where this system's font needs it.
    const QSize hint = sizeHint();
    // Worked example: a size hint of 690×410 gives a fixed size of 720×410.
    setFixedSize(std::max(720, hint.width()), std::max(385, hint.height()));

    // FormCreate runs after every connection is made, so the signals the pages send while applying
    // the loaded card already reach this form.
    FormCreate();
}

TCardCustomForm::~TCardCustomForm() = default;

// The form is destroyed in its own scope before the flag is read, so done has already turned
// automatic input back on. The flag is set to true only by ChangeCardButtonClick; nothing here
// sets it to false.
bool TCardCustomForm::execFor(TCardDataModule &ACard, QWidget *AParent, const TDialogHooks &AHooks)
{
    {
        TCardCustomForm form(ACard, AParent, AHooks);
        form.exec();
    }
    return ACard.CardIsAccept;
}

// *ANewCard is false whenever the dialog is cancelled, even if the box was ticked. A null ANewCard
// is skipped.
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

// An empty name hides the box and leaves the window title unchanged. The box is unticked on every
// call, so an earlier choice never carries over. The label shows only the file name; the tooltip
// shows the full path with native separators.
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

// The box must be both visible and ticked, so a hidden box never counts, whatever its checked
// state.
bool TCardCustomForm::NewCardChosen() const
{
    return NewCardCheckBox->isVisible() && NewCardCheckBox->isChecked();
}

bool TCardCustomForm::ChromLoaded() const
{
    return TabSheet1->ChromLoaded();
}

QStringList TCardCustomForm::ValueKindNames(int ACardTypeIndex, bool AChromNames,
                                            const QString &AConc1, const QString &AConc2)
{
    return TCardFormCardPage::ValueKindNames(ACardTypeIndex, AChromNames, AConc1, AConc2);
}

// --- opening and closing ---

void TCardCustomForm::FormCreate()
{
    // Automatic input pauses while the card is being set up.
    m_card.AutoLoadRefresh = false;
    // Without an injected store, the form opens one on the card module's own key and ini file. If
    // the module has no store, it uses the program's settings key with an empty ini file name.
    if (!Reg) {
        const SettingsStore *own = m_card.settingsStore();
        Reg = std::make_unique<SettingsStore>(own ? own->keyPath() : ProgramSettingsKey(),
                                              own ? own->iniFile() : QString());
    }
    TabSheet3->SetStore(Reg.get());
    // The dialog opens on the "Карта" tab. The pages load the card under their update guards, so
    // ApplyLoaded must come afterwards to show or hide controls for the loaded values.
    PageControl->setCurrentIndex(CardTab);
    CardToDialog();
    TabSheet1->ApplyLoaded();
    TabSheet2->ApplyLoaded();
    // The chromatogram open dialog starts on the last file only if that file still exists.
    if (!m_card.Settings.LastChromFileName.isEmpty() &&
        QFileInfo(m_card.Settings.LastChromFileName).isFile())
        m_chromOpenFileName = m_card.Settings.LastChromFileName;
}

void TCardCustomForm::done(int r)
{
    // However the dialog closes, automatic input may run again.
    m_card.AutoLoadRefresh = true;
    QDialog::done(r);
}

void TCardCustomForm::CardToDialog()
{
    TabSheet1->Load(m_card);
    TabSheet3->Load(m_card);
    TabSheet2->Load(m_card);
}

void TCardCustomForm::DialogToCard()
{
    TabSheet1->Store(m_card);
    TabSheet3->Store(m_card);
    TabSheet2->Store(m_card);
}

// --- the chromatogram folder and files ---

void TCardCustomForm::LoadChromListWithChoices()
{
    // The card's own filters stay as they are until "Принять"; the list shows what the choices
    // made here would take.
    TCardPasport &pasp = m_card.PaspData;
    TMeasure &src = m_card.SourceData;
    // The card type, filter type, date range and ChromTypeForAll are saved here and restored after
    // LoadChromList. Worked example: with a card set to all chromatograms and the dialog showing a
    // date range, the list holds only that range, and the card still holds "all" afterwards.
    const TCardPasport paspBefore = pasp;
    const TCardType typeBefore = src.CardType;
    // With no card type chosen (-1), the card's own type stays in place for the listing.
    if (TabSheet1->CardTypeIndex() >= 0)
        src.CardType = TCardDataModule::ConvertCardType(TabSheet1->CardTypeIndex());
    TabSheet2->StoreFilter(pasp);
    pasp.XGasCardType = TabSheet1->ChromKind();
    // While listing, the chosen chromatogram type counts for any card type, as it does after Store
    // on accept.
    pasp.ChromTypeForAll = true;
    m_card.LoadChromList(TabSheet2->ChromDir(), TabSheet1->ComponentName(),
                         TabSheet1->ValueKindIndex());
    src.CardType = typeBefore;
    pasp.ChromFilterType = paspBefore.ChromFilterType;
    pasp.DateDiapStart = paspBefore.DateDiapStart;
    pasp.DateDiapEnd = paspBefore.DateDiapEnd;
    pasp.ChromTypeForAll = paspBefore.ChromTypeForAll;
    // The chromatogram type takes effect at once (see the card page's ChromTypeBoxChange).
}

void TCardCustomForm::ShowFileListButtonClick()
{
    // The list is refilled with the current choices before the hook shows it, so the hook sees
    // what "Принять" would take.
    LoadChromListWithChoices();
    m_hooks.ShowChromList(this, m_card);
}

void TCardCustomForm::OpenChromClick()
{
    QString fileName;
    if (TabSheet1->FolderInput()) {
        // The earliest chromatogram of the folder that passes the filters chosen here.
        LoadChromListWithChoices();
        if (!m_card.ChromFileNameData.empty())
            fileName = m_card.ChromFileNameData.front().FileName;
    }
    // If input is manual, or the filtered folder list is empty, the file dialog opens instead,
    // starting on the last file opened here.
    if (fileName.isEmpty()) {
        fileName = m_hooks.GetOpenFileName(this, QStringLiteral("Файлы хроматограмм (*.chr*)"),
                                           m_chromOpenFileName);
        if (!fileName.isEmpty())
            m_chromOpenFileName = fileName;
    }
    if (fileName.isEmpty())
        return;

    // The card's own chromatogram module is used when it has one. Otherwise the dialog creates one
    // module, with error messages off, on the first click and reuses it on later clicks.
    TChromModule *chrom = m_card.chromModule();
    if (!chrom) {
        if (!m_ownChrom) {
            m_ownChrom = std::make_unique<TChromModule>();
            m_ownChrom->AllowErrorMessages = false;
        }
        chrom = m_ownChrom.get();
    }
    // If the file fails to load, the last file name and the component list stay as they were.
    if (!chrom->LoadChromFile(fileName, true, true, true))
        return;

    m_card.Settings.LastChromFileName = fileName;
    // The value kinds are rebuilt with the file's two concentration names before the component
    // list is replaced by the file's components.
    TabSheet1->SetChromNames(chrom->ConcName1(), chrom->ConcName2());
    TabSheet1->SetComponents(chrom->ComponentNames());
}

// --- closing ---

void TCardCustomForm::ChangeCardButtonClick()
{
    // The flag is set before the controls are copied and before accept closes the dialog; done
    // then turns automatic input back on.
    m_card.CardIsAccept = true;
    DialogToCard();
    accept();
}

void TCardCustomForm::Button1Click()
{
    // Cancel skips DialogToCard. Settings the pages write at once stay changed: the chromatogram
    // type, the last folder, the last chromatogram file and the listed chromatograms.
    reject();
}
