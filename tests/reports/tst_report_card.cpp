// The card report of the mean, range and s cards, checked through the report model.

#include "report_test_util.h"

#include "reports/report_painter.h"
#include "test_common.h"

#include <QApplication>

using reporttest::Card;
using reporttest::columnTexts;

// Each private slot is a test case that QTest runs in declaration order; a slot whose name ends in
// _data supplies the rows for the slot of the same name without it. Each test builds its own Card,
// so no state is shared between them.
class TestReportCard : public QObject
{
    Q_OBJECT

private slots:
    void layoutWidths_data();
    void layoutWidths();
    void rangeColumn_data();
    void rangeColumn();
    void standardRowsOnlyWithStandardValues_data();
    void standardRowsOnlyWithStandardValues();
    void passportTextsQuoted();
    void excludedSubgroupsAbsentOthersKeepTheirNumbers();
    void crossTableContents();
    void actionNoteInRemarkColumn();
    void pagesOfALongCard();
    void pageHeaderAndFooter();
    void conclusionAtTheEnd();
    void pageRendersToImage();
    void realChartPicture();
};

// The five rows fit one rule: column width = 7 × format + 40, so format 2 gives 54, format -1
// gives 33 and format 11 gives 117. The remark width is whatever is left of a total of 680
// (portrait) or 1030 (landscape) after the number column of 30 and measures + 3 value columns. For
// example, 30 + 5 × 54 = 300 leaves 380, and 30 + 9 × 117 = 1083 leaves -53.
void TestReportCard::layoutWidths_data()
{
    QTest::addColumn<int>("floatFormat");
    QTest::addColumn<int>("measures");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("remark");

    // clang-format off
    QTest::newRow("format 2, 2 values")   <<  2 << 2 <<  54 << false << 380.0;
    QTest::newRow("format 6, 6 values")   <<  6 << 6 <<  82 << true  << 262.0;
    QTest::newRow("format 10, 6 values")  << 10 << 6 << 110 << true  <<  10.0;
    QTest::newRow("format -1, 2 values")  << -1 << 2 <<  33 << false << 485.0;
    // A negative remainder is the case where the value columns overflow the landscape width; the
    // test then expects no remark cells at all.
    QTest::newRow("format 11, remark gone") << 11 << 6 << 117 << true << -53.0;
    // clang-format on
}

