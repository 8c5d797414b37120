// PDF export: the pages painted onto QPdfWriter; author and subject go into the document's XMP
// metadata, the only place Qt's writer takes them. The document names this program, with its
// version, as its creator and producer: in the XMP metadata, and in the information dictionary,
// where Qt's writer puts its own name as the producer and we put ours back.

#include "card/safe_file.h"
#include "reports/export_formats.h"
#include "reports/report_painter.h"
#include "shewhart_version.h"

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
    const QString xmp = QStringLiteral("http://ns.adobe.com/xap/1.0/");
    const QString pdf = QStringLiteral("http://ns.adobe.com/pdf/1.3/");
    w.writeNamespace(xmp, QStringLiteral("xmp"));
    w.writeNamespace(pdf, QStringLiteral("pdf"));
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
    w.writeTextElement(xmp, QStringLiteral("CreatorTool"), QStringLiteral(SHEWHART_PROGRAM_TITLE));
    w.writeTextElement(pdf, QStringLiteral("Producer"), QStringLiteral(SHEWHART_PROGRAM_TITLE));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    return out;
}

// A PDF text string as Qt's writer writes one: UTF-16 big-endian after a byte order mark, the
// bytes '(', ')' and '\\' escaped.
QByteArray pdfTextString(const QString &text)
{
    QByteArray out("(\xfe\xff");
    for (const QChar c : text) {
        for (const char byte : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
            if (byte == '(' || byte == ')' || byte == '\\')
                out += '\\';
            out += byte;
        }
    }
    out += ')';
    return out;
}

// The PDF with `producer` as the information dictionary's /Producer, the cross-reference
// offsets after it moved by the change of length. A file not laid out as Qt's writer lays it
// out (one uncompressed cross-reference table) is returned as it is.
QByteArray withProducer(const QByteArray &pdf, const QString &producer)
{
    const QByteArray key("/Producer ");
    const qsizetype at = pdf.indexOf(key);
    if (at < 0 || pdf.size() <= at + key.size() || pdf.at(at + key.size()) != '(')
        return pdf;
    // The end of the literal string: the first ')' not escaped.
    const qsizetype begin = at + key.size();
    qsizetype end = begin + 1;
    while (end < pdf.size() && pdf.at(end) != ')')
        end += pdf.at(end) == '\\' ? 2 : 1;
    if (end >= pdf.size())
        return pdf;
    ++end;
    const QByteArray value = pdfTextString(producer);
    const qsizetype delta = value.size() - (end - begin);

    const qsizetype xref = pdf.lastIndexOf("\nxref\n");
    const qsizetype startXref = pdf.lastIndexOf("startxref\n");
    if (xref < end || startXref < xref)
        return pdf;
    QByteArray out = pdf.left(begin) + value + pdf.mid(end, xref + 6 - end);
    // "0 N", then N entries of 20 bytes: ten digits of offset, generation, type.
    qsizetype pos = xref + 6;
    const qsizetype lineEnd = pdf.indexOf('\n', pos);
    const QList<QByteArray> head = pdf.mid(pos, lineEnd - pos).trimmed().split(' ');
    bool ok = head.size() == 2;
    const int count = ok ? head.at(1).toInt(&ok) : 0;
    if (!ok || lineEnd < 0)
        return pdf;
    out += pdf.mid(pos, lineEnd + 1 - pos);
    pos = lineEnd + 1;
    for (int i = 0; i < count; ++i, pos += 20) {
        if (pos + 20 > pdf.size())
            return pdf;
        QByteArray entry = pdf.mid(pos, 20);
        const qint64 offset = entry.left(10).toLongLong(&ok);
        if (!ok)
            return pdf;
        if (entry.at(17) == 'n' && offset > at)
            entry.replace(0, 10, QByteArray::number(offset + delta).rightJustified(10, '0'));
        out += entry;
    }
    // The trailer, and the table's own offset.
    const qsizetype numberBegin = startXref + 10;
    const qsizetype numberEnd = pdf.indexOf('\n', numberBegin);
    const qint64 tableAt = pdf.mid(numberBegin, numberEnd - numberBegin).toLongLong(&ok);
    if (!ok || numberEnd < 0 || pos > numberBegin)
        return pdf;
    out += pdf.mid(pos, numberBegin - pos);
    out += QByteArray::number(tableAt + delta);
    out += pdf.mid(numberEnd);
    return out;
}

} // namespace

bool exportPdf(const Document &doc, const QString &fileName, const TPdfExportSettings &settings,
               QString *error)
{
    // Made in memory and written in one piece, so that a failed write leaves the old report.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral(SHEWHART_PROGRAM_TITLE));
        writer.setResolution(1200);
        writer.setDocumentXmpMetadata(xmpMetadata(doc.title, settings.Author, settings.Subject));
        if (!paintDocument(doc, writer)) {
            if (error)
                *error = QStringLiteral("Не удалось записать PDF");
            return false;
        }
    }
    buffer.close();
    const QByteArray bytes = withProducer(buffer.data(), QStringLiteral(SHEWHART_PROGRAM_TITLE));
    return safefile::WriteAtomically(fileName, bytes, error);
}

} // namespace report
