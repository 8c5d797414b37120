// The report layer itself: line breaking, growing rows, page breaks, repeated table headers,
// page numbers, variables and painting.

#include "card/card_data_module.h"
#include "fixtures/card_module.h"
#include "reports/report_builder.h"
#include "reports/report_painter.h"
#include "reports/report_text.h"
#include "reports/report_variables.h"

#include <QGuiApplication>
#include <QtTest>

using namespace report;

namespace {

// Every cell is 16 units high, one line of text, so only layoutBand or the builder makes rows
// taller.
Cell text(const QString &name, double x, double width, const QString &t, Style style = Style::Value)
{
    Cell c;
    c.name = name;
    c.x = x;
    c.width = width;
    c.height = 16;
    c.text = t;
    c.style = style;
    return c;
}

// The default height matches the cell height; tests pass other heights to fill pages or to force
// breaks.
Band row(const QString &name, const QList<Cell> &cells, double height = 16)
{
    Band b;
    b.name = name;
    b.height = height;
    b.cells = cells;
    return b;
}

} // namespace

class TestReportLayer : public QObject
{
    Q_OBJECT

private slots:
    void variables_data();
    void variables();
    void quotingRoundTrip_data();
    void quotingRoundTrip();
    void fmfQuotesTheNumberText();
    void pageGeometry();
    void rowGrowsToTallestCell();
    void explicitBreaksAndNoWrap();
    void pageBreaksAndRepeatedHeader();
    void headingKeptWithNext();
    void longMemoSplitsOverPages();
    void pageNumbersInSecondPass();
    void paintsFramesAndFill();
};

void TestReportLayer::variables_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("value");
    // clang-format off
    QTest::newRow("literal")          << QStringLiteral("'abc'")      << QStringLiteral("abc");
    // A doubled quote inside a literal becomes one quote, so the value is O'Нил; Cyrillic text
    // passes through unchanged.
    QTest::newRow("doubled quote")    << QStringLiteral("'O''Нил'")   << QStringLiteral("O'Нил");
    QTest::newRow("empty literal")    << QStringLiteral("''")         << QString();
    QTest::newRow("integer")          << QStringLiteral("12")         << QStringLiteral("12");
    // clang-format on
}

void TestReportLayer::variables()
{
    QFETCH(QString, expression);
    QFETCH(QString, value);
    Variables v;
    v.set(QStringLiteral("A"), expression);
    QCOMPARE(v.value(QStringLiteral("A")), value);
    // Only a complete [A] is replaced: [B] is not set and the final [A has no closing bracket, so
    // both stay as written. With 'abc' the result is "<abc> [B] [A".
    QCOMPARE(v.expand(QStringLiteral("<[A]> [B] [A")),
             QStringLiteral("<") + value + QStringLiteral("> [B] [A"));
}

// What the program writes into a variable comes back as the text, with tab and line breaks as
// blanks.
void TestReportLayer::quotingRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("Этанол") << QStringLiteral("'Этанол'")
                           << QStringLiteral("Этанол");
    // The quote is doubled, and the tab, \n and \r each become one blank, so "a'b\tc\nd\re" gives
    // 'a''b c d e', which evaluates to a'b c d e.
    QTest::newRow("quotes and breaks")
        << QStringLiteral("a'b\tc\nd\re") << QStringLiteral("'a''b c d e'")
        << QStringLiteral("a'b c d e");
    QTest::newRow("empty") << QString() << QStringLiteral("''") << QString();
}

void TestReportLayer::quotingRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QFETCH(QString, value);
    QCOMPARE(QuoteReportText(text), literal);
    // evaluate must undo QuoteReportText, so text quoted for a variable reads back as the
    // blank-separated value.
    QCOMPARE(Variables::evaluate(QuoteReportText(text)), value);
}

void TestReportLayer::fmfQuotesTheNumberText()
{
    QTemporaryDir dir;
    const auto card = fixtures::cardModuleIn(dir);
    card->Settings.FloatFormat = 2;
    card->FormatLocale = QLocale(QLocale::Russian, QLocale::Russia);
    // With this float format and the Russian locale the number gets a comma and is rounded to
    // three decimals, and FmF returns it already quoted as a variable literal.
    QCOMPARE(FmF(*card, 1.23456), QStringLiteral("'1,235'"));
}

