// Calc and GetPrim: the working copy, the statistics, the limits of every card type, the
// spirit card's Cochran rejection, the gas card's standard range, and the Cochran table.
// Expected values are worked out here from the textbook formulas and factor values.

#include "card/card_data_module.h"
#include "card/cochran_table.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <limits>

using Rows = QList<QList<double>>;

namespace {

// The four note texts GetPrim returns for a point beyond a limit: kWarning and kAction for points
// above the warning and action limits, and the *Below pair for points under them. A point inside
// every limit gets an empty string.
const QString kWarning = QStringLiteral("Выше предела предупреждения");
const QString kAction = QStringLiteral("Выше предела действия");
const QString kWarningBelow = QStringLiteral("Ниже предела предупреждения");
const QString kActionBelow = QStringLiteral("Ниже предела действия");

// Puts the values into the card (one inner list per subgroup) and numbers the subgroups.
void setCard(TCardDataModule &dm, TCardType type, int n, const Rows &rows)
{
    // Subgroups and measurements are 1-based in SourceData, so rows[0][0] lands in
    // Data[1].Source[1]. MeasureCount comes from n, not from the row lengths, so a row shorter
    // than n leaves its later positions as the fixture made them.
    dm.SourceData.CardType = type;
    dm.SourceData.MeasureCount = n;
    // The subgroup count is the number of rows. countsBeyondTheModelAreBounded shows that Calc
    // clamps it into 0…MaxSubGroups itself, so no check is made here.
    dm.SourceData.SubGroupCount = static_cast<int>(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        for (int j = 0; j < rows.at(i).size(); ++j)
            dm.SourceData.Data[i + 1].Source[j + 1] = rows.at(i).at(j);
}

// Does the same two steps as a full recalculation. FillSubGroupIndex gives each switched-on
// subgroup its running number in SourceData.SubGroupIndex (checked in
// workingCopyLeavesTheCardAlone), and then Calc builds CalcData and every result from it.
void calc(TCardDataModule &dm)
{
    dm.FillSubGroupIndex();
    dm.Calc();
}

// --- reference statistics ---

double mean(const QList<double> &x)
{
    // Plain arithmetic mean; it needs a non-empty list, since an empty one gives 0/0.
    double s = 0;
    for (double v : x)
        s += v;
    return s / x.size();
}

double range(const QList<double> &x)
{
    // Largest minus smallest, for example {1, 2, 4} gives 3. Like mean, it needs a non-empty list.
    return *std::max_element(x.begin(), x.end()) - *std::min_element(x.begin(), x.end());
}

// Sample standard deviation with n − 1 in the denominator. For {1, 2, 4} the mean is 7/3 and the
// squared deviations sum to 14/3, so the result is √(14/3 / 2) = 1.528. A single value gives 0/0,
// so it needs two or more values.
double stdDev(const QList<double> &x)
{
    const double m = mean(x);
    double s = 0;
    for (double v : x)
        s += (v - m) * (v - m);
    return std::sqrt(s / (x.size() - 1));
}

// Relative range in per cent of the mean: {2, 2, 5} gives 3·100/3 = 100. For a mean that is not
// positive it returns range·100, while the card gives NaN there (see relativeRange). For that
// reason the reference data keeps every mean positive.
double relRange(const QList<double> &x)
{
    const double m = mean(x);
    return m > 0 ? range(x) * 100 / m : range(x) * 100;
}

// Averages a per-subgroup statistic over the rows, which is the reference for the card's global
// values: meanOf(rows, range) is R̄ and meanOf(rows, stdDev) is s̄. It needs at least one row.
template <typename F> double meanOf(const Rows &rows, F f)
{
    double s = 0;
    for (const auto &r : rows)
        s += f(r);
    return s / rows.size();
}

// Deterministic spread-out values around `base`.
Rows sampleRows(int count, int n, double base, double step)
{
    // The offset index (i·7 + j·5 + (i·j) mod 3) mod 11 − 5 runs from −5 to 5, so every value lies
    // within base ± 5·step. For example, i = 1, j = 1 gives 13 mod 11 − 5 = −3, that is base −
    // 3·step. Fixed arithmetic keeps the expected limits the same on every run.
    Rows rows;
    for (int i = 0; i < count; ++i) {
        QList<double> r;
        for (int j = 0; j < n; ++j)
            r << base + step * ((i * 7 + j * 5 + (i * j) % 3) % 11 - 5);
        rows << r;
    }
    return rows;
}

// A pair of results around `centre` whose relative range is w per cent.
QList<double> pairWithRelRange(double centre, double w)
{
    // The two results sit symmetrically about centre, so their mean is centre and their range
    // centre·w/100, which makes the relative range exactly w. Centre 40 with w = 1 gives 39.8 and
    // 40.2: range 0.4, and 0.4·100/40 = 1 %.
    return {centre * (1 - w / 200), centre * (1 + w / 200)};
}

} // namespace

// Each slot is one QtTest function, and a slot with a _data twin runs once for each row that twin
// adds. Every test builds a fresh card module through fixtures::cardModuleIn inside the one shared
// temporary directory.
class TestCardCalc : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function. The directory itself is made once, together
    // with the object, so this check only stops a test from running when the directory could not
    // be created.
    void init() { QVERIFY(m_dir.isValid()); }

    void limits_data();
    void limits();
    void meanChartZones_data();
    void meanChartZones();
    void cardStatistics();
    void spreadWithStandardValues_data();
    void spreadWithStandardValues();
    void workingCopyLeavesTheCardAlone();
    void spirit_data();
    void spirit();
    void spiritWithTypedSigma();
    void spiritTwoSubgroupsRejectOnce();
    void gasNotes_data();
    void gasNotes();
    void missingValues();
    void gasStandardRange_data();
    void gasStandardRange();
    void allSubgroupsExcluded_data();
    void allSubgroupsExcluded();
    void relativeRange_data();
    void relativeRange();
    void unusedTypesKeepCentreLine_data();
    void unusedTypesKeepCentreLine();
    void countsBeyondTheModelAreBounded();
    void getPrim_data();
    void getPrim();
    void getPrimOutsideTheCard();
    void pointState_data();
    void pointState();
    void pointStateWithoutLimits();
    void pointStateWords_data();
    void pointStateWords();
    void emptyStandardRange_data();
    void emptyStandardRange();
    void cochranKnownValues_data();
    void cochranKnownValues();
    void cochranFormulaMatchesTable();
    void cochranBeyondTheTable();
    void spiritCochranRepeatsWithTheRemainingPairs();

private:
    // Created with the test object and removed when the object is destroyed; every card module of
    // every test is placed in it.
    QTemporaryDir m_dir;
};

