#include "card/card_overview.h"

#include "card/card_data_module.h"
#include "card/chrom_folder.h"
#include "card/date_time.h"
#include "card/folder_changes.h"
#include "card/memory_settings_store.h"
#include "card/special_causes.h"
#include "card/system_errors.h"
#include "chrom/chrom_module.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#endif

namespace {

// The value the card's chart shows for subgroup k of the calculation.
double chartedValue(const TCardDataModule &ACard, int k)
{
    const TSubGroupResult &r = ACard.ResultData[k];
    switch (ACard.CalcData.CardType) {
    case TCardType::cardttypeR:
        return ACard.CalcData.RInPercent ? r.Calc_DiapasonPer : r.Calc_Diapason;
    case TCardType::cardttypeS:
        return r.Calc_StdDev;
    case TCardType::cardttypeRSpirt:
        return r.Calc_DiapasonPer;
    default:
        return r.Calc_Average;
    }
}

// "Подгруппа 3 (01.03.2024 03:00): выше предела действия" — the subgroup as the card numbers
// it, the newest analysis among its values and its note.
QString subgroupNote(const TCardDataModule &ACard, int k, const QString &ANote)
{
    const TSubGroupData &sub = ACard.CalcData.Data[k];
    double newest = 0;
    for (int j = 1; j <= std::clamp(ACard.CalcData.MeasureCount, 0, MaxMeasures); ++j)
        newest = std::max(newest, sub.SourceDateTime[j]);
    const QDateTime when = newest > 0 ? cardtime::ToDateTime(newest) : QDateTime();
    QString note = ANote;
    if (!note.isEmpty())
        note[0] = note[0].toLower();
    return QStringLiteral("Подгруппа %1%2: %3")
        .arg(ACard.CalcData.SubGroupIndex[k])
        .arg(when.isValid() ? when.toString(QStringLiteral(" (dd.MM.yyyy HH:mm)")) : QString(),
             note);
}

bool sameOptions(const TCardOverview::Options &a, const TCardOverview::Options &b)
{
    return a.CheckSpecialCauses == b.CheckSpecialCauses &&
           a.SpecialCauseMask == b.SpecialCauseMask && a.FloatFormat == b.FloatFormat;
}

} // namespace

QString OverviewStateText(TOverviewState AState)
{
    switch (AState) {
    case TOverviewState::Error:
        return QStringLiteral("Ошибка");
    case TOverviewState::ChangedOutside:
        return QStringLiteral("Изменена вне программы");
    case TOverviewState::Action:
        return QStringLiteral("Вне границ");
    case TOverviewState::SpecialCauses:
        return QStringLiteral("Особые причины");
    case TOverviewState::Warning:
        return QStringLiteral("Предупреждение");
    case TOverviewState::FewData:
        return QStringLiteral("Мало данных");
    case TOverviewState::Normal:
        break;
    }
    return QStringLiteral("В норме");
}

QString OverviewStateKey(TOverviewState AState)
{
    switch (AState) {
    case TOverviewState::Error:
        return QStringLiteral("error");
    case TOverviewState::ChangedOutside:
        return QStringLiteral("changed-outside");
    case TOverviewState::Action:
        return QStringLiteral("action");
    case TOverviewState::SpecialCauses:
        return QStringLiteral("special-causes");
    case TOverviewState::Warning:
        return QStringLiteral("warning");
    case TOverviewState::FewData:
        return QStringLiteral("few-data");
    case TOverviewState::Normal:
        break;
    }
    return QStringLiteral("normal");
}

bool OverviewRowBefore(const TOverviewRow &a, const TOverviewRow &b)
{
    if (a.State != b.State)
        return int(a.State) < int(b.State);
    if (const int c = QString::localeAwareCompare(a.Parametr, b.Parametr); c != 0)
        return c < 0;
    return a.CardFile < b.CardFile;
}

struct TCardOverview::TEntry
{
    QString CardFile;
    chromfolder::TFileStamp CardStamp;
    // The folder's stamp where it is polled; whether it was looked at since the card was loaded
    // or the folder watched anew.
    QString FolderStamp;
    bool FolderLooked = false;
    // The system's notices for the card's folder, where it gives them (through the overview's
    // one instance): an unchanged folder then costs a look at the notices instead of a look at
    // every file (folders it cannot watch, or beyond the system's number of watches, are looked
    // at every time).
    std::unique_ptr<TFolderChanges> Changes;
    QString WatchedFolder;
    bool Watching = false;
    Options Used;
    bool Looked = false;
    QString LoadError;
    // The card module reads through the chromatogram module: it goes first.
    std::unique_ptr<TChromModule> Chrom;
    std::unique_ptr<TCardDataModule> Card;
    // The linked level cards of a card judged by the Westgard rules.
    cardrules::TLevelReader Levels;
    TOverviewRow Row;
};