// Checks that ColumnWidth, the page orientation and the remark width agree with one another and
// with the cells of the header, row and footer bands.
void TestReportCard::layoutWidths()
{
    QFETCH(int, floatFormat);
    QFETCH(int, measures);
    QFETCH(int, columnWidth);
    QFETCH(bool, landscape);
    QFETCH(double, remark);

    // Five subgroups on a mean card. FloatFormat is changed before calc() because the column width
    // is expected to follow it.
    Card card(TCardType::cardttypeX, 5, measures);
    card->Settings.FloatFormat = floatFormat;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();

    // ColumnWidth is read back from the card's settings after PrepareCardReport, so the report
    // build is what fills it in.
    QCOMPARE(card->Settings.ColumnWidth, columnWidth);
    QCOMPARE(reports->TableIsWide(), landscape);
    QCOMPARE(doc.setup.orientation, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    FUZZY_COMPARE(reports->RemarkColumnWidth(), remark);

    const QList<const report::Band *> headers = doc.bands(QStringLiteral("SourceHeader"));
    QVERIFY(!headers.isEmpty());
    const report::Band &header = *headers.first();
    QCOMPARE(header.cell(QStringLiteral("NHeader"))->width, 30.0);
    // Each value header cell, Header1 to HeaderN, and the X, R and S headers share the single
    // column width.
    for (int m = 1; m <= measures; ++m)
        QCOMPARE(header.cell(QStringLiteral("Header%1").arg(m))->width, double(columnWidth));
    for (const char *name : {"XHeader", "RHeader", "SHeader"})
        QCOMPARE(header.cell(QString::fromLatin1(name))->width, double(columnWidth));
    const report::Cell *prim = header.cell(QStringLiteral("PrimHeader"));
    // The first SourceRow and SourceFooter are enough here, because every band of the same name is
    // expected to share the column layout.
    const report::Band &row = *doc.bands(QStringLiteral("SourceRow")).first();
    const report::Band &footer = *doc.bands(QStringLiteral("SourceFooter")).first();
    // The remark column is checked in all three bands, so a layout change that resizes only the
    // header would fail.
    if (remark > 0) {
        QVERIFY(prim);
        FUZZY_COMPARE(prim->width, remark);
        FUZZY_COMPARE(row.cell(QStringLiteral("Prim"))->width, remark);
        FUZZY_COMPARE(footer.cell(QStringLiteral("PrimFooter"))->width, remark);
        // The remark column starts where the S column ends.
        FUZZY_COMPARE(prim->x, 30.0 + (measures + 3) * columnWidth);
    } else {
        QVERIFY(!prim);
        QVERIFY(!row.cell(QStringLiteral("Prim")));
        QVERIFY(!footer.cell(QStringLiteral("PrimFooter")));
    }
}

// The range column's caption follows RInPercent: relative ranges are headed R% and absolute ones
// R.
void TestReportCard::rangeColumn_data()
{
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("caption");
    QTest::newRow("relative range") << true << QStringLiteral("R%");
    QTest::newRow("absolute range") << false << QStringLiteral("R");
}

// The rows and the footer must take the per-subgroup and global values from the matching field
// pair, Calc_DiapasonPer or Calc_Diapason, and format them through the card's own FormatValue.
void TestReportCard::rangeColumn()
{
    QFETCH(bool, percent);
    QFETCH(QString, caption);

    Card card(TCardType::cardttypeR, 4, 3);
    card->SourceData.RInPercent = percent;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();

    QCOMPARE(
        doc.bands(QStringLiteral("SourceHeader")).first()->cell(QStringLiteral("RHeader"))->text,
        caption);
    const QStringList ranges = columnTexts(doc, QStringLiteral("SourceRow"), QStringLiteral("R"));
    // Four subgroups give four SourceRow bands; subgroup k is row k - 1, since none are excluded.
    QCOMPARE(ranges.size(), 4);
    for (int k = 1; k <= 4; ++k) {
        const TSubGroupResult &r = card->ResultData[k];
        QCOMPARE(ranges.at(k - 1),
                 card->FormatValue(percent ? r.Calc_DiapasonPer : r.Calc_Diapason));
    }
    QCOMPARE(columnTexts(doc, QStringLiteral("SourceFooter"), QStringLiteral("GR")).first(),
             card->FormatValue(percent ? card->GlobalDiapasonPer : card->GlobalDiapason));
}

// The same card is built with StandartYes off and on. The standard values are filled in both
// times, so only the flag can change the report.
void TestReportCard::standardRowsOnlyWithStandardValues_data()
{
    QTest::addColumn<bool>("standard");
    QTest::newRow("without standard values") << false;
    QTest::newRow("with standard values") << true;
}

// With the flag off, the report is expected to show the computed limits but no Standart or
// WarningLimit rows.
void TestReportCard::standardRowsOnlyWithStandardValues()
{
    QFETCH(bool, standard);

    Card card(TCardType::cardttypeX, 5, 2);
    card->SourceData.StandartYes = standard;
    card->SourceData.Standart_X = 10.0;
    card->SourceData.Standart_R = 0.4;
    card->SourceData.Standart_S = 0.25;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();

    // StandartDataSetCount counts the data sets that hold standard values: one when the flag is
    // on, none otherwise.
    QCOMPARE(reports->StandartDataSetCount, standard ? 1 : 0);
    // The header band is always present; only its caption changes.
    QCOMPARE(doc.bands(QStringLiteral("StandartHeader")).size(), 1);
    // Computed limits are not called standard values.
    QCOMPARE(doc.bands(QStringLiteral("StandartHeader")).first()->texts(),
             QStringList{standard ? QStringLiteral("Стандартные значения")
                                  : QStringLiteral("Контрольные границы")});

    const QList<const report::Band *> limits = doc.bands(QStringLiteral("Limit"));
    // The three limit bands come in the order LCL, CL, UCL, each a label and the card's formatted
    // value.
    QCOMPARE(limits.size(), 3);
    QCOMPARE(limits.at(0)->texts(), (QStringList{QStringLiteral("LCL(Нижняя контрольная граница)"),
                                                 card->FormatValue(card->LCL)}));
    QCOMPARE(limits.at(1)->texts(),
             (QStringList{QStringLiteral("CL(Центральная линия)"), card->FormatValue(card->CL)}));
    QCOMPARE(limits.at(2)->texts(), (QStringList{QStringLiteral("UCL(Верхняя контрольная граница)"),
                                                 card->FormatValue(card->UCL)}));

    const QList<const report::Band *> rows = doc.bands(QStringLiteral("Standart"));
    const QList<const report::Band *> warnings = doc.bands(QStringLiteral("WarningLimit"));
    if (!standard) {
        QVERIFY(rows.isEmpty());
        QVERIFY(warnings.isEmpty());
        return;
    }
    // The rows expect three decimals (10.000, 0.400, 0.250) for the standard X, R and s values
    // given above.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0)->texts(), (QStringList{QStringLiteral("Среднее значение для подгруппы(X)"),
                                               QStringLiteral("10.000")}));
    QCOMPARE(rows.at(1)->texts(),
             (QStringList{QStringLiteral("Размах подгруппы(R)"), QStringLiteral("0.400")}));
    QCOMPARE(rows.at(2)->texts(),
             (QStringList{QStringLiteral("Стандартное внутригрупповое отклонение(s)"),
                          QStringLiteral("0.250")}));
    // The warning limits come in the order upper, then lower, which is the reverse of the control
    // limits above.
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(warnings.at(0)->texts().first(),
             QStringLiteral("UCL_пр(Верхняя граница предупреждения)"));
    QCOMPARE(warnings.at(1)->texts().first(),
             QStringLiteral("LCL_пр(Нижняя граница предупреждения)"));
    // Label cells 300 wide, value cells 123.
    QCOMPARE(rows.at(0)->cells.at(0).width, 300.0);
    QCOMPARE(rows.at(0)->cells.at(1).width, 123.0);
}