// Columns: the card type code (converted with ConvertCardType), the subgroup size n, whether
// standard values are given, X0, σ0, whether the range is relative, the data, and the five
// expected lines CL, UCL, LCL, UCL_P and LCL_P. A zero expected warning limit stands for a card
// type with no warning limits or for a limit clipped at zero.
void TestCardCalc::limits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("s0");
    QTest::addColumn<bool>("rInPercent");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<double>("cl");
    QTest::addColumn<double>("ucl");
    QTest::addColumn<double>("lcl");
    QTest::addColumn<double>("uclP");
    QTest::addColumn<double>("lclP");

    // Six data sets with different subgroup sizes and levels, one for each n from 1 to 6, so each
    // row exercises the factors for its own n.
    const Rows r2 = sampleRows(12, 2, 5.0, 0.1);
    const Rows r3 = sampleRows(10, 3, 20.0, 0.3);
    const Rows r4 = sampleRows(15, 4, 8.0, 0.2);
    const Rows r5 = sampleRows(9, 5, 100.0, 1.5);
    const Rows r6 = sampleRows(11, 6, 3.0, 0.05);
    const Rows r1 = sampleRows(14, 1, 50.0, 0.4);

    // Range card with σ0: d2·σ0, D1/D2·σ0 and the warning factors d2 ∓ 2·d3.
    double s0 = 0.4;
    // For n = 2, CL = d2·σ0 = 1.128·0.4 = 0.4512 and UCL = D2·σ0 = 1.4744; D1 is 0, so LCL = 0.
    // The upper warning factor 2.834 is 1.128 + 2·0.853. The lower one, 1.128 − 1.706, is negative
    // and so shows as 0.
    QTest::newRow("R, σ0, n=2") << 1 << 2 << true << 0.0 << s0 << false << r2 << 1.128 * s0
                                << 3.686 * s0 << 0.0 << 2.834 * s0 << 0.0;
    // For n = 5, d3 = 0.864, so the warning factors are 2.326 ± 1.728, which gives 4.054 and
    // 0.598. Both are positive, so both are kept, and UCL = D2·σ0 = 4.918·0.4.
    QTest::newRow("R, σ0, n=5") << 1 << 5 << true << 0.0 << s0 << false << r5 << 2.326 * s0
                                << 4.918 * s0 << 0.0 << 4.054 * s0 << 0.598 * s0;
    // n = 6: d2 = 2.534, d3 = 0.848.
    QTest::newRow("R, σ0, n=6") << 1 << 6 << true << 0.0 << s0 << false << r6 << 2.534 * s0
                                << 5.078 * s0 << 0.0 << (2.534 + 2 * 0.848) * s0
                                << (2.534 - 2 * 0.848) * s0;
    // A negative σ0 still gives upper ≥ lower.
    QTest::newRow("R, negative σ0, n=4") << 1 << 4 << true << 0.0 << -1.0 << false << r4 << -2.059
                                         << 0.0 << -4.698 << -0.299 << -3.819;
    // In the negative σ0 row above, D1·σ0 = 0 and D2·σ0 = −4.698 swap places, so 0 becomes UCL and
    // −4.698 becomes LCL; the warning pair −0.299 and −3.819 swaps the same way. Here wBar is the
    // mean relative range, and with RInPercent the range card's lines are W̄ and D4(4)·W̄ =
    // 2.282·W̄, with no lower or warning limits.
    const double wBar = meanOf(r4, relRange);
    QTest::newRow("R, n=4, relative")
        << 1 << 4 << false << 0.0 << 0.0 << true << r4 << wBar << 2.282 * wBar << 0.0 << 0.0 << 0.0;
    // rBar3 is R̄ over the absolute ranges. D4(3) = 2.574 and D3(3) = 0, so the lower limit is 0.
    const double rBar3 = meanOf(r3, range);
    QTest::newRow("R, n=3, absolute") << 1 << 3 << false << 0.0 << 0.0 << false << r3 << rBar3
                                      << 2.574 * rBar3 << 0.0 << 0.0 << 0.0;

    // x5 is the grand mean X̿ and rBar5 is R̄. The mean chart's limits are X̿ ± A2·R̄ with A2(5) =
    // 0.577, and the chart has no warning limits, hence the two zeros.
    const double x5 = meanOf(r5, mean);
    const double rBar5 = meanOf(r5, range);
    QTest::newRow("X, n=5") << 0 << 5 << false << 0.0 << 0.0 << false << r5 << x5
                            << x5 + 0.577 * rBar5 << x5 - 0.577 * rBar5 << 0.0 << 0.0;
    // The mean chart uses the absolute range even when the relative one is asked for.
    QTest::newRow("X, n=5, relative asked")
        << 0 << 5 << false << 0.0 << 0.0 << true << r5 << x5 << x5 + 0.577 * rBar5
        << x5 - 0.577 * rBar5 << 0.0 << 0.0;
    // With X0 and σ0 given, the limits are X0 ± A·σ0, where A(3) = 3/√3 = 1.732. So 20.5 ± 0.3464
    // gives 20.8464 and 20.1536.
    QTest::newRow("X, X0 and σ0, n=3") << 0 << 3 << true << 20.5 << 0.2 << false << r3 << 20.5
                                       << 20.5 + 1.732 * 0.2 << 20.5 - 1.732 * 0.2 << 0.0 << 0.0;
    // Single values with σ0 given: X0 ± 3σ0.
    QTest::newRow("X, X0 and σ0, n=1")
        << 0 << 1 << true << 50.0 << 0.4 << false << r1 << 50.0 << 51.2 << 48.8 << 0.0 << 0.0;

    // The s chart with σ0 has CL = c4·σ0, here 0.9515·0.3 for n = 6, and limits B6·σ0 and B5·σ0.
    // For n = 3, B5 is 0, so the lower limit is 0.
    QTest::newRow("s, σ0, n=6") << 2 << 6 << true << 0.0 << 0.3 << false << r6 << 0.9515 * 0.3
                                << 1.874 * 0.3 << 0.029 * 0.3 << 0.0 << 0.0;
    QTest::newRow("s, σ0, n=3") << 2 << 3 << true << 0.0 << 0.3 << false << r3 << 0.8862 * 0.3
                                << 2.276 * 0.3 << 0.0 << 0.0 << 0.0;
    // Without σ0 the s chart uses s̄, the mean of the sample standard deviations, with the factors
    // B4 and B3: 1.970 and 0.030 for n = 6, and 2.266 and 0 for n = 4.
    const double sBar6 = meanOf(r6, stdDev);
    QTest::newRow("s, n=6") << 2 << 6 << false << 0.0 << 0.0 << false << r6 << sBar6
                            << 1.970 * sBar6 << 0.030 * sBar6 << 0.0 << 0.0;
    const double sBar4 = meanOf(r4, stdDev);
    QTest::newRow("s, n=4") << 2 << 4 << false << 0.0 << 0.0 << false << r4 << sBar4
                            << 2.266 * sBar4 << 0.0 << 0.0 << 0.0;

    // A gas card with X0 = 10 and σ0 = 0.5 has action limits X0 ± 3σ0 = 8.5…11.5 and warning
    // limits X0 ± 2σ0 = 9…11.
    QTest::newRow("gas, X0=10, σ0=0.5")
        << 4 << 1 << true << 10.0 << 0.5 << false << r1 << 10.0 << 11.5 << 8.5 << 11.0 << 9.0;
    // Without standard values, the gas card treats the first value of every subgroup as one
    // series. CL is the series mean and the limits are that mean ± 3s and ± 2s, where s is the
    // sample deviation over the series.
    QList<double> single;
    for (const auto &r : r1)
        single << r.at(0);
    const double g = mean(single);
    const double s = stdDev(single);
    QTest::newRow("gas, estimates") << 4 << 1 << false << 0.0 << 0.0 << false << r1 << g
                                    << g + 3 * s << g - 3 * s << g + 2 * s << g - 2 * s;
}

// Loads one row into a fresh card, copies the standard-value settings into SourceData and
// recalculates. The five lines are compared fuzzily because the expected and computed values reach
// the same number by different floating-point steps.
void TestCardCalc::limits()
{
    QFETCH(int, type);
    QFETCH(int, n);
    QFETCH(bool, known);
    QFETCH(double, x0);
    QFETCH(double, s0);
    QFETCH(bool, rInPercent);
    QFETCH(Rows, rows);
    const auto dm = fixtures::cardModuleIn(m_dir);
    // The int code goes through ConvertCardType, so the data rows can name card types as plain
    // numbers.
    setCard(*dm, TCardDataModule::ConvertCardType(type), n, rows);
    dm->SourceData.StandartYes = known;
    dm->SourceData.Standart_X = x0;
    dm->SourceData.Standart_S = s0;
    dm->SourceData.RInPercent = rInPercent;
    calc(*dm);
    QFETCH(double, cl);
    QFETCH(double, ucl);
    QFETCH(double, lcl);
    QFETCH(double, uclP);
    QFETCH(double, lclP);
    FUZZY_COMPARE(dm->CL, cl);
    FUZZY_COMPARE(dm->UCL, ucl);
    FUZZY_COMPARE(dm->LCL, lcl);
    FUZZY_COMPARE(dm->UCL_P, uclP);
    FUZZY_COMPARE(dm->LCL_P, lclP);
}

// Runs the zone check once on estimated limits and once on X0 and σ0.
void TestCardCalc::meanChartZones_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("estimates") << false;
    QTest::newRow("standard values") << true;
}

