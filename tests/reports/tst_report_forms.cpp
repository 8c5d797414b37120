// The spirit and gas report forms, checked through the report model.

#include "report_test_util.h"

#include "card/date_time.h"
#include "test_common.h"

#include <QApplication>

using reporttest::Card;
using reporttest::columnTexts;

// Each test builds its own card, calculates it and prepares one report form, then reads bands by
// name. The class keeps no state between tests.
class TestReportForms : public QObject
{
    Q_OBJECT

private slots:
    void spiritUpperLimitsOnly();
    void spiritTable();
    void gasLimitsAndStatistics();
    void gasDateAndChromatogram_data();
    void gasDateAndChromatogram();
    void gasDeviationIsXGlobalStdDev_data();
    void gasDeviationIsXGlobalStdDev();
    void gasConclusionLast();
    void spiritAndGasChartOnWhite_data();
    void spiritAndGasChartOnWhite();
    void reportByCardType_data();
    void reportByCardType();
    void gasLimitsNotComputedAreNoNumbers();
};

void TestReportForms::spiritUpperLimitsOnly()
{
    // The card's second argument sets the number of table rows, as the counts below show: 5 gives
    // five WiRow bands and 12 gives twelve GasRow bands.
    Card card(TCardType::cardttypeRSpirt, 20, 2);
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareSpiritReport();

    // The spirit form is portrait and lists only upper limits: exactly three Limit bands, each
    // value followed by " %".
    QCOMPARE(doc.setup.orientation, QPageLayout::Portrait);
    const QList<const report::Band *> limits = doc.bands(QStringLiteral("Limit"));
    QCOMPARE(limits.size(), 3);
    QCOMPARE(limits.at(0)->texts(),
             (QStringList{QStringLiteral("CL(Центральная линия)"),
                          card->FormatValue(card->CL) + QStringLiteral(" %")}));
    QCOMPARE(limits.at(1)->texts(),
             (QStringList{QStringLiteral("UCL(Верхняя контрольная граница)"),
                          card->FormatValue(card->UCL) + QStringLiteral(" %")}));
    QCOMPARE(limits.at(2)->texts(),
             (QStringList{QStringLiteral("UCL_пр(Верхняя граница предупреждения)"),
                          card->FormatValue(card->UCL_P) + QStringLiteral(" %")}));
    // No text anywhere in the document may start with LCL.
    for (const QString &text : doc.allTexts())
        QVERIFY2(!text.startsWith(QStringLiteral("LCL")), qPrintable(text));

    const QList<const report::Band *> standard = doc.bands(QStringLiteral("Standart"));
    QCOMPARE(standard.size(), 2);
    QCOMPARE(standard.at(0)->texts(),
             (QStringList{QStringLiteral("Стандартное отклонение промежуточной прецизионности"),
                          card->FormatValue(card->CalcData.Standart_S) + QStringLiteral(" %")}));
    // The second Standart value starts with a space, and the comparison keeps it.
    QCOMPARE(standard.at(1)->texts(),
             (QStringList{QStringLiteral("Оценка отклонения промежуточной прецизионности"),
                          QStringLiteral(" ") + card->FormatValue(card->O_StdDev) +
                              QStringLiteral(" %")}));
    QCOMPARE(standard.at(0)->cells.at(0).width, 400.0);
    QCOMPARE(standard.at(0)->cells.at(1).width, 123.0);
}

