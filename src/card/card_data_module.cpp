/*
 * Creates and tears down the card module with its settings store, puts the card to its defaults,
 * empties subgroup slots, numbers the points and builds the display texts for chromatogram sources
 * and exclusion notes. The constructor runs DataModuleCreate, which empties every subgroup, sets
 * the card defaults and then reads the settings; the destructor writes the settings back before
 * dropping the store. Subgroup slots run from 1 to MaxSubGroups and measurements from 1 to
 * MaxMeasures, so slot 0 is never used by the code here.
 */
#include "card/card_data_module.h"

#include "card/date_time.h"
#include "card/settings_store.h"

#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// The name part of a path written with either separator (cards made on Windows keep '\').
QString fileNamePart(const QString &path)
{
    // lastIndexOf gives -1 for a missing separator, so max picks whichever separator comes later;
    // for "C:\a/b\c.chr" the cut falls at the last '\' and "c.chr" is returned, and with no
    // separator at all the cut is -1 and the whole path comes back.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut >= 0 ? path.mid(cut + 1) : path;
}

// The locale's long time format without the time-zone part.
QString longTimeFormat(const QLocale &locale)
{
    QString fmt = locale.timeFormat(QLocale::LongFormat);
    // Removing every 't' drops the time-zone token, and trimming removes the space it leaves
    // behind.
    fmt.remove(QLatin1Char('t'));
    return fmt.trimmed();
}

} // namespace

TCardDataModule::TCardDataModule(std::unique_ptr<SettingsStore> reg) : Reg(std::move(reg))
{
    DataModuleCreate();
}

TCardDataModule::~TCardDataModule()
{
    DataModuleDestroy();
}

void TCardDataModule::DataModuleCreate()
{
    ClearSubGroups(1);
    SetCardDefault();
    // These settings values are given before Read runs, and whatever Read assigns replaces them.
    Settings.FloatFormat = 2;
    Settings.StartAction = 1;
    PaspData.XGasCardType = TChromKind::All;
    Settings.LastCardFileName.clear();
    // With no store passed in, the store under ProgramSettingsKey is made here, so Reg is set
    // before the settings are read.
    if (!Reg)
        Reg = std::make_unique<SettingsStore>(ProgramSettingsKey());
    SettingsReadError = ReadProgramSettings();
    CardIsAccept = false;
    OldFileList.clear();
}

QString TCardDataModule::ReadProgramSettings()
{
    return Reg ? Settings.Read(*Reg) : QString();
}

void TCardDataModule::WriteProgramSettings()
{
    if (Reg)
        Settings.Write(*Reg);
}

void TCardDataModule::DataModuleDestroy()
{
    // The settings are written before Reg is reset, because WriteProgramSettings does nothing once
    // Reg is gone.
    WriteProgramSettings();
    Reg.reset();
}

void TCardPasport::SetInputDefaults()
{
    DataInputType = TDataInputType::ByHand;
    SubGroupCountOnChroms = false;
    ChromFilterType = TChromFilterType::All;
    const double now = cardtime::Now();
    DateDiapStart = now;
    DateDiapEnd = now;
}

void TCardDataModule::SetCardDefault()
{
    SourceData.CardType = TCardType::cardttypeRSpirt;
    SourceData.SubGroupCount = 20;
    SourceData.MeasureCount = 2;
    SourceData.StandartYes = false;
    SourceData.Standart_X = 1.0;
    SourceData.Standart_R = 1.0;
    SourceData.Standart_S = 1.0;
    SourceData.RInPercent = false;
    PaspData.Result.clear();
    PaspData.CompName = QStringLiteral("Нет");
    PaspData.ConcIndex = 0;
    PaspData.ConcList.clear();
    PaspData.SetInputDefaults();
    SourceData.StandartWithDiapason = false;
    SourceData.StartStandartDiapason = 1;
    // The whole card; the measurement count once stood here, a range of two subgroups.
    SourceData.EndStandartDiapason = SourceData.SubGroupCount;
}

