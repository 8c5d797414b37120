#pragma once
// Where the program finds its data and where it may write: an installed program keeps its data
// in <prefix>/share/shewhart beside <prefix>/bin, read only; a program run from its build tree
// finds the same files in the sources above it.

#include <QString>

namespace ProgramPaths {

// <programDir>/../share/shewhart when it exists (the program runs from an installation),
// otherwise empty.
QString InstalledDataDir(const QString &programDir);

// The demo card: demo/demo_x.crd2 in the installation's data folder, otherwise
// examples/demo/demo_x.crd2 beside the program or in one of the three folders above it (a
// build tree inside the sources). Empty when there is none.
QString FindDemoCard(const QString &programDir);

// Whether `path` is `dir` or lies inside it (both made absolute and clean).
bool IsInside(const QString &path, const QString &dir);

// Copies every file of `sourceDir` and its subfolders that `targetDir` lacks; files already
// there are kept, as they may hold the user's work. Nothing is written into `sourceDir`. False
// with *error (the file that failed) when a file or folder could not be made.
bool CopyMissingFiles(const QString &sourceDir, const QString &targetDir, QString *error);

// The user's own writable folder of the program (copies of read-only cards go there).
QString UserDataDir();

} // namespace ProgramPaths