TCardOverview::TCardOverview() : m_walk(std::make_unique<TFolderWalk>()) {}

TCardOverview::~TCardOverview() = default;

void TCardOverview::SetSources(const QStringList &ASources)
{
    m_sources = ASources;
}

// The walk of the source folders for card files, remembered per folder. A folder is listed
// again only when its own stamp (device, inode, times of change) moved: adding, removing or
// renaming an entry changes it, while a chromatogram written inside does not. A folder changed
// within the last two seconds is listed at every walk until it settles, since its time may not
// move for an entry made within the same tick of the file system's clock.
struct TCardOverview::TFolderWalk
{
    struct TFolder
    {
        QByteArray Stamp;
        bool Settled = false;
        QStringList Cards;   // full paths
        QStringList Folders; // full paths, symbolic links to folders included
        bool Seen = false;
    };
    QHash<QString, TFolder> Folders;
    QSet<QByteArray> Visited; // device and inode of the folders of this walk: no loop, no repeat

    static QByteArray stampOf(const QString &APath, QByteArray *AIdentity, bool *ASettled)
    {
#ifdef Q_OS_UNIX
        struct stat st = {};
        if (::stat(QFile::encodeName(APath).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return {};
        *AIdentity = QByteArray::number(qulonglong(st.st_dev)) + ':' +
                     QByteArray::number(qulonglong(st.st_ino));
        const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
        const qint64 changed = std::max(ns(st.st_mtim), ns(st.st_ctim));
        timespec now = {};
        clock_gettime(CLOCK_REALTIME, &now);
        *ASettled = std::llabs(ns(now) - changed) >= 2000000000LL;
        return *AIdentity + '/' + QByteArray::number(ns(st.st_mtim)) + '/' +
               QByteArray::number(ns(st.st_ctim));
#else
        const QFileInfo info(APath);
        if (!info.isDir())
            return {};
        const QString canonical = info.canonicalFilePath();
        *AIdentity = canonical.toUtf8();
        const QDateTime changed = info.lastModified();
        *ASettled = std::llabs(changed.msecsTo(QDateTime::currentDateTime())) >= 2000;
        return *AIdentity + '/' + QByteArray::number(changed.toMSecsSinceEpoch());
#endif
    }

    static bool isCardName(const char *AName)
    {
        const std::size_t n = std::strlen(AName);
        return n >= 5 && qstrnicmp(AName + n - 5, ".crd2", 5) == 0;
    }

    void list(const QString &APath, TFolder &AFolder)
    {
        AFolder.Cards.clear();
        AFolder.Folders.clear();
#ifdef Q_OS_UNIX
        // Straight from the directory: a folder of chromatograms beside the cards holds
        // thousands of names, and only folders and card names need more than their name.
        DIR *dir = ::opendir(QFile::encodeName(APath).constData());
        if (!dir)
            return;
        const int fd = ::dirfd(dir);
        const QString base = APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
        while (const dirent *e = ::readdir(dir)) {
            const char *name = e->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            bool isDir = e->d_type == DT_DIR;
            bool isFile = e->d_type == DT_REG;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                // Links are followed, as to what they point to.
                struct stat st = {};
                if (::fstatat(fd, name, &st, 0) != 0)
                    continue;
                isDir = S_ISDIR(st.st_mode);
                isFile = S_ISREG(st.st_mode);
            }
            if (isDir)
                AFolder.Folders << base + QFile::decodeName(name);
            else if (isFile && isCardName(name))
                AFolder.Cards << QDir::cleanPath(base + QFile::decodeName(name));
        }
        ::closedir(dir);
#else
        QDirIterator it(APath, QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir())
                AFolder.Folders << path;
            else if (info.isFile() && isCardName(QFile::encodeName(info.fileName()).constData()))
                AFolder.Cards << QDir::cleanPath(path);
        }
#endif
    }

    void walk(const QString &APath, QStringList &ACards)
    {
        QByteArray identity;
        bool settled = false;
        const QByteArray stamp = stampOf(APath, &identity, &settled);
        if (stamp.isEmpty() || Visited.contains(identity))
            return;
        Visited.insert(identity);
        TFolder &folder = Folders[APath];
        if (folder.Stamp != stamp || !folder.Settled) {
            list(APath, folder);
            folder.Stamp = stamp;
            folder.Settled = settled;
        }
        folder.Seen = true;
        ACards += folder.Cards;
        // Copied: the walk below may add to the table and move its values.
        const QStringList subfolders = folder.Folders;
        for (const QString &sub : subfolders)
            walk(sub, ACards);
    }

