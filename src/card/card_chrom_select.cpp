// The card module's operations on chromatograms: filling the card from its folder, from picked
// files, re-reading the card's files, the automatic refresh with the deletion of surplus files,
// and the folder test of automatic input. They stand on the folder lister (chrom_folder.h), the
// folder test's listing (chrom_folder_look.h) and the memory of readings
// (chrom_reading_memory.h): a folder read again after one new file arrived reads only that
// file, and gives what a full read gives. The messages of outdated files come from that memory
// too, at every read.

#include "card/card_data_module.h"
#include "card/card_value_kind.h"
#include "card/chrom_folder.h"
#include "card/chrom_folder_look.h"
#include "card/chrom_reading_memory.h"
#include "chrom/chrom_module.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

using namespace chromfolder;

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

const QString kOutdatedText = QStringLiteral(
    "Версия формата хроматограммы не совпадает(устарел), необходима переобработка в Vantelor");
const QString kTooFewText =
    QStringLiteral("Недостаточное количество хроматограмм для заполнения карты в выбранной папке "
                   "удовлетворяющих заданным условиям");
const QString kRefusedHead = QStringLiteral("Хроматограммы");
const QString kRefusedNotAnalyses =
    QStringLiteral("не является анализом(не удовлетворяют условиям отбора");
const QString kRefusedNotCalibrations =
    QStringLiteral("не являются градуировочными(не удовлетворяют условиям отбора)");
const QString kReloadHead = QStringLiteral("Хроматограмма ");
const QString kReloadNotAnalysis =
    QStringLiteral(" не является анализом(не удовлетворяют условиям отбора)");
const QString kReloadNotCalibration =
    QStringLiteral(" не является градуировочной(не удовлетворяют условиям отбора)");
const QString kNotFoundText = QStringLiteral("Не найден файл хроматограммы: ");
const QString kSkippedText = QStringLiteral("Файл в папке хроматограмм не использован: ");
const QString kDamagedReason = QStringLiteral("хроматограмма повреждена или записана не полностью");
const QString kUnreadableText =
    QStringLiteral("Не удалось прочитать хроматограмму (значение в карте оставлено): ");

// Rows in ascending date-time order; rows of the same date-time by path, so that the order does
// not hang on the listing order. A date-time that is no number sorts first.
void sortRows(std::vector<TChromFileRow> &ARows)
{
    const auto key = [](double v) {
        return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
    };
    const auto before = [&key](const TChromFileRow &a, const TChromFileRow &b) {
        const double ka = key(a.DateTime);
        const double kb = key(b.DateTime);
        if (ka != kb)
            return ka < kb;
        return a.FileName < b.FileName;
    };
    // A watched folder's listing is kept in name order, which is date order where the data
    // system numbers its files: then one pass tells there is nothing to sort.
    if (!std::is_sorted(ARows.begin(), ARows.end(), before))
        std::stable_sort(ARows.begin(), ARows.end(), before);
}

} // namespace

struct TCardDataModule::TChromSelectState
{
    explicit TChromSelectState(TCardDataModule &AOwner) : Owner(AOwner) {}

    TCardDataModule &Owner;
    // What the files read gave, by path and stamp.
    TChromReadingMemory Readings;
    // The folder test's listing of the watched folder and what the last test saw.
    TChromFolderLook Look{Owner.ChromFolderLooks};
    // Entries the card could not take that the messages named, with the stamp they had then:
    // each state of a file is told once.
    QHash<QString, TFileStamp> ToldSkipped;
    // Used when the program gave the card no chromatogram module.
    std::unique_ptr<TChromModule> OwnChrom;
    TChromModule &Module()
    {
        if (Owner.Chrom)
            return *Owner.Chrom;
        if (!OwnChrom) {
            OwnChrom = std::make_unique<TChromModule>();
            OwnChrom->AllowErrorMessages = false;
        }
        return *OwnChrom;
    }

    qint64 Now() const
    {
        return Owner.ChromClock ? Owner.ChromClock() : QDateTime::currentMSecsSinceEpoch();
    }

