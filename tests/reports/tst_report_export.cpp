// Every export format written from a prepared report and opened again: the PDF by pdftotext, the
// OpenDocument and Excel packages unzipped and their XML parsed, the page images loaded.

#include "report_test_util.h"

#include "reports/export_formats.h"
#include "reports/export_module.h"
#include "reports/report_preview.h"
#include "reports/zip_writer.h"
#include "shewhart_version.h"

#include "card/safe_file.h"
#include "fixtures/tiny_disk.h"
#include "test_common.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>

using reporttest::Card;

namespace {

// Runs an external tool and sets ok only when it finished within 60 seconds with a normal exit and
// exit code 0. A tool that cannot start also leaves ok false. Standard output is returned either
// way, so callers must check ok before trusting the bytes.
QByteArray runTool(const QString &tool, const QStringList &args, bool *ok)
{
    QProcess p;
    p.start(tool, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

// Well-formed XML; the error otherwise.
QString xmlError(const QByteArray &xml)
{
    // Reads every token to the end, so an error anywhere in the document is reached; an empty
    // string back means the parser found no error.
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? r.errorString() : QString();
}

// unzip -p writes the named entry to standard output. Any failure of the tool gives an empty
// array, which is why callers test isEmpty to catch a missing entry.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    bool ok = false;
    const QByteArray data =
        runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry}, &ok);
    return ok ? data : QByteArray();
}

} // namespace

// QtTest runs the private slots in the order they are declared, each data function feeding the
// test of the same name.
class TestReportExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatsOffered();
    void formatForFileName_data();
    void formatForFileName();
    void pdf();
    void html();
    void odt();
    void xlsx();
    void xmlSpreadsheet();
    void pageImages_data();
    void pageImages();
    void previewHasExportMenu_data();
    void previewHasExportMenu();
    void zipCrc();
    void exportNameFollowsTheCard_data();
    void exportNameFollowsTheCard();
    void unwritableTarget();
    void failedWriteKeepsTheOldReport_data();
    void failedWriteKeepsTheOldReport();
    void fullDiskKeepsTheOldReport();
    void spreadsheetsHoldFullValues();
    void imagePagesAllOrNone();
    void xlsxLeavesNoTemporaryFolder();

private:
    // Output folder shared by the tests that write into it. Each test uses its own file names
    // there (r.*, page.*, full.*), so exports do not overwrite one another's files.
    QTemporaryDir m_dir;
    // The card, its reports and the prepared document are built once in initTestCase and shared by
    // every test that does not build its own card.
    std::unique_ptr<Card> m_card;
    std::unique_ptr<TCardReports> m_reports;
    report::Document m_doc;
    // No suggested path is set on this module, and formatsOffered expects the plain default name
    // "1.pdf" from it.
    TExportMod m_export;
};

void TestReportExport::initTestCase()
{
    // The operator name mixes Cyrillic, an apostrophe, an ampersand and angle brackets, so each
    // format must treat it in its own way. The HTML, ODT and spreadsheet checks look for &amp;,
    // &lt; and &gt;, while the PDF text must show the name as typed.
    m_card = std::make_unique<Card>(TCardType::cardttypeX, 60, 4);
    (*m_card)->PaspData.PaspOperator = QStringLiteral("O'Нил & <Ко>");
    m_card->calc();
    m_reports = reporttest::reportsFor(**m_card);
    m_doc = m_reports->PrepareCardReport();
    // At least two pages are needed by the "стр.2/" footer check in pdf and by
    // imagePagesAllOrNone, which blocks the second page.
    QVERIFY(m_doc.pageCount() >= 2);
}