// Checks the six zone lines of a mean card, which split each half of the control band into three
// equal parts.
void TestCardCalc::meanChartZones()
{
    QFETCH(bool, known);
    const Rows rows = sampleRows(9, 5, 100.0, 1.5);
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeX, 5, rows);
    dm->SourceData.StandartYes = known;
    dm->SourceData.Standart_X = 101.0;
    dm->SourceData.Standart_S = 2.0;
    calc(*dm);
    // With standard values the zones are built around X0, otherwise around the grand mean. For the
    // known case, h = 1.342·2/3 = 0.8947, so C1Zone = 101.895, B1Zone = 102.789 and A1Zone =
    // 103.684, which is the UCL.
    const double centre = known ? 101.0 : meanOf(rows, mean);
    // A third of the control band: A(5)·σ0 / 3 or A2(5)·R̄ / 3.
    const double h = known ? 1.342 * 2.0 / 3 : 0.577 * meanOf(rows, range) / 3;
    FUZZY_COMPARE(dm->C1Zone, centre + h);
    FUZZY_COMPARE(dm->B1Zone, centre + 2 * h);
    FUZZY_COMPARE(dm->A1Zone, centre + 3 * h);
    FUZZY_COMPARE(dm->C2Zone, centre - h);
    FUZZY_COMPARE(dm->B2Zone, centre - 2 * h);
    FUZZY_COMPARE(dm->A2Zone, centre - 3 * h);
    // The outer edges of the A zones are the control limits themselves.
    FUZZY_COMPARE(dm->A1Zone, dm->UCL);
    FUZZY_COMPARE(dm->A2Zone, dm->LCL);
}

// Subgroup 2 holds values two orders of magnitude larger than the rest, so if any of it reached a
// result, that result would differ at once from the reference.
void TestCardCalc::cardStatistics()
{
    // A mean card of 5 subgroups of 3, subgroup 2 switched off.
    const Rows all = {{1, 2, 4}, {100, 200, 300}, {2, 2, 5}, {3, 1, 2}, {4, 6, 5}};
    // used lists the subgroups Calc is expected to keep, in card order; working result k
    // corresponds to used[k − 1].
    const Rows used = {all[0], all[2], all[3], all[4]};
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeX, 3, all);
    // Exclude is the analyst's switch: the subgroup stays in the card but leaves CalcData, which
    // is why the working count drops to 4.
    dm->SourceData.Data[2].Exclude = true;
    calc(*dm);

    QCOMPARE(dm->CalcData.SubGroupCount, 4);
    for (int k = 1; k <= 4; ++k) {
        const QList<double> &x = used.at(k - 1);
        FUZZY_COMPARE(dm->ResultData[k].Calc_Average, mean(x));
        FUZZY_COMPARE(dm->ResultData[k].Calc_StdDev, stdDev(x));
        FUZZY_COMPARE(dm->ResultData[k].Calc_Diapason, range(x));
        // Worked for {1, 2, 4}: mean 7/3, range 3, relative range 300/(7/3) = 128.6 %, and its
        // square about 16 530.
        FUZZY_COMPARE(dm->ResultData[k].Calc_DiapasonPer, relRange(x));
        FUZZY_COMPARE(dm->ResultData[k].Calc_DiapasonPerSqr, relRange(x) * relRange(x));
    }
    const double g = meanOf(used, mean);
    FUZZY_COMPARE(dm->GlobalAverage, g);
    FUZZY_COMPARE(dm->GlobalDiapason, meanOf(used, range));
    FUZZY_COMPARE(dm->GlobalDiapasonPer, meanOf(used, relRange));
    FUZZY_COMPARE(dm->GlobalDiapasonPerSqr,
                  meanOf(used, [](const QList<double> &x) { return std::pow(relRange(x), 2); }));
    FUZZY_COMPARE(dm->GlobalStdDev, meanOf(used, stdDev));
    // The sums are the means times the number of subgroups kept, which is 4.
    FUZZY_COMPARE(dm->SummaDiapason, 4 * meanOf(used, range));
    FUZZY_COMPARE(dm->SummaDiapasonPer, 4 * meanOf(used, relRange));
    // Sums per measurement position, over all six positions.
    FUZZY_COMPARE(dm->GlobalMeasureX[1], 1.0 + 2 + 3 + 4);
    FUZZY_COMPARE(dm->GlobalMeasureX[2], 2.0 + 2 + 1 + 6);
    FUZZY_COMPARE(dm->GlobalMeasureX[3], 4.0 + 5 + 2 + 5);
    // Position 4 has no values on a card of three measurements, so its sum stays 0.
    FUZZY_COMPARE(dm->GlobalMeasureX[4], 0.0);

    // Spread of the means with n·m − 1 = 11 degrees of freedom.
    double ss = 0;
    for (const auto &x : used)
        ss += std::pow(mean(x) - g, 2);
    FUZZY_COMPARE(dm->XGlobalStdDev, std::sqrt(ss / 11));
    FUZZY_COMPARE(dm->XGlobalStdDevOtn, std::sqrt(ss / 11) * 100 / g);
    // The same 11 degrees of freedom apply to the spread of the absolute ranges and of the
    // relative ranges around their own means.
    double sr = 0;
    double sw = 0;
    for (const auto &x : used) {
        sr += std::pow(range(x) - meanOf(used, range), 2);
        sw += std::pow(relRange(x) - meanOf(used, relRange), 2);
    }
    FUZZY_COMPARE(dm->RGlobalStdDev, std::sqrt(sr / 11));
    FUZZY_COMPARE(dm->RGlobalStdDevPer, std::sqrt(sw / 11));
    // O_StdDev is a spirit-card figure (see spirit); a mean card is expected to leave it at 0.
    QCOMPARE(dm->O_StdDev, 0.0);
}

// When σ0 is known, XGlobalStdDevOtn is σ0 in per cent of X0 if X0 > 0, for example 0.5·100/8 =
// 6.25. For X0 of zero or below it is 0 rather than a division by X0.
void TestCardCalc::spreadWithStandardValues_data()
{
    QTest::addColumn<double>("x0");
    QTest::addColumn<double>("expectedOtn");
    QTest::newRow("X0 > 0") << 8.0 << 0.5 * 100 / 8.0;
    QTest::newRow("X0 = 0") << 0.0 << 0.0;
    QTest::newRow("X0 < 0") << -8.0 << 0.0;
}

void TestCardCalc::spreadWithStandardValues()
{
    QFETCH(double, x0);
    QFETCH(double, expectedOtn);
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeXGas, 1, sampleRows(6, 1, 8.0, 0.3));
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_X = x0;
    dm->SourceData.Standart_S = 0.5;
    calc(*dm);
    // With standard values the spread reported is σ0 itself, exactly, not an estimate from the six
    // values.
    QCOMPARE(dm->XGlobalStdDev, 0.5);
    FUZZY_COMPARE(dm->XGlobalStdDevOtn, expectedOtn);
}

// Calc works on CalcData, a compacted copy of SourceData, and has to leave the card as it was
// typed. The spirit card switches its working copy onto its own σ, yet the card's flags, σ and
// subgroups must compare equal afterwards.
void TestCardCalc::workingCopyLeavesTheCardAlone()
{
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeRSpirt, 2, sampleRows(6, 2, 10.0, 0.2));
    dm->SourceData.Data[3].Exclude = true;
    dm->SourceData.Data[5].Etalon = true; // a stale flag is not carried into the copy
    dm->SourceData.Standart_S = 1.0;
    dm->FillSubGroupIndex();
    // A value copy taken after FillSubGroupIndex, so the index written by that call is part of
    // what must survive Calc.
    const TMeasure before = dm->SourceData;
    dm->Calc();
    // StandartYes stays false and Standart_S stays 1.0 in the card, although CalcData ends with
    // StandartYes true.
    QCOMPARE(dm->SourceData.StandartYes, false);
    QCOMPARE(dm->SourceData.Standart_S, 1.0);
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(dm->SourceData.Data[i], before.Data[i]);
    // Six subgroups minus the excluded third leave five in the working copy.
    QCOMPARE(dm->CalcData.SubGroupCount, 5);
    const int positions[] = {1, 2, 4, 5, 6};
    for (int k = 1; k <= 5; ++k) {
        const int i = positions[k - 1];
        // Each working subgroup must equal its card subgroup with Etalon cleared, so that flag is
        // the only field allowed to differ between the two.
        QCOMPARE(dm->CalcData.Data[k], [&] {
            TSubGroupData copy = before.Data[i];
            copy.Etalon = false;
            return copy;
        }());
        // The working copy knows each subgroup's number in the card.
        QCOMPARE(dm->CalcData.SubGroupIndex[k], i);
        // The two indexes are inverses of each other, linking card position i and working number
        // k. For example, card subgroup 4 is working subgroup 3 because card subgroup 3 is
        // switched off.
        QCOMPARE(before.SubGroupIndex[i], k);
        QCOMPARE(dm->CalcData.Data[k].Etalon, false);
    }
    // The spirit card always ends on the σ-known branch with its own σ.
    QCOMPARE(dm->CalcData.StandartYes, true);
}

