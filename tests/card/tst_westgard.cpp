// The Westgard multirules: the published worked examples reproduced point by point, the
// classic procedure's warning rule that starts the look, the edges of "beyond" and "same
// side", and the rules on cards (a gas card, a mean card, linked level cards).
//
// Sources:
//   [W1981]  J. O. Westgard, P. L. Barry, M. R. Hunt, T. Groth, "A multi-rule Shewhart chart for
//            quality control in clinical chemistry", Clin Chem 1981;27(3):493–501 (the rules,
//            the 1-2s warning that starts the inspection, R-4s within a run only).
//   [BATR1]  S. Westgard, "Break All the Rules! (Answers to Part One)", westgard.com, August
//            2015: one control, mean 47, SD 3; the measurements and the rule each breaks.
//   [BATR2]  S. Westgard, "Break All the Rules! (Answers to Part Two)", westgard.com, November
//            2015: two controls, low 47 ± 3, high 71 ± 8; runs and the rules each breaks.
//   [WMR]    westgard.com, "Westgard Rules" and "Recommended multirules for N of 3 and 6": the
//            2of3-2s, 3-1s, 6x, 8x, 9x, 12x variants.

#include "card/card_data_module.h"
#include "card/card_rules.h"
#include "card/date_time.h"
#include "card/special_causes.h"
#include "card/westgard.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <limits>
#include <set>

using namespace westgard;

