// Whole-or-nothing file writes for cards and reports. A save that fails for any reason (a full
// disk, a read-only folder, a killed process) leaves the earlier file byte for byte and says
// why in the system's words.
#pragma once

#include <QByteArray>
#include <QString>

namespace safefile {

// Writes the bytes to a temporary file beside the target, checks every write, syncs it to the
// disk and renames it over the target in one step. The target keeps its permissions; a
// symbolic link is followed, so the file it names is replaced. On failure the temporary file is
// removed, the target is untouched and *error holds the reason.
bool WriteAtomically(const QString &fileName, const QByteArray &bytes, QString *error);

// Temporary files of earlier writes to this target that were killed half-way (their process
// is gone) are removed by the next write; this does it on its own and gives how many went.
int RemoveLeftovers(const QString &fileName);

// Makes the next writes fail as a full disk would, after that many bytes of the file have been
// written (negative: never). For tests of the failure paths without a full disk at hand.
void InjectWriteFailure(qint64 bytesBeforeFailure, int errorCode);

} // namespace safefile
