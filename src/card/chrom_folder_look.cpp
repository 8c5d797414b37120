#include "card/chrom_folder_look.h"

#include "chrom/latin_text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <iterator>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

using namespace chromfolder;

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
// How long the folder test's listing may serve the reading that follows it, counted from the
// test or from the end of a reading that took it.
constexpr qint64 kSnapshotMSecs = 1000;

} // namespace

void TChromFolderLook::Forget()
{
    SeenStamps.clear();
    SeenText.clear();
    SeenPrefixKnown = false;
    FullLookDue = true;
}

// The folder test's listing: names and stamps, the paths only when a reading needs them.
const std::vector<TDirEntry> &TChromFolderLook::TakeSnapshot(const QString &AChromDir)
{
    ++m_looks;
    SnapshotFolderStamp = stampOfPath(AChromDir);
    const std::vector<TDirEntry> *previous =
        Snapshot && AChromDir == SnapshotFolder ? Snapshot.get() : nullptr;
    Snapshot = std::make_shared<std::vector<TDirEntry>>(
        listChromDir(AChromDir, true, false, previous, SnapshotSorted));
    SnapshotSorted = false;
    SeenPrefixKnown = false;
    SnapshotFolder = AChromDir;
    SnapshotAge.start();
    return *Snapshot;
}

// The folder test's listing brought up to date. With notices only the files they name are
// looked at, and the whole folder only at the first look, when notices were lost and every
// FolderFullLookMSecs; without them, every file. Nothing when the notices tell of no change
// since a look that left nothing waiting (ASeenIntact: OldFileList is the one written by
// that look).
const std::vector<TDirEntry> *TChromFolderLook::LookAtFolder(const QString &AChromDir,
                                                             bool ASeenIntact,
                                                             TFolderChanges *AChanges,
                                                             qint64 AFullLookMSecs)
{
    TFolderChanges *changes = AChanges;
    if (!changes || !changes->Watch(AChromDir)) {
        FullLookDue = true; // notices from a later watch start with a whole look
        return &TakeSnapshot(AChromDir);
    }
    // Taken before the notices: a file that comes after them changes the folder's stamp,
    // so that the reading lists the folder again rather than miss it.
    const TFileStamp folderStamp = stampOfPath(AChromDir);
    TFolderChanges::TTaken taken = changes->Take();
    bool whole = taken.All || FullLookDue || !Snapshot || SnapshotFolder != AChromDir ||
                 !FullLookAge.isValid();
    bool missed = false;
    if (!whole) {
        if (!taken.Names.isEmpty())
            UpdateSnapshot(AChromDir, taken.Names);
        if (FullLookAge.elapsed() >= AFullLookMSecs) {
            // Every file is looked at now and then, for what a notice can miss; while the
            // folder is what the notices made of it, the listing stays as it is.
            ++m_looks;
            FullLookAge.start();
            const std::optional<quint64> digest = folderDigest(AChromDir);
            missed = !digest || *digest != listingDigest(*Snapshot);
            whole = missed;
        }
    }
    if (whole) {
        if (missed)
            --m_looks; // counted once
        TakeSortedSnapshot(AChromDir);
        return Snapshot.get();
    }
    const bool takenByReading = std::exchange(NoticesTakenByReading, false);
    if (taken.Names.isEmpty() && m_deferred.isEmpty() && ASeenIntact && !takenByReading)
        return nullptr;
    SnapshotAge.start();
    SnapshotFolderStamp = folderStamp;
    return Snapshot.get();
}

// A whole look with notices: the listing in name order, in which the notices' new names are
// merged (see UpdateSnapshot).
void TChromFolderLook::TakeSortedSnapshot(const QString &AChromDir)
{
    FullLookDue = false;
    FullLookAge.start();
    TakeSnapshot(AChromDir);
    std::sort(Snapshot->begin(), Snapshot->end(), byRaw);
    SnapshotSorted = true;
}