// The statistic behind rejected is C = max w² / Σ w² over the pairs still in play. It is compared
// with cochran::CriticalValue(pairs, 2), and pairs above it are dropped from σ one at a time.
void TestCardCalc::spirit_data()
{
    QTest::addColumn<QList<double>>("w");     // relative range of each pair, %
    QTest::addColumn<QList<int>>("rejected"); // card positions of the pairs left out of σ
    QTest::addColumn<QList<int>>("excluded"); // pairs switched off by the analyst

    // Builds a list of count pairs, all with relative range w.
    const auto ranges = [](int count, double w) { return QList<double>(count, w); };

    // Equal ranges give C = 1/20 = 0.05, far below 0.389, so nothing is dropped.
    QTest::newRow("20 equal") << ranges(20, 1.0) << QList<int>{} << QList<int>{};
    QList<double> one = ranges(20, 1.0);
    one[6] = 20.0; // C = 400/419 > 0.389, then 1/19 < 0.389
    QTest::newRow("one outlier") << one << QList<int>{7} << QList<int>{};
    QList<double> two = ranges(20, 1.0);
    two[2] = 15.0;
    two[11] = 20.0;
    // First round: 400/(400 + 225 + 18) = 0.622 > 0.389, which drops pair 12. Over the remaining
    // 19 pairs, 225/243 = 0.926 > 0.403 drops pair 3, and then 1/18 stays below the critical
    // value. The list gives the order of rejection, though the check only asks whether a pair is
    // in it.
    QTest::newRow("two outliers") << two << QList<int>{12, 3} << QList<int>{};
    QList<double> mild = ranges(20, 1.0);
    mild[4] = 3.0; // C = 9/28 = 0.321 < 0.389
    QTest::newRow("mild pair kept") << mild << QList<int>{} << QList<int>{};
    // Excluded pairs are not part of N: 21 pairs with one off is a 20-pair test.
    QList<double> off = ranges(21, 1.0);
    off[0] = 50.0;
    off[6] = 20.0;
    // Pair 1 (w = 50) is switched off, so it neither counts in N nor enters C. The remaining 20
    // pairs are the one-outlier case shifted by one position, and pair 7 is dropped again.
    QTest::newRow("excluded pair") << off << QList<int>{7} << QList<int>{1};
    // With two pairs the critical value is 1.0 by convention (see cochranKnownValues). C = 25/26 =
    // 0.96 stays under it, so neither pair is dropped.
    QTest::newRow("two pairs: critical 1.0")
        << QList<double>{1.0, 5.0} << QList<int>{} << QList<int>{};
    // C = 100/102 > 0.967, then 1/2 < 0.967.
    QTest::newRow("three pairs") << QList<double>{1.0, 1.0, 10.0} << QList<int>{3} << QList<int>{};
    // With all ranges zero, nothing is dropped and the expected σ is √(0/20) = 0.
    QTest::newRow("all zero") << ranges(10, 0.0) << QList<int>{} << QList<int>{};
    // 100 pairs: the critical value 0.116 lies beyond the table; C = 16/115 = 0.139.
    QList<double> many = ranges(100, 1.0);
    many[49] = 4.0;
    // C = 16/(16 + 99) = 0.139 exceeds the formula value 0.116 for 100 pairs, so pair 50 is
    // dropped; after that, 1/99 stays far below.
    QTest::newRow("100 pairs") << many << QList<int>{50} << QList<int>{};
}

// Builds one pair per w, centred at 40, 43, 46, …, so the relative ranges carry the test and the
// levels do not. It then applies the exclusions, recalculates, and rebuilds σ, the chart figures
// and each point's note from w alone.
void TestCardCalc::spirit()
{
    QFETCH(QList<double>, w);
    QFETCH(QList<int>, rejected);
    QFETCH(QList<int>, excluded);
    Rows rows;
    for (int i = 0; i < w.size(); ++i)
        rows << pairWithRelRange(40.0 + 3 * i, w.at(i));
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeRSpirt, 2, rows);
    for (int i : excluded)
        dm->SourceData.Data[i].Exclude = true;
    calc(*dm);

    // Expected: σ from the pairs kept, the chart from all pairs that take part.
    double sumKept = 0;
    int kept = 0;
    double sumAll = 0;
    int N = 0;
    QList<double> charted;
    for (int i = 1; i <= w.size(); ++i) {
        if (excluded.contains(i))
            continue;
        ++N;
        sumAll += w.at(i - 1);
        charted << w.at(i - 1);
        if (!rejected.contains(i)) {
            sumKept += w.at(i - 1) * w.at(i - 1);
            ++kept;
        }
    }
    // σ comes from the kept pairs as √(Σ w² / 2k). For "one outlier" the 19 kept pairs give
    // √(19/38) = 0.7071, so CL = 0.798, UCL = 2.606 and UCL_P = 2.004, and pair 7 at 20 % is an
    // action point.
    const double sigma = std::sqrt(sumKept / (2 * kept));
    QCOMPARE(dm->CalcData.SubGroupCount, N);
    FUZZY_COMPARE(dm->CalcData.Standart_S, sigma);
    QCOMPARE(dm->CalcData.StandartYes, true);
    // The chart and its overall figures use every switched-on pair, rejected ones included; only σ
    // leaves them out. O_StdDev is W̄/d2 with d2(2) = 1.128, so "one outlier" gives (19 +
    // 20)/20/1.128 = 1.729.
    FUZZY_COMPARE(dm->GlobalDiapasonPer, sumAll / N);
    FUZZY_COMPARE(dm->O_StdDev, sumAll / N / 1.128);
    FUZZY_COMPARE(dm->CL, 1.128 * sigma);
    FUZZY_COMPARE(dm->UCL, 3.686 * sigma);
    FUZZY_COMPARE(dm->UCL_P, 2.834 * sigma);
    // A spirit card of pairs has no lower lines: D1(2) is 0, and d2 − 2·d3 is negative.
    QCOMPARE(dm->LCL, 0.0);
    QCOMPARE(dm->LCL_P, 0.0);
    for (int k = 1; k <= N; ++k) {
        const double v = charted.at(k - 1);
        FUZZY_COMPARE_TOL(dm->ResultData[k].Calc_DiapasonPer, v, 1e-9);
        // Notes use strict comparison: a w above UCL is an action point, a w above UCL_P only a
        // warning, and anything else gets no note.
        const QString note = v > 3.686 * sigma ? kAction : v > 2.834 * sigma ? kWarning : QString();
        QCOMPARE(dm->GetPrim(k), note);
    }
}

// A σ typed in by the analyst is used as it stands, and the limits are built from it: CL 0.902,
// UCL 2.949, UCL_P 2.267. Pair 7 at 20 % is therefore an action point, pair 1 at 1 % is not, and
// O_StdDev still comes from all the pairs.
void TestCardCalc::spiritWithTypedSigma()
{
    QList<double> w(20, 1.0);
    w[6] = 20.0;
    Rows rows;
    for (int i = 0; i < w.size(); ++i)
        rows << pairWithRelRange(40.0 + 3 * i, w.at(i));
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeRSpirt, 2, rows);
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_S = 0.8;
    calc(*dm);
    QCOMPARE(dm->CalcData.Standart_S, 0.8);
    FUZZY_COMPARE(dm->CL, 1.128 * 0.8);
    FUZZY_COMPARE(dm->UCL, 3.686 * 0.8);
    FUZZY_COMPARE(dm->UCL_P, 2.834 * 0.8);
    FUZZY_COMPARE(dm->O_StdDev, (19 + 20.0) / 20 / 1.128);
    QCOMPARE(dm->GetPrim(7), kAction);
    QCOMPARE(dm->GetPrim(1), QString());
}