    TChromRequest Request(const QString &ACompName, int AConcIndex) const
    {
        return {ACompName, ChromValueKind(Owner.SourceData.CardType, AConcIndex)};
    }

    // The file as LoadChromFile and GetComponentConc give it, from memory when the file has the
    // stamp it had when it was read. Nothing when the file could not be opened.
    std::optional<TChromAnswer> Read(const QString &APath, const TFileStamp &AStamp,
                                     const TChromRequest &ARequest)
    {
        return Readings.Read(APath, AStamp, ARequest, Module(), Owner.ChromFileReads);
    }

    // A path given by a caller, read with a fresh look at the file.
    std::optional<TChromAnswer> ReadPath(const QString &APath, const TChromRequest &ARequest)
    {
        return Read(APath, stampOfPath(APath), ARequest);
    }

    // The entries of a folder that a read takes: those still being written by the last folder
    // test's account are left for the next step.
    TListing ReadableEntries(const QString &AChromDir)
    {
        TListing listing = Look.Listing(AChromDir);
        const QHash<QString, TFileStamp> &deferred = Look.Deferred();
        if (deferred.isEmpty())
            return listing;
        const qint64 now = Now();
        std::vector<TDirEntry> entries = *listing;
        std::erase_if(entries, [&](const TDirEntry &e) {
            return deferred.contains(e.Path) && isFresh(e.Stamp, now);
        });
        return std::make_shared<const std::vector<TDirEntry>>(std::move(entries));
    }

    // Reads every readable entry of a folder for the request (from memory where it can), notes
    // the outdated ones and forgets readings of files gone. The rows, in date-time order, are the
    // entries `take` gives a value to.
    template <typename Take>
    std::vector<TChromFileRow> ReadFolderRows(const QString &AChromDir,
                                              const TChromRequest &ARequest, Take take)
    {
        const TListing listing = ReadableEntries(AChromDir);
        const std::vector<TDirEntry> &entries = *listing;
        const int total = int(entries.size());
        std::vector<TChromFileRow> rows;
        rows.reserve(entries.size());
        qsizetype answered = 0;
        Owner.SkippedChromFiles.clear();
        const qint64 now = Now();
        Progress(0, total);
        for (int k = 0; k < total; ++k) {
            const TDirEntry &entry = entries[k];
            const QString &path = entry.Path;
            std::optional<TChromAnswer> answer;
            if (entry.Last && entry.Last->Stamp == entry.Stamp && entry.Last->Request == ARequest) {
                answer = entry.Last->Answer;
            } else {
                answer = Read(path, entry.Stamp, ARequest);
                if (answer)
                    entry.Last = TEntryAnswer{entry.Stamp, ARequest, *answer};
            }
            if (!answer || answer->Bad)
                NoteSkipped(path, entries[k].Stamp, now, answer.has_value());
            if (answer) {
                ++answered;
                if (answer->Old)
                    AppendOutdated(path);
                // A row without a value (NoValue) is listed but not enabled: the card takes it
                // nowhere, the list window shows it.
                if (const std::optional<double> value = take(*answer, path))
                    rows.push_back(
                        {path, answer->DateTime, !IsNoValue(*value), *value, int(rows.size()) + 1});
            }
            Progress(k + 1, total);
        }
        Readings.Prune(QDir(AChromDir), entries, answered);
        sortRows(rows);
        return rows;
    }

    // An entry of the folder the card cannot take. A file changed a moment ago may still be
    // being written: it is listed for the caller but told in the messages only once it has
    // settled, and then once while it stays as it is.
    void NoteSkipped(const QString &APath, const TFileStamp &AStamp, qint64 ANow, bool AOpened)
    {
        QString reason = kDamagedReason;
        if (!AOpened) {
            const QFileInfo info(APath);
            if (!info.exists())
                return; // gone since the listing
            reason = info.isDir()     ? QStringLiteral("это папка")
                     : !info.isFile() ? QStringLiteral("это не обычный файл")
                                      : QStringLiteral("файл не удалось открыть");
        }
        Owner.SkippedChromFiles << APath + QStringLiteral(": ") + reason;
        if (isFresh(AStamp, ANow))
            return;
        const auto told = ToldSkipped.constFind(APath);
        if (told != ToldSkipped.cend() && *told == AStamp)
            return;
        if (ToldSkipped.size() >= TChromReadingMemory::MaxReadings)
            ToldSkipped.clear();
        ToldSkipped.insert(APath, AStamp);
        Owner.ErrorMessagesList +=
            kSkippedText + APath + QStringLiteral(" (") + reason + QLatin1Char(')') + kLineBreak;
    }