namespace {

TRuleMask maskOf(std::initializer_list<TRule> rules)
{
    TRuleMask m = 0;
    for (const TRule r : rules)
        m |= Bit(r);
    return m;
}

// One level: every value its own run, judged by mean 0 and SD 1 unless given.
std::vector<TObservation> series(const QList<double> &values, double centre = 0, double sigma = 1)
{
    std::vector<TObservation> out;
    for (int i = 0; i < values.size(); ++i)
        out.push_back({i, 0, i + 1, values.at(i), centre, sigma});
    return out;
}

// "4-1s@40<37" (rule at the completing point, from the first); "…/L2" adds the level,
// "…/x" marks a pattern across levels.
QString describe(const TFinding &f, bool levels = false)
{
    QString text = QStringLiteral("%1@%2<%3")
                       .arg(RuleCode(f.Rule))
                       .arg(levels ? f.Run + 1 : f.Point)
                       .arg(levels ? f.FirstRun + 1 : f.FirstPoint);
    if (levels)
        text += f.AcrossLevels ? QStringLiteral("/x") : QStringLiteral("/L%1").arg(f.Level + 1);
    return text;
}

QStringList describeAll(const std::vector<TFinding> &findings, bool levels = false)
{
    QStringList out;
    for (const TFinding &f : findings)
        out << describe(f, levels);
    return out;
}

// [BATR1]: the 57 measurements of the answer key up to its last completed pattern (the 10:x
// it marks at measurement 58 completes only with values after those it prints), with the rule
// the key marks at each. The key marks a pattern at its first measurement.
struct TPartOneRow
{
    int Number;
    double Value;
    const char *Published;
};
constexpr TPartOneRow kPartOne[] = {
    {1, 42.5, ""},      {2, 55.1, ""},      {3, 46.4, ""},  {4, 47.0, ""},      {5, 43.1, ""},
    {6, 56.9, "1:3s"},  {7, 41.3, ""},      {8, 44.9, ""},  {9, 45.5, ""},      {10, 41.3, ""},
    {11, 47.0, ""},     {12, 37.7, "1:3s"}, {13, 41.6, ""}, {14, 53.3, "2:2s"}, {15, 55.4, ""},
    {16, 44.6, ""},     {17, 47.3, ""},     {18, 48.2, ""}, {19, 41.3, ""},     {20, 42.8, ""},
    {21, 44.3, ""},     {22, 47.6, ""},     {23, 44.3, ""}, {24, 45.8, ""},     {25, 47.6, ""},
    {26, 39.8, "2:2s"}, {27, 39.8, ""},     {28, 50.9, ""}, {29, 49.7, ""},     {30, 45.5, ""},
    {31, 45.2, ""},     {32, 47.3, ""},     {33, 47.9, ""}, {34, 44.3, ""},     {35, 40.1, ""},
    {36, 48.2, ""},     {37, 40.7, "4:1s"}, {38, 41.9, ""}, {39, 43.4, ""},     {40, 43.7, ""},
    {41, 49.7, ""},     {42, 42.2, ""},     {43, 52.1, ""}, {44, 44.6, "8:x"},  {45, 45.2, ""},
    {46, 45.8, ""},     {47, 41.6, ""},     {48, 41.3, ""}, {49, 44.9, ""},     {50, 43.7, ""},
    {51, 45.2, ""},     {52, 50.6, "4:1s"}, {53, 50.3, ""}, {54, 51.2, ""},     {55, 51.5, ""},
    {56, 44.3, ""},     {57, 41.6, ""},
};

// The key's notation ("2:2s", "8:x") in the program's codes.
QString codeOfPublished(const QString &published)
{
    QString code = published;
    code.replace(QLatin1Char(':'), QLatin1Char('-'));
    if (code.endsWith(QLatin1String("-x")))
        code = code.left(code.size() - 2) + QLatin1Char('x');
    return code;
}

// The rules [BATR1] applies: each a rejection rule, no warning rule before them.
const TRuleMask kPartOneRules =
    maskOf({TRule::R1_3s, TRule::R2_2s, TRule::R4_1s, TRule::R8x, TRule::R10x});

// [BATR2]: runs 1 … 26 of the answer key (z-values as printed, values as printed).
struct TPartTwoRow
{
    int Run;
    double Low;  // low control, mean 47, SD 3
    double High; // high control, mean 71, SD 8
    const char *Published;
    const char *Expected; // the program's findings in this run
};
constexpr TPartTwoRow kPartTwo[] = {
    {1, 51.5, 82.2, "", ""},
    {2, 38.9, 51.0, "2:2s on both", "2-2s@2<2/x"},
    {3, 47.6, 74.2, "", ""},
    {4, 46.0, 91.8, "", ""},
    {5, 50.9, 74.2, "", ""},
    {6, 53.9, 69.0, "", ""},
    {7, 52.7, 58.2, "", ""},
    {8, 49.1, 95.5, "1:3s on 2", "1-3s@8<8/L2"},
    {9, 48.5, 65.4, "", ""},
    {10, 37.0, 90.0, "1:3s on 1 and R:4s on both", "1-3s@10<10/L1 R-4s@10<10/x"},
    {11, 47.0, 63.0, "", ""},
    {12, 54.0, 82.2, "", ""},
    {13, 53.3, 65.4, "2:2s on 1", "2-2s@13<12/L1"},
    {14, 40.0, 86.2, "R:4s by calc", "R-4s@14<14/x"},
    {15, 55.4, 70.2, "", ""},
    {16, 49.4, 88.6, "", ""},
    {17, 46.7, 87.8, "2:2s on 2", "2-2s@17<16/L2"},
    {18, 45.8, 85.0, "", ""},
    {19, 52.7, 76.6, "", ""},
    {20, 51.1, 65.4, "", ""},
    {21, 54.0, 86.2, "", ""},
    // The key also names 2:2s on the low control here: runs 21 and 22 at z 2.33 and 2.0. The
    // second value lies exactly on the +2s limit (53.0 = 47 + 2·3), and the rule asks that the
    // limit be exceeded [W1981]: the program does not count a value on a limit as beyond it.
    {22, 53.0, 71.0, "4:1s on 1 and 2:2s on 1", "4-1s@22<19/L1"},
    {23, 49.7, 81.4, "", ""},
    {24, 48.2, 90.2, "", ""},
    {25, 46.4, 80.6, "", ""},
    {26, 54.2, 54.0, "R:4s", "R-4s@26<26/x"},
};
const TRuleMask kPartTwoRules =
    maskOf({TRule::R1_3s, TRule::R2_2s, TRule::R_4s, TRule::R4_1s, TRule::R10x});

std::vector<TObservation> partTwoSeries()
{
    std::vector<TObservation> out;
    for (const TPartTwoRow &row : kPartTwo) {
        out.push_back({row.Run - 1, 0, row.Run, row.Low, 47, 3});
        out.push_back({row.Run - 1, 1, row.Run, row.High, 71, 8});
    }
    return out;
}

} // namespace

