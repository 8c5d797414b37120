// Special-cause criteria: short series that each trip one criterion at a known subgroup and
// series that just miss it, a long in-control series, the zones taken from cards, and a second,
// plain implementation of the eight rules (below, written from the rule texts, sharing nothing
// with the engine) that must agree with the engine on cards and on many random series.

#include "card/card_data_module.h"
#include "card/special_causes.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <set>

using Series = QList<double>;
using Rows = QList<QList<double>>;

namespace {

// ---------------------------------------------------------------------------------------------
// The reference: every window of the rule's length is tested on its own, exactly as the rule
// reads; windows that trip are then joined into runs.

struct RefZones
{
    double centre = 0;
    double up[3] = {1, 2, 3}; // lines at 1, 2, 3 thirds above the centre line
    double lo[3] = {-1, -2, -3};
};

struct RefWindow
{
    int criterion;
    int kind;  // side or direction; windows of different kinds never join
    int first; // first and last point that take part
    int last;
    int end; // the point with which the window is complete
};

QString describe(int criterion, int first, int last, int signal)
{
    return QStringLiteral("%1:%2-%3@%4").arg(criterion).arg(first).arg(last).arg(signal);
}

QStringList reference(const Series &v, const RefZones &z, unsigned mask = 0xFF)
{
    const int n = static_cast<int>(v.size());
    const auto x = [&](int i) { return v.at(i - 1); }; // points are numbered from 1
    const auto side = [&](int i) { return x(i) > z.centre ? 1 : x(i) < z.centre ? -1 : 0; };
    const auto inC = [&](int i) { return x(i) >= z.lo[0] && x(i) <= z.up[0]; };
    const auto beyond = [&](int i, int s, int third) {
        return s > 0 ? x(i) > z.up[third - 1] : x(i) < z.lo[third - 1];
    };

    QStringList out;
    std::vector<RefWindow> windows;
    // Rule 1: every point beyond zone A is a finding of its own.
    for (int i = 1; i <= n; ++i) {
        if (beyond(i, 1, 3) || beyond(i, -1, 3))
            out << describe(1, i, i, i);
    }
    // Rules over L points in a row: the window ending at j.
    const auto everyWindow = [&](int criterion, int length, auto kindOf) {
        for (int j = length; j <= n; ++j) {
            const int kind = kindOf(j - length + 1, j);
            if (kind != 0)
                windows.push_back({criterion, kind, j - length + 1, j, j});
        }
    };
    everyWindow(2, 9, [&](int a, int b) {
        for (const int s : {1, -1}) {
            bool all = true;
            for (int i = a; i <= b; ++i)
                all = all && side(i) == s;
            if (all)
                return s;
        }
        return 0;
    });
    everyWindow(3, 6, [&](int a, int b) {
        bool up = true;
        bool down = true;
        for (int i = a + 1; i <= b; ++i) {
            up = up && x(i) > x(i - 1);
            down = down && x(i) < x(i - 1);
        }
        return up ? 1 : down ? -1 : 0;
    });
    everyWindow(4, 14, [&](int a, int b) {
        for (int i = a + 1; i <= b; ++i) {
            if (x(i) == x(i - 1))
                return 0;
            if (i > a + 1 && (x(i) > x(i - 1)) == (x(i - 1) > x(i - 2)))
                return 0;
        }
        return 1;
    });
    everyWindow(7, 15, [&](int a, int b) {
        for (int i = a; i <= b; ++i) {
            if (!inC(i))
                return 0;
        }
        return 1;
    });
    everyWindow(8, 8, [&](int a, int b) {
        for (int i = a; i <= b; ++i) {
            if (side(i) == 0 || inC(i))
                return 0;
        }
        return 1;
    });
    // Rules "k of m": the m points up to j (fewer at the start); the points that take part are
    // those beyond the line.
    const auto kOfM = [&](int criterion, int k, int m, int third) {
        for (int j = 1; j <= n; ++j) {
            for (const int s : {1, -1}) {
                int count = 0;
                int first = 0;
                int last = 0;
                for (int i = std::max(1, j - m + 1); i <= j; ++i) {
                    if (beyond(i, s, third)) {
                        ++count;
                        first = first == 0 ? i : first;
                        last = i;
                    }
                }
                if (count >= k)
                    windows.push_back({criterion, s, first, last, j});
            }
        }
    };
    kOfM(5, 2, 3, 2);
    kOfM(6, 4, 5, 1);

    // Join: windows of one criterion and kind that overlap make one run. Rising, falling and
    // alternating runs are made of steps, so theirs must share a step (two points).
    for (int criterion = 2; criterion <= 8; ++criterion) {
        for (const int kind : {1, -1}) {
            std::vector<RefWindow> mine;
            for (const RefWindow &w : windows) {
                if (w.criterion == criterion && w.kind == kind)
                    mine.push_back(w);
            }
            std::sort(mine.begin(), mine.end(), [](const RefWindow &a, const RefWindow &b) {
                return a.first < b.first || (a.first == b.first && a.end < b.end);
            });
            const int shared = criterion == 3 || criterion == 4 ? 2 : 1;
            std::vector<RefWindow> runs;
            for (const RefWindow &w : mine) {
                if (!runs.empty() && runs.back().last - w.first + 1 >= shared) {
                    runs.back().last = std::max(runs.back().last, w.last);
                    runs.back().end = std::min(runs.back().end, w.end);
                } else {
                    runs.push_back(w);
                }
            }
            for (const RefWindow &r : runs)
                out << describe(criterion, r.first, r.last, r.end);
        }
    }
    QStringList selected;
    for (const QString &f : out) {
        const int criterion = f.section(QLatin1Char(':'), 0, 0).toInt();
        if ((mask >> (criterion - 1)) & 1u)
            selected << f;
    }
    return selected;
}

// Reference output in the engine's order (criterion, first, signal).
QStringList sortedFindings(QStringList findings)
{
    const auto key = [](const QString &f) {
        const QStringList parts = f.split(QRegularExpression(QStringLiteral("[:@-]")));
        return std::make_tuple(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(3).toInt());
    };
    std::sort(findings.begin(), findings.end(),
              [&](const QString &a, const QString &b) { return key(a) < key(b); });
    return findings;
}

// ---------------------------------------------------------------------------------------------

QStringList engine(const Series &v, const RefZones &z, unsigned mask = SpecialCauseAllCriteria)
{
    SpecialCauseZones zones;
    zones.Centre = z.centre;
    for (int i = 0; i < 3; ++i) {
        zones.Upper[i] = z.up[i];
        zones.Lower[i] = z.lo[i];
    }
    QStringList out;
    for (const SpecialCauseFinding &f :
         FindSpecialCauses(std::vector<double>(v.begin(), v.end()), zones, mask))
        out << describe(f.Criterion, f.First, f.Last, f.Signal);
    return out;
}

QStringList described(const std::vector<SpecialCauseFinding> &findings)
{
    QStringList out;
    for (const SpecialCauseFinding &f : findings)
        out << describe(f.Criterion, f.First, f.Last, f.Signal);
    return out;
}

// The series with point `point` (numbered from 1) set to `value`.
Series with(Series s, int point, double value)
{
    s[point - 1] = value;
    return s;
}

Series repeat(const Series &pattern, int times)
{
    Series s;
    for (int i = 0; i < times; ++i)
        s += pattern;
    return s;
}

void setCard(TCardDataModule &dm, TCardType type, int n, const Rows &rows)
{
    dm.SourceData.CardType = type;
    dm.SourceData.MeasureCount = n;
    dm.SourceData.SubGroupCount = static_cast<int>(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        for (int j = 0; j < rows.at(i).size(); ++j)
            dm.SourceData.Data[i + 1].Source[j + 1] = rows.at(i).at(j);
}

void calc(TCardDataModule &dm)
{
    dm.FillSubGroupIndex();
    dm.Calc();
}

double meanOf(const QList<double> &x)
{
    double s = 0;
    for (const double v : x)
        s += v;
    return s / static_cast<double>(x.size());
}

// Subgroups of n values around the given subgroup means, with a fixed spread pattern.
Rows subgroupsAround(const Series &means, int n, double spread, quint32 seed)
{
    QRandomGenerator rng(seed);
    Rows rows;
    for (const double m : means) {
        QList<double> row;
        for (int j = 0; j < n; ++j)
            row << m + spread * (rng.generateDouble() - 0.5);
        // Keep the subgroup mean where it was asked to be.
        const double shift = m - meanOf(row);
        for (double &v : row)
            v += shift;
        rows << row;
    }
    return rows;
}

// Means of a process with the patterns the criteria look for: a shift, a trend, a stretch of
// alternation, a stretch hugging the centre line and a stretch avoiding it.
Series patternedMeans(int count, double centre, double unit, quint32 seed)
{
    QRandomGenerator rng(seed);
    Series means;
    for (int k = 0; k < count; ++k) {
        const double noise = unit * (rng.generateDouble() * 2 - 1);
        const int phase = (k / 20) % 6;
        double v = centre + noise;
        switch (phase) {
        case 1: // shift up
            v = centre + 1.2 * unit + 0.8 * noise;
            break;
        case 2: // trend
            v = centre - 2 * unit + 0.25 * unit * (k % 20) + 0.05 * noise;
            break;
        case 3: // alternation
            v = centre + ((k % 2) ? 1 : -1) * (0.6 * unit + 0.3 * std::fabs(noise));
            break;
        case 4: // hugging the centre
            v = centre + 0.15 * noise;
            break;
        case 5: // avoiding the centre
            v = centre + ((k % 3) ? 1 : -1) * (1.6 * unit + 0.5 * std::fabs(noise));
            break;
        default:
            break;
        }
        // Now and then a point far out.
        if (rng.bounded(40) == 0)
            v = centre + (rng.bounded(2) ? 4.5 : -4.5) * unit;
        means << v;
    }
    return means;
}

} // namespace

class TestSpecialCauses : public QObject
{
    Q_OBJECT

private slots:
    void oneCriterion_data();
    void oneCriterion();
    void runsAndOverlaps_data();
    void runsAndOverlaps();
    void inControlSeriesTripsNothing();
    void maskSelectsCriteria();
    void notANumber();
    void referenceAgreesOnRandomSeries();