void TestReportForms::spiritTable()
{
    Card card(TCardType::cardttypeRSpirt, 5, 2);
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareSpiritReport();

    const report::Band &header = *doc.bands(QStringLiteral("WiHeader")).first();
    // The header has seven columns, each with a fixed width and an 11 px font.
    QCOMPARE(header.texts(),
             (QStringList{QStringLiteral("№"), QStringLiteral("X1"), QStringLiteral("X2"),
                          QStringLiteral("Wi"), QStringLiteral("X"), QStringLiteral("Wi отн"),
                          QStringLiteral("Примечание")}));
    const QList<double> widths{50, 80, 80, 80, 80, 80, 230.9};
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(header.cells.at(i).width, widths.at(i));
        QCOMPARE(header.cells.at(i).fontPx, 11);
    }
    const QList<const report::Band *> rows = doc.bands(QStringLiteral("WiRow"));
    QCOMPARE(rows.size(), 5);
    // Rows are 1-based in the card (ResultData[k], Data[k]) and 0-based in the band list, hence
    // rows.at(k - 1).
    for (int k = 1; k <= 5; ++k) {
        const TSubGroupResult &r = card->ResultData[k];
        QCOMPARE(
            rows.at(k - 1)->texts(),
            (QStringList{QString::number(k), card->FormatValue(card->CalcData.Data[k].Source[1]),
                         card->FormatValue(card->CalcData.Data[k].Source[2]),
                         card->FormatValue(r.Calc_Diapason), card->FormatValue(r.Calc_Average),
                         card->FormatValue(r.Calc_DiapasonPer), card->GetPrim(k)}));
    }
    const QStringList average = doc.bands(QStringLiteral("WiAverage")).first()->texts();
    // The average and sum rows fill only the label and the relative range column; the other five
    // cells are empty strings.
    QCOMPARE(average,
             (QStringList{QStringLiteral("Среднее"), QString(), QString(), QString(), QString(),
                          card->FormatValue(card->GlobalDiapasonPer), QString()}));
    const QStringList sum = doc.bands(QStringLiteral("WiSumma")).first()->texts();
    QCOMPARE(sum, (QStringList{QStringLiteral("Сумма"), QString(), QString(), QString(), QString(),
                               card->FormatValue(card->SummaDiapasonPer), QString()}));
    // The parameter and period lines carry their numbers ("1", "3") in front of the card's values.
    QCOMPARE(columnTexts(doc, QStringLiteral("ResultInfo"), QStringLiteral("Param")),
             QStringList{QStringLiteral("1 Характеристика качества: Метан, мол. доля %")});
    QCOMPARE(columnTexts(doc, QStringLiteral("ResultInfo"), QStringLiteral("Period")),
             QStringList{QStringLiteral("3 Период: январь")});
    QCOMPARE(doc.bands(QStringLiteral("Legend")).size(), 3);
}

void TestReportForms::gasLimitsAndStatistics()
{
    Card card(TCardType::cardttypeXGas, 12, 1);
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareGasReport();

    QStringList labels;
    QStringList values;
    for (const report::Band *b : doc.bands(QStringLiteral("Limit"))) {
        labels << b->texts().at(0);
        values << b->texts().at(1);
    }
    // The five limits come in this order with ±3 and ±2 deviation labels. Unlike the spirit form,
    // their values carry no "%".
    QCOMPARE(labels, (QStringList{QStringLiteral("CL(Центральная линия)"),
                                  QStringLiteral("UCL(Верхняя контрольная граница,+3СКО)"),
                                  QStringLiteral("UCL_пр(Верхняя граница предупреждения,+2СКО)"),
                                  QStringLiteral("LCL(Нижняя контрольная граница,-3СКО)"),
                                  QStringLiteral("LCL_пр(Нижняя граница предупреждения,-2СКО)")}));
    QCOMPARE(values, (QStringList{card->FormatValue(card->CL), card->FormatValue(card->UCL),
                                  card->FormatValue(card->UCL_P), card->FormatValue(card->LCL),
                                  card->FormatValue(card->LCL_P)}));
    const QList<const report::Band *> standard = doc.bands(QStringLiteral("Standart"));
    // The relative deviation gets "%" with no space before it.
    QCOMPARE(standard.at(1)->texts(),
             (QStringList{QStringLiteral("Относительное среднеквадратическое отклонение(СКО)"),
                          card->FormatValue(card->XGlobalStdDevOtn) + QStringLiteral("%")}));
    const report::Band &header = *doc.bands(QStringLiteral("GasHeader")).first();
    QCOMPARE(header.texts(),
             (QStringList{QStringLiteral("№"), QStringLiteral("X"), QStringLiteral("Дата/Время"),
                          QStringLiteral("Примечание"), QStringLiteral("Хроматограмма")}));
    const QList<double> widths{40, 100, 120, 200, 220.9};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(header.cells.at(i).width, widths.at(i));
    QCOMPARE(doc.bands(QStringLiteral("GasRow")).size(), 12);
    const QList<const report::Band *> footer = doc.bands(QStringLiteral("GasFooter"));
    QCOMPARE(footer.size(), 2);
    // The footer gives the deviation and then the mean, which is the centre line CL.
    QCOMPARE(footer.at(0)->texts(),
             (QStringList{QStringLiteral("СКО"), card->FormatValue(card->XGlobalStdDev)}));
    QCOMPARE(footer.at(1)->texts(),
             (QStringList{QStringLiteral("Сред."), card->FormatValue(card->CL)}));
}