class TestWestgard : public QObject
{
    Q_OBJECT

private slots:
    void publishedSingleControl_data();
    void publishedSingleControl();
    void publishedSingleControlWhole();
    void publishedTwoControls_data();
    void publishedTwoControls();
    void publishedTwoControlsWhole();
    void warningGate_data();
    void warningGate();
    void edges_data();
    void edges();
    void threeLevels_data();
    void threeLevels();
    void codesAndTexts();
    void gasCardByRules();
    void meanCardAsControlSeries();
    void linkedLevelCards_data();
    void linkedLevelCards();
    void patternsStayDefault();
};

void TestWestgard::publishedSingleControl_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("published");
    for (const TPartOneRow &row : kPartOne)
        QTest::addRow("BATR1 #%d %s", row.Number, row.Published)
            << row.Number << QString::fromLatin1(row.Published);
}

// Point by point: the patterns the program finds starting at each measurement are the rule
// the key marks there, and each is reported where it is complete.
void TestWestgard::publishedSingleControl()
{
    QFETCH(int, number);
    QFETCH(QString, published);
    QList<double> values;
    for (const TPartOneRow &row : kPartOne)
        values << row.Value;
    const std::vector<TFinding> findings = Evaluate(series(values, 47, 3), kPartOneRules, false);
    QStringList startingHere;
    for (const TFinding &f : findings) {
        if (f.FirstPoint == number)
            startingHere << RuleCode(f.Rule);
    }
    const QStringList expected =
        published.isEmpty() ? QStringList() : QStringList{codeOfPublished(published)};
    QCOMPARE(startingHere, expected);
    for (const TFinding &f : findings) {
        if (f.FirstPoint != number)
            continue;
        const int length = f.Rule == TRule::R2_2s   ? 2
                           : f.Rule == TRule::R4_1s ? 4
                           : f.Rule == TRule::R8x   ? 8
                                                    : 1;
        QCOMPARE(f.Point, number + length - 1);
        QCOMPARE(f.Severity(), TSeverity::Rejection);
    }
}

void TestWestgard::publishedSingleControlWhole()
{
    QList<double> values;
    for (const TPartOneRow &row : kPartOne)
        values << row.Value;
    // Every finding of the series, nothing more: the key's seven patterns.
    QCOMPARE(describeAll(Evaluate(series(values, 47, 3), kPartOneRules, false)),
             (QStringList{QStringLiteral("1-3s@6<6"), QStringLiteral("1-3s@12<12"),
                          QStringLiteral("2-2s@15<14"), QStringLiteral("2-2s@27<26"),
                          QStringLiteral("4-1s@40<37"), QStringLiteral("8x@51<44"),
                          QStringLiteral("4-1s@55<52")}));
    // The z-values the key prints are those the program judges by.
    QCOMPARE(TObservation({0, 0, 1, 42.5, 47, 3}).Z(), -1.5);
}

void TestWestgard::publishedTwoControls_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("expected");
    for (const TPartTwoRow &row : kPartTwo)
        QTest::addRow("BATR2 run %d %s", row.Run, row.Published)
            << row.Run << QString::fromLatin1(row.Expected);
}

