// Whole-or-nothing file writes for cards and reports. A save that fails for any reason (a full
// disk, a read-only folder or file, a killed process) leaves the earlier file byte for byte and
// says why in the program's language (system_errors.h).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace safefile {

// Whether this user may replace the file (or make it, when it does not exist yet): the target
// of a symbolic link is what is looked at. Refused, with the reason in *error: a folder or
// another kind of file that is not a regular file, a file the user has no right to write
// (the system's own access test for this user: a file of mode 0444 is refused to its owner,
// root may write it as the system allows) and a folder the user may not write into.
bool CheckWritable(const QString &fileName, QString *error);

// One file written beside its target and not yet put in its place: Prepare checks the target
// (CheckWritable), writes the bytes to a temporary file in the target's folder with the
// target's permissions, owner and group (as far as the system lets this user keep them), and
// syncs it to the disk; Commit renames it over the target in one step. A write that is never
// committed is removed when the object goes.
class PendingWrite
{
public:
    PendingWrite();
    ~PendingWrite();
    PendingWrite(const PendingWrite &) = delete;
    PendingWrite &operator=(const PendingWrite &) = delete;

    bool Prepare(const QString &fileName, const QByteArray &bytes, QString *error);
    bool Commit(QString *error);
    // The file that is replaced (a symbolic link's target).
    QString Target() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes the bytes to a temporary file beside the target, checks every write, syncs it to the
// disk and renames it over the target in one step. The target keeps its permissions, and its
// owner and group where the system allows; a symbolic link is followed, so the file it names
// is replaced. A hard link is not kept: the name written gets the new file and any other name
// of the old one keeps the earlier contents. On failure the temporary file is removed, the
// target is untouched and *error holds the reason.
bool WriteAtomically(const QString &fileName, const QByteArray &bytes, QString *error);

// Several files, all or none (the pages of an image export): every file is written beside its
// target first, and only when all are written are they renamed into place. On failure nothing
// is replaced, *error says why and *failed (when given) is the index of the file that failed.
bool WriteAllAtomically(const QList<std::pair<QString, QByteArray>> &files, QString *error,
                        int *failed = nullptr);

// A fresh name for a temporary file beside the target, of the kind RemoveLeftovers removes
// once its process is gone: for a writer that can only write to a named file of its own.
QString TemporaryPath(const QString &fileName);

// Temporary files of earlier writes to this target that were killed half-way (their process
// is gone) are removed by the next write; this does it on its own and gives how many went.
int RemoveLeftovers(const QString &fileName);

// Makes the next writes fail as a full disk would, after that many bytes of the file have been
// written (negative: never). For tests of the failure paths without a full disk at hand.
void InjectWriteFailure(qint64 bytesBeforeFailure, int errorCode);

} // namespace safefile