    void zonesOfCards_data();
    void zonesOfCards();
    void referenceAgreesOnCards_data();
    void referenceAgreesOnCards();
    void excludedSubgroupsAreNotExamined();
    void settingDecidesWhatTheProgramShows();
    void texts_data();
    void texts();
};

// Zones: centre 0, lines at ±1, ±2, ±3. Each series trips exactly the criterion named (or
// nothing); "first-last@signal" are the run's first and last subgroup and the one at which the
// rule first holds.
void TestSpecialCauses::oneCriterion_data()
{
    QTest::addColumn<Series>("values");
    QTest::addColumn<QString>("expected");

    const Series c2{-0.5, 0.5, 0.2, 0.6, 0.2, 0.7, 0.3, 0.6, 0.2, 0.5};
    const Series c4 = Series{-1.5, -0.2} + repeat({0.4, -0.4}, 6) + Series{0.4};
    const Series c7 =
        Series{1.5} + repeat({0.4, -0.4, -0.4, 0.4}, 3) + Series{0.4, -0.4, -0.4, -1.5};
    const Series c8 = Series{0.5} + repeat({1.5, -1.5}, 4) + Series{0.2};

    // clang-format off
    QTest::newRow("1: one point above A")          << Series{0.5, -0.5, 3.5, 0.5, -0.5}  << "1:3-3@3";
    QTest::newRow("1: one point below A")          << Series{0.5, -0.5, -3.5, 0.5, -0.5} << "1:3-3@3";
    QTest::newRow("1 missed: on the limit")        << Series{0.5, -0.5, 3.0, 0.5, -0.5}  << "";
    QTest::newRow("2: nine above")                 << c2 << "2:2-10@10";
    QTest::newRow("2: nine below")                 << [&] { Series s; for (double v : c2) s << -v; return s; }() << "2:2-10@10";
    QTest::newRow("2 missed: eight")               << with(c2, 10, -0.5) << "";
    QTest::newRow("2 missed: centre line breaks")  << with(c2, 6, 0.0) << "";
    QTest::newRow("3: six rising")                 << Series{0.3, -0.8, -0.5, -0.2, 0.1, 0.4, 0.7, 0.2} << "3:2-7@7";
    QTest::newRow("3: six falling")                << Series{-0.3, 0.8, 0.5, 0.2, -0.1, -0.4, -0.7, -0.2} << "3:2-7@7";
    QTest::newRow("3 missed: five")                << Series{0.3, -0.8, -0.5, -0.2, 0.1, 0.4, 0.2} << "";
    QTest::newRow("3 missed: a flat step")         << Series{0.3, -0.8, -0.5, -0.2, -0.2, 0.1, 0.4, 0.7, 0.2} << "";
    QTest::newRow("4: fourteen alternating")       << c4 << "4:2-15@15";
    QTest::newRow("4 missed: thirteen")            << Series(c4.mid(0, 14)) << "";
    QTest::newRow("4 missed: a flat step")         << with(c4, 9, c4.at(7)) << "";
    QTest::newRow("5: two of three in A")          << Series{0.5, -0.5, 2.5, 0.5, 2.5, -0.5} << "5:3-5@5";
    QTest::newRow("5: two in a row beyond, below") << Series{0.5, -0.5, -2.5, -3.0, 0.5, -0.5} << "5:3-4@4";
    QTest::newRow("5 missed: two of four")         << Series{0.5, -0.5, 2.5, 0.5, 0.5, 2.5, -0.5} << "";
    QTest::newRow("5 missed: on the B/A line")     << Series{0.5, -0.5, 2.5, 0.5, 2.0, -0.5} << "";
    QTest::newRow("5 missed: opposite sides")      << Series{0.5, -0.5, 2.5, 0.5, -2.5, -0.5} << "";
    QTest::newRow("6: four of five in B")          << Series{0.5, -0.5, 1.5, 1.2, 0.5, 1.8, 1.4, -0.3} << "6:3-7@7";
    QTest::newRow("6 missed: four of six")         << Series{0.5, -0.5, 1.5, 1.2, 0.5, 0.6, 1.8, 1.4, -0.3} << "";
    QTest::newRow("6 missed: on the C/B line")     << Series{0.5, -0.5, 1.5, 1.2, 0.5, 1.8, 1.0, -0.3} << "";
    QTest::newRow("7: fifteen in C")               << c7 << "7:2-16@16";
    QTest::newRow("7: centre line counts as C")    << with(with(c7, 3, 0.0), 10, 0.0) << "7:2-16@16";
    QTest::newRow("7: C/B line counts as C")       << with(c7, 5, 1.0) << "7:2-16@16";
    QTest::newRow("7 missed: fourteen")            << with(c7, 16, -1.5) << "";
    QTest::newRow("8: eight out of C")             << c8 << "8:2-9@9";
    QTest::newRow("8 missed: seven")               << with(c8, 9, 0.5) << "";
    QTest::newRow("8 missed: one on the C line")   << with(c8, 5, -1.0) << "";
    QTest::newRow("nothing in one point")          << Series{2.9} << "";
    QTest::newRow("nothing in no points")          << Series{} << "";
    // clang-format on
}

void TestSpecialCauses::oneCriterion()
{
    QFETCH(Series, values);
    QFETCH(QString, expected);
    const QStringList want = expected.isEmpty() ? QStringList() : QStringList{expected};
    QCOMPARE(engine(values, RefZones()), want);
    QCOMPARE(reference(values, RefZones()), want);
}

// How runs are reported: once per maximal run, the signal where the rule first holds.
void TestSpecialCauses::runsAndOverlaps_data()
{
    QTest::addColumn<Series>("values");
    QTest::addColumn<QString>("expected");

    // clang-format off
    // Twelve points above the centre: one finding, the rule holds from the ninth.
    QTest::newRow("long run of 2")       << Series{-0.5} + repeat({0.5, 0.2, 0.6}, 4) + Series{-0.5}
        << "2:2-13@10";
    // Two runs of 2 on opposite sides.
    QTest::newRow("two runs of 2")       << repeat({0.5, 1.2, 0.6}, 3) + repeat({-0.5, -1.2, -0.6}, 3)
        << "2:1-9@9 2:10-18@18";
    // Rising then falling, sharing the top point: two findings.
    QTest::newRow("up then down")        << Series{-0.9, -0.6, -0.3, 0.0, 0.3, 0.6, 0.3, 0.0, -0.3, -0.6, -0.9}
        << "3:1-6@6 3:6-11@11";
    // Each point beyond the limits is a finding; two in a row also make two of three in A.
    QTest::newRow("two beyond")          << Series{0.5, 3.5, 3.2, -0.5}
        << "1:2-2@2 1:3-3@3 5:2-3@3";
    // Two of three chained over shared points: one finding from the first to the last point.
    QTest::newRow("chain of 5")          << Series{0.5, 2.5, 0.5, 2.5, 0.5, 2.5, -0.5, -0.5, 2.5, 0.5, 2.5}
        << "5:2-6@4 5:9-11@11";
    // A window reaching back to the start: the first points already count.
    QTest::newRow("5 at the start")      << Series{2.5, 2.6, 0.5, -0.5}
        << "5:1-2@2";
    // Four of five beyond C, then more: one run.
    QTest::newRow("long run of 6")       << Series{1.5, 1.2, 0.5, 1.8, 1.4, 0.2, 1.3, 1.1, -0.5}
        << "6:1-8@5";
    // Alternation broken by a step the same way: the next run starts at the point before it.
    QTest::newRow("4 after a break")     << Series{-1.5, 0.2} + repeat({1.4, -0.4}, 7)
        << "4:2-16@15";
    // clang-format on
}

void TestSpecialCauses::runsAndOverlaps()
{
    QFETCH(Series, values);
    QFETCH(QString, expected);
    const QStringList want = expected.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QCOMPARE(engine(values, RefZones()), want);
    QCOMPARE(sortedFindings(reference(values, RefZones())), want);
}

void TestSpecialCauses::inControlSeriesTripsNothing()
{
    // 300 points that wander through zones A … C on both sides, with no pattern.
    const Series values = repeat({0.3, -0.6, 1.3, 0.8, -0.2, -1.4, 0.1, 0.6, -0.9, -0.4}, 30);
    QCOMPARE(engine(values, RefZones()), QStringList());
    QCOMPARE(reference(values, RefZones()), QStringList());
}

void TestSpecialCauses::maskSelectsCriteria()
{
    const Series values{0.5, 3.5, 3.2, -0.5};
    QCOMPARE(engine(values, RefZones(), 0x01), (QStringList{"1:2-2@2", "1:3-3@3"}));
    QCOMPARE(engine(values, RefZones(), 0x10), (QStringList{"5:2-3@3"}));
    QCOMPARE(engine(values, RefZones(), 0x00), QStringList());
    QCOMPARE(engine(values, RefZones(), 0xFFFFFF00u), QStringList());
}

void TestSpecialCauses::notANumber()
{
    // Outside the limits for criterion 1, as the subgroup note has it, and part of no run.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Series values = repeat({0.5, 0.2, 0.6}, 3);
    values.replace(4, nan);
    QCOMPARE(engine(values, RefZones()), (QStringList{"1:5-5@5"}));
}

void TestSpecialCauses::referenceAgreesOnRandomSeries()
{
    // Values on a grid of halves, so that points fall on the centre line and on zone lines
    // often and equal neighbours are common. Several shapes, so that every rule trips.
    QRandomGenerator rng(20241212);
    const auto grid = [&](double lo, double hi) {
        const int steps = static_cast<int>((hi - lo) * 2);
        return lo + 0.5 * rng.bounded(steps + 1);
    };
    std::set<int> seen;
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + static_cast<int>(rng.bounded(60));
        const int shape = round % 5;
        Series v;
        double walk = grid(-1, 1);
        for (int i = 0; i < n; ++i) {
            switch (shape) {
            case 0:
                v << grid(-4, 4);
                break;
            case 1:
                v << grid(-1.5, 1.5);
                break;
            case 2:
                v << (i % 2 ? 1 : -1) * grid(0, 3);
                break;
            case 3:
                walk += grid(-0.5, 0.5);
                v << walk;
                break;
            default:
                v << grid(-0.5, 3.5);
                break;
            }
        }
        const QStringList mine = engine(v, RefZones());
        const QStringList theirs = sortedFindings(reference(v, RefZones()));
        if (mine != theirs) {
            QStringList shown;
            for (const double x : v)
                shown << QString::number(x);
            QFAIL(qPrintable(QStringLiteral("series %1\nengine    %2\nreference %3")
                                 .arg(shown.join(QLatin1Char(' ')), mine.join(QLatin1Char(' ')),
                                      theirs.join(QLatin1Char(' ')))));
        }
        for (const QString &f : mine)
            seen.insert(f.section(QLatin1Char(':'), 0, 0).toInt());
    }
    QCOMPARE(seen.size(), std::size_t(8));
}