void TestWestgard::publishedTwoControls()
{
    QFETCH(int, run);
    QFETCH(QString, expected);
    QStringList inRun;
    for (const TFinding &f : Evaluate(partTwoSeries(), kPartTwoRules, false)) {
        if (f.Run == run - 1)
            inRun << describe(f, true);
    }
    QCOMPARE(inRun.join(QLatin1Char(' ')), expected);
}

void TestWestgard::publishedTwoControlsWhole()
{
    const std::vector<TFinding> findings = Evaluate(partTwoSeries(), kPartTwoRules, false);
    std::set<int> rejected;
    for (const TFinding &f : findings)
        rejected.insert(f.Run + 1);
    // The runs the key rejects, and no other.
    QCOMPARE(rejected, (std::set<int>{2, 8, 10, 13, 14, 17, 22, 26}));
    // R-4s "on both" and "by calc": the range of the run's two values, across the levels.
    for (const TFinding &f : findings) {
        if (f.Rule == TRule::R_4s)
            QVERIFY(f.AcrossLevels);
    }
    // With the classic warning rule in front, run 22 (no value beyond 2s) is accepted: the
    // 4-1s of the low control is not looked for there [W1981].
    const std::vector<TFinding> gated = Evaluate(partTwoSeries(), kPartTwoRules, true);
    for (const TFinding &f : gated)
        QVERIFY2(f.Run + 1 != 22, qPrintable(describe(f, true)));
}

void TestWestgard::warningGate_data()
{
    QTest::addColumn<QList<double>>("z");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QStringList>("expected");
    const TRuleMask classic = ClassicRules;
    Q_UNUSED(classic);
    QTest::newRow("1-2s alone: a warning, the run accepted")
        << QList<double>{0.5, 2.4, -0.3} << true << QStringList{QStringLiteral("1-2s@2<2")};
    QTest::newRow("1-3s rejects, no separate warning")
        << QList<double>{0.5, 3.2} << true << QStringList{QStringLiteral("1-3s@2<2")};
    QTest::newRow("4-1s completed within 2s: not looked at behind the gate")
        << QList<double>{1.5, 1.2, 1.8, 1.1} << true << QStringList{};
    QTest::newRow("4-1s completed within 2s: found without the gate")
        << QList<double>{1.5, 1.2, 1.8, 1.1} << false << QStringList{QStringLiteral("4-1s@4<1")};
    QTest::newRow("4-1s completed beyond 2s: the gate opens")
        << QList<double>{1.5, 1.2, 1.8, 2.1} << true << QStringList{QStringLiteral("4-1s@4<1")};
    QTest::newRow("2-2s behind the gate")
        << QList<double>{2.1, 2.2} << true
        << QStringList{QStringLiteral("1-2s@1<1"), QStringLiteral("2-2s@2<1")};
    QTest::newRow("10x completed within 2s: accepted behind the gate")
        << QList<double>{0.2, 0.3, 0.1, 0.4, 0.5, 0.2, 0.1, 0.9, 0.3, 0.2} << true << QStringList{};
    QTest::newRow("10x without the gate")
        << QList<double>{0.2, 0.3, 0.1, 0.4, 0.5, 0.2, 0.1, 0.9, 0.3, 0.2} << false
        << QStringList{QStringLiteral("10x@10<1")};
}

// The classic procedure [W1981]: 1-2s is a warning; only a run with a value beyond 2s is
// inspected by the rejection rules, and a run they reject is not also reported as a warning.
void TestWestgard::warningGate()
{
    QFETCH(QList<double>, z);
    QFETCH(bool, gate);
    QFETCH(QStringList, expected);
    QCOMPARE(describeAll(Evaluate(series(z), ClassicRules, gate)), expected);
}