// Passport values go both into report variables, as quoted expressions, and into cells, as plain
// text.
void TestReportCard::passportTextsQuoted()
{
    Card card(TCardType::cardttypeX, 3, 2);
    card->PaspData.PaspOperator = QStringLiteral("O'Нил");
    card->PaspData.PaspChangeFactors = QStringLiteral("смена\r\nреактив\tпартия");
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();

    // Inside the single-quoted expression, the apostrophe in the value is doubled: O'Нил becomes
    // 'O''Нил'.
    QCOMPARE(reports->CardReport.Variables.expression(QStringLiteral("Operator")),
             QStringLiteral("'O''Нил'"));
    QCOMPARE(columnTexts(doc, QStringLiteral("Passport"), QStringLiteral("Operator")),
             QStringList{QStringLiteral("O'Нил")});
    const QStringList factor =
        columnTexts(doc, QStringLiteral("Passport"), QStringLiteral("Factor"));
    // The CR LF pair becomes two spaces and the tab one space, so the factor text stays on a
    // single line.
    QCOMPARE(factor, QStringList{QStringLiteral("смена  реактив партия")});
    // Index 3 is the fourth Passport band, the factors band, according to the label order checked
    // below.
    const report::Cell *cell =
        doc.bands(QStringLiteral("Passport")).at(3)->cell(QStringLiteral("Factor"));
    QCOMPARE(cell->lines.size(), 1);
    // The passport labels and widths.
    QStringList labels;
    // Every Passport band has a label cell 200 wide and a value cell 480.9 wide.
    for (const report::Band *b : doc.bands(QStringLiteral("Passport"))) {
        labels << b->cells.at(0).text;
        QCOMPARE(b->cells.at(0).width, 200.0);
        QCOMPARE(b->cells.at(1).width, 480.9);
    }
    QCOMPARE(labels, (QStringList{QStringLiteral("Оператор"), QStringLiteral("Лаборатория"),
                                  QStringLiteral("Характеристика качества"),
                                  QStringLiteral("Изменяющиеся факторы"),
                                  QStringLiteral("Метод анализа")}));
    // Only the value of the third band, the quality characteristic, is checked for bold. A missing
    // bold setting counts as not bold.
    QVERIFY(doc.bands(QStringLiteral("Passport")).at(2)->cells.at(1).bold.value_or(false));
}