// The zones the engine takes from a computed card, worked out here from the limit formulas.
void TestSpecialCauses::zonesOfCards_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("standard");
    QTest::addColumn<bool>("examined");
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("third");

    // Subgroups (n = 2): means 10, 11, 12, 13, ranges 1, 2, 1, 2; X0 = 12, σ0 = 0.6.
    // Gas (n = 1): values 10, 11, 12, 13: mean 11.5, s = √(5/3).
    const double s = std::sqrt(5.0 / 3.0);
    // clang-format off
    QTest::newRow("X, estimated")   << 0 << 2 << false << true  << 11.5 << 1.880 * 1.5 / 3;
    QTest::newRow("X, standard")    << 0 << 2 << true  << true  << 12.0 << 2.121 * 0.6 / 3;
    QTest::newRow("gas, estimated") << 4 << 1 << false << true  << 11.5 << s;
    QTest::newRow("gas, standard")  << 4 << 1 << true  << true  << 12.0 << 0.6;
    QTest::newRow("R card")         << 1 << 2 << false << false << 0.0  << 0.0;
    QTest::newRow("s card")         << 2 << 2 << false << false << 0.0  << 0.0;
    QTest::newRow("spirit card")    << 3 << 2 << false << false << 0.0  << 0.0;
    QTest::newRow("code 5")         << 5 << 2 << false << false << 0.0  << 0.0;
    // clang-format on
}

