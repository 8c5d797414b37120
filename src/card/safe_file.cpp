// Whole-or-nothing writes. QSaveFile is not enough here: on Qt 6.4 a write error inside its last
// flush (ENOSPC on a full disk) is not seen and the cut temporary file is committed over the
// card. Here every write() and the fsync() are checked before the one rename.
//
// The rename needs only the right to write into the folder, never the right to write the file
// it replaces: the file's own mode is therefore tested before anything is written, and its
// owner and group are given to the new file, which would otherwise belong to whoever saved it.

#include "card/safe_file.h"

#include "card/system_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#ifdef Q_OS_WIN
#include <QCoreApplication>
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

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The file a name stands for: symbolic links are followed (a chain of them too), so that the
// file they name is replaced and the links stay.
QString resolveTarget(const QString &fileName)
{
    QString target = fileName;
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(target);
        if (!info.isSymLink() || info.symLinkTarget().isEmpty())
            break;
        target = info.symLinkTarget();
    }
    return QFileInfo(target).absoluteFilePath();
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

// The access test of the system for this user's effective identity.
int accessError(const QByteArray &path, int mode)
{
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}
#endif

} // namespace

void InjectWriteFailure(qint64 bytesBeforeFailure, int errorCode)
{
    g_failCode = errorCode;
    g_failAfter = bytesBeforeFailure;
}

QString TemporaryPath(const QString &fileName)
{
    const QFileInfo info(fileName);
    qint64 pid = 0;
#ifdef Q_OS_WIN
    pid = QCoreApplication::applicationPid();
#else
    pid = ::getpid();
#endif
    return info.absolutePath() + QLatin1Char('/') + tempPrefix(info.fileName()) +
           QString::number(pid) + QLatin1Char('-') + QString::number(g_counter++) + kTempSuffix;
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

bool CheckWritable(const QString &fileName, QString *error)
{
    if (QFileInfo(fileName).fileName().isEmpty())
        return fail(error, QStringLiteral("не задано имя файла"));
    const QString target = resolveTarget(fileName);
    const QFileInfo info(target);
#ifdef Q_OS_WIN
    if (info.isDir())
        return fail(error, SystemErrorText(EISDIR));
    if (info.exists() && !info.isWritable())
        return fail(error, QStringLiteral("файл защищён от записи (нет права на запись в него)"));
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return fail(error, QStringLiteral("папка %1 не найдена").arg(info.absolutePath()));
    return true;
#else
    const QByteArray path = QFile::encodeName(target);
    struct stat st = {};
    if (::stat(path.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(error, NotRegularFileText(target));
        if (const int code = accessError(path, W_OK); code != 0) {
            return fail(error,
                        code == EACCES || code == EPERM
                            ? QStringLiteral("файл защищён от записи (нет права на запись в него)")
                            : SystemErrorText(code));
        }
    } else if (errno != ENOENT) {
        return fail(error, SystemErrorText(errno));
    }
    const QString dirName = info.absolutePath();
    const QByteArray dir = QFile::encodeName(dirName);
    struct stat dirSt = {};
    if (::stat(dir.constData(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode))
        return fail(error, QStringLiteral("папка %1 не найдена").arg(dirName));
    if (const int code = accessError(dir, W_OK | X_OK); code != 0) {
        return fail(error, code == EACCES || code == EPERM
                               ? QStringLiteral("нет права на запись в папку %1").arg(dirName)
                               : SystemErrorText(code));
    }
    return true;
#endif
}

struct PendingWrite::Private
{
    QString target;
    QString temp; // empty when nothing is pending
#ifdef Q_OS_WIN
    QByteArray bytes;
#endif
};

PendingWrite::PendingWrite() : d(std::make_unique<Private>()) {}

PendingWrite::~PendingWrite()
{
#ifndef Q_OS_WIN
    if (!d->temp.isEmpty())
        ::unlink(QFile::encodeName(d->temp).constData());
#endif
}

QString PendingWrite::Target() const
{
    return d->target;
}

bool PendingWrite::Prepare(const QString &fileName, const QByteArray &bytes, QString *error)
{
    if (!CheckWritable(fileName, error))
        return false;
    d->target = resolveTarget(fileName);
    RemoveLeftovers(d->target);
#ifdef Q_OS_WIN
    d->bytes = bytes;
    d->temp = d->target;
    return true;
#else
    const QString temp = TemporaryPath(d->target);
    const QByteArray tempPath = QFile::encodeName(temp);
    struct stat old = {};
    const bool hadOld = ::stat(QFile::encodeName(d->target).constData(), &old) == 0;
    const int fd =
        ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, hadOld ? 0600 : 0666);
    if (fd < 0)
        return fail(error, SystemErrorText(errno));
    if (hadOld) {
        // The owner and group of the old file, as far as the system lets this user give them
        // (root: both; another user: a group of the user's own), then its permissions (a change
        // of owner clears the set-id bits). Courtesies: a failure here does not stop the save.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0)
                (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    int code = 0;
    bool ok = writeAll(fd, bytes.constData(), bytes.size(), &code);
    // A file system may report a full disk only here (network and some local ones).
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        code = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok && errno != EINTR) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tempPath.constData());
        return fail(error, SystemErrorText(code));
    }
    d->temp = temp;
    return true;
#endif
}

bool PendingWrite::Commit(QString *error)
{
    if (d->temp.isEmpty())
        return fail(error, SystemErrorText(EINVAL));
#ifdef Q_OS_WIN
    d->temp.clear();
    QSaveFile file(d->target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, FileErrorText(file, 0));
    const qint64 failAfter = g_failAfter.load();
    if ((failAfter >= 0 && failAfter < d->bytes.size()) ||
        file.write(d->bytes) != d->bytes.size() || !file.flush()) {
        const QString text = failAfter >= 0 ? SystemErrorText(g_failCode) : FileErrorText(file, 0);
        file.cancelWriting();
        return fail(error, text);
    }
    if (!file.commit())
        return fail(error, FileErrorText(file, 0));
    return true;
#else
    const QByteArray tempPath = QFile::encodeName(d->temp);
    if (::rename(tempPath.constData(), QFile::encodeName(d->target).constData()) != 0) {
        const int code = errno;
        ::unlink(tempPath.constData());
        d->temp.clear();
        return fail(error, SystemErrorText(code));
    }
    d->temp.clear();
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(d->target).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
#endif
}

bool WriteAtomically(const QString &fileName, const QByteArray &bytes, QString *error)
{
    PendingWrite write;
    return write.Prepare(fileName, bytes, error) && write.Commit(error);
}

bool WriteAllAtomically(const QList<std::pair<QString, QByteArray>> &files, QString *error,
                        int *failed)
{
    std::vector<std::unique_ptr<PendingWrite>> writes;
    for (const auto &[name, bytes] : files) {
        auto write = std::make_unique<PendingWrite>();
        if (!write->Prepare(name, bytes, error)) {
            if (failed)
                *failed = int(writes.size());
            return false;
        }
        writes.push_back(std::move(write));
    }
    // Every file is whole beside its target: the renames in the same folders that follow fail
    // only when the folder itself changes meanwhile.
    for (std::size_t k = 0; k < writes.size(); ++k) {
        if (!writes[k]->Commit(error)) {
            if (failed)
                *failed = int(k);
            return false;
        }
    }
    return true;
}

} // namespace safefile