void TestWestgard::edges_data()
{
    QTest::addColumn<QList<double>>("z");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("exactly on 3s is not beyond it")
        << QList<double>{3.0, -3.0} << QStringLiteral("1-3s") << QStringList{};
    QTest::newRow("just beyond 3s")
        << QList<double>{3.0001} << QStringLiteral("1-3s") << QStringList{"1-3s@1<1"};
    QTest::newRow("2-2s on opposite sides is no 2-2s")
        << QList<double>{2.5, -2.5} << QStringLiteral("2-2s") << QStringList{};
    QTest::newRow("R-4s is not looked for across runs")
        << QList<double>{2.5, -2.5} << QStringLiteral("R-4s") << QStringList{};
    QTest::newRow("a value on the mean ends 10x")
        << QList<double>{1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1} << QStringLiteral("10x") << QStringList{};
    QTest::newRow("a long run reports every run it rejects")
        << QList<double>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << QStringLiteral("10x")
        << QStringList{"10x@10<1", "10x@11<2", "10x@12<3"};
    QTest::newRow("4-1s needs the same side")
        << QList<double>{1.5, -1.5, 1.5, 1.5} << QStringLiteral("4-1s") << QStringList{};
    QTest::newRow("exactly on 1s ends 4-1s")
        << QList<double>{1.5, 1.5, 1.0, 1.5} << QStringLiteral("4-1s") << QStringList{};
    QTest::newRow("3-1s [WMR]") << QList<double>{0.2, -1.2, -1.1, -1.9} << QStringLiteral("3-1s")
                                << QStringList{"3-1s@4<2"};
    QTest::newRow("2of3-2s across runs [WMR]")
        << QList<double>{2.2, 0.4, 2.1} << QStringLiteral("2of3-2s") << QStringList{"2of3-2s@3<1"};
    QTest::newRow("2of3-2s needs the same limit")
        << QList<double>{2.2, 0.4, -2.1} << QStringLiteral("2of3-2s") << QStringList{};
    QTest::newRow("6x, 8x, 9x, 12x [WMR]")
        << QList<double>{-0.1, -0.2, -0.3, -0.4, -0.5, -0.6, -0.7, -0.8, -0.9, -1, -1.1, -1.2}
        << QStringLiteral("6x 8x 9x 12x")
        << QStringList{"6x@6<1",  "6x@7<2",  "6x@8<3",  "8x@8<1",  "6x@9<4",  "8x@9<2",
                       "9x@9<1",  "6x@10<5", "8x@10<3", "9x@10<2", "6x@11<6", "8x@11<4",
                       "9x@11<3", "6x@12<7", "8x@12<5", "9x@12<4", "12x@12<1"};
    QTest::newRow("a value that cannot be judged takes no part")
        << QList<double>{2.1, std::numeric_limits<double>::quiet_NaN(), 2.2}
        << QStringLiteral("2-2s") << QStringList{"2-2s@3<1"};
}

void TestWestgard::edges()
{
    QFETCH(QList<double>, z);
    QFETCH(QString, rules);
    QFETCH(QStringList, expected);
    QCOMPARE(describeAll(Evaluate(series(z), MaskFromCodes(rules), false)), expected);
}

void TestWestgard::threeLevels_data()
{
    QTest::addColumn<QList<double>>("z"); // three values per run
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("2of3-2s within a run of three levels [WMR]")
        << QList<double>{2.1, 0.5, 2.3} << QStringLiteral("2of3-2s")
        << QStringList{"2of3-2s@1<1/x"};
    QTest::newRow("R-4s by the range of the run")
        << QList<double>{2.8, 0.1, -1.3} << QStringLiteral("R-4s") << QStringList{"R-4s@1<1/x"};
    QTest::newRow("R-4s: a range of exactly 4s is not beyond it")
        << QList<double>{2.0, 0.1, -2.0} << QStringLiteral("R-4s") << QStringList{};
    QTest::newRow("3-1s across the levels of one run")
        << QList<double>{-1.2, -1.5, -1.1} << QStringLiteral("3-1s") << QStringList{"3-1s@1<1/x"};
    QTest::newRow("4-1s across levels and runs")
        << QList<double>{0.1, 1.2, 1.5, 1.1, 1.3, 0.2} << QStringLiteral("4-1s")
        << QStringList{"4-1s@2<1/x"};
}