void TestSpecialCauses::zonesOfCards()
{
    QFETCH(int, type);
    QFETCH(int, n);
    QFETCH(bool, standard);
    QFETCH(bool, examined);
    QFETCH(double, centre);
    QFETCH(double, third);
    QTemporaryDir dir;
    auto dm = fixtures::cardModuleIn(dir);
    const Rows rows =
        n == 1 ? Rows{{10}, {11}, {12}, {13}} : Rows{{9.5, 10.5}, {10, 12}, {11.5, 12.5}, {12, 14}};
    setCard(*dm, TCardDataModule::ConvertCardType(type), n, rows);
    dm->SourceData.StandartYes = standard;
    dm->SourceData.Standart_X = 12;
    dm->SourceData.Standart_S = 0.6;
    calc(*dm);

    SpecialCauseZones z;
    QCOMPARE(SpecialCauseZonesOf(*dm, &z), examined);
    if (!examined) {
        QCOMPARE(FindSpecialCauses(*dm, SpecialCauseAllCriteria).size(), std::size_t(0));
        return;
    }
    FUZZY_COMPARE(z.Centre, centre);
    for (int i = 0; i < 3; ++i) {
        FUZZY_COMPARE(z.Upper[i], centre + (i + 1) * third);
        FUZZY_COMPARE(z.Lower[i], centre - (i + 1) * third);
    }
    // The outer lines are the card's control limits.
    QCOMPARE(z.Upper[2], dm->UCL);
    QCOMPARE(z.Lower[2], dm->LCL);
}

