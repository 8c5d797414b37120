// Whole-or-nothing writes. QSaveFile is not enough here: on Qt 6.4 a write error inside its last
// flush (ENOSPC on a full disk) is not seen and the cut temporary file is committed over the
// card. Here every write() and the fsync() are checked before the one rename.

#include "card/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace safefile {

namespace {

std::atomic<qint64> g_failAfter{-1};
std::atomic<int> g_failCode{0};
std::atomic<int> g_counter{0};

const QLatin1String kTempSuffix(".part");

// ".card.crd2." — the temporary files of a target are hidden and named after it.
QString tempPrefix(const QString &name)
{
    return QLatin1Char('.') + name + QLatin1Char('.');
}

QString reason(int code)
{
    return qt_error_string(code);
}

#ifndef Q_OS_WIN
bool writeAll(int fd, const char *data, qint64 size, int *code)
{
    const qint64 failAfter = g_failAfter.load();
    qint64 done = 0;
    while (done < size) {
        qint64 chunk = std::min<qint64>(size - done, qint64(1) << 20);
        if (failAfter >= 0 && done + chunk > failAfter) {
            if (done >= failAfter) {
                *code = g_failCode.load();
                return false;
            }
            chunk = failAfter - done;
        }
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = errno;
            return false;
        }
        if (n == 0) {
            *code = EIO;
            return false;
        }
        done += n;
    }
    return true;
}
#endif

} // namespace

void InjectWriteFailure(qint64 bytesBeforeFailure, int errorCode)
{
    g_failCode = errorCode;
    g_failAfter = bytesBeforeFailure;
}

int RemoveLeftovers(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString prefix = tempPrefix(info.fileName());
    QDir dir = info.absoluteDir();
    const QStringList names =
        dir.entryList({prefix + QLatin1String("*") + kTempSuffix}, QDir::Files | QDir::Hidden);
    int removed = 0;
    for (const QString &name : names) {
        // ".card.crd2.<pid>-<n>.part": only files of processes that are gone; a write of
        // another running program may be under way.
        const QString middle =
            name.mid(prefix.size(), name.size() - prefix.size() - kTempSuffix.size());
        bool ok = false;
        const qint64 pid = middle.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
#ifndef Q_OS_WIN
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
#endif
        if (dir.remove(name))
            ++removed;
    }
    return removed;
}

bool WriteAtomically(const QString &fileName, const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QString target = fileName;
    const QFileInfo given(fileName);
    if (given.isSymLink() && !given.symLinkTarget().isEmpty())
        target = given.symLinkTarget();
    const QFileInfo info(target);
    if (info.fileName().isEmpty())
        return fail(QStringLiteral("Не задано имя файла"));
    if (info.isDir())
        return fail(reason(EISDIR));
    RemoveLeftovers(target);

#ifdef Q_OS_WIN
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const qint64 failAfter = g_failAfter.load();
    if ((failAfter >= 0 && failAfter < bytes.size()) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        const QString text = failAfter >= 0 ? reason(g_failCode) : file.errorString();
        file.cancelWriting();
        return fail(text);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
#else
    const QString temp = info.absolutePath() + QLatin1Char('/') + tempPrefix(info.fileName()) +
                         QString::number(::getpid()) + QLatin1Char('-') +
                         QString::number(g_counter++) + kTempSuffix;
    const QByteArray tempPath = QFile::encodeName(temp);
    const QByteArray targetPath = QFile::encodeName(info.absoluteFilePath());

    struct stat old
    {};
    const bool hadOld = ::stat(targetPath.constData(), &old) == 0;
    const int fd =
        ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, hadOld ? 0600 : 0666);
    if (fd < 0)
        return fail(reason(errno));
    int code = 0;
    bool ok = true;
    // Keeping the old permissions is a courtesy; a failure here does not stop the save.
    if (hadOld)
        ::fchmod(fd, old.st_mode & 07777);
    if (!writeAll(fd, bytes.constData(), bytes.size(), &code))
        ok = false;
    // A file system may report a full disk only here (network and some local ones).
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        code = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok && errno != EINTR) {
        code = errno;
        ok = false;
    }
    if (ok && ::rename(tempPath.constData(), targetPath.constData()) != 0) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tempPath.constData());
        return fail(reason(code));
    }
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
#endif
}

} // namespace safefile
