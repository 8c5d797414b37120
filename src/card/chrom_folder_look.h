#pragma once
// The folder test of automatic input (AutoLoad): the watched folder's listing kept current from
// the system's notices (or polled), the files still being written held back, and whether the
// settled listing changed since the last test, with the text of it (OldFileList). The reading
// that follows a test takes its listing while the folder is unchanged.

#include "card/chrom_folder.h"
#include "card/folder_changes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

class TChromFolderLook
{
public:
    // ALooks counts the looks at every file of the folder (the card module's ChromFolderLooks).
    explicit TChromFolderLook(int &ALooks) : m_looks(ALooks) {}

    // The folder test: true when the folder's settled chromatograms changed since the last test
    // (AOldFileList then holds their names, one a line). A file changed within the settle time
    // is held back until it settles, each file on its own: the others are taken. AChanges gives the
    // folder's notices (null: every file is looked at); the whole folder is looked at every
    // AFullLookMSecs with them.
    bool Test(const QString &AChromDir, QString &AOldFileList, qint64 ANow,
              TFolderChanges *AChanges, qint64 AFullLookMSecs);
    // The next test looks at the whole folder and counts anything it finds as a change.
    void Forget();
    // A listing for reading, shared: the progress hook may let the window run between files,
    // and a listing in use is never changed. Where AChanges gives notices for the folder, the
    // test's own listing brought up to date by them (a read the analyst asks for costs the files
    // that changed, not a look at every file); else the test's listing while the folder is
    // unchanged and for a second at most, or the folder listed again.
    chromfolder::TListing Listing(const QString &AChromDir, TFolderChanges *AChanges = nullptr);
    // A reading that took AListing is over. When it was the test's own listing, the second it
    // may still serve starts again: the two readings of a timer step (the automatic listing and
    // the filling) take one listing even when the first read of a big folder lasts longer.
    void ReadingDone(const chromfolder::TListing &AListing);
    // Files of the watched folder that the last test found still being written, by path, with
    // the stamp they stand for meanwhile: the one they had at the look before, when they were
    // settled then (a file written again stays as it was until it settles), else no stamp
    // (Size −1: not there yet).
    const QHash<QString, chromfolder::TFileStamp> &Deferred() const { return m_deferred; }

private:
    using TFileStamp = chromfolder::TFileStamp;
    using TDirEntry = chromfolder::TDirEntry;

    const std::vector<TDirEntry> &TakeSnapshot(const QString &AChromDir);
    const std::vector<TDirEntry> *LookAtFolder(const QString &AChromDir, bool ASeenIntact,
                                               TFolderChanges *AChanges, qint64 AFullLookMSecs);
    void UpdateSnapshot(const QString &AChromDir, const QSet<QByteArray> &ANames);
    void TakeSortedSnapshot(const QString &AChromDir);
    bool NoticedListing(const QString &AChromDir, TFolderChanges *AChanges);
    void ListingChangedFrom(std::size_t AIndex) { FirstChanged = std::min(FirstChanged, AIndex); }

    int &m_looks;
    // The stamps of the names of OldFileList, in its order.
    std::vector<TFileStamp> SeenStamps;
    // Files of the watched folder that the last folder test found still being written (see
    // Deferred()).
    QHash<QString, TFileStamp> m_deferred;
    // The listing of the last folder test. The reading of the same timer step takes it instead
    // of listing the folder again, while the folder itself is unchanged and for a second at
    // most; a file changed in place meanwhile is seen by the next folder test.
    QString SnapshotFolder;
    TFileStamp SnapshotFolderStamp;
    QElapsedTimer SnapshotAge;
    std::shared_ptr<std::vector<TDirEntry>> Snapshot;
    // OldFileList as last written here: an unchanged folder is told without writing the text
    // out again.
    QString SeenText;
    // With notices: the next folder test looks at every file (a card was opened or set up), and
    // when the last such look was.
    bool FullLookDue = true;
    QElapsedTimer FullLookAge;
    // The folder test's listing is in name order (kept so with notices).
    bool SnapshotSorted = false;
    // Since the look that wrote OldFileList the listing changed only from entry FirstChanged on
    // (with notices, which name what changed): the text and stamps before it stay, so a new
    // file in a big folder costs its own line, not the whole text again. Unknown after a whole
    // look.
    bool SeenPrefixKnown = false;
    std::size_t FirstChanged = 0;
    // A reading took notices the folder test has not seen: the next test compares the listing
    // even when the notices tell of nothing more.
    bool NoticesTakenByReading = false;
};