// The folder test's listing brought up to date by the folder's notices for a reading, as a
// folder test would (a whole look when the notices cannot tell). False where the folder gives
// no notices.
bool TChromFolderLook::NoticedListing(const QString &AChromDir, TFolderChanges *AChanges)
{
    if (!AChanges || !AChanges->Watch(AChromDir))
        return false;
    const TFileStamp folderStamp = stampOfPath(AChromDir);
    const TFolderChanges::TTaken taken = AChanges->Take();
    if (taken.All || FullLookDue || !Snapshot || SnapshotFolder != AChromDir ||
        !FullLookAge.isValid() || !SnapshotSorted) {
        TakeSortedSnapshot(AChromDir);
        NoticesTakenByReading = true;
        return true;
    }
    if (!taken.Names.isEmpty()) {
        UpdateSnapshot(AChromDir, taken.Names);
        NoticesTakenByReading = true;
    }
    SnapshotAge.start();
    SnapshotFolderStamp = folderStamp;
    return true;
}

// Looks again at the named entries of the folder test's listing: changed, gone or new.
void TChromFolderLook::UpdateSnapshot(const QString &AChromDir, const QSet<QByteArray> &ANames)
{
    if (Snapshot.use_count() > 1) // a reading still holds it: it is never changed
        Snapshot = std::make_shared<std::vector<TDirEntry>>(*Snapshot);
    SnapshotAge.start();
    if (ANames.isEmpty())
        return;
#ifdef Q_OS_LINUX
    std::vector<TDirEntry> &entries = *Snapshot;
    if (!SnapshotSorted) {
        std::sort(entries.begin(), entries.end(), byRaw);
        SnapshotSorted = true;
        SeenPrefixKnown = false;
    }
    const QDir folder(AChromDir);
    const QByteArray base = QFile::encodeName(AChromDir) + '/';
    // The listing is in name order (see LookAtFolder): a name is found by halving it.
    const std::size_t listed = entries.size();
    const auto find = [&](const QByteArray &ARaw) -> std::optional<std::size_t> {
        const auto end = entries.begin() + std::ptrdiff_t(listed);
        const auto at =
            std::lower_bound(entries.begin(), end, ARaw,
                             [](const TDirEntry &e, const QByteArray &r) { return e.Raw < r; });
        if (at == end || at->Raw != ARaw)
            return std::nullopt;
        return std::size_t(at - entries.begin());
    };
    std::vector<std::size_t> gone;
    std::size_t added = 0;
    for (const QByteArray &raw : ANames) {
        if (!hasChromBytes(raw.constData()))
            continue;
        const std::optional<std::size_t> at = find(raw);
        const QByteArray path = base + raw;
        // As the listing takes them: links left out, the stamp of what the name is.
        struct stat own;
        if (::lstat(path.constData(), &own) != 0 || S_ISLNK(own.st_mode)) {
            if (at) {
                gone.push_back(*at);
                ListingChangedFrom(*at);
            }
            continue;
        }
        TFileStamp stamp;
        struct stat st;
        if (::stat(path.constData(), &st) == 0)
            stamp = stampOf(st);
        if (at) {
            if (!(entries[*at].Stamp == stamp))
                ListingChangedFrom(*at);
            entries[*at].Stamp = stamp;
            continue;
        }
        TDirEntry entry;
        entry.Raw = raw;
        entry.Name = QFile::decodeName(raw);
        entry.Path = joinPath(folder, entry.Name);
        entry.Stamp = stamp;
        entries.push_back(std::move(entry));
        ++added;
    }
    if (!gone.empty()) {
        for (const std::size_t at : gone)
            entries[at].Raw.clear();
        std::erase_if(entries, [](const TDirEntry &e) { return e.Raw.isEmpty(); });
    }
    if (added > 0) {
        const auto middle = entries.end() - std::ptrdiff_t(added);
        std::sort(middle, entries.end(), byRaw);
        // Where the first new name goes: the entries before it keep their places.
        ListingChangedFrom(std::size_t(std::upper_bound(entries.begin(), middle, *middle, byRaw) -
                                       entries.begin()));
        if (added > 16) {
            std::inplace_merge(entries.begin(), middle, entries.end(), byRaw);
        } else {
            // A numbered new file belongs at the end already: nothing moves.
            for (auto it = middle; it != entries.end(); ++it)
                std::rotate(std::upper_bound(entries.begin(), it, *it, byRaw), it, it + 1);
        }
    }
#else
    // Notices come on Linux only; elsewhere the folder is listed whole.
    Snapshot = std::make_shared<std::vector<TDirEntry>>(listChromDir(AChromDir, true, false));
    SnapshotSorted = false;
    SeenPrefixKnown = false;
#endif
}

