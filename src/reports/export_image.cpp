// Page images: one file per page at the chosen resolution.

#include "reports/export_formats.h"
#include "reports/report_painter.h"

#include "card/safe_file.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

namespace report {

QString pageImageFileName(const QString &fileName, int pageNumber)
{
    if (pageNumber <= 1)
        return fileName;
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base =
        suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + QStringLiteral("_%1").arg(pageNumber) +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

bool exportImages(const Document &doc, const QString &fileName, const char *format,
                  const TImageExportSettings &settings, QString *error, QStringList *written)
{
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString name = pageImageFileName(fileName, i + 1);
        // Encoded in memory, then written whole: a failure leaves the earlier page file.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (qstrcmp(format, "JPEG") == 0)
            writer.setQuality(settings.JpegQuality);
        if (!writer.write(renderPage(doc, i, settings.Resolution))) {
            if (error)
                *error = writer.errorString();
            return false;
        }
        buffer.close();
        if (bytes.isEmpty()) {
            if (error)
                *error = QStringLiteral("Не удалось построить изображение страницы %1").arg(i + 1);
            return false;
        }
        if (!safefile::WriteAtomically(name, bytes, error))
            return false;
        if (written)
            *written << name;
    }
    return true;
}

} // namespace report