// 20 pairs: one clear outlier, then a second pair at C = 0.395. That lies above the critical
// value of 20 pairs (0.389) but below the one of the 19 that remain (0.403): the test, repeated
// with the remaining pairs, keeps it (σ = √((11.752 + 18) / 38) = 0.885, not 0.707).
void TestCardCalc::spiritCochranRepeatsWithTheRemainingPairs()
{
    // The two critical values this scenario rests on, read from the table: first for 20 pairs,
    // then for the 19 left after the first rejection.
    QCOMPARE(cochran::CriticalValue(20, 2), 0.389);
    QCOMPARE(cochran::CriticalValue(19, 2), 0.403);
    // Chosen so that w²/(w² + 18) = 0.395 once the first pair is gone, which gives w² =
    // 0.395·18/0.605 = 11.752. Before that, 100/(100 + 11.752 + 18) = 0.771 rejects the first
    // pair.
    const double second = 0.395 * 18 / 0.605; // w² of the second pair: C = 0.395 after the first
    Rows rows;
    rows << pairWithRelRange(100.0, 10.0) << pairWithRelRange(100.0, std::sqrt(second));
    for (int i = 0; i < 18; ++i)
        rows << pairWithRelRange(100.0, 1.0);
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeRSpirt, 2, rows);
    calc(*dm);
    // σ comes from the second pair and the 18 equal ones, 19 kept pairs in all: √(29.752/38).
    FUZZY_COMPARE_TOL(dm->CalcData.Standart_S, std::sqrt((second + 18) / 38), 1e-6);
    FUZZY_COMPARE_TOL(dm->CalcData.Standart_S, 0.885, 1e-3);
}

// Triples use the n = 3 factors: d2 = 1.693, D2 = 4.358, and d2 + 2·d3 = 1.693 + 2·0.888 = 3.469.
void TestCardCalc::spiritTwoSubgroupsRejectOnce()
{
    // Two triples (critical value 0.975): C = 100/101 rejects the second; with fewer than
    // three subgroups the test is not repeated, so the first stays in σ.
    const auto triple = [](double centre, double w) {
        // A symmetric triple has mean centre and range centre·w/100, so its relative range is w,
        // just as with pairs.
        return QList<double>{centre * (1 - w / 200), centre, centre * (1 + w / 200)};
    };
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeRSpirt, 3, Rows{triple(30.0, 1.0), triple(50.0, 10.0)});
    calc(*dm);
    // Only the first triple is kept, so σ = √(1²/(2·1)) = 0.707. The rejected second triple still
    // counts in O_StdDev = 5.5/1.693 = 3.249.
    const double sigma = std::sqrt(1.0 / 2);
    FUZZY_COMPARE(dm->CalcData.Standart_S, sigma);
    FUZZY_COMPARE(dm->CL, 1.693 * sigma);
    FUZZY_COMPARE(dm->UCL, 4.358 * sigma);
    FUZZY_COMPARE(dm->UCL_P, 3.469 * sigma);
    FUZZY_COMPARE(dm->O_StdDev, (1.0 + 10.0) / 2 / 1.693);
}

// Notes on a gas card with X0 = 10 and σ0 = 0.5 (warning 9…11, action 8.5…11.5). A value exactly
// on a limit gets the note of the band inside it, so 11.0 gets no note and 11.5 only a warning.
void TestCardCalc::gasNotes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("note");

    QTest::newRow("10") << 10.0 << QString();
    QTest::newRow("11.0: on the warning limit") << 11.0 << QString();
    QTest::newRow("11.2") << 11.2 << kWarning;
    QTest::newRow("11.5: on the action limit") << 11.5 << kWarning;
    QTest::newRow("11.6") << 11.6 << kAction;
    // Below the centre the same bands hold: 8.9 passes only the lower warning limit 9, while 8.4
    // also passes the action limit 8.5.
    QTest::newRow("8.9") << 8.9 << kWarningBelow;
    QTest::newRow("8.4") << 8.4 << kActionBelow;
}

// A value that is not there leaves its subgroup out of the calculation: no point, no note, and
// the limits come from the values there are.
void TestCardCalc::missingValues()
{
    // Subgroups 2 and 4 each hold a NoValue, so only subgroups 1 and 3 reach CalcData. That gives
    // X̿ = (1.5 + 5.5)/2 = 3.5, and both ranges are 1.
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeX, 2, Rows{{1, 2}, {3, NoValue}, {5, 6}, {NoValue, NoValue}});
    calc(*dm);
    QCOMPARE(dm->CalcData.SubGroupCount, 2);
    FUZZY_COMPARE(dm->GlobalAverage, (1.5 + 5.5) / 2);
    FUZZY_COMPARE(dm->GlobalDiapason, 1.0);
    // Working subgroup 2 is card subgroup 3, because the dropped card subgroup 2 leaves a gap in
    // the numbering.
    QCOMPARE(dm->CalcData.SubGroupIndex[2], 3);
    // Missing values must not reach the per-position sums.
    for (int j = 1; j <= MaxMeasures; ++j)
        QVERIFY(std::isfinite(dm->GlobalMeasureX[j]));
    // A new card of 5 × 3 with nothing typed yet: nothing to compute, no limits below zero.
    const auto empty = fixtures::cardModuleIn(m_dir);
    // The card claims five subgroups of three, but no Source value is written, so every subgroup
    // counts as missing and nothing reaches CalcData.
    empty->SourceData.CardType = TCardType::cardttypeX;
    empty->SourceData.SubGroupCount = 5;
    empty->SourceData.MeasureCount = 3;
    calc(*empty);
    QCOMPARE(empty->CalcData.SubGroupCount, 0);
    QCOMPARE(empty->LCL, 0.0);
    QCOMPARE(empty->UCL, 0.0);
}

// The middle of three gas values is judged against limits built from X0 and σ0; the first value,
// 9.7, lies inside every band in each row.
void TestCardCalc::gasNotes()
{
    QFETCH(double, value);
    QFETCH(QString, note);
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeXGas, 1, Rows{{9.7}, {value}, {10.2}});
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_X = 10.0;
    dm->SourceData.Standart_S = 0.5;
    calc(*dm);
    // Compared exactly, because with these numbers 10 ± 1.5 and 10 ± 1.0 come out as exact binary
    // values.
    QCOMPARE(dm->UCL, 11.5);
    QCOMPARE(dm->LCL, 8.5);
    QCOMPARE(dm->UCL_P, 11.0);
    QCOMPARE(dm->LCL_P, 9.0);
    QCOMPARE(dm->GetPrim(2), note);
    QCOMPARE(dm->GetPrim(1), QString());
}

// Columns: the switched-off subgroups, whether a standard range is asked for and its bounds,
// whether X0 and σ0 are given, the card positions the statistics should come from, and whether the
// range ends up in force in CalcData.
void TestCardCalc::gasStandardRange_data()
{
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<bool>("withRange");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QList<int>>("positions"); // card positions the statistics come from
    QTest::addColumn<bool>("rangeInForce");

    const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8};
    // With range 3…5, CL and the limits come from 10.6, 11.3 and 10.9 only: mean 10.933, s =
    // 0.351, UCL = 11.987.
    QTest::newRow("3…5") << QList<int>{} << true << 3 << 5 << false << QList<int>{3, 4, 5} << true;
    // A switched-off subgroup outside the range changes nothing in the statistics. One inside it
    // (4 off) shrinks the range to positions 3 and 5.
    QTest::newRow("3…5, 2 off") << QList<int>{2} << true << 3 << 5 << false << QList<int>{3, 4, 5}
                                << true;
    QTest::newRow("3…5, 4 off") << QList<int>{4} << true << 3 << 5 << false << QList<int>{3, 5}
                                << true;
    // A range of a single subgroup, or one covering the whole card, is not kept in force: the
    // statistics use every switched-on subgroup. For start = end the bounds are also reset to 1…8.
    QTest::newRow("start = end") << QList<int>{} << true << 4 << 4 << false << all << false;
    QTest::newRow("1…count") << QList<int>{} << true << 1 << 8 << false << all << false;
    QTest::newRow("1…count, 6 off")
        << QList<int>{6} << true << 1 << 8 << false << QList<int>{1, 2, 3, 4, 5, 7, 8} << false;
    // A range that is set but switched off, or given together with standard values, is left
    // unused; with X0 and σ0 the lines come from those values.
    QTest::newRow("switched off") << QList<int>{} << false << 3 << 5 << false << all << false;
    QTest::newRow("standard values") << QList<int>{} << true << 3 << 5 << true << all << false;
}