// A listing for reading, shared: the progress hook may let the window run between files,
// and a listing in use is never changed.
TListing TChromFolderLook::Listing(const QString &AChromDir, TFolderChanges *AChanges)
{
    if (!NoticedListing(AChromDir, AChanges) &&
        !(Snapshot && SnapshotAge.isValid() && SnapshotAge.elapsed() < kSnapshotMSecs &&
          AChromDir == SnapshotFolder && SnapshotFolderStamp.Size >= 0 &&
          stampOfPath(AChromDir) == SnapshotFolderStamp)) {
        // Listed again, every file looked at; a name the test's listing has keeps its path and
        // last answer (taken only for the same stamp), so that "Автоввод данных" on a big
        // folder costs the look at its files, not a look-up of each in the memory of readings.
        ++m_looks;
        const std::vector<TDirEntry> *previous =
            Snapshot && AChromDir == SnapshotFolder ? Snapshot.get() : nullptr;
        return std::make_shared<const std::vector<TDirEntry>>(
            listChromDir(AChromDir, true, true, previous, SnapshotSorted));
    }
    // Names met in the previous listing kept their paths; only the new ones need theirs.
    const auto lacksPath = [](const TDirEntry &e) { return e.Path.isEmpty(); };
    if (std::any_of(Snapshot->begin(), Snapshot->end(), lacksPath)) {
        auto withPaths = std::make_shared<std::vector<TDirEntry>>(*Snapshot);
        const QDir folder(AChromDir);
        for (TDirEntry &e : *withPaths) {
            if (e.Path.isEmpty())
                e.Path = joinPath(folder, e.Name);
        }
        Snapshot = std::move(withPaths);
    }
    return Snapshot;
}

void TChromFolderLook::ReadingDone(const TListing &AListing)
{
    if (AListing && AListing == Snapshot)
        SnapshotAge.start();
}