// Excluded subgroups get no row, and the remaining rows keep their card numbers instead of being
// renumbered.
void TestReportCard::excludedSubgroupsAbsentOthersKeepTheirNumbers()
{
    Card card(TCardType::cardttypeX, 6, 2);
    for (int i = 1; i <= 6; ++i) {
        // The first measure of subgroup i is set to i, so the Value1 texts below show directly
        // which subgroups survived.
        card->SourceData.Data[i].Source[1] = i;
        card->SourceData.Data[i].Source[2] = i + 0.5;
    }
    // Subgroups 2 and 5 are excluded before calc(), leaving 1, 3, 4 and 6.
    card->SourceData.Data[2].Exclude = true;
    card->SourceData.Data[5].Exclude = true;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();

    // Numbered as in the card, as the window and the list of switched-off subgroups number them.
    QCOMPARE(columnTexts(doc, QStringLiteral("SourceRow"), QStringLiteral("NValue")),
             (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("6")}));
    QCOMPARE(columnTexts(doc, QStringLiteral("SourceRow"), QStringLiteral("Value1")),
             (QStringList{QStringLiteral("1.000"), QStringLiteral("3.000"), QStringLiteral("4.000"),
                          QStringLiteral("6.000")}));
}

// An s card with 3 subgroups of 3 measures. The header has eight cells: the number, three values,
// X, R, S and the remark.
void TestReportCard::crossTableContents()
{
    Card card(TCardType::cardttypeS, 3, 3);
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();

    QCOMPARE(doc.bands(QStringLiteral("SourceHeader")).first()->texts(),
             (QStringList{QStringLiteral("№"), QStringLiteral("X1"), QStringLiteral("X2"),
                          QStringLiteral("X3"), QStringLiteral("X"), QStringLiteral("R"),
                          QStringLiteral("S"), QStringLiteral("Примечание")}));
    const report::Band &footer = *doc.bands(QStringLiteral("SourceFooter")).first();
    // The footer has a dash under each measure column, the global mean, range and standard
    // deviation, and an empty remark cell.
    QCOMPARE(footer.texts(),
             (QStringList{QStringLiteral("Сред."), QStringLiteral("-"), QStringLiteral("-"),
                          QStringLiteral("-"), card->FormatValue(card->GlobalAverage),
                          card->FormatValue(card->GlobalDiapason),
                          card->FormatValue(card->GlobalStdDev), QString()}));
    QCOMPARE(footer.cell(QStringLiteral("NFooter"))->fontPx, 9);
    const QList<const report::Band *> rows = doc.bands(QStringLiteral("SourceRow"));
    QCOMPARE(rows.size(), 3);
    for (int k = 1; k <= 3; ++k) {
        const report::Band &row = *rows.at(k - 1);
        for (int j = 1; j <= 3; ++j)
            QCOMPARE(row.cell(QStringLiteral("Value%1").arg(j))->text,
                     card->FormatValue(card->CalcData.Data[k].Source[j]));
        QCOMPARE(row.cell(QStringLiteral("X"))->text,
                 card->FormatValue(card->ResultData[k].Calc_Average));
        QCOMPARE(row.cell(QStringLiteral("S"))->text,
                 card->FormatValue(card->ResultData[k].Calc_StdDev));
        QVERIFY(row.cell(QStringLiteral("X"))->bold.value_or(false));
        // Body cells are 16 units high.
        QCOMPARE(row.height, 16.0);
    }
    // The card type band names the s card.
    QCOMPARE(doc.bands(QStringLiteral("CardType")).first()->texts(),
             QStringList{QStringLiteral("Тип карты: s-карта (выб. станд. отклонений)")});
}