void TCardDataModule::ClearSubGroups(int AFirst)
{
    // Starting at no less than 1 keeps slot 0 untouched, and an AFirst above MaxSubGroups makes
    // the loop run zero times.
    for (int i = std::max(AFirst, 1); i <= MaxSubGroups; ++i) {
        TSubGroupData &sub = SourceData.Data[i];
        for (int j = 1; j <= MaxMeasures; ++j)
            sub.ClearValue(j);
        sub.Exclude = false;
        sub.ClearExcludeNote();
    }
}

void TCardDataModule::ClearBeyondSize()
{
    // The counts are clamped to the array bounds. For example, with SubGroupCount 25 and
    // MeasureCount 2, slots 26 and up are emptied, and in slots 1 to 25 the measurements from 3 up
    // are cleared.
    const int n = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    const int m = std::clamp(SourceData.MeasureCount, 0, MaxMeasures);
    ClearSubGroups(n + 1);
    for (int i = 1; i <= n; ++i) {
        for (int j = m + 1; j <= MaxMeasures; ++j)
            SourceData.Data[i].ClearValue(j);
    }
}

void TCardDataModule::ResetCard()
{
    // Every part returns to its value-initialised state before the defaults are applied.
    // ForgetFolderLook makes the next folder test read the folder again.
    SourceData = TMeasure{};
    PaspData = TCardPasport{};
    Uncertainty = {};
    Stages = {};
    StageResult = {};
    Rules = {};
    History = {};
    HistoryVerdict = {};
    ForgetFolderLook();
    ClearSubGroups(1);
    SetCardDefault();
    // A new card takes analyses, not the calibration runs of the same folder.
    PaspData.XGasCardType = TChromKind::Analyses;
    PaspData.ChromTypeForAll = true;
}

QString TCardDataModule::DecodeCardType(TCardType ACardType)
{
    switch (ACardType) {
    case TCardType::cardttypeX:
        return QStringLiteral("X-карта (средних)");
    case TCardType::cardttypeR:
        return QStringLiteral("R-карта (размахов)");
    case TCardType::cardttypeS:
        return QStringLiteral("s-карта (выб. станд. отклонений)");
    case TCardType::cardttypeRSpirt:
        return QStringLiteral("R-карта(размахов) ГОСТ Р ИСО 51698-2000");
    case TCardType::cardttypeXGas:
        return QStringLiteral("X-карта(инд.значений) ГОСТ 31371.1-2008");
    default:
        return {};
    }
}

TCardType TCardDataModule::ConvertCardType(int ACardType)
{
    // Only the values 0 to 6 are cast; anything else becomes the X card. ConvertCardTypeBack is
    // the plain inverse of this cast.
    if (ACardType < 0 || ACardType > 6)
        return TCardType::cardttypeX;
    return static_cast<TCardType>(ACardType);
}

int TCardDataModule::ConvertCardTypeBack(TCardType ACardType)
{
    return static_cast<int>(ACardType);
}

void TCardDataModule::FillSubGroupIndex()
{
    int counter = 0;
    const int count = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    const int measures = std::clamp(SourceData.MeasureCount, 0, MaxMeasures);
    // The numbers of the points: a subgroup switched off or still missing a value has none.
    for (int i = 1; i <= count; ++i) {
        const TSubGroupData &sub = SourceData.Data[i];
        // For example, four subgroups with the second switched off are numbered 1, 0, 2, 3. Slots
        // beyond the count keep whatever index they already had.
        SourceData.SubGroupIndex[i] = sub.Exclude || !sub.IsComplete(measures) ? 0 : ++counter;
    }
}