void TestReportForms::gasDateAndChromatogram_data()
{
    // A date of 0 or below prints "-". The chromatogram name is the last component of the path,
    // with "/" or "\" as separator, and an empty path gives an empty name. 45000.5 must print as
    // that day at 12:00:00.
    QTest::addColumn<double>("dateTime");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("dash");
    QTest::addColumn<QString>("name");

    // clang-format off
    QTest::newRow("typed in")         << 0.0     << QString()                                << true  << QString();
    QTest::newRow("negative date")    << -5.0    << QStringLiteral("/data/a.chr1")            << true  << QStringLiteral("a.chr1");
    QTest::newRow("from a file")      << 45000.5 << QStringLiteral("/data/chroms/b 12.chr")   << false << QStringLiteral("b 12.chr");
    QTest::newRow("windows path")     << 45000.5 << QStringLiteral("C:\\Chroms\\Chrom1\\c.chr") << false << QStringLiteral("c.chr");
    // clang-format on
}

void TestReportForms::gasDateAndChromatogram()
{
    QFETCH(double, dateTime);
    QFETCH(QString, path);
    QFETCH(bool, dash);
    QFETCH(QString, name);

    Card card(TCardType::cardttypeXGas, 3, 1);
    // Only subgroup 2, column 1 is changed; its band is index 1 in the 0-based list.
    card->SourceData.Data[2].SourceDateTime[1] = dateTime;
    card->SourceData.Data[2].SourceFileNames[1] = path;
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareGasReport();

    const report::Band &row = *doc.bands(QStringLiteral("GasRow")).at(1);
    QCOMPARE(row.cell(QStringLiteral("ChromName"))->text, name);
    const QString when = row.cell(QStringLiteral("ChromTime"))->text;
    if (dash) {
        QCOMPARE(when, QStringLiteral("-"));
    } else {
        // The date part goes through cardtime::ToDateTime, while the time is expected to be
        // 12:00:00 for the .5 fraction used in the data rows.
        const QDateTime dt = cardtime::ToDateTime(dateTime);
        QCOMPARE(when,
                 dt.date().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" 12:00:00"));
    }
}

void TestReportForms::gasDeviationIsXGlobalStdDev_data()
{
    QTest::addColumn<bool>("standard");
    QTest::newRow("estimated") << false;
    QTest::newRow("standard value given") << true;
}

void TestReportForms::gasDeviationIsXGlobalStdDev()
{
    QFETCH(bool, standard);

    Card card(TCardType::cardttypeXGas, 10, 1);
    card->SourceData.StandartYes = standard;
    card->SourceData.Standart_X = 10.0;
    card->SourceData.Standart_S = 0.5;
    card.calc();
    // With σ0 given, the deviation the limits use and the one printed are σ0.
    if (standard) {
        // With σ0 = 0.5 and a mean of 10, UCL = 10 + 3 × 0.5 = 11.5.
        QCOMPARE(card->XGlobalStdDev, 0.5);
        QCOMPARE(card->UCL, 11.5);
    }
    // Whatever the calculation left in the card's standard value, the report prints the
    // calculated deviation.
    card->XGlobalStdDev = 0.123;
    card->CalcData.Standart_S = 9.0;
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareGasReport();

    QCOMPARE(columnTexts(doc, QStringLiteral("Standart"), QStringLiteral("StandartS")),
             QStringList{QStringLiteral("0.123")});
    QCOMPARE(columnTexts(doc, QStringLiteral("GasFooter"), QStringLiteral("StandartS")),
             QStringList{QStringLiteral("0.123")});
}

void TestReportForms::gasConclusionLast()
{
    Card card(TCardType::cardttypeXGas, 4, 1);
    card->PaspData.Result = QStringLiteral("Выход за пределы не обнаружен");
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareGasReport();
    // The conclusion heading is the third band from the end of the last page, and the result text
    // in Memo4 is the second from the end. The last band is not checked here.
    const QList<report::Band> &bands = doc.pages.last().bands;
    QCOMPARE(bands.at(bands.size() - 3).texts(), QStringList{QStringLiteral("Заключение:")});
    QCOMPARE(bands.at(bands.size() - 2).cell(QStringLiteral("Memo4"))->text,
             QStringLiteral("Выход за пределы не обнаружен"));
}

void TestReportForms::spiritAndGasChartOnWhite_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("spirit") << int(TCardType::cardttypeRSpirt);
    QTest::newRow("gas") << int(TCardType::cardttypeXGas);
}