    void Progress(int ADone, int ATotal) const
    {
        if (Owner.ChromProgress)
            Owner.ChromProgress(ADone, ATotal);
    }

    void AppendOutdated(const QString &APath)
    {
        Owner.ErrorMessagesList += APath + kLineBreak + kOutdatedText + kLineBreak;
    }

    int ChromKind() const { return Owner.PaspData.ChromKind(Owner.SourceData.CardType); }

    // The chromatogram-type filter: analyses, calibrations or all.
    bool PassesType(bool ACalibration) const
    {
        switch (Owner.PaspData.ChromKind(Owner.SourceData.CardType)) {
        case 1:
            return !ACalibration;
        case 2:
            return ACalibration;
        default:
            return true;
        }
    }

    // The value a folder's chromatogram gives the card: nothing when the card does not take it
    // (unread, another date or type), NoValue when it holds no value of the component (noted
    // in AWithoutValue when given).
    std::optional<double> Takes(const TChromAnswer &A, const QString &APath,
                                QStringList *AWithoutValue) const
    {
        if (!A.Read || !PassesDate(A.DateTime) || !PassesType(A.Calibration))
            return std::nullopt;
        if (IsNoValue(A.Value) && AWithoutValue)
            *AWithoutValue << APath;
        return A.Value;
    }

    // One message for the chromatograms that hold no value of the component.
    void AppendWithoutValue(const QString &ACompName, const QStringList &APaths)
    {
        if (APaths.isEmpty())
            return;
        constexpr qsizetype shown = 10;
        QStringList names;
        for (qsizetype k = 0; k < std::min(APaths.size(), shown); ++k)
            names << QFileInfo(APaths.at(k)).fileName();
        QString text = QStringLiteral("Компонент «%1» не найден (значения нет) в хроматограммах: ")
                           .arg(ACompName.trimmed()) +
                       names.join(QStringLiteral(", "));
        if (APaths.size() > shown)
            text += QStringLiteral(" и ещё %1").arg(APaths.size() - shown);
        Owner.ErrorMessagesList += text + kLineBreak;
    }

    bool PassesDate(double ADateTime) const
    {
        const TCardPasport &p = Owner.PaspData;
        switch (p.ChromFilterType) {
        case 1:
            return p.DateDiapStart <= ADateTime && ADateTime <= p.DateDiapEnd;
        case 2:
            return ADateTime >= p.DateDiapStart;
        default:
            return true;
        }
    }
};

void TCardDataModule::TChromSelectStateDeleter::operator()(TChromSelectState *AState) const
{
    delete AState;
}

TCardDataModule::TChromSelectState &TCardDataModule::ChromSelect()
{
    if (!m_chromSelect)
        m_chromSelect.reset(new TChromSelectState(*this));
    return *m_chromSelect;
}

QString TCardDataModule::GetChromFileList(const QString &AChromDir) const
{
    QStringList names;
    for (TDirEntry &e : listChromDir(AChromDir, false, false))
        names.append(std::move(e.Name));
    return names.join(kLineBreak);
}

QString TCardDataModule::ChromFolderStamp(const QString &AChromDir)
{
    if (!QFileInfo(AChromDir).isDir())
        return QStringLiteral("-");
    QString stamp;
    for (const TDirEntry &e : listChromDir(AChromDir, true, false)) {
        stamp += e.Name + QLatin1Char('\t') + QString::number(e.Stamp.Size) + QLatin1Char('\t') +
                 QString::number(e.Stamp.Modified) + QLatin1Char('\n');
    }
    return stamp;
}