void TestReportLayer::pageGeometry()
{
    PageSetup portrait;
    // A default PageSetup is expected to be portrait, so only the orientation is changed for the
    // landscape check.
    QVERIFY(qAbs(portrait.printableWidth() - 680.9) < 0.05);
    PageSetup landscape;
    landscape.orientation = QPageLayout::Landscape;
    QVERIFY(qAbs(landscape.pageWidth() - 1122.5) < 0.1);
    QCOMPARE(landscape.pageLayout().orientation(), QPageLayout::Landscape);
}

void TestReportLayer::rowGrowsToTallestCell()
{
    Band b = row(QStringLiteral("r"),
                 {text(QStringLiteral("short"), 0, 100, QStringLiteral("1")),
                  text(QStringLiteral("long"), 100, 110,
                       QStringLiteral("Выше предела предупреждения и ещё немного слов"))});
    // layoutBand breaks the long text into lines that fit the 110-unit cell and raises the band
    // height to hold them.
    Builder::layoutBand(b);
    const Cell *longCell = b.cell(QStringLiteral("long"));
    QVERIFY(longCell->lines.size() >= 3);
    const double lh = lineHeight(cellFont(*longCell));
    QVERIFY(b.height >= longCell->lines.size() * lh);
    // Every framed cell of the row takes the row's height.
    QCOMPARE(b.cell(QStringLiteral("short"))->height, b.height);
    // No line is wider than the cell.
    for (const QString &line : longCell->lines)
        QVERIFY2(textWidth(cellFont(*longCell), line) <= 110 - 2 * GapX + 0.5, qPrintable(line));
    // Joining the lines with blanks gives back the original text, so breaking happens only at
    // blanks and no word is lost.
    QCOMPARE(longCell->lines.join(QLatin1Char(' ')),
             QStringLiteral("Выше предела предупреждения и ещё немного слов"));
}

void TestReportLayer::explicitBreaksAndNoWrap()
{
    const QFont font = cellFont(text(QString(), 0, 100, QString()));
    // \r\n counts as one break, not two, so three lines come out and none is empty.
    QCOMPARE(breakLines(QStringLiteral("a\r\nb\nc"), font, 500, true),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // With wrapping off, even a width of 10 keeps the text on one line.
    QCOMPARE(breakLines(QStringLiteral("one two three four"), font, 10, false),
             QStringList{QStringLiteral("one two three four")});
    // Empty text gives no lines at all, not one empty line.
    QVERIFY(breakLines(QString(), font, 100, true).isEmpty());
    // A word wider than the cell is broken inside.
    QVERIFY(breakLines(QStringLiteral("1.23456789012345"), font, 30, true).size() > 1);
}

void TestReportLayer::pageBreaksAndRepeatedHeader()
{
    PageSetup setup;
    Builder b(setup);
    Band header =
        row(QStringLiteral("PageHeader"),
            {text(QStringLiteral("p"), 0, 200, QStringLiteral("стр.[PAGE#]/[TOTALPAGES]"))});
    b.setPageHeader(header);
    // The 500-unit band pushes the table down the first page, so the rows must break onto later
    // pages.
    b.addBand(row(QStringLiteral("Top"), {text(QString(), 0, 100, QStringLiteral("x"))}, 500));
    b.beginTable(row(QStringLiteral("Head"), {text(QString(), 0, 100, QStringLiteral("№"))}));
    for (int i = 0; i < 100; ++i)
        b.addBand(row(QStringLiteral("Row"),
                      {text(QStringLiteral("n"), 0, 100, QString::number(i + 1))}));
    b.endTable();
    b.addBand(row(QStringLiteral("After"), {text(QString(), 0, 100, QStringLiteral("y"))}));
    const Document doc = b.build();

    // 500 + 16 + 100 × 16 = 2116 units of body over pages of about 1060.
    QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(doc.bands(QStringLiteral("Row")).size(), 100);
    // The table spans all three pages, so its header appears once per page: the original plus two
    // repeats.
    QCOMPARE(doc.bands(QStringLiteral("Head")).size(), 3);
    for (const Page &p : doc.pages) {
        QCOMPARE(p.bands.first().name, QStringLiteral("PageHeader"));
        // The header comes right after the page header on continued pages.
        if (&p != &doc.pages.first())
            QCOMPARE(p.bands.at(1).name, QStringLiteral("Head"));
        double y = 0;
        for (const Band &band : p.bands) {
            // Each band must start at or below the bottom of the previous one; the tiny tolerance
            // covers floating-point rounding.
            QVERIFY(band.y >= y - 1e-9); // no overlap
            y = band.y + band.height;
        }
        // The last band on each page must end above the bottom margin.
        QVERIFY(y <= setup.pageHeight() - setup.marginBottom + 1e-6);
    }
    QCOMPARE(doc.bands(QStringLiteral("After")).size(), 1);
}

void TestReportLayer::headingKeptWithNext()
{
    PageSetup setup;
    Builder b(setup);
    const double body = setup.pageHeight() - setup.marginTop - setup.marginBottom;
    // The filler leaves 30 units. The 20-unit heading alone would fit, but heading plus Next needs
    // 40, so the keep-with-next flag (true) moves the heading to page 2.
    b.addBand(row(QStringLiteral("Filler"), {text(QString(), 0, 100, QString())}, body - 30));
    b.addBand(row(QStringLiteral("Heading"), {text(QString(), 0, 100, QStringLiteral("h"))}, 20),
              true);
    b.addBand(row(QStringLiteral("Next"), {text(QString(), 0, 100, QStringLiteral("n"))}, 20));
    const Document doc = b.build();
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.pages.at(1).bands.first().name, QStringLiteral("Heading"));
}

