#include "card/chrom_folder.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace chromfolder {

#ifdef Q_OS_LINUX
TFileStamp stampOf(const struct stat &ASt)
{
    return {qint64(ASt.st_size), qint64(ASt.st_mtim.tv_sec) * 1000000000 + ASt.st_mtim.tv_nsec,
            qint64(ASt.st_ctim.tv_sec) * 1000000000 + ASt.st_ctim.tv_nsec};
}
#else
TFileStamp stampOf(const QFileInfo &AInfo)
{
    if (!AInfo.exists())
        return {};
    return {AInfo.size(), AInfo.lastModified().toMSecsSinceEpoch() * kNsPerMs,
            AInfo.metadataChangeTime().toMSecsSinceEpoch() * kNsPerMs};
}
#endif

TFileStamp stampOfPath(const QString &APath)
{
#ifdef Q_OS_LINUX
    // Straight from the file system: Qt's file times go through the local time zone, which
    // costs more than the look at the file itself in a folder of thousands.
    struct stat st;
    if (::stat(QFile::encodeName(APath).constData(), &st) != 0)
        return {};
    return stampOf(st);
#else
    return stampOf(QFileInfo(APath));
#endif
}

namespace {

// The data system's own files: the last extension is "chr", letter case ignored, or begins with
// it followed by letters and digits only (".chr", ".CHR", ".chr2", ".chrx"). The wildcard
// "*.chr*" of the file dialogs would also take backup copies ("a.chr.bak", "a.chr~"), which hold
// an analysis a second time.
bool isChromExtension(const char16_t *AFrom, const char16_t *ATo)
{
    if (ATo - AFrom < 3 || (AFrom[0] | 0x20) != u'c' || (AFrom[1] | 0x20) != u'h' ||
        (AFrom[2] | 0x20) != u'r')
        return false;
    for (const char16_t *p = AFrom + 3; p < ATo; ++p) {
        const char16_t c = *p | 0x20;
        if (!((c >= u'a' && c <= u'z') || (*p >= u'0' && *p <= u'9')))
            return false;
    }
    return true;
}

} // namespace

bool isChromName(const QString &AName)
{
    const qsizetype dot = AName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const char16_t *data = reinterpret_cast<const char16_t *>(AName.constData());
    return isChromExtension(data + dot + 1, data + AName.size());
}

#ifdef Q_OS_LINUX
// The same test on a name's bytes as the file system gives them: the pattern is ASCII, which
// every file-name encoding in use keeps as single bytes.
bool hasChromBytes(const char *AName)
{
    const char *dot = std::strrchr(AName, '.');
    if (!dot)
        return false;
    char16_t ext[16];
    std::size_t n = 0;
    for (const char *p = dot + 1; *p; ++p) {
        if (n == std::size(ext))
            return false;
        ext[n++] = static_cast<unsigned char>(*p);
    }
    return isChromExtension(ext, ext + n);
}
#endif

QString joinPath(const QDir &ADir, const QString &AName)
{
    return QDir::toNativeSeparators(ADir.filePath(AName));
}

bool byRaw(const TDirEntry &a, const TDirEntry &b)
{
    return a.Raw < b.Raw;
}

namespace {

#ifdef Q_OS_LINUX
// Finds a name of an earlier listing of the same folder by walking it along: the file system
// lists an unchanged folder in the same order, and a file that came or went shifts the rest
// by one.
struct TNameMatcher
{
    const std::vector<TDirEntry> *Previous = nullptr;
    bool Sorted = false; // Previous is in name order
    std::size_t Next = 0;

    const TDirEntry *Find(const char *ARaw)
    {
        if (!Previous)
            return nullptr;
        for (const std::size_t at : {Next, Next + 1}) {
            if (at < Previous->size() && (*Previous)[at].Raw == ARaw) {
                Next = at + 1;
                return &(*Previous)[at];
            }
        }
        if (Sorted) {
            // A listing kept in name order (watched folders) is searched instead.
            const auto at = std::lower_bound(Previous->begin(), Previous->end(), ARaw,
                                             [](const TDirEntry &e, const char *r) {
                                                 return qstrcmp(e.Raw.constData(), r) < 0;
                                             });
            if (at != Previous->end() && at->Raw == ARaw)
                return &*at;
        }
        return nullptr; // a new name: the walk stays where it is
    }
};
#endif

} // namespace