bool TChromFolderLook::Test(const QString &AChromDir, QString &AOldFileList, qint64 ANow,
                            TFolderChanges *AChanges, qint64 AFullLookMSecs)
{
    const std::vector<TDirEntry> *look = LookAtFolder(
        AChromDir, AOldFileList.constData() == SeenText.constData(), AChanges, AFullLookMSecs);
    if (!look)
        return false; // nothing changed since a look that found everything settled
    // A file still being written is not there yet: it is left out of the listing the test
    // compares (and of the reading that follows) until it has settled; one that was settled at
    // the last look stands as it was then. Every other file is taken whatever its neighbours
    // do, so that a folder written to without a pause still feeds the card.
    const QDir folder(AChromDir);
    m_deferred.clear();
    QSet<QString> fresh;
    for (const TDirEntry &e : *look) {
        if (isFresh(e.Stamp, ANow))
            fresh.insert(e.Name);
    }
    std::vector<TDirEntry> settled;
    const bool held = !fresh.isEmpty();
    if (held) {
        // Their stamps at the last look, along its text.
        QHash<QString, TFileStamp> before;
        const QStringView seen(SeenText);
        qsizetype from = 0;
        for (std::size_t k = 0; k < SeenStamps.size() && from <= seen.size(); ++k) {
            qsizetype to = seen.indexOf(kLineBreak, from);
            if (to < 0)
                to = seen.size();
            const QString name = seen.mid(from, to - from).toString();
            if (fresh.contains(name))
                before.insert(name, SeenStamps[k]);
            from = to + kLineBreak.size();
        }
        settled.reserve(look->size());
        for (const TDirEntry &e : *look) {
            if (!fresh.contains(e.Name)) {
                settled.push_back(e);
                continue;
            }
            const auto was = before.constFind(e.Name);
            m_deferred.insert(joinPath(folder, e.Name), was != before.cend() ? *was : TFileStamp{});
            if (was != before.cend()) {
                settled.push_back(e);
                settled.back().Stamp = *was;
            }
        }
    }
    const std::vector<TDirEntry> &entries = held ? settled : *look;

    // Only a change of the folder's content needs a read: a file that came, went, grew or was
    // rewritten. A folder that also holds files the card does not take (calibrations, other
    // dates, more than the card holds) costs this look and nothing more.
    const std::size_t n = entries.size();
    // With notices the lines before the first changed entry are those of the last look: only
    // the rest of the text is compared and written again.
    if (!held && SeenPrefixKnown && AOldFileList.constData() == SeenText.constData()) {
        const std::size_t seenCount = SeenStamps.size();
        const std::size_t keep = std::min({FirstChanged, seenCount, n});
        // Where line `keep` of the last look's text starts (its line break included).
        const QStringView seen(SeenText);
        qsizetype cut = keep == 0 ? 0 : seen.size();
        for (std::size_t line = seenCount; keep > 0 && line > keep && cut >= 0; --line)
            cut = seen.first(cut).lastIndexOf(kLineBreak);
        if (cut >= 0) {
            QString tail;
            bool lineBreakInName = false;
            for (std::size_t k = keep; k < n; ++k) {
                if (k > 0)
                    tail += kLineBreak;
                tail += entries[k].Name;
                lineBreakInName = lineBreakInName || entries[k].Name.contains(QLatin1Char('\r'));
            }
            bool same = n == seenCount && SameTextLatin(tail, seen.mid(cut).toString());
            for (std::size_t k = keep; same && k < n; ++k)
                same = entries[k].Stamp == SeenStamps[k];
            // AOldFileList and the last look's text share one buffer: let go of one, so that
            // the other is changed in place.
            QString text = std::move(SeenText);
            SeenText = QString();
            AOldFileList = QString();
            text.truncate(cut);
            text += tail;
            AOldFileList = text;
            SeenText = std::move(text);
            SeenStamps.resize(keep);
            for (std::size_t k = keep; k < n; ++k)
                SeenStamps.push_back(entries[k].Stamp);
            FirstChanged = std::numeric_limits<std::size_t>::max();
            SeenPrefixKnown = !lineBreakInName;
            return !same;
        }
    }
    if (n == SeenStamps.size() &&
        (AOldFileList.constData() == SeenText.constData() || AOldFileList == SeenText)) {
        bool same = true;
        for (std::size_t k = 0; same && k < n; ++k)
            same = entries[k].Stamp == SeenStamps[k];
        // The names, along the text of the last look (no list of them is kept: in a folder of
        // 100 000 building and freeing one costs more than the rest of the test).
        const QStringView seen(SeenText);
        qsizetype at = 0;
        for (std::size_t k = 0; same && k < n; ++k) {
            if (k > 0) {
                same = seen.mid(at, kLineBreak.size()) == kLineBreak;
                at += kLineBreak.size();
            }
            const QString &name = entries[k].Name;
            same = same && seen.mid(at, name.size()) == name;
            at += name.size();
        }
        if (same && at == seen.size()) {
            // The lines follow the listing one to one only when no file was held back.
            SeenPrefixKnown = false;
            if (SnapshotSorted && !held) {
                // The same names as the last look, and with notices the listing stays in
                // their order: changes count from here. A name holding a line break would
                // spoil the count.
                SeenPrefixKnown =
                    std::none_of(entries.begin(), entries.end(), [](const TDirEntry &e) {
                        return e.Name.contains(QLatin1Char('\r'));
                    });
                FirstChanged = std::numeric_limits<std::size_t>::max();
            }
            return false;
        }
    }
    qsizetype length = 0;
    for (const TDirEntry &e : entries)
        length += e.Name.size() + kLineBreak.size();
    QString text;
    text.reserve(length);
    std::vector<TFileStamp> stamps;
    stamps.reserve(n);
    // A name holding a line break would make the text's lines unaccountable (seldom, but a
    // name may hold anything but '/').
    bool lineBreakInName = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0)
            text += kLineBreak;
        text += entries[k].Name;
        lineBreakInName = lineBreakInName || entries[k].Name.contains(QLatin1Char('\r'));
        stamps.push_back(entries[k].Stamp);
    }
    const bool changed = !(stamps == SeenStamps && SameTextLatin(text, AOldFileList));
    AOldFileList = text;
    SeenText = std::move(text);
    SeenStamps = std::move(stamps);
    // From here on the notices' changes are counted from this look.
    SeenPrefixKnown = SnapshotSorted && !lineBreakInName && !held;
    FirstChanged = std::numeric_limits<std::size_t>::max();
    return changed;
}