void TestReportLayer::longMemoSplitsOverPages()
{
    PageSetup setup;
    Builder b(setup);
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines << QStringLiteral("Строка %1").arg(i + 1);
    Band memo = row(
        QStringLiteral("Memo"),
        {text(QStringLiteral("Memo46"), 0, 675, lines.join(QLatin1Char('\n')), Style::None)}, 0);
    b.addSplittableBand(memo);
    const Document doc = b.build();
    QVERIFY(doc.pageCount() >= 2);
    QStringList printed;
    for (const Band *band : doc.bands(QStringLiteral("Memo")))
        printed << band->cells.first().text;
    QCOMPARE(printed, lines);
}

void TestReportLayer::pageNumbersInSecondPass()
{
    PageSetup setup;
    Builder b(setup);
    b.setPageFooter(
        row(QStringLiteral("PageFooter"),
            {text(QStringLiteral("f"), 0, 200, QStringLiteral("[PAGE#]/[TOTALPAGES]"))}));
    for (int i = 0; i < 3; ++i)
        b.addBand(row(QStringLiteral("Big"), {text(QString(), 0, 100, QString())}, 900));
    const Document doc = b.build();
    QCOMPARE(doc.pageCount(), 3);
    QStringList footers;
    for (const Band *f : doc.bands(QStringLiteral("PageFooter")))
        footers << f->cells.first().text;
    // The total is known only after all pages are built, so the placeholders in the footer are
    // filled in a second pass: 1/3, 2/3, 3/3.
    QCOMPARE(footers,
             (QStringList{QStringLiteral("1/3"), QStringLiteral("2/3"), QStringLiteral("3/3")}));
}

void TestReportLayer::paintsFramesAndFill()
{
    PageSetup setup;
    Builder b(setup);
    Cell header =
        text(QStringLiteral("h"), 0, 200, QStringLiteral("Заголовок"), Style::ValueHeader);
    Cell big = text(QStringLiteral("b"), 200, 200, QStringLiteral("Ш"), Style::BigValue);
    b.addBand(row(QStringLiteral("r"), {header, big}, 40));
    const Document doc = b.build();
    // At 96 dpi the test uses the report's margins directly as pixel coordinates.
    const QImage image = renderPage(doc, 0, 96);
    const int top = qRound(setup.marginTop);
    const int left = qRound(setup.marginLeft);
    // ValueHeader fill: light gray; BigValue fill: silver with a teal frame.
    QCOMPARE(image.pixel(left + 190, top + 35), QColor(228, 228, 228).rgb());
    QCOMPARE(image.pixel(left + 390, top + 35), QColor(192, 192, 192).rgb());
    // x 300 is the middle of the big cell's top edge, where its frame is drawn.
    const QColor frame = image.pixelColor(left + 300, top);
    QVERIFY2(frame.green() > frame.red() + 40, qPrintable(frame.name()));
    // Twice the resolution, twice the size.
    const QSize doubled = renderPage(doc, 0, 192).size();
    QVERIFY(qAbs(doubled.width() - 2 * image.width()) <= 1);
    QVERIFY(qAbs(doubled.height() - 2 * image.height()) <= 1);
    // Page 5 does not exist in this one-page document, yet a non-null image is expected.
    QVERIFY(renderPage(doc, 5, 96).isNull() == false); // out of range: a blank page, no crash
}

QTEST_MAIN(TestReportLayer)
#include "tst_report_layer.moc"
