#include "card/card_file_io.h"

#include <QFile>
#include <QFileInfo>

bool ReadFileBounded(const QString &fileName, qint64 maxBytes, QByteArray *bytes, QString *reason)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        *reason = QStringLiteral("Файл не найден.");
        return false;
    }
    if (info.isDir()) {
        *reason = QStringLiteral("Это папка, а не файл.");
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("Не удалось открыть файл: %1.").arg(file.errorString());
        return false;
    }
    // One byte more than allowed tells a file at the limit from a larger one; reading stops
    // there also for devices without a size.
    *bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        *reason = QStringLiteral("Не удалось прочитать файл: %1.").arg(file.errorString());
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