    QStringList cards(const QString &ASource)
    {
        QStringList found;
        Visited.clear();
        walk(QDir::cleanPath(ASource), found);
        return found;
    }

    // Forgets folders no walk reached since the last call.
    void sweep()
    {
        for (auto it = Folders.begin(); it != Folders.end();) {
            if (!it->Seen) {
                it = Folders.erase(it);
            } else {
                it->Seen = false;
                ++it;
            }
        }
    }
};

QStringList TCardOverview::CardFiles() const
{
    QStringList files;
    for (const QString &source : m_sources) {
        if (QFileInfo(source).isDir())
            files += m_walk->cards(source);
        else
            files << QDir::cleanPath(source);
    }
    m_walk->sweep();
    files.sort();
    files.removeDuplicates();
    return files;
}

TCardOverview::TEntry &TCardOverview::EntryFor(const QString &ACardFile)
{
    for (const auto &e : m_entries) {
        if (e->CardFile == ACardFile)
            return *e;
    }
    m_entries.push_back(std::make_unique<TEntry>());
    m_entries.back()->CardFile = ACardFile;
    return *m_entries.back();
}

TOverviewRow TCardOverview::RefreshCard(const QString &ACardFile)
{
    TOverviewRow row = RefreshCardRow(ACardFile);
    // A card changed behind the program's back says so before anything its values show.
    const TEntry &e = EntryFor(ACardFile);
    if (e.Card && !e.Card->HistoryVerdict.Intact && row.State != TOverviewState::Error) {
        const QString earlier = row.State != TOverviewState::Normal ? row.Reason : QString();
        row.State = TOverviewState::ChangedOutside;
        row.Reason = e.Card->HistoryVerdict.Message;
        if (!earlier.isEmpty())
            row.Reason += QStringLiteral("; ") + earlier;
    }
    return row;
}

