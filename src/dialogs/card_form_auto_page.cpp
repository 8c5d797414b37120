// The tab "Автоввод" of the card parameters dialog.

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "dialogs/card_form_pages.h"
#include "dialogs/dialog_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

using card_form::makeLabel;
using card_form::named;

// Four groups are stacked top to bottom: folder, filter choice, date range and auto-update. The
// filter items are indexed as TChromFilterType values in both directions, so their order has to
// match that enum.
TCardFormAutoPage::TCardFormAutoPage(TCardDataModule &ACard, const TDialogHooks &AHooks,
                                     QWidget *AParent)
    : QWidget(AParent), m_card(ACard), m_hooks(AHooks)
{
    auto *dirGroup = new QGroupBox(QStringLiteral("Папка хроматограмм"), this);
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

    auto *filterGroup = new QGroupBox(QStringLiteral("Выбор хроматограмм"), this);
    ChromFilterTypeBox = named(new QComboBox(filterGroup), "ChromFilterTypeBox");
    ChromFilterTypeBox->addItems({QStringLiteral("Все(по количеству)"),
                                  QStringLiteral("В диапазоне дат"),
                                  QStringLiteral("С начальной даты")});
    auto *filterLayout = new QHBoxLayout(filterGroup);
    filterLayout->addWidget(ChromFilterTypeBox);
    filterLayout->addStretch(1);

    DateGroupBox = named(new QGroupBox(QStringLiteral("Диапазон по дате"), this), "DateGroupBox");
    StartDateLabel = makeLabel(QStringLiteral("Начало"), DateGroupBox, "StartDateLabel");
    EndDateLabel = makeLabel(QStringLiteral("Конец"), DateGroupBox, "EndDateLabel");
    StartDateEdit = named(new QDateTimeEdit(DateGroupBox), "StartDateEdit");
    EndDateEdit = named(new QDateTimeEdit(DateGroupBox), "EndDateEdit");
    for (QDateTimeEdit *e : {StartDateEdit, EndDateEdit}) {
        e->setCalendarPopup(true);
        // The filter compares full date-times, so the time is shown and kept too.
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // The pickers accept dates from year 100 to the end of 9999, down to the millisecond.
        e->setMinimumDateTime(QDateTime(QDate(100, 1, 1), QTime(0, 0)));
        e->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
        // The width fits the full date-time text plus 48 pixels of room.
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
        new QGroupBox(QStringLiteral("Обновлять при добавлении новых хроматограмм"), this);
    AutoAddCheckBox = named(new QCheckBox(QStringLiteral("Включить автообновление"), autoGroup),
                            "AutoAddCheckBox");
    AutoDeleteCheckBox =
        named(new QCheckBox(QStringLiteral("Удалять устаревшие(по количеству)"), autoGroup),
              "AutoDeleteCheckBox");
    auto *autoLayout = new QVBoxLayout(autoGroup);
    autoLayout->addWidget(AutoAddCheckBox);
    autoLayout->addWidget(AutoDeleteCheckBox);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(dirGroup);
    layout->addWidget(filterGroup);
    layout->addWidget(DateGroupBox);
    layout->addWidget(autoGroup);
    layout->addStretch(1);

    connect(ChromDirBrowseButton, &QToolButton::clicked, this,
            &TCardFormAutoPage::ChromDirEditBeforeDialog);
    connect(ChromDirEdit, &QLineEdit::textChanged, this, &TCardFormAutoPage::ChromDirEditChange);
    // The page does not list files itself; the form handles FileListRequested with the dialog's
    // current choices.
    connect(ShowFileListButton, &QPushButton::clicked, this, &TCardFormAutoPage::FileListRequested);
    connect(ChromFilterTypeBox, &QComboBox::currentIndexChanged, this,
            &TCardFormAutoPage::ChromFilterTypeBoxChange);
    // Only the user's click resets the filter; loading the flag does not.
    connect(AutoAddCheckBox, &QCheckBox::clicked, this, &TCardFormAutoPage::AutoAddCheckBoxClick);
}

// --- card ↔ controls ---

void TCardFormAutoPage::setDateEdit(QDateTimeEdit *AEdit, double AValue, QDateTime *ALoaded,
                                    double *AStored)
{
    QDateTime dt = cardtime::ToDateTime(AValue);
    // If ToDateTime gives an invalid value, the picker shows the current moment. The card's value
    // is still kept in *AStored and goes back unchanged unless the picker is edited.
    if (!dt.isValid())
        dt = QDateTime::currentDateTime();
    // The loaded time is read back from the edit rather than taken from dt. Any rounding or
    // clamping the edit applies therefore still compares equal in dateEditValue.
    AEdit->setDateTime(dt);
    *ALoaded = AEdit->dateTime();
    *AStored = AValue;
}

double TCardFormAutoPage::dateEditValue(const QDateTimeEdit *AEdit, const QDateTime &ALoaded,
                                        double AStored) const
{
    // An untouched picker gives back the card's own value, to the last bit.
    if (AEdit->dateTime() == ALoaded)
        return AStored;
    // Otherwise the date-time shown in the picker is converted back into the card's double form.
    return cardtime::FromDateTime(AEdit->dateTime());
}

void TCardFormAutoPage::Load(const TCardDataModule &ACard)
{
    // The guard keeps the filter handler from running while the controls are set; ApplyLoaded runs
    // it afterwards for the final state.
    QScopedValueRollback guard(m_updating, true);
    const TCardPasport &pasp = ACard.PaspData;

    // A stored filter outside the list gives index -1, an empty box; the handler's default case
    // then hides the dates.
    ChromFilterTypeBox->setCurrentIndex(
        card_form::inRange(ChromFilterTypeBox, int(pasp.ChromFilterType)));
    setDateEdit(StartDateEdit, pasp.DateDiapStart, &m_startLoaded, &m_startStored);
    setDateEdit(EndDateEdit, pasp.DateDiapEnd, &m_endLoaded, &m_endStored);
    AutoAddCheckBox->setChecked(pasp.AutoAddChroms);
    // The filter can be chosen only while auto-update is off; the loaded filter stays shown.
    ChromFilterTypeBox->setEnabled(!pasp.AutoAddChroms);
    AutoDeleteCheckBox->setChecked(pasp.AutoDeleteChroms);

    // The call below also runs through the textChanged connection, so the folder is written as the
    // last folder whenever the text actually changes.
    ChromDirEdit->setText(pasp.ChromDir);
    // Loading the folder is an edit of the field like any other: it becomes the last folder.
    ChromDirEditChange();
}

// Only passport fields are written here; the card type and the other tabs' fields are left alone.
void TCardFormAutoPage::Store(TCardDataModule &ACard) const
{
    TCardPasport &pasp = ACard.PaspData;
    pasp.ChromDir = ChromDirEdit->text();
    // StoreFilter is shared with the form, which calls it on its own when it lists the folder with
    // the dialog's choices.
    StoreFilter(pasp);
    pasp.AutoAddChroms = AutoAddCheckBox->isChecked();
    pasp.AutoDeleteChroms = AutoDeleteCheckBox->isChecked();
}

void TCardFormAutoPage::ApplyLoaded()
{
    ChromFilterTypeBoxChange();
}

QString TCardFormAutoPage::ChromDir() const
{
    return ChromDirEdit->text();
}

// Both dates are written whatever the filter type, so a range typed while another filter is chosen
// is kept in the card.
void TCardFormAutoPage::StoreFilter(TCardPasport &APasp) const
{
    APasp.ChromFilterType = static_cast<TChromFilterType>(ChromFilterTypeBox->currentIndex());
    APasp.DateDiapStart = dateEditValue(StartDateEdit, m_startLoaded, m_startStored);
    APasp.DateDiapEnd = dateEditValue(EndDateEdit, m_endLoaded, m_endStored);
}

// --- handlers ---

void TCardFormAutoPage::ChromFilterTypeBoxChange()
{
    if (m_updating)
        return;
    // Worked example: "С начальной даты" shows only the start picker, while "Все" or an empty box
    // hides the whole date group.
    switch (static_cast<TChromFilterType>(ChromFilterTypeBox->currentIndex())) {
    case TChromFilterType::DateRange:
        DateGroupBox->setVisible(true);
        for (QWidget *w :
             {static_cast<QWidget *>(StartDateLabel), static_cast<QWidget *>(StartDateEdit),
              static_cast<QWidget *>(EndDateLabel), static_cast<QWidget *>(EndDateEdit)})
            w->setVisible(true);
        break;
    case TChromFilterType::FromStart:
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

// Every click, whether it ticks or unticks the box, sets the filter to All under the guard. The
// handler then runs once to hide the dates, and the filter box stays locked while auto-update is
// on.
void TCardFormAutoPage::AutoAddCheckBoxClick()
{
    {
        QScopedValueRollback guard(m_updating, true);
        ChromFilterTypeBox->setCurrentIndex(int(TChromFilterType::All));
    }
    ChromFilterTypeBoxChange();
    ChromFilterTypeBox->setEnabled(!AutoAddCheckBox->isChecked());
}

void TCardFormAutoPage::ChromDirEditBeforeDialog()
{
    // Browsing starts at the typed folder, or at the program's folder if the field is empty. A
    // cancelled choice returns empty and keeps the field as it was.
    QString start = ChromDirEdit->text();
    if (start.isEmpty())
        start = QCoreApplication::applicationDirPath();
    const QString dir = m_hooks.GetExistingDirectory(
        window(), QStringLiteral("Выбор папки с хроматограммами"), start);
    if (!dir.isEmpty())
        ChromDirEdit->setText(dir);
}

// This runs on every text change, including the text Load sets, so the card's last folder follows
// the field even if the dialog is later cancelled.
void TCardFormAutoPage::ChromDirEditChange()
{
    m_card.Settings.LastChromDir = ChromDirEdit->text();
}
