#include "card/card_file_io.h"

#include "card/system_errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

bool ReadFileBounded(const QString &fileName, qint64 maxBytes, QByteArray *bytes, QString *reason)
{
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink()) {
        *reason = QStringLiteral("Файл не найден.");
        return false;
    }
    // Only regular files: opening a named pipe would wait for a writer for ever.
    if (QString what = NotRegularFileText(fileName); !what.isEmpty()) {
        what[0] = what[0].toUpper();
        *reason = what + QLatin1Char('.');
        return false;
    }
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("Не удалось открыть файл: %1.").arg(FileErrorText(file, errno));
        return false;
    }
    // One byte more than allowed tells a file at the limit from a larger one; reading stops
    // there also for devices without a size.
    errno = 0;
    *bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *reason = QStringLiteral("Не удалось прочитать файл: %1.").arg(FileErrorText(file, errno));
        return false;
    }
    if (bytes->size() > maxBytes) {
        bytes->clear();
        *reason =
            QStringLiteral("Файл слишком велик (больше %1 МБ).").arg(maxBytes / (1024 * 1024));
        return false;
    }
    return true;
}