void TestReportExport::formatsOffered()
{
    // Order counts, since the lists are compared whole. XLSX sits between ODT and the XML
    // spreadsheet only in builds with libxlsxwriter.
    QList<TExportFormat> expected{TExportFormat::PDF, TExportFormat::HTML, TExportFormat::ODT};
#ifdef SHEWHART_HAVE_XLSXWRITER
    expected << TExportFormat::XLSX;
#endif
    expected << TExportFormat::XMLSpreadsheet << TExportFormat::PNG << TExportFormat::JPEG
             << TExportFormat::BMP << TExportFormat::TIFF;
    QCOMPARE(m_export.Formats(), expected);
    // The second argument is the language code: 2 gives the English name and 1 the Russian one,
    // the same codes previewHasExportMenu puts in LangCode.
    QCOMPARE(TExportMod::FormatName(TExportFormat::PDF, 2), QStringLiteral("PDF file"));
    QCOMPARE(TExportMod::FormatName(TExportFormat::PDF, 1), QStringLiteral("Файл PDF"));
    QCOMPARE(m_export.DefaultFileName(TExportFormat::PDF), QStringLiteral("1.pdf"));
}

void TestReportExport::formatForFileName_data()
{
    // The format comes from the last suffix, whatever its case ("a.PDF", "a.b.odt"), and the
    // spellings htm, jpeg and tiff are recognised too. An unknown suffix or no suffix at all is
    // written as -1, the marker for no format.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    // clang-format off
    QTest::newRow("pdf")  << QStringLiteral("a.PDF")     << int(TExportFormat::PDF);
    QTest::newRow("htm")  << QStringLiteral("a.htm")     << int(TExportFormat::HTML);
    QTest::newRow("odt")  << QStringLiteral("a.b.odt")   << int(TExportFormat::ODT);
    QTest::newRow("xml")  << QStringLiteral("a.xml")     << int(TExportFormat::XMLSpreadsheet);
    QTest::newRow("jpeg") << QStringLiteral("a.jpeg")    << int(TExportFormat::JPEG);
    QTest::newRow("tiff") << QStringLiteral("a.tiff")    << int(TExportFormat::TIFF);
    QTest::newRow("rtf")  << QStringLiteral("a.rtf")     << -1;
    QTest::newRow("none") << QStringLiteral("report")    << -1;
    // clang-format on
}

void TestReportExport::formatForFileName()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const auto f = m_export.FormatForFileName(name);
    // FormatForFileName gives an empty result when no format fits, and that case is mapped to -1
    // to match the data rows.
    QCOMPARE(f ? int(*f) : -1, format);
}