// Cards computed from their values; the reference works out the subgroup means and the zones
// itself from the rule texts and the factor values (A2, A), then judges the same eight rules.
void TestSpecialCauses::referenceAgreesOnCards_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("standard");
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QList<int>>("excluded"); // positions in the card

    // clang-format off
    QTest::newRow("X card n=4, estimated")     << 0 << 4 << false << 240 << quint32(7)  << QList<int>{};
    QTest::newRow("X card n=2, standard")      << 0 << 2 << true  << 180 << quint32(11) << QList<int>{};
    QTest::newRow("gas card, estimated")       << 4 << 1 << false << 300 << quint32(23) << QList<int>{};
    QTest::newRow("gas card, standard, holes") << 4 << 1 << true  << 200 << quint32(31) << QList<int>{5, 6, 50, 121};
    QTest::newRow("X card n=5, holes")         << 0 << 5 << false << 150 << quint32(43) << QList<int>{1, 20, 21, 22, 150};
    // clang-format on
}

void TestSpecialCauses::referenceAgreesOnCards()
{
    QFETCH(int, type);
    QFETCH(int, n);
    QFETCH(bool, standard);
    QFETCH(int, count);
    QFETCH(quint32, seed);
    QFETCH(QList<int>, excluded);
    const bool gas = type == 4;
    const double x0 = 50;
    const double sigma = gas ? 2.0 : 1.0; // of single values
    // One third of the band: σ of the means.
    const double unit = gas ? sigma : sigma / std::sqrt(double(n));

    QTemporaryDir dir;
    auto dm = fixtures::cardModuleIn(dir);
    const Series means = patternedMeans(count, x0, unit, seed);
    const Rows rows = subgroupsAround(means, n, gas ? 0.0 : 2.0 * sigma, seed + 1);
    setCard(*dm, TCardDataModule::ConvertCardType(type), n, rows);
    dm->SourceData.StandartYes = standard;
    dm->SourceData.Standart_X = x0;
    dm->SourceData.Standart_S = sigma;
    for (const int k : excluded)
        dm->SourceData.Data[k].Exclude = true;
    calc(*dm);

    // The reference's own subgroup means and zones.
    Series kept;
    QList<double> ranges;
    for (int k = 1; k <= rows.size(); ++k) {
        if (excluded.contains(k))
            continue;
        const QList<double> &row = rows.at(k - 1);
        kept << meanOf(row);
        ranges << *std::max_element(row.begin(), row.end()) -
                      *std::min_element(row.begin(), row.end());
    }
    RefZones z;
    double third = 0;
    if (gas) {
        z.centre = standard ? x0 : meanOf(kept);
        double ss = 0;
        for (const double v : kept)
            ss += (v - meanOf(kept)) * (v - meanOf(kept));
        third = standard ? sigma : std::sqrt(ss / (kept.size() - 1));
    } else {
        const double a = n == 2 ? 2.121 : n == 4 ? 1.500 : 1.342;  // A(n)
        const double a2 = n == 2 ? 1.880 : n == 4 ? 0.729 : 0.577; // A2(n)
        z.centre = standard ? x0 : meanOf(kept);
        third = standard ? a * sigma / 3 : a2 * meanOf(ranges) / 3;
    }
    for (int i = 0; i < 3; ++i) {
        z.up[i] = z.centre + (i + 1) * third;
        z.lo[i] = z.centre - (i + 1) * third;
    }
    FUZZY_COMPARE(dm->UCL, z.up[2]);
    FUZZY_COMPARE(dm->LCL, z.lo[2]);

    const QStringList theirs = sortedFindings(reference(kept, z));
    const QStringList mine = described(FindSpecialCauses(*dm, SpecialCauseAllCriteria));
    QCOMPARE(mine, theirs);
    // A comparison worth making: most of the rules trip somewhere on the card.
    std::set<int> criteria;
    for (const QString &f : mine)
        criteria.insert(f.section(QLatin1Char(':'), 0, 0).toInt());
    QVERIFY2(criteria.size() >= 5, qPrintable(mine.join(QLatin1Char(' '))));
}

