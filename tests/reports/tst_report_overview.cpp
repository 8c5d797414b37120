// The report of the card overview: rows in the order given (worst first), the state as text on
// its colour, a small chart for cards with values, the header repeated on every page, and the
// same document written as PDF.

#include "chart/mini_chart.h"
#include "reports/export_module.h"
#include "reports/overview_report.h"
#include "test_common.h"

namespace {

TOverviewRow makeRow(TOverviewState AState, const QString &AParametr, int AValues)
{
    TOverviewRow row;
    row.CardFile = QStringLiteral("/cards/%1.crd2").arg(AParametr);
    row.State = AState;
    row.Parametr = AParametr;
    row.CardTypeName = QStringLiteral("X-карта (средних)");
    row.SubGroupCount = AValues;
    row.CL = 10;
    row.UCL = 13;
    row.LCL = 7;
    for (int k = 0; k < AValues; ++k)
        row.Recent.push_back(10 + (k % 3) * 0.5);
    if (AState != TOverviewState::Normal)
        row.Reason = QStringLiteral("причина %1").arg(AParametr);
    return row;
}

} // namespace

class TstReportOverview : public QObject
{
    Q_OBJECT

private slots:
    void rowsStatesAndCharts_data()
    {
        QTest::addColumn<int>("cards");
        QTest::newRow("one page") << 3;
        // 3 cards fit on one page, while 60 go past the 20-card threshold that the test ties to
        // page breaks.
        QTest::newRow("several pages") << 60;
    }

    void rowsStatesAndCharts()
    {
        QFETCH(int, cards);
        std::vector<TOverviewRow> rows;
        // The Error row has no values, so its chart must stay all white; the Action row and the
        // Normal rows have values and must be drawn.
        rows.push_back(makeRow(TOverviewState::Error, QStringLiteral("сломанная"), 0));
        rows.push_back(makeRow(TOverviewState::Action, QStringLiteral("вне"), 12));
        for (int k = 2; k < cards; ++k)
            rows.push_back(makeRow(TOverviewState::Normal, QStringLiteral("карта%1").arg(k), 30));
        const report::Document doc =
            report::OverviewReport(rows, QDateTime(QDate(2024, 3, 1), QTime(12, 0)));

        const QList<const report::Band *> bands = doc.bands(QStringLiteral("CardRow"));
        QCOMPARE(bands.size(), qsizetype(cards));
        for (qsizetype k = 0; k < bands.size(); ++k) {
            // The k-th band is checked against the k-th row, so the report must keep the given
            // order and not sort.
            const TOverviewRow &row = rows[std::size_t(k)];
            const report::Cell *state = bands.at(k)->cell(QStringLiteral("State"));
            QVERIFY(state);
            QCOMPARE(state->text, OverviewStateText(row.State));
            // A cell with no fill counts as transparent, so a state whose colour is set must have
            // its fill set too.
            QCOMPARE(state->fill.value_or(Qt::transparent), OverviewStateColor(row.State));
            QVERIFY(bands.at(k)->texts().contains(row.Parametr));
            const report::Cell *chart = bands.at(k)->cell(QStringLiteral("MiniChart"));
            QVERIFY(chart);
            QCOMPARE(chart->kind, report::CellKind::Picture);
            // A chart with values is more than white.
            const QImage &picture = chart->picture;
            // The chart counts as drawn if any pixel is not pure white; the scan stops at the
            // first such pixel.
            bool drawn = false;
            for (int y = 0; !drawn && y < picture.height(); ++y)
                for (int x = 0; !drawn && x < picture.width(); ++x)
                    drawn = picture.pixel(x, y) != qRgb(255, 255, 255);
            QCOMPARE(drawn, !row.Recent.empty());
        }
        QVERIFY(doc.allTexts().contains(QStringLiteral("причина вне")));
        // The header on every page the table runs onto.
        QCOMPARE(doc.bands(QStringLiteral("TableHeader")).size(), qsizetype(doc.pageCount()));
        QCOMPARE(doc.pageCount() > 1, cards > 20);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("overview.pdf"));
        const TExportMod exporter;
        QString error;
        // The format is chosen from the .pdf extension, and its result is dereferenced without a
        // check, so this name must map to a format.
        QVERIFY2(exporter.Export(doc, *exporter.FormatForFileName(pdf), pdf, &error),
                 qPrintable(error));
        // A PDF file starts with the "%PDF" header, so this check shows the exporter wrote a PDF
        // and not some other format.
        QVERIFY(testutil::readFile(pdf).startsWith("%PDF"));
    }
};

QTEST_MAIN(TstReportOverview)
#include "tst_report_overview.moc"