void TestReportForms::spiritAndGasChartOnWhite()
{
    QFETCH(int, type);

    // Type 4 is the gas card, built with one value per subgroup; the spirit card takes two.
    Card card(TCardDataModule::ConvertCardType(type), 5, type == 4 ? 1 : 2);
    card.calc();
    TCardReports reports(*card);
    QList<QColor> backgrounds;
    QList<QColor> rendered;
    TReportChartHooks hooks;
    // The hooks record every background set on the chart and every render request. The render
    // returns a plain image filled with the background it was asked for.
    hooks.SetChartBackground = [&](const QColor &c) { backgrounds << c; };
    hooks.RenderChart = [&](const QSize &size, const QColor &background) {
        rendered << background;
        QImage image(size, QImage::Format_RGB32);
        image.fill(background);
        return image;
    };
    reports.setChartHooks(hooks);
    const report::Document doc = reports.PrepareReport();
    // There must be exactly one render, on white. The background is set first to white and then to
    // ChartFace, in that order.
    QCOMPARE(rendered, QList<QColor>{QColor(Qt::white)});
    QCOMPARE(backgrounds, (QList<QColor>{QColor(Qt::white), TCardReports::ChartFace()}));
    const report::Cell *picture =
        doc.bands(QStringLiteral("Picture")).first()->cell(QStringLiteral("Picture1"));
    // The picture is 680 by 400 pixels and white inside, so the report's chart is drawn on white
    // whatever the chart's own face.
    QCOMPARE(picture->picture.size(), QSize(680, 400));
    QCOMPARE(picture->picture.pixel(10, 10), QColor(Qt::white).rgb());
}

void TestReportForms::reportByCardType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("tableBand");
    // PrepareReport chooses the form by card type: the three plain types share SourceRow, spirit
    // uses WiRow and gas uses GasRow.
    QTest::newRow("X") << 0 << QStringLiteral("SourceRow");
    QTest::newRow("R") << 1 << QStringLiteral("SourceRow");
    QTest::newRow("s") << 2 << QStringLiteral("SourceRow");
    QTest::newRow("spirit") << 3 << QStringLiteral("WiRow");
    QTest::newRow("gas") << 4 << QStringLiteral("GasRow");
}

void TestReportForms::reportByCardType()
{
    QFETCH(int, type);
    QFETCH(QString, tableBand);

    Card card(TCardDataModule::ConvertCardType(type), 7, type == 4 ? 1 : 2);
    card.calc();
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareReport();
    // Every form must have seven rows and the operator from the card's passport.
    QCOMPARE(doc.bands(tableBand).size(), 7);
    QCOMPARE(columnTexts(doc, QStringLiteral("Passport"), QStringLiteral("Operator")),
             QStringList{QStringLiteral("Иванов И. И.")});
}

// A gas card whose standard range holds no subgroup of the calculation: no limit, centre line
// or deviation is computed, so none is printed as a number; the report says why.
void TestReportForms::gasLimitsNotComputedAreNoNumbers()
{
    Card card(TCardType::cardttypeXGas, 12, 1);
    // The standard range 5 to 8 is wholly excluded, so no subgroup of it is left to compute from,
    // and the calculation leaves a message.
    card->SourceData.StandartWithDiapason = true;
    card->SourceData.StartStandartDiapason = 5;
    card->SourceData.EndStandartDiapason = 8;
    for (int i = 5; i <= 8; ++i)
        card->SourceData.Data[i].Exclude = true;
    card.calc();
    QVERIFY(!card->CalcMessage.isEmpty());
    auto reports = reporttest::reportsFor(*card);
    const report::Document doc = reports->PrepareGasReport();

    const QRegularExpression digit(QStringLiteral("\\d"));
    QStringList values;
    for (const QString &band :
         {QStringLiteral("Limit"), QStringLiteral("Standart"), QStringLiteral("GasFooter")}) {
        for (const report::Band *b : doc.bands(band))
            values << b->texts().at(1);
    }
    // There are nine values: five Limit, two Standart and two GasFooter bands. None may contain a
    // digit.
    QCOMPARE(values.size(), 9);
    for (const QString &value : values)
        QVERIFY2(!value.contains(digit), qPrintable(value));
    // The calculation's message must appear in the report. The table then keeps 12 − 4 = 8 rows,
    // with the four excluded subgroups left out.
    QVERIFY2(doc.allTexts().contains(card->CalcMessage), qPrintable(card->CalcMessage));
    // The values themselves are still printed in the table.
    QCOMPARE(doc.bands(QStringLiteral("GasRow")).size(), 8);
}

// QTEST_MAIN runs each test slot in order, with its data function first.
QTEST_MAIN(TestReportForms)
#include "tst_report_forms.moc"