void TestSpecialCauses::excludedSubgroupsAreNotExamined()
{
    // Gas card with X0 = 0, σ0 = 1: ten values above the centre line but for the one at
    // position 5; with that one switched off the nine that take part make a run.
    QTemporaryDir dir;
    auto dm = fixtures::cardModuleIn(dir);
    Rows rows;
    for (const double v : {-0.5, 0.5, 0.2, 0.6, -0.3, 0.2, 0.7, 0.3, 0.6, 0.2, 0.5, -0.5})
        rows << QList<double>{v};
    setCard(*dm, TCardType::cardttypeXGas, 1, rows);
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_X = 0;
    dm->SourceData.Standart_S = 1;
    dm->SourceData.Data[5].Exclude = true; // the one value below the centre inside the run
    calc(*dm);
    const std::vector<SpecialCauseFinding> findings = FindSpecialCauses(*dm, 0xFF);
    QCOMPARE(described(findings), QStringList{QStringLiteral("2:2-10@10")});
    // Numbered as the analyst sees them, by their places in the card: the run is subgroups
    // 2 … 11 with 5 switched off in it.
    QCOMPARE(SpecialCauseText(*dm, findings.front()), QStringLiteral("Критерий 2: подгруппы 2–11"));
    QCOMPARE(dm->CalcData.SubGroupIndex[10], 11);

    // With the value switched back on, the run is broken.
    dm->SourceData.Data[5].Exclude = false;
    calc(*dm);
    QCOMPARE(described(FindSpecialCauses(*dm, 0xFF)), QStringList());
}