TOverviewRow TCardOverview::RefreshCardRow(const QString &ACardFile)
{
    TEntry &e = EntryFor(ACardFile);
    // Size and times of the card file, as the folder test looks at a chromatogram.
    const chromfolder::TFileStamp cardStamp = chromfolder::stampOfPath(ACardFile);
    const bool reload = !e.Looked || !(cardStamp == e.CardStamp);
    if (reload) {
        e.Looked = true;
        e.CardStamp = cardStamp;
        e.FolderLooked = false;
        e.LoadError.clear();
        e.Card.reset();
        e.Chrom = std::make_unique<TChromModule>();
        e.Chrom->AllowErrorMessages = false;
        auto card = std::make_unique<TCardDataModule>(std::make_unique<MemorySettingsStore>());
        card->setChromModule(e.Chrom.get());
        if (const QString what = NotRegularFileText(ACardFile); !what.isEmpty()) {
            // Never opened: a named pipe would hold the overview until someone writes to it.
            e.LoadError = QFileInfo(ACardFile).exists() || QFileInfo(ACardFile).isSymLink()
                              ? QStringLiteral("Файл карты %1: %2").arg(ACardFile, what)
                              : QStringLiteral("Файл карты не найден: %1").arg(ACardFile);
        } else if (!card->LoadXMLFile(ACardFile, &e.LoadError)) {
            if (e.LoadError.isEmpty())
                e.LoadError = QStringLiteral("Ошибка при загрузке файла карты %1").arg(ACardFile);
        } else {
            e.Card = std::move(card);
        }
    }

    TOverviewRow &row = e.Row;
    if (!e.Card) {
        row = TOverviewRow();
        row.CardFile = ACardFile;
        row.State = TOverviewState::Error;
        row.Reason = e.LoadError;
        return row;
    }
    TCardDataModule &card = *e.Card;
    // A card follows its folder when it takes new chromatograms by itself; one that does not is
    // shown as saved, as its window opens it, whether or not its folder is there.
    const bool follows =
        card.PaspData.DataInputType == TDataInputType::Folder && card.PaspData.AutoAddChroms;
    bool folderChanged = false;
    if (follows) {
        if (!m_notices)
            m_notices = MakeFolderNoticeHub();
        if (!e.Changes)
            e.Changes = m_notices->MakeChanges();
        if (e.WatchedFolder != card.PaspData.ChromDir) {
            e.WatchedFolder = card.PaspData.ChromDir;
            e.FolderLooked = false;
        }
        // Asked every time: a folder removed and made again is watched anew (its watch went
        // with it), a folder that could not be watched is tried again now and then.
        if (const bool watching = e.Changes->Watch(e.WatchedFolder); watching != e.Watching) {
            e.Watching = watching;
            e.FolderLooked = false;
        }
        if (e.Watching) {
            // A watched folder needs no stamp: its notices tell whether anything changed, and a
            // change they name is read (the memory of readings keeps that to the new files).
            const TFolderChanges::TTaken taken = e.Changes->Take();
            folderChanged = taken.All || !taken.Names.isEmpty();
        } else {
            const QString stamp = TCardDataModule::ChromFolderStamp(card.PaspData.ChromDir);
            folderChanged = stamp != e.FolderStamp;
            e.FolderStamp = stamp;
        }
        folderChanged = folderChanged || !e.FolderLooked;
        e.FolderLooked = true;
    }
    // An unchanged card over an unchanged folder: the look above was all it cost.
    if (!reload && !folderChanged && sameOptions(Settings, e.Used))
        return row;
    e.Used = Settings;

    row = TOverviewRow();
    row.CardFile = ACardFile;
    row.Parametr = card.PaspData.PaspParametr;
    row.CompName = card.PaspData.CompName;
    row.CardType = card.SourceData.CardType;
    row.CardTypeName = TCardDataModule::DecodeCardType(card.SourceData.CardType);
    row.Laboratory = card.PaspData.PaspLaboratory;
    row.Method = card.PaspData.PaspMethod;

    card.Settings.FloatFormat = Settings.FloatFormat;
    card.Settings.CheckSpecialCauses = Settings.CheckSpecialCauses;
    card.Settings.SpecialCauseMask = Settings.SpecialCauseMask;
    card.ErrorMessagesList.clear();
    card.CardIsAccept = true;
    card.CardIsLoaded = true;
    bool tooFew = false;
    if (follows) {
        const QFileInfo folder(card.PaspData.ChromDir);
        if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()) {
            row.State = TOverviewState::Error;
            row.Reason = folder.isDir() ? QStringLiteral("Папка хроматограмм не читается: %1")
                                              .arg(card.PaspData.ChromDir)
                                        : QStringLiteral("Папка хроматограмм не найдена: %1")
                                              .arg(card.PaspData.ChromDir);
            return row;
        }
        // Only the folder read: the automatic deletion of surplus chromatograms belongs to the
        // card's own window, never to a look over the cards.
        card.WaitingForChroms = false;
        card.LoadSourceFromDirectory();
        tooFew = !card.CardIsAccept;
    }
    card.FillSubGroupIndex();
    card.LinkedMessages.clear();
    card.LinkedLevels = card.Rules.IsWestgard()
                            ? e.Levels.Read(card, ACardFile, &card.LinkedMessages)
                            : std::vector<cardrules::TLevelSeries>{};
    card.Calc();

    const TMeasure &data = card.CalcData;
    const int count = std::clamp(data.SubGroupCount, 0, MaxSubGroups);
    row.SubGroupCount = count;
    row.CL = card.CL;
    row.UCL = card.UCL;
    row.LCL = card.LCL;
    row.UCL_P = card.UCL_P;
    row.LCL_P = card.LCL_P;
    row.HasWarningLimits = card.UCL_P != 0 || card.LCL_P != 0;
    const int m = std::clamp(data.MeasureCount, 0, MaxMeasures);
    for (int k = std::max(1, count - TOverviewRow::RecentCount + 1); k <= count; ++k)
        row.Recent.push_back(chartedValue(card, k));
    for (int k = 1; k <= count; ++k) {
        for (int j = 1; j <= m; ++j) {
            if (!IsNoValue(data.Data[k].Source[j]))
                row.LastDateTime = std::max(row.LastDateTime, data.Data[k].SourceDateTime[j]);
        }
    }
    if (count > 0) {
        row.LastValue = chartedValue(card, count);
        row.LastValueText =
            std::isfinite(row.LastValue) ? card.FormatValue(row.LastValue) : QString();
    }

    const bool limits = card.CalcMessage.isEmpty() && std::isfinite(card.UCL) &&
                        std::isfinite(card.LCL) && card.UCL > card.LCL;
    if (tooFew) {
        row.State = TOverviewState::FewData;
        row.Reason = QStringLiteral("Хроматограмм в папке недостаточно для карты");
        return row;
    }
    if (count < 2 || !limits) {
        row.State = TOverviewState::FewData;
        row.Reason = !card.CalcMessage.isEmpty() ? card.CalcMessage
                     : count < 2 ? QStringLiteral("В расчёте меньше двух подгрупп")
                                 : QStringLiteral("Границы не рассчитываются");
        return row;
    }
    // Points beyond an action limit before the latest that are not switched off still take part
    // in the limits: the card is not "В норме" while one stands. The newest of them is named.
    // With stages, only the points of a stage whose limits are not held, within the period its
    // limits come from, take part; held limits do not move.
    const auto takesPart = [&card](int k) {
        if (card.StageResult.empty())
            return true;
        const auto &stage = card.StageResult.Stages[static_cast<std::size_t>(
            card.StageResult.PointStage[static_cast<std::size_t>(k - 1)])];
        return !stage.Held && stage.RefFirstPoint <= k && k <= stage.RefLastPoint;
    };
    int earlierOut = 0;
    int newestOut = 0;
    for (int k = 1; k < count; ++k) {
        if (IsActionState(card.PointState(k)) && takesPart(k)) {
            ++earlierOut;
            newestOut = k;
        }
    }
    QString earlierNote;
    if (earlierOut > 0) {
        earlierNote = subgroupNote(card, newestOut, card.GetPrim(newestOut)) +
                      QStringLiteral(", точка участвует в расчёте границ");
        if (earlierOut > 1)
            earlierNote += QStringLiteral(" (таких подгрупп: %1)").arg(earlierOut);
    }
    const auto withEarlier = [&](const QString &AReason) {
        return earlierNote.isEmpty() ? AReason : AReason + QStringLiteral("; ") + earlierNote;
    };

    const TPointState state = card.PointState(count);
    const QString prim = TCardDataModule::PointStateText(state);
    if (IsActionState(state)) {
        row.State = TOverviewState::Action;
        row.Reason = withEarlier(
            QStringLiteral("Подгруппа %1: %2").arg(data.SubGroupIndex[count]).arg(prim));
        return row;
    }
    // A card judged by the Westgard rules: a rule that rejects its latest run names itself.
    if (card.RuleResult.Judged) {
        QStringList rejected;
        QStringList warned;
        for (const cardrules::TRuleMark *m : card.RuleResult.At(count))
            (m->Severity == westgard::TSeverity::Rejection ? rejected : warned) << m->Text;
        if (!rejected.isEmpty()) {
            row.State = TOverviewState::SpecialCauses;
            row.Reason = withEarlier(rejected.join(QStringLiteral("; ")));
            return row;
        }
        if (!warned.isEmpty() && !IsBeyondLimit(state)) {
            row.State = TOverviewState::Warning;
            row.Reason = withEarlier(warned.join(QStringLiteral("; ")));
            return row;
        }
    }
    if (card.Settings.CheckSpecialCauses) {
        QStringList found;
        for (const SpecialCauseFinding &f : CardSpecialCauses(card)) {
            if (f.Last == count) {
                found << QStringLiteral("критерий %1: подгруппы %2–%3")
                             .arg(f.Criterion)
                             .arg(data.SubGroupIndex[std::clamp(f.First, 1, count)])
                             .arg(data.SubGroupIndex[count]);
            }
        }
        if (!found.isEmpty()) {
            row.State = TOverviewState::SpecialCauses;
            row.Reason = withEarlier(found.join(QStringLiteral("; ")));
            return row;
        }
    }
    if (IsBeyondLimit(state)) {
        row.State = TOverviewState::Warning;
        row.Reason = withEarlier(
            QStringLiteral("Подгруппа %1: %2").arg(data.SubGroupIndex[count]).arg(prim));
        return row;
    }
    if (!earlierNote.isEmpty()) {
        row.State = TOverviewState::Warning;
        row.Reason = earlierNote;
        return row;
    }
    row.State = TOverviewState::Normal;
    return row;
}

std::vector<TOverviewRow> TCardOverview::Refresh()
{
    const QStringList files = CardFiles();
    Forget(files);
    std::vector<TOverviewRow> rows;
    rows.reserve(std::size_t(files.size()));
    for (const QString &file : files)
        rows.push_back(RefreshCard(file));
    std::stable_sort(rows.begin(), rows.end(), OverviewRowBefore);
    return rows;
}

void TCardOverview::Forget(const QStringList &AKeep)
{
    std::erase_if(m_entries,
                  [&](const std::unique_ptr<TEntry> &e) { return !AKeep.contains(e->CardFile); });
}

int TCardOverview::ChromFileReads() const
{
    int reads = 0;
    for (const auto &e : m_entries) {
        if (e->Card)
            reads += e->Card->ChromFileReads;
    }
    return reads;
}

int TCardOverview::WatchedCards() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const std::unique_ptr<TEntry> &e) { return e->Watching; }));
}

int TCardOverview::WatchedFolders() const
{
    return m_notices ? m_notices->WatchedFolders() : 0;
}