void TestWestgard::threeLevels()
{
    QFETCH(QList<double>, z);
    QFETCH(QString, rules);
    QFETCH(QStringList, expected);
    std::vector<TObservation> obs;
    for (int i = 0; i < z.size(); ++i)
        obs.push_back({i / 3, i % 3, i / 3 + 1, z.at(i), 0, 1});
    QCOMPARE(describeAll(Evaluate(obs, MaskFromCodes(rules), false), true), expected);
}

void TestWestgard::codesAndTexts()
{
    for (int i = 0; i < RuleCount; ++i) {
        const auto rule = static_cast<TRule>(i);
        TRule back;
        QVERIFY(RuleFromCode(RuleCode(rule), &back));
        QCOMPARE(back, rule);
        QVERIFY(!RuleDescription(rule).isEmpty());
        QCOMPARE(SeverityOf(rule), i == 0 ? TSeverity::Warning : TSeverity::Rejection);
    }
    QCOMPARE(MaskFromCodes(MaskCodes(AllRules)), AllRules);
    QCOMPARE(MaskCodes(ClassicRules), QStringLiteral("1-2s 1-3s 2-2s R-4s 4-1s 10x"));
    QCOMPARE(MaskFromCodes(QStringLiteral("1-3s, nonsense;R-4s")),
             maskOf({TRule::R1_3s, TRule::R_4s}));
    TCardRules rules;
    rules.Kind = TRuleSetKind::Westgard;
    QCOMPARE(RuleSetText(rules),
             QStringLiteral("Правила Вестгарда (1-2s, 1-3s, 2-2s, R-4s, 4-1s, 10x)"));
    QVERIFY(rules.Gate());
    rules.Kind = TRuleSetKind::Custom;
    rules.Custom = maskOf({TRule::R1_3s, TRule::R2_2s});
    QVERIFY(!rules.Gate()); // no 1-2s in the set: nothing to open the look
    QCOMPARE(RuleSetText(rules), QStringLiteral("Свой набор правил: 1-3s, 2-2s"));
}

// The gas card judged by the rules: its single values against CL ± k·s of the card.
void TestWestgard::gasCardByRules()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.CardType = TCardType::cardttypeXGas;
    card->SourceData.MeasureCount = 1;
    card->SourceData.StandartYes = true; // known mean 47 and SD 3, as in [BATR1]
    card->SourceData.Standart_X = 47;
    card->SourceData.Standart_S = 3;
    card->SourceData.SubGroupCount = static_cast<int>(std::size(kPartOne));
    for (int i = 0; i < card->SourceData.SubGroupCount; ++i)
        card->SourceData.Data[i + 1].Source[1] = kPartOne[i].Value;
    card->Rules.Kind = TRuleSetKind::Custom;
    card->Rules.Custom = kPartOneRules;
    card->FillSubGroupIndex();
    card->Calc();
    QStringList marks;
    for (const cardrules::TRuleMark &m : card->RuleResult.Marks)
        marks << m.Text;
    QCOMPARE(marks, (QStringList{QStringLiteral("1-3s — отбраковка: подгруппа 6"),
                                 QStringLiteral("1-3s — отбраковка: подгруппа 12"),
                                 QStringLiteral("2-2s — отбраковка: подгруппы 14–15"),
                                 QStringLiteral("2-2s — отбраковка: подгруппы 26–27"),
                                 QStringLiteral("4-1s — отбраковка: подгруппы 37–40"),
                                 QStringLiteral("8x — отбраковка: подгруппы 44–51"),
                                 QStringLiteral("4-1s — отбраковка: подгруппы 52–55")}));
    QCOMPARE(cardrules::NoteAt(card->RuleResult, 15), QStringLiteral("2-2s (отбраковка)"));
    QVERIFY(cardrules::NoteAt(card->RuleResult, 14).isEmpty());
    // The classic set: 1-2s warnings where nothing rejects, the gate in front.
    card->Rules.Kind = TRuleSetKind::Westgard;
    card->Calc();
    const auto at2 = card->RuleResult.At(2);
    QCOMPARE(at2.size(), std::size_t(1));
    QCOMPARE(at2.front()->Rule, TRule::W1_2s);
    QCOMPARE(at2.front()->Severity, TSeverity::Warning);
    QCOMPARE(cardrules::NoteAt(card->RuleResult, 2), QStringLiteral("1-2s (предупреждение)"));
    // 4-1s at 40 is completed by a value within 2s: behind the gate it is not looked for.
    QVERIFY(card->RuleResult.At(40).empty());
    // The eight patterns are not shown for a card judged by the rules.
    card->Settings.CheckSpecialCauses = true;
    QVERIFY(CardSpecialCauses(*card).empty());
}