void TestReportExport::pdf()
{
    const QString file = m_dir.filePath(QStringLiteral("r.pdf"));
    QString error;
    QVERIFY2(m_export.Export(m_doc, TExportFormat::PDF, file, &error), qPrintable(error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    // This program, with the version of its build, is the document's creator and producer.
    const QByteArray title = QByteArrayLiteral(SHEWHART_PROGRAM_NAME " " SHEWHART_BUILD_VERSION);
    // QByteArrayLiteral joins the program name and build version at compile time, and the XMP
    // metadata must carry that text both as creator tool and as producer.
    QVERIFY(pdf.contains(QByteArray("<xmp:CreatorTool>" + title + "</xmp:CreatorTool>")));
    QVERIFY(pdf.contains(QByteArray("<pdf:Producer>" + title + "</pdf:Producer>")));
    QVERIFY(!pdf.contains(QByteArray("\xfe\xff\0Q\0t\0 ", 8))); // Qt's own name as producer
    // Every entry of the cross-reference table still points at its object, and the table is
    // where the trailer says.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    // "startxref\n" is 10 bytes long, so startAt lands on the offset the trailer gives. That
    // offset must equal the position of "xref", which is found after its leading newline (hence
    // the + 1).
    const qsizetype startAt = pdf.lastIndexOf("startxref\n") + 10;
    QCOMPARE(pdf.mid(startAt, pdf.indexOf('\n', startAt) - startAt).toLongLong(), qint64(xref));
    // "xref\n0 " is 7 bytes long, so countAt lands on the object count of a table starting at
    // object 0. For example, a header line "0 12" gives a count of 12.
    const qsizetype countAt = xref + 7;
    const int count = pdf.mid(countAt, pdf.indexOf('\n', countAt) - countAt).toInt();
    QVERIFY(count > 3);
    // Each table entry is exactly 20 bytes, and its first 10 digits are the object's byte offset.
    // Skipping one entry past the header line starts the loop at object 1.
    qsizetype entry = pdf.indexOf('\n', countAt) + 1 + 20; // object 0 is the free head
    for (int object = 1; object < count; ++object, entry += 20) {
        const qint64 offset = pdf.mid(entry, 10).toLongLong();
        // Every in-use object must start at its listed offset with "N 0 obj". Bytes shifted after
        // the table was built show up here, and the message names the object.
        QVERIFY2(pdf.mid(offset).startsWith(QByteArray(QByteArray::number(object) + " 0 obj")),
                 qPrintable(QStringLiteral("object %1").arg(object)));
    }
    // The checks above need only the file's bytes; only the text checks that follow are skipped
    // when pdftotext is absent.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    bool ok = false;
    const QString text = QString::fromUtf8(runTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, &ok));
    QVERIFY(ok);
    // The operator name must come out unescaped, and "стр.2/" followed by the page count checks
    // the numbering in the page footer.
    for (const QString &expected :
         {QStringLiteral("Карты Шухарта"), QStringLiteral("O'Нил & <Ко>"),
          QStringLiteral("Характеристика качества"), QStringLiteral("Примечание"),
          QStringLiteral("UCL(Верхняя контрольная граница)"), QStringLiteral("Заключение"),
          QStringLiteral("Процесс стабилен."), QStringLiteral("стр.2/%1").arg(m_doc.pageCount())})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    bool infoOk = false;
    // pdfinfo is optional. When it is missing or fails, infoOk stays false and these checks are
    // passed over without a skip.
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {file}, &infoOk));
    if (infoOk) {
        QVERIFY(info.contains(QStringLiteral("Pages:           %1").arg(m_doc.pageCount())));
        for (const char *key : {"Creator:", "Producer:"}) {
            // Captures the rest of the line after the key, so Creator and Producer must each be
            // exactly the program name and build version.
            const QRegularExpression line(QStringLiteral("^%1\\s+(.*)$").arg(QLatin1String(key)),
                                          QRegularExpression::MultilineOption);
            QCOMPARE(line.match(info).captured(1), QString::fromUtf8(title));
        }
    }
}