void TCardDataModule::LoadChromList(const QString &AChromDir, const QString &ACompName,
                                    int AConcIndex)
{
    TChromSelectState &s = ChromSelect();
    QStringList withoutValue;
    ChromFileNameData = s.ReadFolderRows(AChromDir, s.Request(ACompName, AConcIndex),
                                         [&](const TChromAnswer &a, const QString &APath) {
                                             return s.Takes(a, APath, &withoutValue);
                                         });
    s.AppendWithoutValue(ACompName, withoutValue);
}

namespace {

// The chromatograms of a subgroup as one key: the same files in the same places.
QString subGroupFilesKey(const TSubGroupData &ASub, int AMeasures)
{
    QString key;
    for (int j = 1; j <= AMeasures; ++j) {
        if (ASub.SourceFileNames[j].isEmpty())
            return {};
        key += ASub.SourceFileNames[j] + QLatin1Char('\n');
    }
    return key;
}

} // namespace

void TCardDataModule::LoadSourceFromDirectory()
{
    LoadChromList(PaspData.ChromDir, PaspData.CompName, PaspData.ConcIndex);
    const int n = int(std::count_if(ChromFileNameData.begin(), ChromFileNameData.end(),
                                    [](const TChromFileRow &r) { return r.Enabled; }));
    const int m = SourceData.MeasureCount;
    // A card without measurements (or more than it can hold) takes no values.
    if (m < 1 || m > MaxMeasures || n <= 2 * m) {
        ErrorMessagesList += kTooFewText;
        WaitingForChroms = WaitingForChroms || CardIsAccept;
        CardIsAccept = false;
        return;
    }
    // Enough now for a card that was waiting for its chromatograms.
    if (WaitingForChroms) {
        WaitingForChroms = false;
        CardIsAccept = true;
    }

    // What the analyst did to the card, kept by chromatogram so that a refill with the same
    // chromatograms keeps it wherever they land: switched-off subgroups with their notes, and
    // values typed over a chromatogram's.
    struct TExcludeMemo
    {
        QString Reason;
        QString User;
        double Time = 0;
    };
    QHash<QString, TExcludeMemo> excluded;
    QHash<QString, double> byHand;
    const int before = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    for (int i = 1; i <= before; ++i) {
        const TSubGroupData &sub = SourceData.Data[i];
        for (int j = 1; j <= m; ++j) {
            if (sub.SourceByHand[j] && !sub.SourceFileNames[j].isEmpty())
                byHand.insert(sub.SourceFileNames[j], sub.Source[j]);
        }
        if (sub.Exclude) {
            const QString key = subGroupFilesKey(sub, m);
            if (!key.isEmpty())
                excluded.insert(key, {sub.ExcludeReason, sub.ExcludeUser, sub.ExcludeTime});
        }
    }

    if (PaspData.SubGroupCountOnChroms) {
        // The card holds at most MaxSubGroups subgroups; the latest chromatograms beyond them
        // are left out.
        SourceData.SubGroupCount = std::min(n / m, MaxSubGroups);
        SourceData.SubGroupCountUser = SourceData.SubGroupCount;
    }
    if (SourceData.CardType == TCardType::cardttypeRSpirt)
        SourceData.SubGroupCount = std::min(SourceData.SubGroupCount, 40);
    if (!PaspData.SubGroupCountOnChroms && n < std::min(SourceData.SubGroupCount * m, 3 * m)) {
        ErrorMessagesList += kTooFewText;
        WaitingForChroms = WaitingForChroms || CardIsAccept;
        CardIsAccept = false;
    }
    const int subGroups = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    // Every subgroup is filled anew: a slot the folder does not reach holds nothing, not the
    // values of an earlier fill.
    for (int i = 1; i <= subGroups; ++i) {
        TSubGroupData &d = SourceData.Data[i];
        for (int j = 1; j <= MaxMeasures; ++j)
            d.ClearValue(j);
    }
    int i = 1;
    int j = 1;
    for (const TChromFileRow &row : ChromFileNameData) {
        if (i > subGroups)
            break;
        if (!row.Enabled)
            continue;
        TSubGroupData &d = SourceData.Data[i];
        d.Source[j] = row.Conc;
        d.SourceDateTime[j] = row.DateTime;
        d.SourceFileNames[j] = row.FileName;
        if (const auto hand = byHand.constFind(row.FileName); hand != byHand.constEnd()) {
            d.Source[j] = *hand;
            d.SourceByHand[j] = true;
        }
        if (++j > m) {
            ++i;
            j = 1;
        }
    }
    for (int k = 1; k <= subGroups; ++k) {
        TSubGroupData &d = SourceData.Data[k];
        const auto memo = excluded.constFind(subGroupFilesKey(d, m));
        d.Exclude = memo != excluded.constEnd();
        d.ClearExcludeNote();
        if (d.Exclude) {
            d.ExcludeReason = memo->Reason;
            d.ExcludeUser = memo->User;
            d.ExcludeTime = memo->Time;
        }
    }
    // A shortfall the message above does not tell: the subgroups left empty.
    const int filled = std::min(n, subGroups * m);
    if (CardIsAccept && filled < subGroups * m) {
        ErrorMessagesList += QStringLiteral("Хроматограмм для заполнения карты %1 из %2: "
                                            "подгруппы %3–%4 заполнены не полностью и не "
                                            "участвуют в расчёте")
                                 .arg(filled)
                                 .arg(subGroups * m)
                                 .arg(filled / m + 1)
                                 .arg(subGroups) +
                             kLineBreak;
    }
}

