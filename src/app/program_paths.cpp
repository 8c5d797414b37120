/*
 * Finds the program's data folder and its demo card, and fills a writable folder from a read-only
 * one. FindDemoCard first asks InstalledDataDir and then searches upward from the program's
 * folder. CopyMissingFiles walks the source tree, copies only what the target lacks and keeps each
 * copy's modification time; IsInside compares plain paths.
 */
#include "app/program_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramPaths {

namespace {

const QString DemoCardName = QStringLiteral("demo_x.crd2");

} // namespace

QString InstalledDataDir(const QString &programDir)
{
    // The data folder is resolved relative to the program's folder, so an installed program finds
    // it wherever the prefix lies.
    const QFileInfo data(QDir(programDir).filePath(QStringLiteral("../share/shewhart")));
    return data.isDir() ? QDir::cleanPath(data.absoluteFilePath()) : QString();
}

QString FindDemoCard(const QString &programDir)
{
    const QString data = InstalledDataDir(programDir);
    if (!data.isEmpty()) {
        const QFileInfo demo(QDir(data).filePath(QStringLiteral("demo/") + DemoCardName));
        if (demo.isFile())
            return demo.absoluteFilePath();
    }
    // Beside the program, or in the sources when the program runs from its build tree.
    QDir dir(programDir);
    // Checks the program's folder and up to three folders above it; for example, bin/debug inside
    // the sources reaches examples two levels up.
    for (int up = 0; up < 4; ++up) {
        const QFileInfo demo(dir.filePath(QStringLiteral("examples/demo/") + DemoCardName));
        if (demo.isFile())
            return demo.absoluteFilePath();
        // Stops early at the file system's root, where there is no folder above.
        if (!dir.cdUp())
            break;
    }
    return {};
}

bool IsInside(const QString &path, const QString &dir)
{
    if (path.isEmpty() || dir.isEmpty())
        return false;
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString d = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    // The added slash keeps /data2/x from counting as inside /data, while /data itself still
    // matches through the equality test.
    return p == d || p.startsWith(d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/'));
}

bool CopyMissingFiles(const QString &sourceDir, const QString &targetDir, QString *error)
{
    const QDir source(sourceDir);
    const QDir target(targetDir);
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!source.exists())
        return fail(QStringLiteral("Папка не найдена: ") + QDir::toNativeSeparators(sourceDir));
    // Succeeds when the folder already exists, so a target that was filled before is fine.
    if (!QDir().mkpath(targetDir))
        return fail(QStringLiteral("Не удалось создать папку ") +
                    QDir::toNativeSeparators(targetDir));
    QDirIterator it(sourceDir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue; // only the folder's own files
        // The same relative path under the target: source/demo/a.crd2 becomes target/demo/a.crd2.
        const QString to = target.filePath(source.relativeFilePath(from));
        if (info.isDir()) {
            if (!QDir().mkpath(to))
                return fail(QStringLiteral("Не удалось создать папку ") +
                            QDir::toNativeSeparators(to));
            continue;
        }
        // An existing file is never overwritten, even if it differs from the source.
        if (QFileInfo::exists(to))
            continue;
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to))
            return fail(QStringLiteral("Не удалось скопировать файл ") +
                        QDir::toNativeSeparators(from) + QStringLiteral(" в ") +
                        QDir::toNativeSeparators(to));
        // A copy of a read-only file would stay read-only; the user's copy must be writable.
        QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner | QFile::ReadOwner);
        // The copies keep their times: a chromatogram that looks just written is not read
        // until it settles, and the card would open empty.
        QFile copy(to);
        // The time can only be set on an open file; if opening fails, the copy keeps the time of
        // copying.
        if (copy.open(QIODevice::ReadWrite))
            copy.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    }
    return true;
}

QString UserDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace ProgramPaths