void TestReportExport::html()
{
    const QString file = m_dir.filePath(QStringLiteral("r.html"));
    QString error;
    QVERIFY2(m_export.Export(m_doc, TExportFormat::HTML, file, &error), qPrintable(error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    QVERIFY(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    // The operator name arrives escaped. The counts below ask for one page block per report page
    // and exactly one embedded PNG picture.
    QVERIFY(html.contains(QStringLiteral("O'Нил &amp; &lt;Ко&gt;")));
    QVERIFY(html.contains(QStringLiteral("Тип карты: X-карта (средних)")));
    QCOMPARE(html.count(QStringLiteral("class=\"page\"")), m_doc.pageCount());
    QCOMPARE(html.count(QStringLiteral("data:image/png;base64,")), 1);
}

void TestReportExport::odt()
{
    const QString file = m_dir.filePath(QStringLiteral("r.odt"));
    QString error;
    QVERIFY2(m_export.Export(m_doc, TExportFormat::ODT, file, &error), qPrintable(error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The first entry is the stored, uncompressed mimetype.
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    // A zip local file header is 30 bytes before the file name, so the eight-byte name "mimetype"
    // sits at offset 30. With no extra field, its 39 stored bytes of content follow at 38;
    // compressing or moving that entry would shift them.
    QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
    QCOMPARE(bytes.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));
    // The header checks above need no tools; the package contents below need unzip.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");
    bool ok = false;
    // unzip -tq tests each entry's data against its stored CRC without extracting anything.
    runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), file}, &ok);
    QVERIFY2(ok, "unzip -t finds the archive damaged");
    for (const QString &entry :
         {QStringLiteral("content.xml"), QStringLiteral("styles.xml"), QStringLiteral("meta.xml"),
          QStringLiteral("META-INF/manifest.xml")}) {
        // Each of the four package parts must be present and must be well-formed XML.
        const QByteArray xml = unzipEntry(file, entry);
        QVERIFY2(!xml.isEmpty(), qPrintable(entry));
        QVERIFY2(xmlError(xml).isEmpty(), qPrintable(entry + QStringLiteral(": ") + xmlError(xml)));
    }
    const QString content = QString::fromUtf8(unzipEntry(file, QStringLiteral("content.xml")));
    QVERIFY(content.contains(QStringLiteral("O'Нил &amp; &lt;Ко&gt;")));
    QVERIFY(content.contains(QStringLiteral("Контрольные границы")));
    // content.xml must refer to the chart picture by this name, and the package must hold an entry
    // under that name.
    QVERIFY(content.contains(QStringLiteral("Pictures/image1.png")));
    QVERIFY(!unzipEntry(file, QStringLiteral("Pictures/image1.png")).isEmpty());
    const QString meta = QString::fromUtf8(unzipEntry(file, QStringLiteral("meta.xml")));
    QVERIFY(
        meta.contains(QStringLiteral("<meta:initial-creator>FastReport</meta:initial-creator>")));
    // meta.xml must carry its fixed initial-creator value and the language code en.
    QVERIFY(meta.contains(QStringLiteral("<dc:language>en</dc:language>")));
}

void TestReportExport::xlsx()
{
#ifndef SHEWHART_HAVE_XLSXWRITER
    QSKIP("built without libxlsxwriter");
#else
    const QString file = m_dir.filePath(QStringLiteral("r.xlsx"));
    QString error;
    QVERIFY2(m_export.Export(m_doc, TExportFormat::XLSX, file, &error), qPrintable(error));
    // After a successful export, no file named as the target plus ".part" may remain.
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");
    bool ok = false;
    runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), file}, &ok);
    QVERIFY(ok);
    const QByteArray sheet = unzipEntry(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray strings = unzipEntry(file, QStringLiteral("xl/sharedStrings.xml"));
    QVERIFY(!sheet.isEmpty());
    QVERIFY2(xmlError(sheet).isEmpty(), qPrintable(xmlError(sheet)));
    QVERIFY2(xmlError(strings).isEmpty(), qPrintable(xmlError(strings)));
    const QString text = QString::fromUtf8(strings);
    // Texts live in the shared string table, escaped as XML. The page title "Карты Шухарта" must
    // be absent from it.
    QVERIFY(text.contains(QStringLiteral("Оператор")));
    QVERIFY(text.contains(QStringLiteral("O'Нил &amp; &lt;Ко&gt;")));
    QVERIFY(text.contains(QStringLiteral("Примечание")));
    // The page header and footer are left out; numbers are numbers.
    QVERIFY(!text.contains(QStringLiteral("Карты Шухарта")));
    // The sheet must have at least one merged range. The source value Data[1].Source[1] must
    // appear as a plain number in a <v> element, written with QString::arg's default conversion.
    QVERIFY(sheet.contains("<mergeCell "));
    QVERIFY(QString::fromUtf8(sheet).contains(
        QStringLiteral("<v>%1</v>").arg((*m_card)->CalcData.Data[1].Source[1])));
    // The chart image must be stored under xl/media.
    QVERIFY(!unzipEntry(file, QStringLiteral("xl/media/image1.png")).isEmpty());
#endif
}