void TCardDataModule::LoadChromListManual(const QStringList &AFileList, const QString &ACompName,
                                          int AConcIndex)
{
    TChromSelectState &s = ChromSelect();
    const TChromRequest request = s.Request(ACompName, AConcIndex);
    std::vector<TChromFileRow> rows;
    QString refused;
    QStringList withoutValue;
    const int total = int(AFileList.size());
    s.Progress(0, total);
    for (int k = 0; k < total; ++k) {
        const QString &path = AFileList.at(k);
        const QFileInfo info(path);
        if (info.exists()) {
            const auto answer = s.Read(path, stampOfPath(path), request);
            if (answer && answer->Old)
                s.AppendOutdated(path);
            const bool read = answer && answer->Read;
            const bool passes = read && s.PassesType(answer->Calibration);
            if (s.ChromKind() != 0 && !passes)
                refused += info.fileName() + kLineBreak;
            // A file without the component still takes its place, as an empty cell.
            if (passes && IsNoValue(answer->Value))
                withoutValue << path;
            if (passes)
                rows.push_back({path, answer->DateTime, true, answer->Value, int(rows.size()) + 1});
        } else {
            ErrorMessagesList += kNotFoundText + path + kLineBreak;
        }
        s.Progress(k + 1, total);
    }
    if (!refused.isEmpty()) {
        if (s.ChromKind() == 1)
            ErrorMessagesList +=
                kRefusedHead + kLineBreak + refused + kRefusedNotAnalyses + kLineBreak;
        else if (s.ChromKind() == 2)
            ErrorMessagesList +=
                kRefusedHead + kLineBreak + refused + kRefusedNotCalibrations + kLineBreak;
    }
    s.AppendWithoutValue(ACompName, withoutValue);
    sortRows(rows);
    ChromFileNameData = std::move(rows);
}