void TestSpecialCauses::settingDecidesWhatTheProgramShows()
{
    QTemporaryDir dir;
    auto dm = fixtures::cardModuleIn(dir);
    QCOMPARE(dm->Settings.CheckSpecialCauses, false);
    QCOMPARE(dm->Settings.SpecialCauseMask, 0xFF);
    Rows rows;
    for (const double v : {0.5, 3.5, 3.2, -0.5, 0.1, -0.2})
        rows << QList<double>{v};
    setCard(*dm, TCardType::cardttypeXGas, 1, rows);
    dm->SourceData.StandartYes = true;
    dm->SourceData.Standart_X = 0;
    dm->SourceData.Standart_S = 1;
    calc(*dm);

    QVERIFY(CardSpecialCauses(*dm).empty()); // off by default
    dm->Settings.CheckSpecialCauses = true;
    QCOMPARE(described(CardSpecialCauses(*dm)), (QStringList{"1:2-2@2", "1:3-3@3", "5:2-3@3"}));
    dm->Settings.SpecialCauseMask = 0x10;
    QCOMPARE(described(CardSpecialCauses(*dm)), (QStringList{"5:2-3@3"}));
    dm->Settings.SpecialCauseMask = 0x100; // bits past the eighth choose nothing
    QVERIFY(CardSpecialCauses(*dm).empty());
}

void TestSpecialCauses::texts_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("run")    << 2 << 3 << 11 << QStringLiteral("Критерий 2: подгруппы 3–11");
    QTest::newRow("single") << 1 << 5 << 5  << QStringLiteral("Критерий 1: подгруппа 5");
    // clang-format on
}

void TestSpecialCauses::texts()
{
    QFETCH(int, criterion);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, text);
    QCOMPARE(SpecialCauseText(criterion, first, last), text);
    QVERIFY(text.contains(QChar(0x2013)) == (first != last)); // an en dash
}

QTEST_APPLESS_MAIN(TestSpecialCauses)
#include "tst_special_causes.moc"