void TestReportExport::xmlSpreadsheet()
{
    const QString file = m_dir.filePath(QStringLiteral("r.xml"));
    QString error;
    QVERIFY2(m_export.Export(m_doc, TExportFormat::XMLSpreadsheet, file, &error),
             qPrintable(error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    // The whole file must parse. The checks then want the author, the escaped operator,
    // number-typed cells with a three-decimal display format, a single worksheet and no footer
    // text such as "стр.1/".
    QVERIFY2(xmlError(xml).isEmpty(), qPrintable(xmlError(xml)));
    const QString text = QString::fromUtf8(xml);
    QVERIFY(text.contains(QStringLiteral("<o:Author>VantelorWin</o:Author>")));
    QVERIFY(text.contains(QStringLiteral("O'Нил &amp; &lt;Ко&gt;")));
    QVERIFY(text.contains(QStringLiteral("ss:Type=\"Number\"")));
    QVERIFY(text.contains(QStringLiteral("ss:Format=\"0.000\"")));
    QCOMPARE(text.count(QStringLiteral("<Worksheet ")), 1);
    QVERIFY(!text.contains(QStringLiteral("стр.1/")));
}

void TestReportExport::pageImages_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    // Each image format is paired with the suffix it writes; JPEG and TIFF use the three-letter
    // forms jpg and tif.
    QTest::newRow("png") << int(TExportFormat::PNG) << QStringLiteral("png");
    QTest::newRow("jpeg") << int(TExportFormat::JPEG) << QStringLiteral("jpg");
    QTest::newRow("bmp") << int(TExportFormat::BMP) << QStringLiteral("bmp");
    QTest::newRow("tiff") << int(TExportFormat::TIFF) << QStringLiteral("tif");
}

void TestReportExport::pageImages()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    const QString file = m_dir.filePath(QStringLiteral("page.") + suffix);
    QString error;
    QVERIFY2(m_export.Export(m_doc, TExportFormat(format), file, &error), qPrintable(error));
    // There is one file per page. Page 1 keeps the given name and page p gets "_p" before the
    // suffix, e.g. page.png, page_2.png, page_3.png. Each file must load as an image of 794 by
    // 1123 pixels.
    for (int p = 1; p <= m_doc.pageCount(); ++p) {
        const QString name = report::pageImageFileName(file, p);
        QCOMPARE(name, p == 1 ? file : m_dir.filePath(QStringLiteral("page_%1.").arg(p) + suffix));
        QImageReader reader(name);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(name + QStringLiteral(": ") + reader.errorString()));
        QCOMPARE(image.size(), QSize(794, 1123));
    }
    // No file may exist for the page after the last, so the export writes no extra page.
    QVERIFY(!QFile::exists(report::pageImageFileName(file, m_doc.pageCount() + 1)));
}

void TestReportExport::previewHasExportMenu_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("title");
    // Language codes 1 and 2, each with the button caption expected for it.
    QTest::newRow("Russian") << 1 << QStringLiteral("Экспорт");
    QTest::newRow("English") << 2 << QStringLiteral("Export");
}

void TestReportExport::previewHasExportMenu()
{
    QFETCH(int, lang);
    QFETCH(QString, title);
    TExportMod mod;
    mod.LangCode = lang;
    QStringList actions;
    QString buttonText;
    bool seen = false;
    // Queued with no delay, the lambda runs on an event loop's first pass. seen is set only if a
    // print preview dialog is then the active modal widget, and rejecting it lets
    // ShowReportPreview return instead of waiting for the user.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        // The button is found by object name. If it is absent, buttonText stays empty and the
        // comparison below fails.
        if (auto *button = dialog->findChild<QToolButton *>(QStringLiteral("ExportButton"))) {
            buttonText = button->text();
            for (QAction *a : button->menu()->actions())
                actions << a->text();
        }
        dialog->reject();
    });
    QVERIFY(ShowReportPreview(m_doc, &mod, nullptr));
    QVERIFY(seen);
    QCOMPARE(buttonText, title);
    // There must be one menu action per offered format, the first being PDF named in the dialog's
    // language.
    QCOMPARE(actions.size(), mod.Formats().size());
    QCOMPARE(actions.first(), TExportMod::FormatName(TExportFormat::PDF, lang));
}