// Eight single values. The expected figures are rebuilt from the values at the listed positions
// and compared either with the gas card's estimates or with X0 = 10 and σ0 = 0.5.
void TestCardCalc::gasStandardRange()
{
    QFETCH(QList<int>, excluded);
    QFETCH(bool, withRange);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, known);
    QFETCH(QList<int>, positions);
    QFETCH(bool, rangeInForce);
    const QList<double> values = {10.1, 9.8, 10.6, 11.3, 10.9, 9.2, 10.0, 12.4};
    Rows rows;
    for (double v : values)
        rows << QList<double>{v};
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeXGas, 1, rows);
    for (int i : excluded)
        dm->SourceData.Data[i].Exclude = true;
    dm->SourceData.StandartWithDiapason = withRange;
    dm->SourceData.StartStandartDiapason = start;
    dm->SourceData.EndStandartDiapason = end;
    dm->SourceData.StandartYes = known;
    dm->SourceData.Standart_X = 10.0;
    dm->SourceData.Standart_S = 0.5;
    calc(*dm);

    QList<double> used;
    for (int i : positions)
        used << values.at(i - 1);
    const double g = mean(used);
    const double s = stdDev(used);
    FUZZY_COMPARE(dm->GlobalAverage, g);
    // GlobalMeasureX[1] is the sum over the subgroups the statistics use, that is, their mean
    // times their count.
    FUZZY_COMPARE(dm->GlobalMeasureX[1], g * used.size());
    QCOMPARE(dm->CalcData.StandartWithDiapason, rangeInForce);
    if (known) {
        QCOMPARE(dm->XGlobalStdDev, 0.5);
        QCOMPARE(dm->CL, 10.0);
        QCOMPARE(dm->UCL, 11.5);
    } else {
        FUZZY_COMPARE(dm->XGlobalStdDev, s);
        FUZZY_COMPARE(dm->CL, g);
        FUZZY_COMPARE(dm->UCL, g + 3 * s);
        FUZZY_COMPARE(dm->LCL, g - 3 * s);
        FUZZY_COMPARE(dm->UCL_P, g + 2 * s);
        FUZZY_COMPARE(dm->LCL_P, g - 2 * s);
    }
    // A one-subgroup range is replaced in the working copy by the whole card, 1…8.
    if (start == end) {
        QCOMPARE(dm->CalcData.StartStandartDiapason, 1);
        QCOMPARE(dm->CalcData.EndStandartDiapason, 8);
    }
    // The chart keeps every subgroup that is switched on.
    QCOMPARE(dm->CalcData.SubGroupCount, 8 - excluded.size());
    int k = 0;
    for (int i = 1; i <= 8; ++i) {
        if (excluded.contains(i))
            continue;
        ++k;
        QCOMPARE(dm->ResultData[k].Calc_Average, values.at(i - 1));
        // Etalon in the working copy is set exactly on the subgroups the limits were made from,
        // and only while the range is in force.
        QCOMPARE(dm->CalcData.Data[k].Etalon, rangeInForce && positions.contains(i));
    }
}

// One row per card type code from 0 to 4.
void TestCardCalc::allSubgroupsExcluded_data()
{
    QTest::addColumn<int>("type");
    for (int type = 0; type <= 4; ++type)
        QTest::addRow("type %d", type) << type;
}

void TestCardCalc::allSubgroupsExcluded()
{
    QFETCH(int, type);
    const auto dm = fixtures::cardModuleIn(m_dir);
    // The gas card (code 4) takes single values; the other types take pairs.
    const int n = type == 4 ? 1 : 2;
    setCard(*dm, TCardDataModule::ConvertCardType(type), n, sampleRows(5, n, 7.0, 0.5));
    for (int i = 1; i <= 5; ++i)
        dm->SourceData.Data[i].Exclude = true;
    calc(*dm);
    QCOMPARE(dm->CalcData.SubGroupCount, 0);
    // Every figure Calc produces must be 0 when no subgroup is left. Standart_S is multiplied by
    // (type == 3) so that it is checked only on the spirit card, which computes it from the data.
    const double results[] = {dm->GlobalAverage,
                              dm->GlobalDiapason,
                              dm->GlobalDiapasonPer,
                              dm->GlobalStdDev,
                              dm->SummaDiapason,
                              dm->XGlobalStdDev,
                              dm->RGlobalStdDev,
                              dm->RGlobalStdDevPer,
                              dm->O_StdDev,
                              dm->CalcData.Standart_S * (type == 3),
                              dm->CL,
                              dm->UCL,
                              dm->LCL,
                              dm->UCL_P,
                              dm->LCL_P,
                              dm->A1Zone,
                              dm->C2Zone};
    for (double r : results)
        QCOMPARE(r, 0.0);
    for (int j = 1; j <= MaxMeasures; ++j)
        QCOMPARE(dm->GlobalMeasureX[j], 0.0);
    // With no working subgroup, subgroup 1 does not exist and gets no note.
    QCOMPARE(dm->GetPrim(1), QString());
}

// Two values per subgroup on a range card that asks for the relative range. For example, {2, 4}
// has range 2 and mean 3, so its relative range is 200/3 = 66.7 %.
void TestCardCalc::relativeRange_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");

    QTest::newRow("mean 3") << 2.0 << 4.0 << 2.0 * 100 / 3;
    // A range cannot be taken relative to a mean that is not positive: not defined.
    QTest::newRow("mean 0") << -1.0 << 1.0 << qQNaN();
    QTest::newRow("mean negative") << -1.0 << -3.0 << qQNaN();
    QTest::newRow("all zero") << 0.0 << 0.0 << qQNaN();
}

// The absolute range |a − b| is defined in every row, while the relative range and its square are
// NaN in the last three.
void TestCardCalc::relativeRange()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeR, 2, Rows{{a, b}});
    dm->SourceData.RInPercent = true;
    calc(*dm);
    FUZZY_COMPARE(dm->ResultData[1].Calc_Diapason, std::fabs(a - b));
    FUZZY_COMPARE(dm->ResultData[1].Calc_DiapasonPer, expected);
    FUZZY_COMPARE(dm->ResultData[1].Calc_DiapasonPerSqr, expected * expected);
    // No subgroup with a relative range: nothing is computed from them.
    FUZZY_COMPARE(dm->CL, std::isnan(expected) ? 0.0 : expected);
}

// Type codes 5 and 6, for which Calc produces no limits.
void TestCardCalc::unusedTypesKeepCentreLine_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("5") << 5;
    QTest::newRow("6") << 6;
}

// CL is preset to 42 and the limits to 7 to see which lines Calc touches for these types: the
// limits are cleared, and the centre line is left as it was.
void TestCardCalc::unusedTypesKeepCentreLine()
{
    QFETCH(int, type);
    const Rows rows = sampleRows(6, 3, 4.0, 0.2);
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardDataModule::ConvertCardType(type), 3, rows);
    dm->CL = 42.0;
    dm->UCL = dm->LCL = dm->UCL_P = dm->LCL_P = 7.0;
    calc(*dm);
    QCOMPARE(dm->CL, 42.0);
    QCOMPARE(dm->UCL, 0.0);
    QCOMPARE(dm->LCL, 0.0);
    QCOMPARE(dm->UCL_P, 0.0);
    QCOMPARE(dm->LCL_P, 0.0);
    // The statistics are still there for the tables.
    FUZZY_COMPARE(dm->GlobalAverage, meanOf(rows, mean));
    QCOMPARE(dm->GetPrim(1), QString());
}

// 5000 subgroups of 9 become MaxSubGroups of MaxMeasures. Every Source cell is filled, so the
// clamped card holds real data, with each subgroup reading 1, 2, …; the expected 3.5 and 5.0 are
// the mean and range of 1…6.
void TestCardCalc::countsBeyondTheModelAreBounded()
{
    const auto dm = fixtures::cardModuleIn(m_dir);
    dm->SourceData.CardType = TCardType::cardttypeS;
    dm->SourceData.SubGroupCount = 5000;
    dm->SourceData.MeasureCount = 9;
    for (int i = 1; i <= MaxSubGroups; ++i)
        for (int j = 1; j <= MaxMeasures; ++j)
            dm->SourceData.Data[i].Source[j] = j;
    calc(*dm);
    QCOMPARE(dm->CalcData.SubGroupCount, MaxSubGroups);
    QCOMPARE(dm->CalcData.MeasureCount, MaxMeasures);
    FUZZY_COMPARE(dm->GlobalAverage, 3.5);
    FUZZY_COMPARE(dm->GlobalDiapason, 5.0);

    // Negative counts clamp to zero subgroups and measurements, and the statistics drop back to 0.
    dm->SourceData.SubGroupCount = -3;
    dm->SourceData.MeasureCount = -1;
    dm->Calc();
    QCOMPARE(dm->CalcData.SubGroupCount, 0);
    QCOMPARE(dm->CalcData.MeasureCount, 0);
    QCOMPARE(dm->GlobalAverage, 0.0);
}