// Both measures of subgroup 4 are set to 20, far above the standard mean of 10 with s = 0.1, so
// its row must carry the action-limit note.
void TestReportCard::actionNoteInRemarkColumn()
{
    Card card(TCardType::cardttypeX, 8, 2);
    card->SourceData.StandartYes = true;
    card->SourceData.Standart_X = 10.0;
    card->SourceData.Standart_S = 0.1;
    card->SourceData.Data[4].Source[1] = 20;
    card->SourceData.Data[4].Source[2] = 20;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();
    // The remark column is read from all eight rows, one per subgroup, because none are excluded.
    const QStringList notes = columnTexts(doc, QStringLiteral("SourceRow"), QStringLiteral("Prim"));
    QCOMPARE(notes.size(), 8);
    // Index 3 is subgroup 4.
    QCOMPARE(notes.at(3), QStringLiteral("Выше предела действия"));
    // Every row's note, including the empty ones, must equal GetPrim for its subgroup.
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(notes.at(k - 1), card->GetPrim(k));
}

// 1000 subgroups with format 6 and 6 measures; the layout rows above expect this setup to switch
// to landscape.
void TestReportCard::pagesOfALongCard()
{
    Card card(TCardType::cardttypeX, 1000, 6);
    card->Settings.FloatFormat = 6;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();

    QCOMPARE(doc.setup.orientation, QPageLayout::Landscape);
    QCOMPARE(doc.bands(QStringLiteral("SourceRow")).size(), 1000);
    QVERIFY(doc.pageCount() > 10);
    // The lowest allowed band edge is the page height minus the bottom margin; band ends are
    // compared with a tolerance of 1e-6.
    const double bottom = doc.setup.pageHeight() - doc.setup.marginBottom;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const report::Page &page = doc.pages.at(p);
        // Every page has its header, its footer and nothing below the bottom margin.
        QCOMPARE(page.bands.first().name, QStringLiteral("PageHeader"));
        QCOMPARE(page.bands.last().name, QStringLiteral("PageFooter"));
        // The page footer text ends with "page/count", for example 3/12, so both the numbering and
        // the total count are checked.
        QVERIFY(page.bands.last().cells.first().text.endsWith(
            QStringLiteral("%1/%2").arg(p + 1).arg(doc.pageCount())));
        for (const report::Band &b : page.bands)
            QVERIFY2(b.y + b.height <= bottom + 1e-6, qPrintable(b.name));
        // The table header repeats on every page that continues the table.
        bool hasRows = false;
        bool hasHeader = false;
        for (const report::Band &b : page.bands) {
            hasRows = hasRows || b.name == QLatin1String("SourceRow");
            hasHeader = hasHeader || b.name == QLatin1String("SourceHeader");
        }
        // A page carries the table header exactly when it carries data rows, so pages holding only
        // the closing bands have no header.
        QCOMPARE(hasHeader, hasRows);
    }
}