// The export dialog proposes the card's own name beside the card, never "1.pdf" in whatever
// folder the program was started from.
void TestReportExport::exportNameFollowsTheCard_data()
{
    QTest::addColumn<QString>("cardFile");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("expected"); // '~' stands for the home folder
    // With a card file, only its last suffix is replaced, so "Метан.v2.crd2" becomes
    // "Метан.v2.pdf" in the card's own folder.
    QTest::newRow("card file") << "/data/cards/Метан.v2.crd2"
                               << "Пар"
                               << "/data/cards/Метан.v2.pdf";
    // A card with no file takes its name from the parameter and goes in the home folder, with the
    // slash in "мг/м3" turned into "_".
    QTest::newRow("new card") << ""
                              << "Метан, мг/м3"
                              << "~/Метан, мг_м3.pdf";
    // A parameter of "..x" gives the name "Карта" instead.
    QTest::newRow("hidden name") << ""
                                 << "..x"
                                 << "~/Карта.pdf";
}

void TestReportExport::exportNameFollowsTheCard()
{
    QFETCH(QString, cardFile);
    QFETCH(QString, parameter);
    QFETCH(QString, expected);
    Card card(TCardType::cardttypeX, 3, 2);
    card->Settings.LastCardFileName = cardFile;
    card->PaspData.PaspParametr = parameter;
    TExportMod mod;
    mod.SuggestedPath = TCardReports::ExportBaseName(*card);
    // '~' is expanded before comparing, so the data rows hold no machine-specific home path.
    expected.replace(QLatin1Char('~'), QDir::homePath());
    QCOMPARE(mod.DefaultFileName(TExportFormat::PDF), expected);
}

void TestReportExport::zipCrc()
{
    // 0xCBF43926 is the standard CRC-32 check value for the nine ASCII digits "123456789"; an
    // empty input must give 0.
    QCOMPARE(report::ZipWriter::crc32(QByteArray("123456789")), 0xCBF43926u);
    QCOMPARE(report::ZipWriter::crc32(QByteArray()), 0u);
}

void TestReportExport::unwritableTarget()
{
    // This folder does not exist, so every format must fail and leave an error text. The suffix in
    // the failure message names the format.
    const QString file = m_dir.filePath(QStringLiteral("no/such/folder/r"));
    for (TExportFormat f : m_export.Formats()) {
        QString error;
        QVERIFY(
            !m_export.Export(m_doc, f, file + QLatin1Char('.') + TExportMod::Suffix(f), &error));
        QVERIFY2(!error.isEmpty(), qPrintable(TExportMod::Suffix(f)));
    }
}

void TestReportExport::failedWriteKeepsTheOldReport_data()
{
    QTest::addColumn<qint64>("failAfter");
    // failAfter is the number of bytes let through before the injected failure: 0 fails the first
    // write, and 4096 fails after 4 KiB.
    QTest::newRow("no space at the first byte") << qint64(0);
    QTest::newRow("no space after 4 KiB") << qint64(4096);
}

// Every format, a write that fails part-way: the export says so with the system's reason, the
// earlier report (every page of it) stays byte for byte and no temporary file is left.
void TestReportExport::failedWriteKeepsTheOldReport()
{
    QFETCH(qint64, failAfter);
    QTemporaryDir dir;
    // Every format writes into the same folder, so files left by earlier formats are part of each
    // later snapshot and must survive too.
    for (TExportFormat f : m_export.Formats()) {
        const QString suffix = TExportMod::Suffix(f);
        const QString file = dir.filePath(QStringLiteral("old.") + suffix);
        QString error;
        // The first export must succeed. Its files, hidden ones included, are then read into old
        // as the report that must be kept.
        QVERIFY2(m_export.Export(m_doc, f, file, &error), qPrintable(suffix + error));
        const QStringList before =
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QMap<QString, QByteArray> old;
        for (const QString &name : before)
            old.insert(name, testutil::readFile(dir.filePath(name)));

        // Writes through safefile fail with ENOSPC once failAfter bytes have passed. The injection
        // is cleared straight after the export, before any check can end the test early and leave
        // it active for later tests.
        safefile::InjectWriteFailure(failAfter, ENOSPC);
        const bool written = m_export.Export(m_doc, f, file, &error);
        safefile::InjectWriteFailure(-1, 0);
        QVERIFY2(!written, qPrintable(suffix));
        // The message must carry the Russian text for a full disk, which is the system's reason
        // for ENOSPC.
        QVERIFY2(error.contains(QStringLiteral("на диске нет места")),
                 qPrintable(suffix + QLatin1Char(' ') + error));
        // An unchanged listing means no temporary or partial file remains and, for image formats,
        // no later page file was added. The loop then compares each old file byte for byte.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            QVERIFY2(testutil::readFile(dir.filePath(it.key())) == it.value(),
                     qPrintable(it.key()));
    }
}