// A mean card read as a control series of its means: the mean of each subgroup against
// X̿ ± k·σ(mean), σ(mean) being a third of the distance to the control limit.
void TestWestgard::meanCardAsControlSeries()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.CardType = TCardType::cardttypeX;
    card->SourceData.MeasureCount = 4;
    card->SourceData.StandartYes = true;
    card->SourceData.Standart_X = 10;
    card->SourceData.Standart_S = 2; // σ of a mean of four: 1 (A = 1.5 = 3/√4)
    const QList<double> means = {10.2, 9.7, 12.5, 12.4, 10.1, 6.5};
    card->SourceData.SubGroupCount = static_cast<int>(means.size());
    for (int i = 0; i < means.size(); ++i) {
        const double spread[4] = {-0.3, -0.1, 0.1, 0.3};
        for (int j = 0; j < 4; ++j)
            card->SourceData.Data[i + 1].Source[j + 1] = means.at(i) + spread[j];
    }
    card->Rules.Kind = TRuleSetKind::Westgard;
    card->FillSubGroupIndex();
    card->Calc();
    FUZZY_COMPARE(card->LimitsAt(1).Sigma, 1.0);
    QStringList marks;
    for (const cardrules::TRuleMark &m : card->RuleResult.Marks)
        marks << m.Text;
    QCOMPARE(marks, (QStringList{QStringLiteral("1-2s — предупреждение: подгруппа 3"),
                                 QStringLiteral("2-2s — отбраковка: подгруппы 3–4"),
                                 QStringLiteral("1-3s — отбраковка: подгруппа 6")}));
}

void TestWestgard::linkedLevelCards_data()
{
    QTest::addColumn<bool>("byMinutes");
    QTest::newRow("runs by the same subgroup number") << false;
    QTest::newRow("runs by minutes") << true;
}