// GetPrim is judged against limits set by hand: UCL 6, LCL 4, UCL_P 5.5, LCL_P 4.5. Each row shows
// which field a card type judges: the mean for X and gas, the range or relative range for R, σ for
// s, and the relative range for spirit.
void TestCardCalc::getPrim_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("rInPercent");
    QTest::addColumn<double>("average");
    QTest::addColumn<double>("stdDev");
    QTest::addColumn<double>("range");
    QTest::addColumn<double>("rangePer");
    QTest::addColumn<QString>("note");

    // Limits for every row: action 4 … 6, warning 4.5 … 5.5.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A mean chart notes only action points. 5.8 in the warning band and 6.0 on UCL itself get no
    // note, while 6.1 and 3.9 do; NaN fails every comparison and gets none.
    QTest::newRow("X inside") << 0 << false << 5.0 << 0.0 << 0.0 << 0.0 << QString();
    QTest::newRow("X in the warning band") << 0 << false << 5.8 << 0.0 << 0.0 << 0.0 << QString();
    QTest::newRow("X on UCL") << 0 << false << 6.0 << 0.0 << 0.0 << 0.0 << QString();
    QTest::newRow("X above") << 0 << false << 6.1 << 0.0 << 0.0 << 0.0 << kAction;
    QTest::newRow("X below") << 0 << false << 3.9 << 0.0 << 0.0 << 0.0 << kActionBelow;
    QTest::newRow("X not a number") << 0 << false << nan << 0.0 << 0.0 << 0.0 << QString();
    // The absolute R card judges the range, 7 > 6. With RInPercent the same subgroup is judged on
    // its relative range of 5, which is inside, while a relative range of 7 is an action point.
    QTest::newRow("R absolute") << 1 << false << 5.0 << 5.0 << 7.0 << 5.0 << kAction;
    QTest::newRow("R relative") << 1 << true << 5.0 << 5.0 << 7.0 << 5.0 << QString();
    QTest::newRow("R relative above") << 1 << true << 5.0 << 5.0 << 5.0 << 7.0 << kAction;
    // On the s chart a σ of 3 lies under LCL 4; the mean in the row plays no part.
    QTest::newRow("s") << 2 << false << 5.0 << 3.0 << 5.0 << 5.0 << kActionBelow;
    QTest::newRow("s inside") << 2 << false << 3.0 << 5.0 << 3.0 << 3.0 << QString();
    // The spirit card judges the relative range with warnings: 5.8 is above 5.5, and 6.2 is above
    // 6. The 9s in the other fields of the inside row show that those fields are ignored.
    QTest::newRow("spirit warning") << 3 << false << 0.0 << 0.0 << 0.0 << 5.8 << kWarning;
    QTest::newRow("spirit action") << 3 << false << 0.0 << 0.0 << 0.0 << 6.2 << kAction;
    QTest::newRow("spirit inside") << 3 << false << 9.0 << 9.0 << 9.0 << 5.0 << QString();
    // The gas card judges the mean with both bands: 4.2 is under LCL_P 4.5 only, while 3.0 is
    // under LCL 4 as well.
    QTest::newRow("gas warning below") << 4 << false << 4.2 << 0.0 << 0.0 << 0.0 << kWarningBelow;
    QTest::newRow("gas action below") << 4 << false << 3.0 << 0.0 << 0.0 << 0.0 << kActionBelow;
    QTest::newRow("gas not a number") << 4 << false << nan << 0.0 << 0.0 << 0.0 << QString();
    // Codes 5 and 6 get no note, whatever the values.
    QTest::newRow("code 5") << 5 << false << 9.0 << 9.0 << 9.0 << 9.0 << QString();
    QTest::newRow("code 6") << 6 << false << 9.0 << 9.0 << 9.0 << 9.0 << QString();
}

void TestCardCalc::getPrim()
{
    QFETCH(int, type);
    QFETCH(bool, rInPercent);
    QFETCH(double, average);
    QFETCH(double, stdDev);
    QFETCH(double, range);
    QFETCH(double, rangePer);
    QFETCH(QString, note);
    const auto dm = fixtures::cardModuleIn(m_dir);
    // CalcData, ResultData[1] and the four limits are filled directly instead of by running Calc,
    // and GetPrim judges from them.
    dm->CalcData.CardType = TCardDataModule::ConvertCardType(type);
    dm->CalcData.RInPercent = rInPercent;
    dm->CalcData.SubGroupCount = 1;
    dm->ResultData[1] = {average, stdDev, range, rangePer, rangePer * rangePer};
    dm->UCL = 6;
    dm->LCL = 4;
    dm->UCL_P = 5.5;
    dm->LCL_P = 4.5;
    QCOMPARE(dm->GetPrim(1), note);
}

// A gas card's standard range holding no subgroup of the card (beyond its end, or every one in
// it switched off): the calculation says so, and no point is noted as beyond a limit.
void TestCardCalc::emptyStandardRange_data()
{
    // Two ways to leave the standard range empty: bounds 9…12 on an eight-subgroup card, and 2…3
    // with both subgroups switched off.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("excluded");
    QTest::newRow("beyond the card") << 9 << 12 << QList<int>{};
    QTest::newRow("all of it switched off") << 2 << 3 << QList<int>{2, 3};
}

void TestCardCalc::emptyStandardRange()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, excluded);
    Rows rows;
    for (double v : {10.1, 9.8, 10.6, 11.3, 10.9, 9.2, 10.0, 12.4})
        rows << QList<double>{v};
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeXGas, 1, rows);
    for (int i : excluded)
        dm->SourceData.Data[i].Exclude = true;
    dm->SourceData.StandartWithDiapason = true;
    dm->SourceData.StartStandartDiapason = start;
    dm->SourceData.EndStandartDiapason = end;
    calc(*dm);
    // The calculation reports the empty range in CalcMessage, and the message is printed if the
    // check fails.
    QVERIFY2(dm->CalcMessage.contains(QStringLiteral("границы не рассчитаны")),
             qPrintable(dm->CalcMessage));
    for (int k = 1; k <= dm->CalcData.SubGroupCount; ++k)
        QCOMPARE(dm->GetPrim(k), QString());

    // With a subgroup in the range again, the limits are computed and the message is gone.
    dm->SourceData.StartStandartDiapason = 1;
    dm->SourceData.EndStandartDiapason = 4;
    dm->SourceData.Data[2].Exclude = dm->SourceData.Data[3].Exclude = false;
    calc(*dm);
    QCOMPARE(dm->CalcMessage, QString());
    QVERIFY(dm->UCL > dm->CL);
}

// An X card with X0 = 2, σ0 = 0.1 and n = 2 has UCL = 2 + 3·0.1/√2 = 2.212, so subgroup 1, with
// mean 50.5, is an action point. Indices 0, 3 (beyond the two subgroups), MaxSubGroups + 1 and −5
// all get an empty note.
void TestCardCalc::getPrimOutsideTheCard()
{
    const auto dm = fixtures::cardModuleIn(m_dir);
    setCard(*dm, TCardType::cardttypeX, 2, Rows{{1, 100}, {2, 3}});
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_X = 2.0;
    dm->SourceData.Standart_S = 0.1;
    calc(*dm);
    QCOMPARE(dm->GetPrim(1), kAction);
    QCOMPARE(dm->GetPrim(0), QString());
    QCOMPARE(dm->GetPrim(3), QString());
    QCOMPARE(dm->GetPrim(MaxSubGroups + 1), QString());
    QCOMPARE(dm->GetPrim(-5), QString());
}