// The same on a real full disk, where the system itself refuses the bytes.
void TestReportExport::fullDiskKeepsTheOldReport()
{
    // The disk is 2 MiB. When it cannot be made on this machine, the test is skipped with the
    // reason it gives.
    TinyDisk disk(2 * 1024 * 1024);
    if (!disk.ok())
        QSKIP(qPrintable(disk.why()));
    // Each target is written before the disk is filled, so every export must replace a file that
    // already holds "old report".
    for (TExportFormat f : m_export.Formats()) {
        const QString suffix = TExportMod::Suffix(f);
        const QString file = disk.filePath(QStringLiteral("r.") + suffix);
        QVERIFY(testutil::writeFile(file, "old report"));
    }
    // fillLeaving(0) leaves no free space, so the system itself refuses the new bytes.
    QVERIFY(disk.fillLeaving(0));
    for (TExportFormat f : m_export.Formats()) {
        const QString suffix = TExportMod::Suffix(f);
        const QString file = disk.filePath(QStringLiteral("r.") + suffix);
        QString error;
        QVERIFY2(!m_export.Export(m_doc, f, file, &error), qPrintable(suffix));
        QVERIFY2(error.contains(QStringLiteral("на диске нет места")),
                 qPrintable(suffix + QLatin1Char(' ') + error));
        // The old content must still be in place after the failed export.
        QCOMPARE(testutil::readFile(file), QByteArray("old report"));
    }
    // The listing may hold only the filler and the old targets: no temporary file and, for image
    // formats, no "_2" page file. The list is sorted because entryList sorts by name.
    QStringList expected{QStringLiteral("filler")};
    for (TExportFormat f : m_export.Formats())
        expected << QStringLiteral("r.") + TExportMod::Suffix(f);
    expected.sort();
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// The spreadsheets hold the full values behind the rounded texts of the report, with the
// display format as the cells' number format: limits recomputed in the sheet agree with the
// program's.
void TestReportExport::spreadsheetsHoldFullValues()
{
    Card card(TCardType::cardttypeX, 6, 2);
    for (int i = 1; i <= 6; ++i) {
        // The values carry many digits. For i = 1, Source[1] is 10.123456789 + 0.0111111 =
        // 10.134567889, which FormatValue shows as "10.135".
        card->SourceData.Data[i].Source[1] = 10.123456789 + 0.0111111 * i;
        card->SourceData.Data[i].Source[2] = 10.987654321 - 0.0222222 * i;
    }
    card.calc();
    QCOMPARE(card->FormatValue(card->SourceData.Data[1].Source[1]), QStringLiteral("10.135"));
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();
    // These full values are what the spreadsheets must hold: a source value, the first subgroup's
    // mean and the upper control limit.
    const double value = card->SourceData.Data[1].Source[1];
    const double mean = card->ResultData[1].Calc_Average;
    const double ucl = card->UCL;

    // The Excel 2003 XML spreadsheet: the shortest form that reads back as the same value.
    const QString xmlFile = m_dir.filePath(QStringLiteral("full.xml"));
    QString error;
    QVERIFY2(m_export.Export(doc, TExportFormat::XMLSpreadsheet, xmlFile, &error),
             qPrintable(error));
    const QString xml = QString::fromUtf8(testutil::readFile(xmlFile));
    // Each value must appear as its shortest round-trip decimal inside a Data element. The rounded
    // text "10.135" must not appear as a cell value, while the three-decimal display format must
    // still be set.
    for (double v : {value, mean, ucl})
        QVERIFY2(xml.contains(QStringLiteral(">%1</Data>")
                                  .arg(QString::number(v, 'g', QLocale::FloatingPointShortest))),
                 qPrintable(QString::number(v, 'g', QLocale::FloatingPointShortest)));
    QVERIFY(!xml.contains(QStringLiteral(">10.135</Data>")));
    QVERIFY(xml.contains(QStringLiteral("ss:Format=\"0.000\"")));

#ifdef SHEWHART_HAVE_XLSXWRITER
    // The XML spreadsheet checks above still run when unzip is missing; only the workbook part is
    // skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed");
    const QString xlsxFile = m_dir.filePath(QStringLiteral("full.xlsx"));
    QVERIFY2(m_export.Export(doc, TExportFormat::XLSX, xlsxFile, &error), qPrintable(error));
    const QString sheet =
        QString::fromUtf8(unzipEntry(xlsxFile, QStringLiteral("xl/worksheets/sheet1.xml")));
    // In the workbook each value is written with 16 significant digits, %.16G dropping trailing
    // zeros. The three-decimal format must appear in the style sheet instead.
    for (double v : {value, mean, ucl})
        QVERIFY2(sheet.contains(QStringLiteral("<v>%1</v>").arg(QString::asprintf("%.16G", v))),
                 qPrintable(QString::asprintf("%.16G", v)));
    QVERIFY(!sheet.contains(QStringLiteral("<v>10.135</v>")));
    const QString styles = QString::fromUtf8(unzipEntry(xlsxFile, QStringLiteral("xl/styles.xml")));
    QVERIFY2(styles.contains(QStringLiteral("formatCode=\"0.000\"")), qPrintable(styles));
#endif
}

// The pages of an image export are written all or none: a page that cannot be written leaves
// every earlier page file as it was, and the message names the page that failed.
void TestReportExport::imagePagesAllOrNone()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.png"));
    QVERIFY(m_doc.pageCount() >= 2);
    // The old page 1 must survive the failed export unchanged.
    QVERIFY(testutil::writeFile(file, "old page 1"));
    // The second page's name is taken by a folder: that page cannot be written.
    const QString second = report::pageImageFileName(file, 2);
    // A folder now takes the second page's name. The error message must name that path and say it
    // is a folder.
    QVERIFY(QDir().mkpath(second));
    QString error;
    QVERIFY(!m_export.Export(m_doc, TExportFormat::PNG, file, &error));
    QCOMPARE(testutil::readFile(file), QByteArray("old page 1"));
    QVERIFY2(error.contains(second), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("это папка, а не файл")), qPrintable(error));
    // Only page.png and the page_2.png folder may remain: no later pages and no temporary files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("page.png"), QStringLiteral("page_2.png")}));
}

// The workbook is made without a temporary folder of its own, which a killed export would leave
// behind for good: it is written even where the system's temporary folder cannot be used.
void TestReportExport::xlsxLeavesNoTemporaryFolder()
{
#ifndef SHEWHART_HAVE_XLSXWRITER
    QSKIP("built without libxlsxwriter");
#else
    QTemporaryDir dir;
    // The system's temporary folder is a file here: no folder can be made in it.
    const QString notAFolder = dir.filePath(QStringLiteral("tmp"));
    QVERIFY(testutil::writeFile(notAFolder, "a file"));
    // The old value is kept so it can be put back after the export.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    QString error;
    const bool written =
        m_export.Export(m_doc, TExportFormat::XLSX, dir.filePath(QStringLiteral("r.xlsx")), &error);
    // TMPDIR is restored right after the export, before any check can end the test early.
    qputenv("TMPDIR", oldTmp);
    QVERIFY2(written, qPrintable(error));
    // Only r.xlsx and the file named tmp may remain in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("r.xlsx"), QStringLiteral("tmp")}));
#endif
}

// QTEST_MAIN creates the application object, then runs initTestCase and each test slot in
// declaration order, every data function before its test.
QTEST_MAIN(TestReportExport)
#include "tst_report_export.moc"
