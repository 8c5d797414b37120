// PDF export: the pages painted onto QPdfWriter; author and subject go into the document's XMP
// metadata, the only place Qt's writer takes them.

#include "card/safe_file.h"
#include "reports/export_formats.h"
#include "reports/report_painter.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QXmlStreamWriter>

namespace report {

namespace {

QByteArray xmpMetadata(const QString &title, const QString &author, const QString &subject)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    const QString rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    w.writeProcessingInstruction(QStringLiteral("xpacket"),
                                 QStringLiteral("begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\""));
    w.writeNamespace(QStringLiteral("adobe:ns:meta/"), QStringLiteral("x"));
    w.writeNamespace(rdf, QStringLiteral("rdf"));
    w.writeNamespace(dc, QStringLiteral("dc"));
    w.writeStartElement(QStringLiteral("adobe:ns:meta/"), QStringLiteral("xmpmeta"));
    w.writeStartElement(rdf, QStringLiteral("RDF"));
    w.writeStartElement(rdf, QStringLiteral("Description"));
    w.writeAttribute(rdf, QStringLiteral("about"), QString());
    const auto alt = [&](const QString &name, const QString &text) {
        w.writeStartElement(dc, name);
        w.writeStartElement(rdf, QStringLiteral("Alt"));
        w.writeStartElement(rdf, QStringLiteral("li"));
        w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
        w.writeCharacters(text);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    };
    alt(QStringLiteral("title"), title);
    w.writeStartElement(dc, QStringLiteral("creator"));
    w.writeStartElement(rdf, QStringLiteral("Seq"));
    w.writeTextElement(rdf, QStringLiteral("li"), author);
    w.writeEndElement();
    w.writeEndElement();
    alt(QStringLiteral("description"), subject);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    return out;
}

} // namespace

bool exportPdf(const Document &doc, const QString &fileName, const TPdfExportSettings &settings,
               QString *error)
{
    // Made in memory and written in one piece, so that a failed write leaves the old report.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&file);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Карты Шухарта"));
        writer.setResolution(1200);
        writer.setDocumentXmpMetadata(xmpMetadata(doc.title, settings.Author, settings.Subject));
        if (!paintDocument(doc, writer)) {
            if (error)
                *error = QStringLiteral("Не удалось записать PDF");
            return false;
        }
    }
    file.close();
    return safefile::WriteAtomically(fileName, bytes, error);
}

} // namespace report
