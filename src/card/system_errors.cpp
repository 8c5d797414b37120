#include "card/system_errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

QString SystemErrorText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("причина неизвестна");
    case ENOENT:
        return QStringLiteral("файл или папка не найдены");
    case EACCES:
        return QStringLiteral("нет прав доступа");
    case EPERM:
        return QStringLiteral("операция не разрешена");
    case EROFS:
        return QStringLiteral("файловая система доступна только для чтения");
    case ENOSPC:
        return QStringLiteral("на диске нет места");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("исчерпана дисковая квота");
#endif
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EEXIST:
        return QStringLiteral("файл уже существует");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок в пути");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    case EBUSY:
        return QStringLiteral("файл или устройство занято");
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EXDEV:
        return QStringLiteral("файлы на разных файловых системах");
    case EINVAL:
        return QStringLiteral("недопустимый аргумент");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("устройство недоступно");
    case EAGAIN:
        return QStringLiteral("ресурс временно недоступен");
    case EINTR:
        return QStringLiteral("операция прервана");
#ifdef ESTALE
    case ESTALE:
        return QStringLiteral("устаревший дескриптор сетевого файла");
#endif
#ifdef ETIMEDOUT
    case ETIMEDOUT:
        return QStringLiteral("истекло время ожидания");
#endif
#ifdef ENOTCONN
    case ENOTCONN:
        return QStringLiteral("нет соединения с сетевым ресурсом");
#endif
    default:
        break;
    }
    return QStringLiteral("системная ошибка %1").arg(code);
}

QString FileErrorText(const QFileDevice &file, int savedErrno)
{
    if (savedErrno != 0)
        return SystemErrorText(savedErrno);
    switch (file.error()) {
    case QFileDevice::NoError:
        return SystemErrorText(0);
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::FatalError:
        return QStringLiteral("неустранимая ошибка");
    case QFileDevice::ResourceError:
        return QStringLiteral("недостаточно системных ресурсов или места на диске");
    case QFileDevice::OpenError:
        return QStringLiteral("файл не открывается");
    case QFileDevice::AbortError:
        return QStringLiteral("операция прервана");
    case QFileDevice::TimeOutError:
        return QStringLiteral("истекло время ожидания");
    case QFileDevice::RemoveError:
        return QStringLiteral("файл не удаляется");
    case QFileDevice::RenameError:
        return QStringLiteral("файл не переименовывается");
    case QFileDevice::PositionError:
        return QStringLiteral("ошибка позиционирования в файле");
    case QFileDevice::ResizeError:
        return QStringLiteral("размер файла не изменяется");
    case QFileDevice::PermissionsError:
        return QStringLiteral("права доступа не изменяются");
    case QFileDevice::CopyError:
        return QStringLiteral("файл не копируется");
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("причина неизвестна");
}

QString NotRegularFileText(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0) {
        const int code = errno;
        struct stat link = {};
        if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QStringLiteral("символическая ссылка ведёт на несуществующий файл %1")
                .arg(QFileInfo(path).symLinkTarget());
        return code == ENOENT ? QStringLiteral("файл не найден") : SystemErrorText(code);
    }
    if (S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("это папка, а не файл");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("это именованный канал (FIFO), а не файл");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("это сокет, а не файл");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("это устройство, а не файл");
    return QStringLiteral("это не обычный файл");
#else
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("символическая ссылка ведёт на несуществующий файл %1")
            .arg(info.symLinkTarget());
    if (!info.exists())
        return QStringLiteral("файл не найден");
    if (info.isDir())
        return QStringLiteral("это папка, а не файл");
    if (!info.isFile())
        return QStringLiteral("это не обычный файл");
    return {};
#endif
}