// [BATR2] on two gas cards linked as levels: the runs the key rejects are marked on both, each
// card naming its own subgroup of the run.
void TestWestgard::linkedLevelCards()
{
    QFETCH(bool, byMinutes);
    QTemporaryDir dir;
    const QString lowFile = dir.filePath(QStringLiteral("low.crd2"));
    const QString highFile = dir.filePath(QStringLiteral("high.crd2"));
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    const auto makeCard = [&](bool low) {
        auto card = fixtures::cardModuleIn(dir);
        card->ResetCard();
        card->SourceData.CardType = TCardType::cardttypeXGas;
        card->SourceData.MeasureCount = 1;
        card->SourceData.StandartYes = true;
        card->SourceData.Standart_X = low ? 47 : 71;
        card->SourceData.Standart_S = low ? 3 : 8;
        card->SourceData.SubGroupCount = static_cast<int>(std::size(kPartTwo));
        for (int i = 0; i < card->SourceData.SubGroupCount; ++i) {
            card->SourceData.Data[i + 1].Source[1] = low ? kPartTwo[i].Low : kPartTwo[i].High;
            // One batch a day; the high control 12 minutes after the low one.
            card->SourceData.Data[i + 1].SourceDateTime[1] =
                cardtime::FromDateTime(start.addDays(i).addSecs(low ? 0 : 12 * 60));
        }
        card->Rules.Kind = TRuleSetKind::Custom;
        card->Rules.Custom = kPartTwoRules;
        card->Rules.RunMatch = byMinutes ? TRunMatch::Minutes : TRunMatch::SameNumber;
        card->Rules.RunMinutes = 30;
        card->Rules.Levels = {low ? highFile : lowFile};
        return card;
    };
    auto low = makeCard(true);
    auto high = makeCard(false);
    QVERIFY(low->SaveXMLFile(lowFile));
    QVERIFY(high->SaveXMLFile(highFile));

    for (auto *card : {low.get(), high.get()}) {
        cardrules::TLevelReader reader;
        card->LinkedLevels =
            reader.Read(*card, card == low.get() ? lowFile : highFile, &card->LinkedMessages);
        QVERIFY2(card->LinkedMessages.isEmpty(), qPrintable(card->LinkedMessages.join('\n')));
        QCOMPARE(card->LinkedLevels.size(), std::size_t(1));
        card->FillSubGroupIndex();
        card->Calc();
        QCOMPARE(card->RuleResult.LevelCount, 2);
        QCOMPARE(card->RuleResult.OwnLevel, card == low.get() ? 1 : 2);
        std::set<int> rejected;
        for (const cardrules::TRuleMark &m : card->RuleResult.Marks) {
            QCOMPARE(m.Severity, TSeverity::Rejection);
            rejected.insert(m.Signal);
        }
        QCOMPARE(rejected, (std::set<int>{2, 8, 10, 13, 14, 17, 22, 26}));
    }
    QStringList lowTexts;
    for (const cardrules::TRuleMark &m : low->RuleResult.Marks)
        lowTexts << m.Text;
    QVERIFY2(lowTexts.contains(QStringLiteral("2-2s — отбраковка: подгруппа 2 (уровни 1 и 2)")),
             qPrintable(lowTexts.join('\n')));
    QVERIFY(lowTexts.contains(QStringLiteral("1-3s — отбраковка: подгруппа 8 (уровень 2)")));
    QVERIFY(lowTexts.contains(QStringLiteral("4-1s — отбраковка: подгруппы 19–22 (уровень 1)")));

    // A link to the card itself, and to a missing file: left out with a message.
    low->Rules.Levels = {lowFile, dir.filePath(QStringLiteral("gone.crd2"))};
    cardrules::TLevelReader reader;
    QStringList messages;
    QVERIFY(reader.Read(*low, lowFile, &messages).empty());
    QCOMPARE(messages.size(), 2);
    // A level file cut short (still being written elsewhere): left out with its reason; once
    // whole again it is read.
    QFile cut(highFile);
    const QByteArray whole = testutil::readFile(highFile);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    cut.write(whole.left(whole.size() / 2));
    cut.close();
    low->Rules.Levels = {highFile};
    messages.clear();
    QVERIFY(reader.Read(*low, lowFile, &messages).empty());
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("Карта уровня не читается")),
             qPrintable(messages.first()));
    QVERIFY(testutil::writeFile(highFile, whole));
    messages.clear();
    QCOMPARE(reader.Read(*low, lowFile, &messages).size(), std::size_t(1));
    QVERIFY(messages.isEmpty());
}

// A card that never chose anything keeps the eight patterns and writes no rules.
void TestWestgard::patternsStayDefault()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    QCOMPARE(card->Rules.Kind, TRuleSetKind::Patterns);
    QCOMPARE(card->Rules.Mask(), TRuleMask{0});
    QVERIFY(!card->SaveXMLToBytes().contains("<RULES>"));
    card->Calc();
    QVERIFY(!card->RuleResult.Judged);
}

QTEST_APPLESS_MAIN(TestWestgard)
#include "tst_westgard.moc"
