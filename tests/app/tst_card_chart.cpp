// The chart drawn from a card's results, its texts and the offscreen picture. The results are
// set by hand here so that the chart is tested apart from the calculation.

#include "card/card_data_module.h"
#include "chart/card_chart.h"
#include "chart/chart_image.h"
#include "chart/chart_texts.h"
#include "chart/mini_chart.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QLineSeries>
#include <QRegularExpression>
#include <QValueAxis>

#include <cmath>
#include <limits>
#include <set>

// Qt Test runs each private slot below as one test, and a slot ending in _data supplies the rows
// that QFETCH reads in the slot of the same name.
class TstCardChart : public QObject
{
    Q_OBJECT

private:
    // Directory handed to the fixture for every card; as a member it outlives each test function
    // and is removed when the test object is destroyed.
    QTemporaryDir m_dir;

    // Sets the card's format locale to C, which matches the '.' decimals in the expected texts
    // such as "0.1234568" and "=13".
    std::unique_ptr<TCardDataModule> makeCard()
    {
        auto card = fixtures::cardModuleIn(m_dir);
        card->FormatLocale = QLocale::c();
        return card;
    }

    // A calculated card of `n` subgroups with the given plotted averages and limits.
    static void setResults(TCardDataModule &card, TCardType type, const QList<double> &values)
    {
        // The type goes into both the source data and the calculation data, so the two agree on
        // the card type.
        card.SourceData.CardType = type;
        card.CalcData.CardType = type;
        // An empty list gives a card of zero subgroups, which the all-excluded test uses.
        card.CalcData.SubGroupCount = int(values.size());
        // Results are indexed from 1, and each statistic is a fixed multiple of the value: v = 8
        // gives average 8, range 4, range in percent 80 and std dev 2. These are the numbers
        // pointValueByType expects, so its rows show which statistic each card type plots. A NaN
        // value reaches all four statistics.
        for (int k = 1; k <= values.size(); ++k) {
            TSubGroupResult &r = card.ResultData[k];
            r.Calc_Average = values[k - 1];
            r.Calc_Diapason = values[k - 1] / 2;
            r.Calc_DiapasonPer = values[k - 1] * 10;
            r.Calc_StdDev = values[k - 1] / 4;
        }
        // CL is 10 with the action limits 3 away. The zones sit at 3, 2 and 1 above (13, 12, 11)
        // and below (7, 8, 9), so A1 and A2 coincide with UCL and LCL. The warning limits UCL_P
        // and LCL_P are left to each test.
        card.CL = 10;
        card.UCL = 13;
        card.LCL = 7;
        card.A1Zone = 13;
        card.B1Zone = 12;
        card.C1Zone = 11;
        card.A2Zone = 7;
        card.B2Zone = 8;
        card.C2Zone = 9;
    }

private slots:
    // One subgroup of value 8. X and gas plot the average (8). R plots the range (4), or its
    // percent (80) when RInPercent is set. S plots the std dev (2), and spirit plots the relative
    // range (80) without the flag. For XInd the row expects 0.
    void pointValueByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<double>("expected");
        QTest::newRow("X") << int(TCardType::cardttypeX) << false << 8.0;
        QTest::newRow("R") << int(TCardType::cardttypeR) << false << 4.0;
        QTest::newRow("R%") << int(TCardType::cardttypeR) << true << 80.0;
        QTest::newRow("S") << int(TCardType::cardttypeS) << false << 2.0;
        QTest::newRow("spirit") << int(TCardType::cardttypeRSpirt) << false << 80.0;
        QTest::newRow("gas") << int(TCardType::cardttypeXGas) << false << 8.0;
        QTest::newRow("XInd") << int(TCardType::cardttypeXInd) << false << 0.0;
    }
    // PointValue reads subgroup 1; the result is compared fuzzily because it is a double.
    void pointValueByType()
    {
        QFETCH(int, type);
        QFETCH(bool, percent);
        QFETCH(double, expected);
        auto card = makeCard();
        setResults(*card, TCardType(type), {8.0});
        card->CalcData.RInPercent = percent;
        FUZZY_COMPARE(PointValue(*card, 1), expected);
    }

    // The two doubles are LCL_P and UCL_P. The bools are the expected activity of the LCL, LCL_P
    // and UCL_P series, then of all six zone series. An R card shows UCL_P when it is 2 but not
    // when it is 0. The gas card shows both warning lines even with both at 0, and spirit hides
    // LCL.
    void seriesActiveByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("lclp");
        QTest::addColumn<double>("uclp");
        QTest::addColumn<bool>("lcl");
        QTest::addColumn<bool>("lclpOn");
        QTest::addColumn<bool>("uclpOn");
        QTest::addColumn<bool>("zones");
        QTest::newRow("X") << int(TCardType::cardttypeX) << 0.0 << 0.0 << true << false << false
                           << true;
        QTest::newRow("S") << int(TCardType::cardttypeS) << 1.0 << 1.0 << true << false << false
                           << false;
        QTest::newRow("R no warn")
            << int(TCardType::cardttypeR) << 0.0 << 0.0 << true << false << false << false;
        QTest::newRow("R upper warn")
            << int(TCardType::cardttypeR) << 0.0 << 2.0 << true << false << true << false;
        QTest::newRow("spirit") << int(TCardType::cardttypeRSpirt) << 1.0 << 2.0 << false << false
                                << true << false;
        QTest::newRow("gas") << int(TCardType::cardttypeXGas) << 0.0 << 0.0 << true << true << true
                             << false;
    }
    // UCL, CL and the value series are expected active in every row; only the other series vary
    // with the type and warning limits.
    void seriesActiveByType()
    {
        QFETCH(int, type);
        QFETCH(double, lclp);
        QFETCH(double, uclp);
        QFETCH(bool, lcl);
        QFETCH(bool, lclpOn);
        QFETCH(bool, uclpOn);
        QFETCH(bool, zones);
        auto card = makeCard();
        setResults(*card, TCardType(type), {9, 10, 11});
        card->LCL_P = lclp;
        card->UCL_P = uclp;
        TCardChart chart;
        chart.DrawCard(*card);
        QCOMPARE(chart.IsActive(TChartSeries::LCLSeries), lcl);
        QCOMPARE(chart.IsActive(TChartSeries::UCLSeries), true);
        QCOMPARE(chart.IsActive(TChartSeries::CLSeries), true);
        QCOMPARE(chart.IsActive(TChartSeries::ValueSeries), true);
        QCOMPARE(chart.IsActive(TChartSeries::LCLPSeries), lclpOn);
        QCOMPARE(chart.IsActive(TChartSeries::UCLPSeries), uclpOn);
        // All six zone series share one expectation, so zones are shown or hidden together.
        for (TChartSeries z : {TChartSeries::A1S, TChartSeries::B1S, TChartSeries::C1S,
                               TChartSeries::A2S, TChartSeries::B2S, TChartSeries::C2S}) {
            QCOMPARE(chart.IsActive(z), zones);
        }
    }

    // A limit line is a two-point segment at its value, running from the first subgroup's x to the
    // last. With four subgroups the ends are x = 1 and x = 4, and the values keep their subgroup
    // numbers 1 to 4 as x.
    void pointsAndLimitLines()
    {
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeX, {9, 10.5, 12, 8});
        TCardChart chart;
        chart.DrawCard(*card);
        const QList<QPointF> expected{{1, 9}, {2, 10.5}, {3, 12}, {4, 8}};
        QCOMPARE(chart.Points(TChartSeries::ValueSeries), expected);
        QCOMPARE(chart.Points(TChartSeries::UCLSeries), (QList<QPointF>{{1, 13}, {4, 13}}));
        QCOMPARE(chart.Points(TChartSeries::CLSeries), (QList<QPointF>{{1, 10}, {4, 10}}));
        QCOMPARE(chart.Points(TChartSeries::B2S), (QList<QPointF>{{1, 8}, {4, 8}}));
        // Zone C1 carries its zone letter "C" as a visible point label on the line.
        auto *zone = qobject_cast<QLineSeries *>(chart.Series(TChartSeries::C1S));
        QCOMPARE(zone->pointLabelsFormat(), QStringLiteral("C"));
        QVERIFY(zone->pointLabelsVisible());
        QCOMPARE(chart.Title(TChartSeries::UCLPSeries), QStringLiteral("UCL_пр"));
        QCOMPARE(chart.BottomAxisTitle(), QStringLiteral("Подгруппа"));
        QCOMPARE(chart.Series(TChartSeries::UCLSeries)->pen().width(), 3);
        QCOMPARE(chart.Series(TChartSeries::UCLSeries)->color(), QColor(255, 0, 0));
        QCOMPARE(chart.Series(TChartSeries::CLSeries)->color(), QColor(0, 128, 0));
    }

    // With zero subgroups the limit line still exists but runs from x = 1 back to x = 0, following
    // first = 1 and last = count. Marking subgroup 1 then gives no marker point.
    void allExcludedGivesEmptyValueSeries()
    {
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeX, {});
        TCardChart chart;
        chart.DrawCard(*card);
        QVERIFY(chart.Points(TChartSeries::ValueSeries).isEmpty());
        QCOMPARE(chart.Points(TChartSeries::UCLSeries), (QList<QPointF>{{1, 13}, {0, 13}}));
        chart.MarkCurrentSubGroup(*card, 1);
        QVERIFY(chart.Points(TChartSeries::MarkSeries).isEmpty());
    }

    // All eight gas values lie inside the warning band 8..12, so colour comes only from the Etalon
    // flag. CalcData.Data is indexed by subgroup from 1, while PointColor takes the 0-based point
    // index k - 1.
    void etalonPointsAreGreen()
    {
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeXGas, {9, 10, 11, 10, 9, 10, 11, 10});
        card->UCL_P = 12;
        card->LCL_P = 8;
        for (int k = 3; k <= 7; ++k)
            card->CalcData.Data[k].Etalon = true;
        TCardChart chart;
        chart.DrawCard(*card);
        for (int k = 1; k <= 8; ++k) {
            const QColor expected = k >= 3 && k <= 7 ? QColor(0, 128, 0) : QColor(Qt::black);
            QCOMPARE(chart.PointColor(TChartSeries::ValueSeries, k - 1), expected);
        }
        // A second drawing without the range drops the colours.
        for (int k = 3; k <= 7; ++k)
            card->CalcData.Data[k].Etalon = false;
        // Redrawing the same chart recolours every point, so a cleared flag turns point index 4
        // (subgroup 5) back to black.
        chart.DrawCard(*card);
        QCOMPARE(chart.PointColor(TChartSeries::ValueSeries, 4), QColor(Qt::black));
    }

    // Points beyond a limit stand out by colour and size, also inside the standard range; the
    // tip names the subgroup, its value and its note.
    void pointsBeyondLimits_data()
    {
        // The row's value goes to subgroup 2 of {10, v, 10}, with UCL 13, LCL 7, UCL_P 12 and
        // LCL_P 8. "X inside" uses 12.5, which is above UCL_P 12, yet it expects black and no
        // note, so warning limits do not mark an X card. On the gas card, 12.5 and 7.5 cross the
        // warning limits and get orange.
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("note");
        const QColor red(255, 0, 0), orange(255, 140, 0), black(Qt::black);
        QTest::newRow("X inside") << int(TCardType::cardttypeX) << 12.5 << black << QString();
        QTest::newRow("X above UCL")
            << int(TCardType::cardttypeX) << 13.5 << red << QStringLiteral("Выше предела действия");
        QTest::newRow("X below LCL")
            << int(TCardType::cardttypeX) << 6.5 << red << QStringLiteral("Ниже предела действия");
        QTest::newRow("gas above warning") << int(TCardType::cardttypeXGas) << 12.5 << orange
                                           << QStringLiteral("Выше предела предупреждения");
        QTest::newRow("gas below warning") << int(TCardType::cardttypeXGas) << 7.5 << orange
                                           << QStringLiteral("Ниже предела предупреждения");
    }
    // Subgroup 2 is standard (Etalon), so a point without a note is expected green. A point with a
    // note keeps its red or orange over the green.
    void pointsBeyondLimits()
    {
        QFETCH(int, type);
        QFETCH(double, value);
        QFETCH(QColor, colour);
        QFETCH(QString, note);
        auto card = makeCard();
        setResults(*card, static_cast<TCardType>(type), {10, value, 10});
        card->UCL_P = 12;
        card->LCL_P = 8;
        card->CalcData.Data[2].Etalon = true;
        TCardChart chart;
        chart.DrawCard(*card);
        QCOMPARE(chart.PointColor(TChartSeries::ValueSeries, 0), QColor(Qt::black));
        QCOMPARE(chart.PointColor(TChartSeries::ValueSeries, 1),
                 note.isEmpty() ? QColor(0, 128, 0) : colour);
        // PointTip takes an x coordinate: 2.3 resolves to subgroup 2. The tip is "Подгруппа 2:
        // <value>", and a new line with the note follows only when there is one.
        const QString tip = chart.PointTip(2.3);
        QVERIFY2(tip.startsWith(QStringLiteral("Подгруппа 2: ") + QString::number(value)),
                 qPrintable(tip));
        QCOMPARE(tip.contains(QLatin1Char('\n')), !note.isEmpty());
        QVERIFY(tip.endsWith(note));
        // x = 9 lies past the last point at x = 3 and resolves to subgroup 3.
        QVERIFY(chart.PointTip(9).startsWith(QStringLiteral("Подгруппа 3: 10")));
    }

    // The colour of a point comes from its state: a table of states, and every drawn point of
    // a card takes the colour of its state. The colour function sees the state only, so no
    // rewording of the notes can change a colour.
    void pointColourByState_data()
    {
        // NoValue and Inside map to an invalid QColor, meaning no colour of their own. Warning
        // states map to orange and action states to red, whichever side they fall on.
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("no value") << int(TPointState::NoValue) << QColor();
        QTest::newRow("inside") << int(TPointState::Inside) << QColor();
        QTest::newRow("warning above") << int(TPointState::WarningAbove) << QColor(255, 140, 0);
        QTest::newRow("warning below") << int(TPointState::WarningBelow) << QColor(255, 140, 0);
        QTest::newRow("action above") << int(TPointState::ActionAbove) << QColor(255, 0, 0);
        QTest::newRow("action below") << int(TPointState::ActionBelow) << QColor(255, 0, 0);
    }
    void pointColourByState()
    {
        QFETCH(int, state);
        QFETCH(QColor, colour);
        // PointStateColor is static and needs neither a chart nor a card.
        QCOMPARE(TCardChart::PointStateColor(TPointState(state)), colour);
    }

    // Against UCL 13, LCL 7, UCL_P 12 and LCL_P 8, the values 10 and 11 are inside. 12.5 and 7.5
    // cross the warning limits, and 13.5 and 6.5 cross the action limits.
    void drawnColoursFollowTheStates()
    {
        auto card = makeCard();
        // Inside, warning above and below, action above and below, inside.
        const QList<double> values{10, 12.5, 7.5, 13.5, 6.5, 11};
        setResults(*card, TCardType::cardttypeXGas, values);
        card->UCL_P = 12;
        card->LCL_P = 8;
        TCardChart chart;
        chart.DrawCard(*card);
        std::set<TPointState> seen;
        for (int k = 1; k <= values.size(); ++k) {
            const TPointState state = card->PointState(k);
            seen.insert(state);
            const QColor byState = TCardChart::PointStateColor(state);
            // A state without its own colour (invalid QColor) is drawn in the default black.
            QCOMPARE(chart.PointColor(TChartSeries::ValueSeries, k - 1),
                     byState.isValid() ? byState : QColor(Qt::black));
        }
        // Six values give five distinct states because 10 and 11 are both Inside. This checks that
        // the data covers every state except NoValue.
        QCOMPARE(seen.size(), std::size_t(5));
    }

    // MarkCurrentSubGroup takes a running number among the drawn points, and the marker series
    // holds the single point at that position.
    void markerFollowsRunningNumber()
    {
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeX, {9, 10, 11});
        TCardChart chart;
        chart.DrawCard(*card);
        chart.MarkCurrentSubGroup(*card, 2);
        QCOMPARE(chart.Points(TChartSeries::MarkSeries), (QList<QPointF>{{2, 10}}));
        chart.MarkCurrentSubGroup(*card, 7); // beyond N: the last point
        QCOMPARE(chart.Points(TChartSeries::MarkSeries), (QList<QPointF>{{3, 11}}));
        chart.MarkCurrentSubGroup(*card, 0); // excluded subgroup
        QVERIFY(chart.Points(TChartSeries::MarkSeries).isEmpty());
    }

    // The gas axis takes PaspParametr without its outer spaces. A second line adds XGlobalStdDev
    // with seven significant digits (0.123456789 becomes 0.1234568) and XGlobalStdDevOtn as 1.5%.
    // The spirit series title starts with a space as given.
    void titlesByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("axis");
        QTest::addColumn<QString>("series");
        QTest::newRow("X") << int(TCardType::cardttypeX) << false << "X"
                           << "X";
        QTest::newRow("R") << int(TCardType::cardttypeR) << false << "R"
                           << "R";
        QTest::newRow("R%") << int(TCardType::cardttypeR) << true << "R%"
                            << "R%";
        QTest::newRow("S") << int(TCardType::cardttypeS) << false << "S"
                           << "S";
        QTest::newRow("spirit") << int(TCardType::cardttypeRSpirt) << false << "W отн%"
                                << " Wi отн";
        QTest::newRow("gas") << int(TCardType::cardttypeXGas) << false
                             << "Метан, %\nCКО=0.1234568 СКО(отн)=1.5%"
                             << "X";
    }
    // The titles are computed apart from any chart and then applied with SetTitles. Both the
    // struct and what the chart reports are checked, so the two cannot differ.
    void titlesByType()
    {
        QFETCH(int, type);
        QFETCH(bool, percent);
        QFETCH(QString, axis);
        QFETCH(QString, series);
        auto card = makeCard();
        setResults(*card, TCardType(type), {1});
        card->CalcData.RInPercent = percent;
        card->PaspData.PaspParametr = QStringLiteral(" Метан, % ");
        card->XGlobalStdDev = 0.123456789;
        card->XGlobalStdDevOtn = 1.5;
        const TCardChartTitles t = CardChartTitles(*card);
        QCOMPARE(t.ValueAxis, axis);
        QCOMPARE(t.ValueSeries, series);
        TCardChart chart;
        chart.SetTitles(t);
        QCOMPARE(chart.ValueAxisTitle(), axis);
        QCOMPARE(chart.Title(TChartSeries::ValueSeries), series);
    }

    // Integers get no decimal point, and other values keep up to seven significant digits. Very
    // large or very small values use an upper-case E with no plus sign or exponent zeros:
    // 123456789 becomes 1.234568E8 and 0.0000012345 becomes 1.2345E-6.
    void generalNumberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("int") << 12.0 << "12";
        QTest::newRow("7 digits") << 0.123456789 << "0.1234568";
        QTest::newRow("big") << 123456789.0 << "1.234568E8";
        QTest::newRow("small") << 0.0000012345 << "1.2345E-6";
        QTest::newRow("negative") << -2.5 << "-2.5";
    }
    // The Russian expectation is the C text with '.' replaced by ','. This works because no
    // expected text has group separators; 1.234568E8 becomes 1,234568E8.
    void generalNumberText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(GeneralNumberText(value, QLocale::c()), expected);
        QCOMPARE(GeneralNumberText(value, QLocale(QLocale::Russian)),
                 QString(expected).replace(QLatin1Char('.'), QLatin1Char(',')));
    }

    // Axis labels round to seven decimal places, not seven significant digits: 0.00000001 gives
    // "0", where GeneralNumberText would give an exponent form.
    void valueAxisLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int") << 10.0 << "10";
        QTest::newRow("half") << 10.5 << "10.5";
        QTest::newRow("7 decimals") << 0.123456789 << "0.1234568";
        QTest::newRow("tiny") << 0.00000001 << "0";
    }
    void valueAxisLabels()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(ValueAxisLabelText(value, QLocale::c()), expected);
    }

    // The visible column lists, in the fixed order C L U l u O S, the letters of the labels that
    // show; it is compared as a whole string. The omega text is checked even in rows where that
    // label is hidden. R with the percent flag and spirit append "%". Gas names +3СКО in the UCL
    // label and shows XGlobalStdDev (0.25) instead of Standart_S (0.5).
    void limitLabels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("ucl");
        QTest::addColumn<QString>("omega");
        QTest::addColumn<QString>("visible"); // C L U l u O S: which labels show
        QTest::newRow("X") << int(TCardType::cardttypeX) << false
                           << "Верхняя контрольная граница(UCL)=13"
                           << "Стандартное отклонение промежут. прецизионности=0.5"
                           << "CLUu";
        QTest::newRow("R%") << int(TCardType::cardttypeR) << true
                            << "Верхняя контрольная граница(UCL)=13%"
                            << "Стандартное отклонение промежут. прецизионности=0.5%"
                            << "CLUu";
        QTest::newRow("spirit") << int(TCardType::cardttypeRSpirt) << false
                                << "Верхняя контрольная граница(UCL)=13%"
                                << "Стандартное отклонение промежут. прецизионности=0.5%"
                                << "CLUuOS";
        QTest::newRow("gas") << int(TCardType::cardttypeXGas) << false
                             << "Верхняя контрольная граница(UCL,+3СКО)=13"
                             << "CКО=0.25"
                             << "CLUluOS";
    }
    // Each row uses one subgroup of value 1, which leaves the fixed limits from setResults in
    // place, with UCL_P set to 12.
    void limitLabels()
    {
        QFETCH(int, type);
        QFETCH(bool, percent);
        QFETCH(QString, ucl);
        QFETCH(QString, omega);
        QFETCH(QString, visible);
        auto card = makeCard();
        setResults(*card, TCardType(type), {1});
        card->CalcData.RInPercent = percent;
        card->CalcData.Standart_S = 0.5;
        card->XGlobalStdDev = 0.25;
        card->UCL_P = 12;
        const TLimitLabels l = CardLimitLabels(*card);
        QCOMPARE(l.UCLEdit.Text, ucl);
        QCOMPARE(l.OmegaEdit.Text, omega);
        QString shown;
        // Each label is paired with its letter so the loop can build the visible string in the
        // column's order.
        const std::pair<const TLimitLabel *, QChar> all[] = {
            {&l.CLEdit, u'C'},   {&l.LCLEdit, u'L'},   {&l.UCLEdit, u'U'},    {&l.LCLPEdit, u'l'},
            {&l.UCLPEdit, u'u'}, {&l.OmegaEdit, u'O'}, {&l.StdDevEdit, u'S'},
        };
        for (const auto &[label, letter] : all)
            if (label->Visible)
                shown += letter;
        QCOMPARE(shown, visible);
    }

    // A card whose limits could not be computed (a gas card with no subgroup of the calculation
    // in its standard range) shows no limit line and no limit as a number: the box says why.
    void limitsNotComputedAreNotShown()
    {
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeXGas, {9, 10, 11});
        // Every limit is zeroed, as on a card whose limits were not computed, and CalcMessage
        // carries the reason.
        card->CL = card->UCL = card->LCL = card->UCL_P = card->LCL_P = 0;
        card->XGlobalStdDev = 0;
        card->CalcMessage = QStringLiteral("В диапазоне стандартных значений (подгруппы 5–8) нет "
                                           "ни одной подгруппы, участвующей в расчёте: границы не "
                                           "рассчитаны");
        TCardChart chart;
        chart.DrawCard(*card);
        // None of the five limit series may be active even though their values (0) exist; the
        // value series stays active.
        for (TChartSeries s :
             {TChartSeries::CLSeries, TChartSeries::UCLSeries, TChartSeries::LCLSeries,
              TChartSeries::UCLPSeries, TChartSeries::LCLPSeries})
            QVERIFY(!chart.IsActive(s));
        QVERIFY(chart.IsActive(TChartSeries::ValueSeries));
        const TLimitLabels l = CardLimitLabels(*card);
        QString shown;
        // The text of every visible label is joined so that the message and any numeric limit can
        // be searched for at once.
        for (const TLimitLabel *label : {&l.CLEdit, &l.LCLEdit, &l.UCLEdit, &l.LCLPEdit,
                                         &l.UCLPEdit, &l.OmegaEdit, &l.StdDevEdit}) {
            if (label->Visible)
                shown += label->Text + QLatin1Char('\n');
        }
        QVERIFY2(shown.contains(card->CalcMessage), qPrintable(shown));
        // The pattern matches "=" followed by optional spaces, an optional minus and a digit, such
        // as "=13" or "= -0.5", so no limit may appear as a number.
        QVERIFY2(!shown.contains(QRegularExpression(QStringLiteral("=\\s*-?\\d"))),
                 qPrintable(shown));
        // The gas axis title normally carries "CКО=<number>", as titlesByType shows, so it must
        // lose that here too.
        const QString axis = CardChartTitles(*card).ValueAxis;
        QVERIFY2(!axis.contains(QRegularExpression(QStringLiteral("=\\s*-?\\d"))),
                 qPrintable(axis));
    }

    // The picture is rendered without a shown widget, at the given size and background. Corner
    // pixel (2, 2) must be the background. Strongly red pixels come from the limit lines, and dark
    // pixels from points, lines and text. Both counts need only exceed 500, which leaves room for
    // differences in fonts and antialiasing.
    void renderedPictureShowsTheChart()
    {
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeX, {9, 10.5, 12, 8, 10, 11, 9.5});
        const QImage image = RenderCardChartImage(*card, QSize(680, 400), Qt::white);
        QCOMPARE(image.size(), QSize(680, 400));
        // White background, and red limit lines and black points drawn on it.
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
        int red = 0;
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    ++red;
                if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                    ++dark;
            }
        QVERIFY2(red > 500, qPrintable(QString::number(red)));
        QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
        // If the variable is set, its value is used as a file path to save the picture for a look
        // by eye.
        if (qEnvironmentVariableIsSet("SHEWHART_SAVE_CHART"))
            image.save(qEnvironmentVariable("SHEWHART_SAVE_CHART"));
    }
    // Each point stands at its subgroup's number in the card: a subgroup left out of the
    // calculation leaves a gap, the limits run from the first point to the last, the marker and
    // the tip go by the same numbers.
    void pointsStandAtTheCardsNumbers()
    {
        // SubGroupIndex maps the running numbers 1, 2, 3 to the card numbers 2, 3 and 6, so
        // subgroups 1, 4 and 5 are gaps.
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeX, {9, 10.5, 12});
        const int numbers[] = {2, 3, 6};
        for (int k = 1; k <= 3; ++k)
            card->CalcData.SubGroupIndex[k] = numbers[k - 1];
        TCardChart chart;
        chart.DrawCard(*card);
        QCOMPARE(chart.Points(TChartSeries::ValueSeries),
                 (QList<QPointF>{{2, 9}, {3, 10.5}, {6, 12}}));
        QCOMPARE(chart.Points(TChartSeries::UCLSeries), (QList<QPointF>{{2, 13}, {6, 13}}));
        QCOMPARE(chart.Points(TChartSeries::C1S), (QList<QPointF>{{2, 11}, {6, 11}}));
        chart.MarkCurrentSubGroup(*card, 3); // the third point
        QCOMPARE(chart.Points(TChartSeries::MarkSeries), (QList<QPointF>{{6, 12}}));
        // Tips resolve x to the nearest drawn point. From 4.8 the distances are 1.8 to x = 3 and
        // 1.2 to x = 6, so 6 is chosen. From 3.4 the nearest point is 3.
        QVERIFY(chart.PointTip(6).startsWith(QStringLiteral("Подгруппа 6: 12")));
        QVERIFY(chart.PointTip(4.8).startsWith(QStringLiteral("Подгруппа 6: ")));
        QVERIFY(chart.PointTip(3.4).startsWith(QStringLiteral("Подгруппа 3: ")));
        // The bottom axis is padded by less than one unit on each side of the card numbers 2 and
        // 6.
        QVERIFY(chart.BottomAxis()->min() < 2 && chart.BottomAxis()->min() > 1);
        QVERIFY(chart.BottomAxis()->max() > 6 && chart.BottomAxis()->max() < 7);
        // HighlightRun takes running numbers 2 to 3 and draws the run at their card numbers 3 and
        // 6.
        chart.HighlightRun(*card, 2, 3);
        QCOMPARE(chart.RunSeries()->points(), (QList<QPointF>{{3, 10.5}, {6, 12}}));
    }

    // The bottom axis lays its labels out whenever its range changes, with the tick interval it
    // has at that moment: a card of 1000 subgroups drawn after a card of a few, or shown whole
    // again after a zoom, never gets a label for every subgroup on the way.
    void bottomAxisNeverLabelsEverySubgroup_data()
    {
        // before and after are subgroup counts, and between is an optional middle card. An after
        // of 0 means the zoom is undone instead of drawing again, and zoomFirst zooms the axis to
        // 100..110 before that.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("between");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("zoomFirst");
        QTest::newRow("a few, then 1000") << 3 << 0 << 1000 << false;
        QTest::newRow("1000, then a few, then 1000") << 1000 << 5 << 1000 << false;
        QTest::newRow("1000 zoomed, shown whole") << 1000 << 0 << 0 << true;
        QTest::newRow("1000, then 20") << 1000 << 0 << 20 << false;
    }

    void bottomAxisNeverLabelsEverySubgroup()
    {
        QFETCH(int, before);
        QFETCH(int, between);
        QFETCH(int, after);
        QFETCH(bool, zoomFirst);
        // This builds n values cycling from 9 to 12 in steps of 0.5 (k % 7 gives 0..6), all inside
        // the limits. Only their count matters here.
        const auto valuesOf = [](int n) {
            QList<double> values;
            for (int k = 0; k < n; ++k)
                values << 9 + (k % 7) * 0.5;
            return values;
        };
        auto card = makeCard();
        TCardChart chart;
        // The chart gets a set size before any drawing, so the axis lays its labels out against a
        // definite width.
        chart.resize(800, 500);
        setResults(*card, TCardType::cardttypeX, valuesOf(before));
        chart.DrawCard(*card);
        if (between > 0) {
            setResults(*card, TCardType::cardttypeX, valuesOf(between));
            chart.DrawCard(*card);
        }
        if (zoomFirst) {
            // A range of 10 units gives a tick interval of 1. UndoZoom then has to widen the range
            // to about 1000 units without laying it out at that interval.
            chart.BottomAxis()->setRange(100, 110);
            QCOMPARE(chart.BottomAxis()->tickInterval(), 1.0);
        }
        // The axis says its new ends before it lays its labels out for them (rangeChanged comes
        // after): the interval in force then is the one the labels get.
        QValueAxis *axis = chart.BottomAxis();
        double most = 0;
        // At every change of either end, this records the range divided by the current interval,
        // that is, how many labels the axis would lay out at that moment. For example, 1000 units
        // at interval 1 give 1000.
        const auto count = [&] {
            most = std::max(most, (axis->max() - axis->min()) / axis->tickInterval());
        };
        const QMetaObject::Connection countingMin = connect(axis, &QValueAxis::minChanged, count);
        const QMetaObject::Connection countingMax = connect(axis, &QValueAxis::maxChanged, count);
        if (after > 0) {
            setResults(*card, TCardType::cardttypeX, valuesOf(after));
            chart.DrawCard(*card);
        } else {
            chart.UndoZoom();
        }
        // The handlers are disconnected before the checks, so the final reads of the axis are not
        // counted.
        disconnect(countingMin);
        disconnect(countingMax);
        // These are the subgroups in view at the end: the new card's count, or the first card's
        // count once the zoom is undone.
        const int shown = after > 0 ? after : before;
        // The whole card must be in view: 1000 points at 1..1000 need a range wider than 999.
        QVERIFY2(axis->max() - axis->min() > shown - 1,
                 qPrintable(QStringLiteral("%1 .. %2").arg(axis->min()).arg(axis->max())));
        QVERIFY2(most > 0 && most <= 30,
                 qPrintable(QStringLiteral("%1 labels laid out on the way").arg(most)));
        QVERIFY((axis->max() - axis->min()) / axis->tickInterval() <= 30);
    }

    // A point without a value (the relative range of a pair whose mean is not above zero) is
    // left off the chart wherever it stands, first and last included: the axes come from the
    // values there are and the limits, and every limit stays on the plot.
    void pointWithoutValue_data()
    {
        // NaN marks a subgroup without a value. The rows place it first, last, at both ends, in
        // between, and everywhere.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("first") << QList<double>{nan, 1.0, 1.2, 0.9};
        QTest::newRow("last") << QList<double>{1.0, 1.2, 0.9, nan};
        QTest::newRow("first and last") << QList<double>{nan, 1.2, nan};
        QTest::newRow("between") << QList<double>{1.0, nan, 0.9};
        QTest::newRow("none has one") << QList<double>{nan, nan};
    }
    void pointWithoutValue()
    {
        QFETCH(QList<double>, values);
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeRSpirt, values); // plotted: 10 × value
        // UCL_P is set because a spirit card shows the UCL_P line (see seriesActiveByType).
        card->UCL_P = 12;
        TCardChart chart;
        chart.DrawCard(*card);
        // NaN subgroups are dropped and the others keep their subgroup number as x. For example,
        // {nan, 1.0, 1.2, 0.9} gives (2, 10), (3, 12) and (4, 9).
        QList<QPointF> expected;
        for (int k = 1; k <= values.size(); ++k)
            if (std::isfinite(values[k - 1]))
                expected << QPointF(k, values[k - 1] * 10);
        QCOMPARE(chart.Points(TChartSeries::ValueSeries), expected);
        const QValueAxis *x = chart.BottomAxis();
        const QValueAxis *y = chart.ValueAxis();
        // No axis end may be NaN or infinite, even when no subgroup has a value.
        for (const double v : {x->min(), x->max(), y->min(), y->max()})
            QVERIFY(std::isfinite(v));
        // The strict bounds keep CL (10) and UCL (13) inside the plot rather than on its border,
        // even in the row with no values.
        QVERIFY2(y->min() < card->CL && y->max() > card->UCL,
                 qPrintable(QStringLiteral("%1 … %2").arg(y->min()).arg(y->max())));
        for (const QPointF &p : expected)
            QVERIFY(y->min() < p.y() && p.y() < y->max());
        // The x range spans subgroups 1 to N even when the first or last has no value.
        QVERIFY(x->min() < 1 && x->max() > values.size());
        QVERIFY(!chart.ValueAxisLabels().isEmpty());
        // Every subgroup keeps a tip, and only those without a value say "нет значения".
        for (int k = 1; k <= values.size(); ++k) {
            const QString tip = chart.PointTip(k);
            QVERIFY2(tip.startsWith(QStringLiteral("Подгруппа %1: ").arg(k)), qPrintable(tip));
            QCOMPARE(tip.contains(QStringLiteral("нет значения")), !std::isfinite(values[k - 1]));
        }
        // The marker of a point without a value: none.
        chart.MarkCurrentSubGroup(*card, 1);
        // Running number 1 gets a marker only when the first value exists.
        QCOMPARE(chart.Points(TChartSeries::MarkSeries).size(),
                 std::isfinite(values.first()) ? 1 : 0);
    }

    // The report's picture of a card whose first point has no value shows its limits.
    void reportPictureWithoutTheFirstValue()
    {
        // The first subgroup has no value. Counting more than 500 strongly red pixels checks that
        // the limit lines are still drawn in the report's picture.
        auto card = makeCard();
        setResults(*card, TCardType::cardttypeRSpirt,
                   {std::numeric_limits<double>::quiet_NaN(), 1.0, 1.2, 0.9, 1.1});
        card->UCL_P = 12;
        const QImage image = RenderCardChartImage(*card, QSize(680, 400), Qt::white);
        int red = 0;
        for (int py = 0; py < image.height(); ++py)
            for (int px = 0; px < image.width(); ++px) {
                const QColor c = image.pixelColor(px, py);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    ++red;
            }
        QVERIFY2(red > 500, qPrintable(QString::number(red)));
    }

    // The overview's small chart draws the values there are, whichever are missing, also when
    // the card has no limits to draw.
    void miniChartWithoutValues_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QList<double>>("recent");
        QTest::addColumn<double>("ucl");
        QTest::newRow("first missing") << QList<double>{nan, 4, 6, 5} << 10.0;
        QTest::newRow("last missing") << QList<double>{4, 6, 5, nan} << 10.0;
        QTest::newRow("no limits") << QList<double>{nan, 4, 6, 5} << nan;
    }
    void miniChartWithoutValues()
    {
        QFETCH(QList<double>, recent);
        QFETCH(double, ucl);
        TOverviewRow row;
        // The row's recent values are copied in order, NaNs included.
        row.Recent.assign(recent.begin(), recent.end());
        row.UCL = ucl;
        // With a finite UCL of 10, LCL 0 and CL 5 frame the values 4..6. Otherwise all three
        // limits are NaN.
        row.LCL = std::isfinite(ucl) ? 0 : ucl;
        row.CL = std::isfinite(ucl) ? 5 : ucl;
        // The dark threshold of 90 per channel is looser than in the larger pictures. More than 40
        // such pixels in a 160×36 image shows that the values were drawn.
        const QImage image = MiniChartImage(row, QSize(160, 36));
        int dark = 0;
        for (int py = 0; py < image.height(); ++py)
            for (int px = 0; px < image.width(); ++px) {
                const QColor c = image.pixelColor(px, py);
                if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                    ++dark;
            }
        QVERIFY2(dark > 40, qPrintable(QString::number(dark)));
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstCardChart)
#include "tst_card_chart.moc"