QString TCardDataModule::GetNameDate(int ACol, int ARow) const
{
    // Column 1 holds no measurement, so column c shows measurement c-1 (column 3 is measurement
    // 2), and the row is the subgroup.
    const int measure = ACol - 1;
    if (ACol < 2 || ARow < 1 || ARow > MaxSubGroups || measure > MaxMeasures)
        return {};
    const TSubGroupData &sub = SourceData.Data[ARow];
    const QString &path = sub.SourceFileNames[measure];
    if (path.isEmpty())
        return {};
    const QDateTime dt = cardtime::ToDateTime(sub.SourceDateTime[measure]);
    QString when;
    if (dt.isValid()) {
        when = DateLocale.toString(dt.date(), QLocale::ShortFormat);
        // A reading stamped exactly at midnight shows the date alone.
        if (dt.time() != QTime(0, 0))
            when += QLatin1Char(' ') + DateLocale.toString(dt.time(), longTimeFormat(DateLocale));
    }
    // With an invalid time, when stays empty and the text ends in " от ".
    const QString chrom = fileNamePart(path) + QStringLiteral(" от ") + when;
    // A value typed over the chromatogram's is the analyst's, not the chromatogram's.
    if (sub.SourceByHand[measure])
        return QStringLiteral("Введено вручную вместо значения хроматограммы ") + chrom;
    return chrom;
}

void TCardDataModule::SetSubGroupExclude(int ASubGroup, bool AExclude, const QString &AReason)
{
    if (ASubGroup < 1 || ASubGroup > MaxSubGroups)
        return;
    TSubGroupData &sub = SourceData.Data[ASubGroup];
    sub.Exclude = AExclude;
    if (AExclude) {
        sub.ExcludeReason = AReason.trimmed();
        sub.ExcludeUser = OsUserName();
        sub.ExcludeTime = cardtime::Now();
        sub.ExcludeSetChanged = false; // decided anew
    } else {
        sub.ClearExcludeNote();
    }
    // The points are renumbered at once, so an exclusion changes the numbering without waiting for
    // another call.
    FillSubGroupIndex();
}

QString TCardDataModule::ExcludeNoteText(int ASubGroup) const
{
    if (ASubGroup < 1 || ASubGroup > MaxSubGroups)
        return {};
    const TSubGroupData &sub = SourceData.Data[ASubGroup];
    // An empty text comes back unless the subgroup is switched off and also has a note.
    if (!sub.Exclude || !sub.HasExcludeNote())
        return {};
    QString text = QStringLiteral("Выключена");
    const QDateTime dt = cardtime::ToDateTime(sub.ExcludeTime);
    if (dt.isValid())
        text += QLatin1Char(' ') + dt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    // One line of a bounded length: a note written elsewhere may hold line breaks, tabs or
    // more text than a tip or a report line can show.
    const auto shown = [](const QString &AText, qsizetype AMax) {
        // The text is cut before it is simplified, and the ellipsis is decided on the raw length,
        // so a 1200-character reason shows its first 1000 characters simplified, followed by "…".
        QString line = AText.left(AMax).simplified();
        if (AText.size() > AMax)
            line += QStringLiteral("…");
        return line;
    };
    const QString user = shown(sub.ExcludeUser, MaxNoteUserShown);
    if (!user.isEmpty())
        text += QStringLiteral(", пользователь ") + user;
    const QString reason = shown(sub.ExcludeReason, MaxNoteReasonShown);
    text +=
        QStringLiteral(". Причина: ") + (reason.isEmpty() ? QStringLiteral("не указана") : reason);
    if (sub.ExcludeSetChanged)
        text += QStringLiteral(". Набор хроматограмм подгруппы изменился после выключения — "
                               "проверьте, нужно ли её выключать");
    return text;
}

QString TCardDataModule::OsUserName()
{
    // The variables are tried in this order and the first one that is non-empty after trimming
    // wins; on Unix the password entry of the current user comes next, and "?" is the last resort.
    for (const char *name : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
#ifdef Q_OS_UNIX
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
#endif
    return QStringLiteral("?");
}

QString TCardDataModule::GetPaspParametrString() const
{
    // A non-blank PaspParametr is returned trimmed. Otherwise the parameter is empty or
    // whitespace, so the result is "CompName : concentration name" followed by that whitespace,
    // which gives "Нет : " plus the first list line for a default card.
    const QString trimmed = PaspData.PaspParametr.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return PaspData.CompName + QStringLiteral(" : ") + GetConcName() + PaspData.PaspParametr;
}