int TCardDataModule::ReloadChromListManual(const QString &ACompName, int AConcIndex,
                                           TReloadByHand AByHand)
{
    TChromSelectState &s = ChromSelect();
    const TChromRequest request = s.Request(ACompName, AConcIndex);
    const int subGroups = std::clamp(SourceData.SubGroupCount, 0, MaxSubGroups);
    const int m = std::clamp(SourceData.MeasureCount, 0, MaxMeasures);
    const int typeFilter = s.ChromKind();
    const bool apply = AByHand != TReloadByHand::Count;
    QString collected;
    QStringList withoutValue;
    int byHandChanges = 0;
    const int total = subGroups * m;
    s.Progress(0, total);
    for (int i = 1; i <= subGroups; ++i) {
        for (int j = 1; j <= m; ++j) {
            // Copied: the progress hook may let the window run between files.
            const QString path = SourceData.Data[i].SourceFileNames[j];
            s.Progress((i - 1) * m + j, total);
            // A value with no chromatogram is the analyst's and is never touched.
            if (path.isEmpty())
                continue;
            // A chromatogram that cannot give its value now (gone, locked, outdated beyond
            // reading, refused by the card's type, without the component) leaves the value
            // the card holds; the reason is said.
            if (!QFileInfo::exists(path)) {
                collected += kNotFoundText + path + kLineBreak;
                continue;
            }
            const auto answer = s.ReadPath(path, request);
            if (!answer || !answer->Read) {
                if (answer && answer->Old)
                    s.AppendOutdated(path);
                collected += kUnreadableText + path + kLineBreak;
                continue;
            }
            if (answer->Old && apply)
                s.AppendOutdated(path);
            if (!s.PassesType(answer->Calibration)) {
                if (typeFilter == 1)
                    collected += kReloadHead + path + kReloadNotAnalysis + kLineBreak;
                else if (typeFilter == 2)
                    collected += kReloadHead + path + kReloadNotCalibration + kLineBreak;
                continue;
            }
            if (IsNoValue(answer->Value)) {
                withoutValue << path;
                continue;
            }
            TSubGroupData &d = SourceData.Data[i];
            if (d.SourceByHand[j]) {
                if (SameValue(d.Source[j], answer->Value))
                    continue;
                ++byHandChanges;
                if (AByHand != TReloadByHand::Replace)
                    continue;
            }
            if (apply) {
                d.Source[j] = answer->Value;
                d.SourceDateTime[j] = answer->DateTime;
                d.SourceByHand[j] = false;
            }
        }
    }
    if (apply) {
        ErrorMessagesList += collected;
        s.AppendWithoutValue(ACompName, withoutValue);
    }
    return byHandChanges;
}

void TCardDataModule::LoadChromListAuto(const QString &AChromDir)
{
    TChromSelectState &s = ChromSelect();
    // The card's own request and filters: only what the card takes counts against what it
    // keeps, so the automatic deletion never removes a file of another date range, a
    // calibration of an analyses card or a file without the card's component.
    ChromFileAuto = s.ReadFolderRows(
        AChromDir, s.Request(PaspData.CompName, PaspData.ConcIndex),
        [&s](const TChromAnswer &a, const QString &APath) { return s.Takes(a, APath, nullptr); });

    if (!PaspData.AutoDeleteChroms)
        return;
    // Nothing is deleted for a card that keeps nothing.
    const int m = std::clamp(SourceData.MeasureCount, 0, MaxMeasures);
    const int keep = PaspData.SubGroupCountOnChroms
                         ? MaxSubGroups * m
                         : std::clamp(SourceData.SubGroupCountUser, 0, MaxSubGroups) * m;
    const int surplus = int(ChromFileAuto.size()) - keep;
    if (keep < 1 || surplus <= 0)
        return;
    const QString folder = QFileInfo(AChromDir).canonicalFilePath();
    for (int k = 0; k < surplus; ++k) {
        deleteSurplusChrom(folder, ChromFileAuto[std::size_t(k)].FileName);
        s.Readings.Forget(ChromFileAuto[std::size_t(k)].FileName);
    }
}

void TCardDataModule::ForgetFolderLook()
{
    OldFileList.clear();
    if (!m_chromSelect)
        return;
    m_chromSelect->Look.Forget();
}

bool TCardDataModule::AutoLoad()
{
    if (PaspData.DataInputType != 1 || !PaspData.AutoAddChroms)
        return false;
    TChromSelectState &s = ChromSelect();
    return s.Look.Test(PaspData.ChromDir, OldFileList, s.Now(), FolderChanges.get(),
                       FolderFullLookMSecs);
}