// With three subgroups everything fits on one page, so the page number reads 1/1. Date and time
// come from the fixed report time set in reportsFor.
void TestReportCard::pageHeaderAndFooter()
{
    Card card(TCardType::cardttypeX, 3, 2);
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();
    QCOMPARE(doc.pageCount(), 1);
    const report::Band &header = doc.pages.first().bands.first();
    QCOMPARE(header.cell(QStringLiteral("ReportTitle"))->text, QStringLiteral("Карты Шухарта"));
    QCOMPARE(header.cell(QStringLiteral("ReportPage"))->text, QStringLiteral("стр.1/1"));
    // Russian dates whatever the system's locale: the interface's language decides.
    const QString date = QStringLiteral("05.03.2024");
    QCOMPARE(header.cell(QStringLiteral("ReportDate"))->text,
             QStringLiteral("Дата:  ") + date + QStringLiteral("        Время:  14:30:15"));
    QCOMPARE(doc.pages.first().bands.last().cells.first().text,
             QStringLiteral(" ") + date + QStringLiteral("    14:30:15              1/1"));
}

// The last page ends with ConclusionHeader, one Conclusion band per memo line (two here) and the
// PageFooter, which puts the header fourth from the end.
void TestReportCard::conclusionAtTheEnd()
{
    Card card(TCardType::cardttypeX, 3, 2);
    card->PaspData.Result = QStringLiteral("Первая строка\nВторая строка");
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();
    // The list is taken by reference from the document, which stays alive until the end of the
    // test.
    const QList<report::Band> &bands = doc.pages.last().bands;
    QCOMPARE(bands.at(bands.size() - 4).name, QStringLiteral("ConclusionHeader"));
    QCOMPARE(bands.at(bands.size() - 4).texts(), QStringList{QStringLiteral("Заключение")});
    // The memo keeps its own line breaks; it is split into one band per line.
    QCOMPARE(columnTexts(doc, QStringLiteral("Conclusion"), QStringLiteral("Memo46")),
             (QStringList{QStringLiteral("Первая строка"), QStringLiteral("Вторая строка")}));
    // The chart picture comes before, 680 × 400.
    const report::Cell *picture =
        doc.bands(QStringLiteral("Picture")).first()->cell(QStringLiteral("Picture1"));
    // Both the cell and the stub image from the chart hook must be 680 × 400.
    QCOMPARE(picture->width, 680.0);
    QCOMPARE(picture->height, 400.0);
    QCOMPARE(picture->picture.size(), QSize(680, 400));
}

// The first page is rendered at 96 dpi; 794 × 1123 pixels is the A4 page size at that resolution.
void TestReportCard::pageRendersToImage()
{
    Card card(TCardType::cardttypeX, 25, 5);
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareCardReport();
    const QImage image = report::renderPage(doc, 0, 96);
    QCOMPARE(image.size(), QSize(794, 1123));
    // Text is painted: the passport label cell (light gray) and dark text pixels are present.
    int dark = 0;
    // Only every second pixel in each direction is sampled, so the threshold of 1000 counts
    // sampled pixels, about a quarter of the page.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 80)
                ++dark;
    QVERIFY(dark > 1000);
    // The chosen point must keep the exact light-gray fill of the passport label cell, so the cell
    // background has to be painted as well as the text.
    QCOMPARE(image.pixel(75 + 100, 25 + 30 + 2), QColor(228, 228, 228).rgb());
}

// Without reportsFor, no chart hook replaces the real chart, so PutChartIntoReport draws it into
// Picture1.
void TestReportCard::realChartPicture()
{
    Card card(TCardType::cardttypeX, 10, 2);
    card.calc();
    TCardReports reports(*card);
    reports.PutChartIntoReport(reports.CardReport, Qt::white);
    const QImage picture = reports.CardReport.Picture1;
    QCOMPARE(picture.size(), QSize(680, 400));
    // The chart draws lines: not every pixel is the background.
    int coloured = 0;
    // The picture is sampled on the same two-pixel grid and counts pixels that differ from the
    // white background passed in.
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            if (picture.pixel(x, y) != QColor(Qt::white).rgb())
                ++coloured;
    QVERIFY(coloured > 500);
}

// QTEST_MAIN supplies main(), which creates the application object and runs all the test slots.
QTEST_MAIN(TestReportCard)
#include "tst_report_card.moc"