// The state of each point, computed by the card's calculation from its values (a gas card with
// σ0 given: action limits 7 and 13, warning limits 8 and 12; a mean card has no warning limits).
void TestCardCalc::pointState_data()
{
    // Gas with X0 = 10 and σ0 = 1 gives action limits 7 and 13 and warning limits 8 and 12, so
    // 12.0, sitting on the warning limit, is Inside. The mean card judged on the same values has
    // no warning states, so 12.5 is Inside there.
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("state");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int gas = int(TCardType::cardttypeXGas);
    const int x = int(TCardType::cardttypeX);
    QTest::newRow("gas inside") << gas << 10.5 << int(TPointState::Inside);
    QTest::newRow("gas on the warning limit") << gas << 12.0 << int(TPointState::Inside);
    QTest::newRow("gas warning above") << gas << 12.5 << int(TPointState::WarningAbove);
    QTest::newRow("gas warning below") << gas << 7.5 << int(TPointState::WarningBelow);
    QTest::newRow("gas action above") << gas << 13.5 << int(TPointState::ActionAbove);
    QTest::newRow("gas action below") << gas << 6.5 << int(TPointState::ActionBelow);
    QTest::newRow("gas not a number") << gas << nan << int(TPointState::NoValue);
    QTest::newRow("mean in the warning band") << x << 12.5 << int(TPointState::Inside);
    QTest::newRow("mean action above") << x << 13.5 << int(TPointState::ActionAbove);
    QTest::newRow("mean action below") << x << 6.5 << int(TPointState::ActionBelow);
    QTest::newRow("mean not a number") << x << nan << int(TPointState::NoValue);
}

// Three subgroups of 10 are computed, then subgroup 2's mean is overwritten. PointState therefore
// judges the new value against limits that Calc made from the old ones, while subgroup 1 stays at
// 10 as a control.
void TestCardCalc::pointState()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(int, state);
    const auto dm = fixtures::cardModuleIn(m_dir);
    // Three subgroups of one value; the middle one is the point looked at.
    setCard(*dm, static_cast<TCardType>(type), 1, Rows{{10.0}, {10.0}, {10.0}});
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_X = 10.0;
    // A mean card of single values: UCL = X0 + 3·σ0/√1, as the gas card's action limit.
    dm->SourceData.Standart_S = 1.0;
    calc(*dm);
    QCOMPARE(dm->CalcData.SubGroupCount, 3);
    // A value that is no number cannot come in through the table; it is put into the
    // calculation's results, where a zero mean of a relative range would leave it.
    dm->ResultData[2].Calc_Average = value;
    QCOMPARE(int(dm->PointState(2)), state);
    QCOMPARE(dm->PointState(1), TPointState::Inside);
    // The note is the words of the state, made in one place.
    QCOMPARE(dm->GetPrim(2), TCardDataModule::PointStateText(TPointState(state)));
    // A note is non-empty exactly for the states IsBeyondLimit reports.
    QCOMPARE(dm->GetPrim(2).isEmpty(), !IsBeyondLimit(TPointState(state)));
}

// No limits (a gas card's standard range without any subgroup in it), or no such point: no
// point is judged.
void TestCardCalc::pointStateWithoutLimits()
{
    // A standard range of 7…9 on a four-subgroup card leaves no limits, so every index from 0 to
    // 5, the four real subgroups included, is NoValue.
    const auto dm = fixtures::cardModuleIn(m_dir);
    Rows rows;
    for (double v : {10.1, 9.8, 30.0, 11.3})
        rows << QList<double>{v};
    setCard(*dm, TCardType::cardttypeXGas, 1, rows);
    dm->SourceData.StandartWithDiapason = true;
    dm->SourceData.StartStandartDiapason = 7;
    dm->SourceData.EndStandartDiapason = 9;
    calc(*dm);
    QVERIFY(!dm->CalcMessage.isEmpty());
    for (int k = 0; k <= 5; ++k)
        QCOMPARE(dm->PointState(k), TPointState::NoValue);
    // With limits the outlier is judged.
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_X = 10.0;
    dm->SourceData.Standart_S = 1.0;
    calc(*dm);
    QCOMPARE(dm->CalcMessage, QString());
    QCOMPARE(dm->PointState(1), TPointState::Inside);
    QCOMPARE(dm->PointState(3), TPointState::ActionAbove);
    QCOMPARE(dm->PointState(5), TPointState::NoValue);
}

// The words of every state, the texts the tables, reports and the tool show.
void TestCardCalc::pointStateWords_data()
{
    // The text of each state; the two states that are not judged share the empty string.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("words");
    QTest::newRow("no value") << int(TPointState::NoValue) << QString();
    QTest::newRow("inside") << int(TPointState::Inside) << QString();
    QTest::newRow("warning above") << int(TPointState::WarningAbove) << kWarning;
    QTest::newRow("warning below") << int(TPointState::WarningBelow) << kWarningBelow;
    QTest::newRow("action above") << int(TPointState::ActionAbove) << kAction;
    QTest::newRow("action below") << int(TPointState::ActionBelow) << kActionBelow;
}

void TestCardCalc::pointStateWords()
{
    QFETCH(int, state);
    QFETCH(QString, words);
    QCOMPARE(TCardDataModule::PointStateText(TPointState(state)), words);
    // The action and warning predicates agree with which of the two limit words each text ends
    // with; empty texts end with neither.
    QCOMPARE(IsActionState(TPointState(state)), words.endsWith(QStringLiteral("действия")));
    QCOMPARE(IsWarningState(TPointState(state)), words.endsWith(QStringLiteral("предупреждения")));
}

// p is the number of subgroups and n their size. Fewer than two subgroups, or single values, give
// 1.0, the largest share C can take. p = n = 2 is also 1.0 by convention.
void TestCardCalc::cochranKnownValues_data()
{
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("expected");

    QTest::newRow("3, 2") << 3 << 2 << 0.967;
    QTest::newRow("20, 2") << 20 << 2 << 0.389;
    QTest::newRow("40, 2") << 40 << 2 << 0.237;
    QTest::newRow("40, 6") << 40 << 6 << 0.097;
    QTest::newRow("2, 2 by convention") << 2 << 2 << 1.0;
    QTest::newRow("2, 6") << 2 << 6 << 0.877;
    QTest::newRow("10, 4") << 10 << 4 << 0.373;
    QTest::newRow("one subgroup") << 1 << 2 << 1.0;
    QTest::newRow("no subgroup") << 0 << 2 << 1.0;
    QTest::newRow("single values") << 20 << 1 << 1.0;
}

void TestCardCalc::cochranKnownValues()
{
    QFETCH(int, p);
    QFETCH(int, n);
    QFETCH(double, expected);
    QCOMPARE(cochran::CriticalValue(p, n), expected);
}

void TestCardCalc::cochranFormulaMatchesTable()
{
    // Every stored cell but the conventional p = 2, n = 2 is the formula to three decimals.
    for (int p = cochran::TableMinSubGroups; p <= cochran::TableMaxSubGroups; ++p) {
        for (int n = cochran::TableMinMeasures; n <= cochran::TableMaxMeasures; ++n) {
            if (p == 2 && n == 2)
                continue;
            const double formula = cochran::FormulaValue(p, n);
            const double stored = cochran::TableValue(p, n);
            QVERIFY2(std::fabs(formula - stored) <= 0.0005 + 1e-9,
                     qPrintable(QStringLiteral("p = %1, n = %2: %3 against %4")
                                    .arg(p)
                                    .arg(n)
                                    .arg(formula)
                                    .arg(stored)));
        }
    }
    FUZZY_COMPARE_TOL(cochran::FormulaValue(2, 2), 0.9985, 1e-4);
}

// TableValue marks a cell outside the table with −1. Beyond 40 subgroups CriticalValue returns the
// formula value exactly, and that value must fall as p grows and stay positive, starting from the
// table's value at p = 40.
void TestCardCalc::cochranBeyondTheTable()
{
    QCOMPARE(cochran::TableValue(41, 2), -1.0);
    for (int n = 2; n <= 6; ++n) {
        double previous = cochran::CriticalValue(40, n);
        for (int p : {41, 50, 100, 400, 1000}) {
            const double c = cochran::CriticalValue(p, n);
            QVERIFY2(c < previous && c > 0,
                     qPrintable(QStringLiteral("p = %1, n = %2").arg(p).arg(n)));
            QCOMPARE(c, cochran::FormulaValue(p, n));
            previous = c;
        }
    }
    // With equal variances the largest share is 1/p: never beyond the critical value.
    for (int p : {41, 100, 1000})
        QVERIFY(cochran::CriticalValue(p, 2) > 1.0 / p);
    // The 100-pair value is the critical value the "100 pairs" spirit row relies on.
    FUZZY_COMPARE_TOL(cochran::CriticalValue(41, 2), 0.233, 0.0006);
    FUZZY_COMPARE_TOL(cochran::CriticalValue(100, 2), 0.116, 0.0006);
}

// QTEST_APPLESS_MAIN runs the tests without an application object, and the moc include supplies
// the meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_APPLESS_MAIN(TestCardCalc)
#include "tst_card_calc.moc"
