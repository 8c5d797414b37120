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
    // Every page is encoded in memory first, then all are written together, all or none: a
    // failure at any page leaves every earlier page file as it was.
    QList<std::pair<QString, QByteArray>> pages;
    for (int i = 0; i < doc.pageCount(); ++i) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (qstrcmp(format, "JPEG") == 0)
            writer.setQuality(settings.JpegQuality);
        if (!writer.write(renderPage(doc, i, settings.Resolution)) || bytes.isEmpty()) {
            if (error)
                *error = QStringLiteral("не удалось построить изображение страницы %1").arg(i + 1);
            return false;
        }
        buffer.close();
        pages.append({pageImageFileName(fileName, i + 1), bytes});
    }
    int failed = 0;
    QString reason;
    if (!safefile::WriteAllAtomically(pages, &reason, &failed)) {
        // The first page is the file the user named; a later one is named here.
        if (error)
            *error = failed == 0 ? reason
                                 : QStringLiteral("страница %1 (%2): %3")
                                       .arg(failed + 1)
                                       .arg(pages.at(failed).first, reason);
        return false;
    }
    if (written) {
        for (const auto &page : std::as_const(pages))
            *written << page.first;
    }
    return true;
}

} // namespace report