std::vector<TDirEntry> listChromDir(const QString &AChromDir, bool AStamps, bool APaths,
                                    const std::vector<TDirEntry> *APrevious, bool APreviousSorted)
{
    std::vector<TDirEntry> entries;
    if (AChromDir.isEmpty())
        return entries;
    const QDir folder(AChromDir);
#ifdef Q_OS_LINUX
    DIR *dir = ::opendir(QFile::encodeName(AChromDir).constData());
    if (!dir)
        return entries;
    const int fd = ::dirfd(dir);
    TNameMatcher previous{APrevious, APreviousSorted};
    while (const dirent *e = ::readdir(dir)) {
        const char *raw = e->d_name;
        if (!hasChromBytes(raw))
            continue; // "." and ".." among them
        // A link is not a chromatogram of this folder: it would count a file twice or one of
        // another folder, and it is never deleted, so it would hold the card's rows for good.
        if (e->d_type == DT_LNK)
            continue;
        struct stat own;
        if (e->d_type == DT_UNKNOWN && ::fstatat(fd, raw, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(own.st_mode))
            continue;
        TDirEntry entry;
        if (const TDirEntry *known = previous.Find(raw)) {
            entry.Name = known->Name;
            entry.Raw = known->Raw;
            entry.Path = known->Path;
            entry.Last = known->Last;
        } else {
            entry.Raw = QByteArray(raw);
            entry.Name = QFile::decodeName(entry.Raw);
        }
        if (APaths && entry.Path.isEmpty())
            entry.Path = joinPath(folder, entry.Name);
        struct stat st;
        if (AStamps && ::fstatat(fd, raw, &st, 0) == 0)
            entry.Stamp = stampOf(st);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
#else
    Q_UNUSED(APrevious) // names come decoded from the iterator
    Q_UNUSED(APreviousSorted)
    QDirIterator it(AChromDir,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        if (!isChromName(name) || it.fileInfo().isSymLink())
            continue;
        TDirEntry entry{name, {}, {}, {}};
        if (APaths)
            entry.Path = joinPath(folder, name);
        if (AStamps)
            entry.Stamp = stampOf(it.fileInfo());
        entries.push_back(std::move(entry));
    }
#endif
    return entries;
}

namespace {

quint64 mixBits(quint64 x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// One entry's part of a listing's digest: its name and stamp.
quint64 entryDigest(const char *ARaw, qsizetype ALength, const TFileStamp &AStamp)
{
    return mixBits(quint64(qHash(QByteArrayView(ARaw, ALength), 0)) ^
                   mixBits(quint64(AStamp.Size) ^ mixBits(quint64(AStamp.Modified)) ^
                           mixBits(quint64(AStamp.Changed) + 1)));
}

} // namespace

quint64 listingDigest(const std::vector<TDirEntry> &AEntries)
{
    quint64 sum = 0;
    for (const TDirEntry &e : AEntries)
        sum += entryDigest(e.Raw.constData(), e.Raw.size(), e.Stamp);
    return sum;
}

// The same digest straight from the folder, as listChromDir would list it, without making
// the listing. Nothing when the folder cannot be read.
std::optional<quint64> folderDigest(const QString &AChromDir)
{
#ifdef Q_OS_LINUX
    DIR *dir = ::opendir(QFile::encodeName(AChromDir).constData());
    if (!dir)
        return std::nullopt;
    const int fd = ::dirfd(dir);
    quint64 sum = 0;
    while (const dirent *e = ::readdir(dir)) {
        const char *raw = e->d_name;
        if (!hasChromBytes(raw) || e->d_type == DT_LNK)
            continue;
        struct stat st;
        if (e->d_type == DT_UNKNOWN && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            continue;
        TFileStamp stamp;
        if (::fstatat(fd, raw, &st, 0) == 0)
            stamp = stampOf(st);
        sum += entryDigest(raw, qsizetype(std::strlen(raw)), stamp);
    }
    ::closedir(dir);
    return sum;
#else
    Q_UNUSED(AChromDir)
    return std::nullopt;
#endif
}

bool isFresh(const TFileStamp &AStamp, qint64 ANow)
{
    return std::llabs(ANow - AStamp.Modified / kNsPerMs) < kSettleMSecs;
}

void deleteSurplusChrom(const QString &AFolderCanonical, const QString &APath)
{
    const QFileInfo info(APath);
    if (info.isSymLink() || info.isJunction() || info.isShortcut())
        return;
    if (!info.isFile() || !isChromName(info.fileName()))
        return;
    if (AFolderCanonical.isEmpty() ||
        QFileInfo(info.absolutePath()).canonicalFilePath() != AFolderCanonical)
        return;
    QFile::remove(APath);
}

} // namespace chromfolder
