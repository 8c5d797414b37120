#pragma once
// The chromatogram folder as the card module sees it: which names are chromatograms, the
// listing of a folder with each file's stamp, a digest of it, the settle rule for files still
// being written, and the safe deletion of a surplus file. No reading of files here; a listed
// entry only keeps the answer its last reading gave (card_chrom_select.cpp reads).

#include "card/card_types.h"
#include "card/card_value_kind.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

namespace chromfolder {

// A file that changed less than this long ago may still be being written.
constexpr qint64 kSettleMSecs = 2000;
constexpr qint64 kNsPerMs = 1000000;

// What tells one state of a file from another.
struct TFileStamp
{
    qint64 Size = -1;
    qint64 Modified = 0; // nanoseconds since the epoch
    qint64 Changed = 0;  // status (metadata) change time, same unit

    bool operator==(const TFileStamp &) const = default;
};

#ifdef Q_OS_LINUX
TFileStamp stampOf(const struct stat &ASt);
#else
TFileStamp stampOf(const QFileInfo &AInfo);
#endif
// The stamp of a file named by its path (a link stands for what it points to).
TFileStamp stampOfPath(const QString &APath);

// The data system's own files: the last extension is "chr", letter case ignored, or begins with
// it followed by letters and digits only (".chr", ".CHR", ".chr2", ".chrx").
bool isChromName(const QString &AName);
#ifdef Q_OS_LINUX
// The same test on a name's bytes as the file system gives them.
bool hasChromBytes(const char *AName);
#endif

// The full path of a name in a folder, with the platform's separators.
QString joinPath(const QDir &ADir, const QString &AName);

// The component and value kind a reading is asked for.
struct TChromRequest
{
    QString CompName;
    TChromValueKind Kind = TChromValueKind::FirstConc;

    bool operator==(const TChromRequest &) const = default;
};

// One answer: the reading with the value for the request (NoValue: the component was not
// found in the chromatogram).
struct TChromAnswer
{
    bool Read = false;
    bool Old = false;
    bool Bad = false;
    double DateTime = 0;
    bool Calibration = false;
    double Value = NoValue;
};

// The answer a listed entry gave its last read, for the stamp and request it was given for.
struct TEntryAnswer
{
    TFileStamp Stamp;
    TChromRequest Request;
    TChromAnswer Answer;
};

// One listed entry of a folder.
struct TDirEntry
{
    QString Name;
    QString Path; // full path, for reading
    TFileStamp Stamp;
    QByteArray Raw; // the name as the file system gives it (where it is read that way)
    // Kept beside the entry so that a folder read again takes each unchanged file's answer in
    // listing order, without a look-up in the memory of readings: in a folder of 100 000 those
    // look-ups cost more than the rest of a refresh.
    mutable std::optional<TEntryAnswer> Last;
};

using TListing = std::shared_ptr<const std::vector<TDirEntry>>;

// Name order of the bytes the file system gives.
bool byRaw(const TDirEntry &a, const TDirEntry &b);

// The "*.chr*" entries of a folder, files and sub-folders alike (links left out), hidden ones
// too, in the order the file system lists them; with their stamps and full paths when asked.
// An empty folder text means no folder. Names met along APrevious, an earlier listing of the
// same folder (APreviousSorted: in name order), are taken from there rather than decoded again.
std::vector<TDirEntry> listChromDir(const QString &AChromDir, bool AStamps, bool APaths,
                                    const std::vector<TDirEntry> *APrevious = nullptr,
                                    bool APreviousSorted = false);

// A digest of a listing's names and stamps that does not hang on their order.
quint64 listingDigest(const std::vector<TDirEntry> &AEntries);
// The same digest straight from the folder, without making the listing. Nothing when the folder
// cannot be read (or on systems without it).
std::optional<quint64> folderDigest(const QString &AChromDir);

// Changed within the settle time either side of now (a clock running ahead on a file server
// must not hold a file back for good).
bool isFresh(const TFileStamp &AStamp, qint64 ANow);

// Deletes a surplus chromatogram of the watched folder: only a regular file directly inside the
// folder whose name matches the pattern; never a folder, never a link (nor what it points to).
// A failure is passed over.
void deleteSurplusChrom(const QString &AFolderCanonical, const QString &APath);

} // namespace chromfolder
