// The measurement uncertainty of a card (uncertainty.h, uncertainty_card.h, uncertainty_file.h):
// published worked examples reproduced to their printed digits, the cases they do not cover,
// and the entries in the card file.

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "card/uncertainty.h"
#include "card/uncertainty_card.h"
#include "card/uncertainty_file.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <QMap>

using namespace uncertainty;

namespace {

using Figures = QMap<QString, double>;

// A card of the type with these subgroups, dated one week apart from 1 March 2024.
TCardValues cardOf(TCardType type, const std::vector<std::vector<double>> &subgroups,
                   double firstDate = 45352, double step = 7)
{
    TCardValues card;
    card.Type = type;
    card.Component = QStringLiteral("Метан");
    // Subgroup numbers start at 1 and follow the order of the list, so the third inner list
    // becomes subgroup 3.
    int number = 0;
    for (const std::vector<double> &values : subgroups) {
        TSubGroupValues sub;
        sub.Number = ++number;
        sub.Values = values;
        // A firstDate of 0 leaves every subgroup undated (Date 0). Otherwise subgroup n is dated
        // firstDate + step·(n−1), so with the defaults the first three are 45352, 45359 and 45366.
        sub.Date = firstDate == 0 ? 0 : firstDate + step * (number - 1);
        card.SubGroups.push_back(sub);
    }
    return card;
}

// Control statistics given as a summary (the examples that print only mean and SD).
TRwStats summary(int n, double mean, double sd, double days = 365)
{
    // Every value counts as its own subgroup (PerSubGroup 1), so SubGroups equals Values. RelSD is
    // the SD as a percentage of the mean: sd 1 over mean 50 gives the 2 % u(Rw) that most tests
    // below build on.
    TRwStats s;
    s.Values = n;
    s.SubGroups = n;
    s.PerSubGroup = 1;
    s.Mean = mean;
    s.SD = sd;
    s.RelSD = sd / mean * 100;
    // The first and last dates are set `days` apart, a year by default.
    s.FirstDate = 45000;
    s.LastDate = 45000 + days;
    return s;
}

// True when any warning contains the fragment as a substring, so a test can match part of a longer
// message without fixing its whole wording.
bool hasWarning(const TResult &r, const QString &part)
{
    for (const QString &w : r.Warnings)
        if (w.contains(part))
            return true;
    return false;
}

// Returns the Share of the first component with this Key, or NoValue when no component has it.
double share(const TResult &r, const QString &key)
{
    for (const TComponent &c : r.Components)
        if (c.Key == key)
            return c.Share;
    return NoValue;
}

// ---- published examples ----

// CLSI EP15-A3 "User Verification of Precision and Estimation of Bias" (3rd ed., 2014), the
// ferritin precision example: one sample measured five times in each of five runs on five days,
// as printed with all 25 results and the analysis of variance in the vignette "CLSIEP15" of the
// R package CLSIEP15 0.1.0 (CRAN, 2023), section "Precision". Entered as a mean card of five
// subgroups of five values: u(Rw) is the SD of all 25 values, the runs give the one-way analysis
// of variance.
Figures clsiFerritin()
{
    // Data and Source are indexed from 1 in this card structure. Run i becomes subgroup i, and its
    // j-th result becomes value j.
    TMeasure card;
    card.CardType = TCardType::cardttypeX;
    card.SubGroupCount = 5;
    card.MeasureCount = 5;
    const double runs[5][5] = {{140, 139, 138, 138, 140},
                               {140, 143, 141, 143, 137},
                               {140, 138, 136, 141, 136},
                               {141, 144, 142, 143, 144},
                               {139, 140, 141, 138, 141}};
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
            card.Data[i].Source[j] = runs[i - 1][j - 1];
            // All five results of a run share the date 45292 + i, so each subgroup falls on its
            // own day.
            card.Data[i].SourceDateTime[j] = 45292 + i;
        }
    TCardPasport pasp;
    // The card is converted with an empty passport and evaluated over the default input. That
    // input's period is All, as fileDamagedValues shows, so all 25 values take part.
    const TRwStats s = ControlStats(CardValuesOf(card, pasp), TUncertaintyInput{});
    // The keys must match the figure names in published_data(), because published() looks each one
    // up by name and fails when it is absent.
    return {{QStringLiteral("N"), s.Values},
            {QStringLiteral("k"), s.SubGroups},
            {QStringLiteral("mean"), s.Mean},
            {QStringLiteral("sd"), s.SD},
            {QStringLiteral("ss between"), s.SSBetween},
            {QStringLiteral("df between"), s.DfBetween},
            {QStringLiteral("ms between"), s.MSBetween},
            {QStringLiteral("ss within"), s.SSWithin},
            {QStringLiteral("df within"), s.DfWithin},
            {QStringLiteral("ms within"), s.MSWithin},
            {QStringLiteral("Vbetween"), s.VarBetween}};
}

// THELABGUY, "Uncertainty via Control Charts" (thelabguy.org/note/spc-uncertainty-calculation)
// and its "Uncertainty Budget Calculator" (thelabguy.org/tools/uncertainty-budget): iron at
// 100 ppb by ICP-MS, an X chart of 15 results of a certified reference material, N = 15,
// mean 102.5, S = 1.5, target 100.0, u(ref) = 0.250 % (U/k of the certificate over the target;
// taken here as U = 0.5 ppb, k = 2), k = 2 for U. The single-reference-material form:
// u_c = √(RSD² + (RSD/√n)² + RB² + u(ref)²). (The page's table of the 15 runs gives mean
// 102.31 and S 1.36, not the 102.5 and 1.5 its calculation uses; the calculation's figures are
// the ones reproduced.)
Figures labGuyIron()
{
    TUncertaintyInput in;
    TReferenceMaterial m;
    m.Name = QStringLiteral("Fe 100 ppb");
    m.Certified = 100;
    // Expanded 0.5 with K 2 gives u = 0.25, which over the certified 100 is the printed 0.250 %
    // u(ref).
    m.Expanded = 0.5;
    m.K = 2;
    // The bias is (102.5 − 100)/100 = +2.5 %, the RB figure. LabSD 1.5 over 102.5 is 1.463 %, and
    // divided by √15 it gives 0.378 %, the RBE figure.
    m.LabMean = 102.5;
    m.LabSD = 1.5;
    m.Count = 15;
    in.RefMaterials.push_back(m);
    // There is no pair-card repeatability here. The terms are 1.463² + 0.378² + 2.5² + 0.25² =
    // 2.1416 + 0.1428 + 6.25 + 0.0625 = 8.5969, so uc = 2.932 % and U = 5.864 %. Times the mean
    // 102.5/100 this is 6.011 ppb; each share is its square over 8.5969, e.g. 2.1416/8.5969 =
    // 24.91 %.
    const TResult r = Combine(summary(15, 102.5, 1.5), std::nullopt, in);
    return {{QStringLiteral("RSD"), r.URwControl},
            {QStringLiteral("RBE"), r.MeanSDTerm},
            {QStringLiteral("RB"), r.BiasTerm},
            {QStringLiteral("u(ref)"), r.URef},
            {QStringLiteral("RSD²"), r.URwControl * r.URwControl},
            {QStringLiteral("RBE²"), r.MeanSDTerm * r.MeanSDTerm},
            {QStringLiteral("uc²"), r.Uc * r.Uc},
            {QStringLiteral("uc"), r.Uc},
            {QStringLiteral("U"), r.U},
            {QStringLiteral("U ppb"), r.Absolute(r.U)},
            {QStringLiteral("uc ppb"), r.Absolute(r.Uc)},
            {QStringLiteral("share RSD"), share(r, QStringLiteral("rw"))},
            {QStringLiteral("share RBE"), share(r, QStringLiteral("meansd"))},
            {QStringLiteral("share RB"), share(r, QStringLiteral("bias"))},
            {QStringLiteral("share u(ref)"), share(r, QStringLiteral("cref"))}};
}

// SYKE, MUkit / AutoMUKit API documentation (README, "Standard uncertainty of certified
// concentration"): a certificate of 11.5 ± 0.5 µg/l (95 %, k = 2) gives u(Cref) = 0.25 µg/l =
// 2.17 %.
Figures mukitCertificate()
{
    TReferenceMaterial m;
    m.Certified = 11.5;
    m.Expanded = 0.5;
    m.K = 2;
    // LabMean equals Certified, so this entry carries no bias; only its u(Cref) is read.
    m.LabMean = 11.5;
    TUncertaintyInput in;
    in.RefMaterials.push_back(m);
    // The same input is evaluated twice. Absolute mode gives u(Cref) in the certificate's units,
    // 0.5/2 = 0.25. The default relative mode gives 0.25/11.5·100 = 2.17 %.
    const TResult absolute = [&] {
        TUncertaintyInput a = in;
        a.Mode = TMode::Absolute;
        return Combine(summary(20, 11.5, 0.2), std::nullopt, a);
    }();
    const TResult relative = Combine(summary(20, 11.5, 0.2), std::nullopt, in);
    // Entries.at(0) is the result row of the single reference material.
    return {{QStringLiteral("u(Cref) µg/l"), absolute.Entries.at(0).RefU},
            {QStringLiteral("u(Cref) %"), relative.Entries.at(0).RefU}};
}

Figures figuresOf(const QString &example)
{
    // An unknown example name falls through to an empty map, which fails the contains check in
    // published().
    if (example == QLatin1String("clsi"))
        return clsiFerritin();
    if (example == QLatin1String("labguy"))
        return labGuyIron();
    if (example == QLatin1String("mukit"))
        return mukitCertificate();
    return {};
}

} // namespace

// Qt Test runs each private slot as a test function. A slot with the _data suffix supplies the
// rows for the slot of the same name without it.
class TestUncertainty : public QObject
{
    Q_OBJECT

private slots:
    void published_data();
    void published();

    void biasEstimates_data();
    void biasEstimates();
    void oneReferenceMaterialOnly();
    void proficiencyTestsOnly();
    void fewRoundsWarned();
    void absoluteMode();
    void coverageFactor();
    void repeatabilityAdded_data();
    void repeatabilityAdded();
    void pairCardRepeatability();
    void pairCardProblems_data();
    void pairCardProblems();
    void switchedOffSubgroups();
    void missingValues();
    void tooFewValues_data();
    void tooFewValues();
    void noBiasData();
    void dispersionCardsGiveNoRw_data();
    void dispersionCardsGiveNoRw();
    void period_data();
    void period();
    void incompleteEntriesNamed();
    void subGroupListText_data();
    void subGroupListText();
    void cardValuesFollowTheCard();

    void fileRoundTrip();
    void fileWithoutEntries();
    void fileFixedPoint();
    void fileDamagedValues();
    void fileUnknownElementsSkipped();
    void pairCardSurvivesSaveAs();
};

void TestUncertainty::published_data()
{
    // Each row gives an example, a figure key and the published text. The text stays a string
    // because its count of decimals sets the precision of the comparison.
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("published");
    // CLSI EP15-A3 ferritin (CLSIEP15 vignette, "Precision": $N, $k, $mean, $sd, $aov_table,
    // $Vbetween).
    const QList<std::pair<const char *, const char *>> clsi = {{"N", "25"},
                                                               {"k", "5"},
                                                               {"mean", "140.12"},
                                                               {"sd", "2.2971"},
                                                               {"ss between", "63.44"},
                                                               {"df between", "4"},
                                                               {"ms between", "15.86"},
                                                               {"ss within", "63.20"},
                                                               {"df within", "20"},
                                                               {"ms within", "3.16"},
                                                               {"Vbetween", "2.54"}};
    // The structured binding gives each row tag its figure name. addRow formats the tag
    // printf-style, filling %s.
    for (const auto &[figure, published] : clsi)
        QTest::addRow("CLSI EP15-A3 ferritin: %s", figure)
            << QStringLiteral("clsi") << QString::fromUtf8(figure) << QString::fromUtf8(published);
    // THELABGUY iron at 100 ppb ("Formula Trace", "Variance Budget", "Result ± U").
    const QList<std::pair<const char *, const char *>> labguy = {
        {"RSD", "1.463"},      {"RBE", "0.378"},      {"RB", "2.500"},
        {"u(ref)", "0.250"},   {"RSD²", "2.1416"},    {"RBE²", "0.1428"},
        {"uc²", "8.5969"},     {"uc", "2.93"},        {"U", "5.86"},
        {"U ppb", "6.011"},    {"uc ppb", "3.01"},    {"share RSD", "24.91"},
        {"share RBE", "1.66"}, {"share RB", "72.70"}, {"share u(ref)", "0.73"}};
    for (const auto &[figure, published] : labguy)
        QTest::addRow("THELABGUY Fe 100 ppb: %s", figure)
            << QStringLiteral("labguy") << QString::fromUtf8(figure)
            << QString::fromUtf8(published);
    // MUkit documentation, certificate 11.5 ± 0.5 µg/l, k = 2.
    QTest::addRow("MUkit certificate: u(Cref) µg/l")
        << QStringLiteral("mukit") << QStringLiteral("u(Cref) µg/l") << QStringLiteral("0.25");
    // The %% is needed because addRow formats the tag printf-style; the tag reads "u(Cref) %".
    QTest::addRow("MUkit certificate: u(Cref) %%")
        << QStringLiteral("mukit") << QStringLiteral("u(Cref) %") << QStringLiteral("2.17");
}

void TestUncertainty::published()
{
    QFETCH(QString, example);
    QFETCH(QString, figure);
    QFETCH(QString, published);
    const Figures figures = figuresOf(example);
    // QVERIFY2 prints the figure name when the example has no such key.
    QVERIFY2(figures.contains(figure), qPrintable(figure));
    // To the digits printed.
    const qsizetype point = published.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(published.size() - point - 1);
    // QString::number with 'f' rounds to that many decimals, so a figure passes only when it
    // agrees to the last printed digit. For example, 2.932 becomes "2.93".
    QCOMPARE(QString::number(figures.value(figure), 'f', decimals), published);
}

// Several estimates of one kind: the root mean square of the biases and the mean uncertainty of
// the reference values (values worked by hand).
void TestUncertainty::biasEstimates_data()
{
    QTest::addColumn<int>("kind"); // 0 reference materials, 1 rounds, 2 recoveries
    QTest::addColumn<QList<QList<double>>>("rows");
    // The reference materials row: 50 → 51 is +2 % and 20 → 19.8 is −1 %. Their root mean square
    // is √((4 + 1)/2) = √2.5. The rounds row: biases 4, −3, 2, 0, −2 and 1 % give √(34/6) =
    // 2.3805. The recoveries row: (6.8 − 2)/5 = 96 %, (6.1 − 1)/5 = 102 % and (5.4 − 0.5)/5 = 98
    // %. These are biases −4, 2 and −2, giving √(24/3) = 2.8284.
    QTest::addColumn<double>("rms");
    // u(Cref) is averaged over the entries. For the materials, 1/2 over 50 is 1 % and 0.2/2 over
    // 20 is 0.5 %, mean 0.75. For the rounds, s_R/√participants over the assigned value, e.g.
    // 0.8/√16/10, is 2 % in each. For the recoveries, the typed 1.5 % is used.
    QTest::addColumn<double>("uref");
    // UBias is √(rms² + uref²): √(2.5 + 0.5625), √(5.667 + 4) = 3.1091, and √(8 + 2.25) = 3.2016.
    QTest::addColumn<double>("ubias");
    // certified, U, k, lab mean: biases +2 %, −1 %; u(Cref) 1 % and 0.5 %.
    QTest::newRow("two reference materials")
        << 0 << QList<QList<double>>{{50, 1, 2, 51}, {20, 0.2, 2, 19.8}} << std::sqrt(2.5) << 0.75
        << std::sqrt(2.5 + 0.5625);
    // lab, assigned, s_R, participants: biases 4, −3, 2, 0, −2, 1 %, u(Cref) 2 % each.
    QTest::newRow("six rounds") << 1
                                << QList<QList<double>>{{10.4, 10, 0.8, 16}, {19.4, 20, 1.2, 9},
                                                        {5.1, 5, 0.5, 25},   {30.0, 30, 1.8, 9},
                                                        {14.7, 15, 0.9, 9},  {8.08, 8, 0.64, 16}}
                                << 2.3804761428476167 << 2.0 << 3.109126351029605;
    // unspiked, spiked, added, u(added) %: recoveries 96, 102, 98 %.
    QTest::newRow("three recoveries")
        << 2 << QList<QList<double>>{{2.0, 6.8, 5.0, 1.5}, {1.0, 6.1, 5.0, 1.5}, {0.5, 5.4, 5, 1.5}}
        << 2.8284271247461903 << 1.5 << 3.2015621187164247;
}

void TestUncertainty::biasEstimates()
{
    QFETCH(int, kind);
    QFETCH(QList<QList<double>>, rows);
    QFETCH(double, rms);
    QFETCH(double, uref);
    QFETCH(double, ubias);
    TUncertaintyInput in;
    // Each row fills a reference material, a proficiency round or a recovery according to kind.
    // The columns are read by position, in the order given in the data comments.
    for (const QList<double> &v : rows) {
        if (kind == 0) {
            TReferenceMaterial m;
            m.Certified = v[0];
            m.Expanded = v[1];
            m.K = v[2];
            m.LabMean = v[3];
            in.RefMaterials.push_back(m);
        } else if (kind == 1) {
            TProficiencyRound p;
            p.LabResult = v[0];
            p.Assigned = v[1];
            p.Spread = v[2];
            // The participant count travels as a double in the row and is truncated to int.
            p.Participants = int(v[3]);
            in.Rounds.push_back(p);
        } else {
            TRecovery c;
            c.Unspiked = v[0];
            c.Spiked = v[1];
            c.Added = v[2];
            c.AddedUncertainty = v[3];
            in.Recoveries.push_back(c);
        }
    }
    // summary(40, 50, 1) gives u(Rw) 2 %, so Uc is expected to be √(2² + ubias²), which the hypot
    // check states.
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    // Several estimates of one kind give the Rms form. The one-material case in
    // oneReferenceMaterialOnly gets SingleReference instead.
    QCOMPARE(r.BiasKind, TBiasKind::Rms);
    QCOMPARE(r.BiasCount, int(rows.size()));
    FUZZY_COMPARE(r.BiasTerm, rms);
    FUZZY_COMPARE(r.URef, uref);
    FUZZY_COMPARE(r.UBias, ubias);
    FUZZY_COMPARE(r.Uc, std::hypot(2.0, ubias));
    // The shares of all components must add up to 100 %, whatever mix of terms the bias brings.
    double total = 0;
    for (const TComponent &c : r.Components)
        total += c.Share;
    FUZZY_COMPARE(total, 100.0);
}

// One reference material: its bias, s/√n and u(Cref) under the root.
void TestUncertainty::oneReferenceMaterialOnly()
{
    TUncertaintyInput in;
    TReferenceMaterial m;
    m.Name = QStringLiteral("ГСО 1");
    m.Certified = 52;
    m.Expanded = 1.04; // u = 0.52 = 1 %
    m.K = 2;
    m.LabMean = 50.7; // −2.5 %
    m.LabSD = 0.507;  // 1 % of the lab mean
    m.Count = 4;      // s/√n = 0.5 %
    in.RefMaterials.push_back(m);
    // The bias is (50.7 − 52)/52 = −2.5 %, s/√n is 1 %/2 = 0.5 %, and u(Cref) is 1 %. So UBias =
    // √(6.25 + 0.25 + 1) = √7.5 = 2.7386. With u(Rw) 2 %, Uc = √11.5 = 3.3912, and U = 6.7823 at
    // the default factor 2.
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    QCOMPARE(r.BiasKind, TBiasKind::SingleReference);
    FUZZY_COMPARE(r.BiasTerm, 2.5);
    FUZZY_COMPARE(r.MeanSDTerm, 0.5);
    FUZZY_COMPARE(r.URef, 1.0);
    FUZZY_COMPARE(r.UBias, 2.7386127875258306);
    FUZZY_COMPARE(r.Uc, 3.391164991562634);
    FUZZY_COMPARE(r.U, 6.782329983125268);
    QVERIFY(r.HasResult);
    // Four series are fewer than the five asked for, and 2.5 % is beyond twice √(0.5² + 1²).
    QVERIFY(hasWarning(r, QStringLiteral("«ГСО 1» измерен 4 раза")));
    QVERIFY(hasWarning(r, QStringLiteral("значимо")));
    // One reference material counts as bias data, so the no-bias warning must be absent.
    QVERIFY(!hasWarning(r, QStringLiteral("Нет данных о смещении")));
}

void TestUncertainty::proficiencyTestsOnly()
{
    TUncertaintyInput in;
    // Six rounds; the last with the uncertainty of the assigned value given directly.
    const double rounds[6][4] = {{10.4, 10, 0.8, 16}, {19.4, 20, 1.2, 9}, {5.1, 5, 0.5, 25},
                                 {30.0, 30, 1.8, 9},  {14.7, 15, 0.9, 9}, {8.08, 8, 0.16, 0}};
    for (int i = 0; i < 6; ++i) {
        TProficiencyRound p;
        p.Name = QStringLiteral("ПК-%1").arg(i + 1);
        p.LabResult = rounds[i][0];
        p.Assigned = rounds[i][1];
        p.Spread = rounds[i][2];
        p.Participants = int(rounds[i][3]);
        // Only the last round has SpreadIsSD false and Participants 0. Its 0.16 is used as the
        // uncertainty itself: 0.16/8 = 2 %, the same as the s_R/√p of the other five.
        p.SpreadIsSD = i < 5;
        in.Rounds.push_back(p);
    }
    // UBias² = 5.667 + 4 = 9.667. With u(Rw) 2 %, Uc = √13.667 = 3.6968 and U = 7.3937.
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    QCOMPARE(r.RoundCount, 6);
    QCOMPARE(r.RefMaterialCount, 0);
    FUZZY_COMPARE(r.BiasTerm, 2.3804761428476167);
    FUZZY_COMPARE(r.URef, 2.0);
    FUZZY_COMPARE(r.Uc, 3.6968455021364726);
    FUZZY_COMPARE(r.U, 7.393691004272945);
    // Six rounds raise no count warning; fewRoundsWarned shows that three do.
    QVERIFY(!hasWarning(r, QStringLiteral("Раундов проверки квалификации")));
}

void TestUncertainty::fewRoundsWarned()
{
    TUncertaintyInput in;
    for (int i = 0; i < 3; ++i) {
        TProficiencyRound p;
        // Results 10, 11 and 12 against 10 are biases of 0, 10 and 20 %.
        p.LabResult = 10 + i;
        p.Assigned = 10;
        p.Spread = 1;
        p.Participants = 10;
        in.Rounds.push_back(p);
    }
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    QVERIFY(hasWarning(r, QStringLiteral("Раундов проверки квалификации 3")));
    // Too few rounds only warns; a result is still produced.
    QVERIFY(r.HasResult);
}

void TestUncertainty::absoluteMode()
{
    TUncertaintyInput in;
    in.Mode = TMode::Absolute;
    TReferenceMaterial m;
    m.Certified = 52;
    m.Expanded = 1.04;
    m.K = 2;
    m.LabMean = 50.7;
    m.LabSD = 0.5;
    m.Count = 4;
    in.RefMaterials.push_back(m);
    // In Absolute mode every term is in the units of the values. u(Rw) is the SD 1, the bias is
    // |50.7 − 52| = 1.3, s/√n is 0.5/2 = 0.25, and u(Cref) is 1.04/2 = 0.52.
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    FUZZY_COMPARE(r.URwControl, 1.0);
    FUZZY_COMPARE(r.BiasTerm, 1.3);
    FUZZY_COMPARE(r.MeanSDTerm, 0.25);
    FUZZY_COMPARE(r.URef, 0.52);
    // UBias = √(1.69 + 0.0625 + 0.2704) = √2.0229 = 1.4223, and Uc = √(1 + 2.0229) = 1.7386.
    FUZZY_COMPARE(r.UBias, 1.422286890890864);
    FUZZY_COMPARE(r.Uc, 1.7386489007272286);
    // Absolute leaves an absolute figure as it is. Relative divides by the mean 50: 1.7386/50·100
    // = 3.4773 %.
    FUZZY_COMPARE(r.Absolute(r.Uc), r.Uc);
    FUZZY_COMPARE(r.Relative(r.Uc), 3.477297801454457);
}

void TestUncertainty::coverageFactor()
{
    TUncertaintyInput in;
    in.Coverage = 3;
    // With no bias data, Uc is the 2 % u(Rw) alone, and U is 3·2 = 6.
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    FUZZY_COMPARE(r.Uc, 2.0);
    FUZZY_COMPARE(r.U, 6.0);
    in.Coverage = 0; // not a factor: the default 2
    FUZZY_COMPARE(Combine(summary(40, 50, 1), std::nullopt, in).U, 4.0);
}

// The control sample does not cover the whole procedure: the repeatability of duplicates is
// added under the root; it is not when the control sample covers everything.
void TestUncertainty::repeatabilityAdded_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("urw");
    QTest::addColumn<QString>("warning");
    // With the whole procedure covered, the typed 1.5 is ignored and u(Rw) stays 2. Otherwise it
    // is added under the root: √(2² + 1.5²) = 2.5.
    QTest::newRow("whole procedure") << true << int(TRepeatSource::Typed) << 2.0 << QString();
    QTest::newRow("typed") << false << int(TRepeatSource::Typed) << 2.5 << QString();
    // When the procedure is not whole and no source is given, u(Rw) stays 2 and the missing
    // repeatability is warned about.
    QTest::newRow("none given") << false << int(TRepeatSource::None) << 2.0
                                << QStringLiteral("повторяемость по дубликатам рабочих проб не "
                                                  "задана");
}

void TestUncertainty::repeatabilityAdded()
{
    QFETCH(bool, whole);
    QFETCH(int, source);
    QFETCH(double, urw);
    QFETCH(QString, warning);
    TUncertaintyInput in;
    in.WholeProcedure = whole;
    // The source travels through the test data as an int and is cast back to the enum here.
    in.RepeatSource = TRepeatSource(source);
    in.RepeatValue = 1.5;
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    FUZZY_COMPARE(r.URw, urw);
    // Repeatability is added only when the control sample does not cover the whole procedure and a
    // value was typed.
    QCOMPARE(r.RepeatAdded, !whole && source == int(TRepeatSource::Typed));
    if (!warning.isEmpty())
        QVERIFY(hasWarning(r, warning));
}

// Duplicates of routine samples (a pair card): s_r = √(Σd²/2N), relative √(Σ(d/x̄)²/2N).
void TestUncertainty::pairCardRepeatability()
{
    // The differences are 0.2, −0.4 and 0.1. Σd² = 0.21, and 0.21/(2·3) = 0.035 gives s_r =
    // 0.18708. Relative, the d/x̄ are 0.2/10.1, 0.4/19.8 and 0.1/5.05; the root of their squares
    // over 6 is 1.4097 %.
    const TCardValues pairs =
        cardOf(TCardType::cardttypeRSpirt, {{10, 10.2}, {20, 19.6}, {5, 5.1}});
    const std::optional<TRepeatStats> r = RepeatabilityStats(pairs);
    QVERIFY(r.has_value());
    QCOMPARE(r->SubGroups, 3);
    // Df equals the number of pairs, one degree of freedom per duplicate.
    QCOMPARE(r->Df, 3);
    FUZZY_COMPARE(r->SD, 0.1870828693386964);
    FUZZY_COMPARE(r->RelSD, 1.4097035502593922);

    TUncertaintyInput in;
    in.WholeProcedure = false;
    in.RepeatSource = TRepeatSource::PairCard;
    // This Evaluate overload takes the pair card's values directly. In the default relative mode
    // the relative s_r is the figure used.
    const TEvaluation e =
        Evaluate(cardOf(TCardType::cardttypeXGas, {{50}, {51}, {49}, {50}, {52}, {48}}), in, pairs);
    QVERIFY(e.Result.RepeatAdded);
    FUZZY_COMPARE(e.Result.URepeat, 1.4097035502593922);
    // The pair repeatability joins the control card's u(Rw) under the root.
    FUZZY_COMPARE(e.Result.URw, std::hypot(e.Result.URwControl, 1.4097035502593922));
}

// The pair card is read from its file, relative to the card's folder; what keeps it from giving
// the repeatability is said, and the figures come without it.
void TestUncertainty::pairCardProblems_data()
{
    QTest::addColumn<QString>("pair"); // what the pair card's file holds
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("added");
    // Each case sets what the pair card's file ends up as: a saved card of pairs, no file, a file
    // cut in half, a card with one value per subgroup, or no pair card chosen at all.
    QTest::newRow("pairs") << QStringLiteral("pairs") << QString() << true;
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("прочитать не удалось")
                             << false;
    QTest::newRow("cut short") << QStringLiteral("cut")
                               << QStringLiteral("не является правильным XML-документом") << false;
    QTest::newRow("single values")
        << QStringLiteral("single") << QStringLiteral("нет подгрупп из двух и более значений")
        << false;
    // An empty name leaves PairCard empty, so no file is looked up.
    QTest::newRow("not chosen") << QString() << QStringLiteral("не выбрана") << false;
}

void TestUncertainty::pairCardProblems()
{
    QFETCH(QString, pair);
    QFETCH(QString, warning);
    QFETCH(bool, added);
    // Both cards are built in a temporary directory, which QTemporaryDir removes when it goes out
    // of scope.
    QTemporaryDir dir;
    auto other = fixtures::cardModuleIn(dir);
    other->SourceData.CardType = TCardType::cardttypeRSpirt;
    other->SourceData.SubGroupCount = 3;
    // The "single" case keeps one value per subgroup, so the pair card has no subgroup of two.
    other->SourceData.MeasureCount = pair == QLatin1String("single") ? 1 : 2;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j)
            other->SourceData.Data[i].Source[j] = 10 + i + 0.1 * j;
    const QString file = dir.filePath(QStringLiteral("pairs/p.crd2"));
    // The pairs folder is made even for "missing", so only the file itself is absent.
    QDir(dir.path()).mkpath(QStringLiteral("pairs"));
    if (pair != QLatin1String("missing"))
        QVERIFY(other->SaveXMLFile(file));
    // Keeping only the first half of the bytes leaves the file an unfinished XML document.
    if (pair == QLatin1String("cut")) {
        const QByteArray bytes = testutil::readFile(file);
        QVERIFY(testutil::writeFile(file, bytes.left(bytes.size() / 2)));
    }
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.CardType = TCardType::cardttypeXGas;
    card->SourceData.SubGroupCount = 4;
    card->SourceData.MeasureCount = 1;
    // i % 2 alternates the values 51, 50, 51, 50, so the control card has a spread.
    for (int i = 1; i <= 4; ++i)
        card->SourceData.Data[i].Source[1] = 50 + i % 2;
    // The card's file name sets the folder against which the relative pair card name is resolved.
    card->Settings.LastCardFileName = dir.filePath(QStringLiteral("card.crd2"));
    card->Uncertainty.WholeProcedure = false;
    card->Uncertainty.RepeatSource = TRepeatSource::PairCard;
    card->Uncertainty.PairCard = pair.isEmpty() ? QString() : QStringLiteral("pairs/p.crd2");
    // This overload reads the pair card from its file through the card's own settings.
    const TEvaluation e = Evaluate(*card);
    QCOMPARE(e.Result.RepeatAdded, added);
    // Whatever goes wrong with the pair card, the figures are still produced, just without the
    // repeatability.
    QVERIFY(e.Result.HasResult);
    if (!pair.isEmpty())
        QCOMPARE(e.PairCardFile, file);
    if (warning.isEmpty())
        QVERIFY(!hasWarning(e.Result, QStringLiteral("параллельных определений")));
    else
        QVERIFY2(hasWarning(e.Result, warning), qPrintable(e.Result.Warnings.join(u'\n')));
    // Every warning must fit on one line.
    for (const QString &w : e.Result.Warnings)
        QVERIFY2(!w.contains(QLatin1Char('\n')), qPrintable(w));
}

// A subgroup switched off takes no part, and the text names it.
void TestUncertainty::switchedOffSubgroups()
{
    TCardValues card = cardOf(TCardType::cardttypeX, {{10.0, 10.2, 9.9},
                                                      {10.4, 10.1, 10.3},
                                                      {12.0, 12.5, 11.8},
                                                      {9.8, 10.0, 10.1},
                                                      {10.2, 10.3, 10.0},
                                                      {9.9, 10.1, 10.2}});
    const TRwStats before = ControlStats(card, {});
    // SubGroups is zero-based, so index 2 is subgroup number 3, the run at 11.8–12.5 that sits
    // above the rest.
    card.SubGroups[2].Exclude = true;
    const TRwStats after = ControlStats(card, {});
    QCOMPARE(before.Values, 18);
    QCOMPARE(after.Values, 15);
    // Used lists the numbers of the subgroups that count; ExcludedNumbers lists those switched
    // off.
    QCOMPARE(after.Used, (QList<int>{1, 2, 4, 5, 6}));
    QCOMPARE(after.ExcludedNumbers, QList<int>{3});
    // Dropping the outlying subgroup must lower the SD.
    QVERIFY(after.SD < before.SD);
    // Without the subgroup, the same as a card that never had it.
    TCardValues without = card;
    without.SubGroups.erase(without.SubGroups.begin() + 2);
    FUZZY_COMPARE(after.SD, ControlStats(without, {}).SD);
    FUZZY_COMPARE(after.Mean, ControlStats(without, {}).Mean);
    // The total 6 is passed so the text can say "of 6". Consecutive numbers 4, 5, 6 are joined
    // into a range with an en dash.
    const QString text = UsedSubGroupsText(after, 6);
    QVERIFY2(text.contains(QStringLiteral("подгруппы 1, 2, 4–6 (5 из 6)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("выключены: 3")), qPrintable(text));
}

// A missing value (NoValue) makes its subgroup no point of the card, as on the chart.
void TestUncertainty::missingValues()
{
    const TCardValues full =
        cardOf(TCardType::cardttypeX, {{10.0, 10.2}, {10.4, 10.1}, {9.8, 10.0}, {10.2, 10.3}});
    TCardValues card = full;
    // Only the second value of subgroup 2 is made missing.
    card.SubGroups[1].Values[1] = NoValue;
    const TRwStats s = ControlStats(card, {});
    QCOMPARE(s.Incomplete, 1);
    // The whole subgroup drops out: 8 values less 2 leave 6, and Incomplete counts that subgroup
    // once.
    QCOMPARE(s.Values, 6);
    QVERIFY(std::isfinite(s.SD) && std::isfinite(s.Mean));
    TCardValues without = full;
    without.SubGroups.erase(without.SubGroups.begin() + 1);
    FUZZY_COMPARE(s.SD, ControlStats(without, {}).SD);
    QVERIFY(UsedSubGroupsText(s, 4).contains(QStringLiteral("с пропущенными значениями: 1")));
    // Combining with the default input still gives a finite uncertainty from the six remaining
    // values.
    const TResult r = Combine(s, std::nullopt, {});
    QVERIFY(std::isfinite(r.Uc));
}

void TestUncertainty::tooFewValues_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("warning");
    // Each listed value becomes a one-value subgroup of a gas X card.
    QTest::newRow("none") << QList<double>{} << false << QStringLiteral("Слишком мало");
    QTest::newRow("one") << QList<double>{5.0} << false << QStringLiteral("Слишком мало");
    // A missing value does not count, so one value with a missing one is as few as one.
    QTest::newRow("one and a missing one")
        << QList<double>{5.0, NoValue} << false << QStringLiteral("Слишком мало");
    // Five values give a result, but with a warning naming the count.
    QTest::newRow("five") << QList<double>{5.0, 5.1, 4.9, 5.2, 5.0} << true
                          << QStringLiteral("Контрольных значений всего 5");
}

void TestUncertainty::tooFewValues()
{
    QFETCH(QList<double>, values);
    QFETCH(bool, result);
    QFETCH(QString, warning);
    std::vector<std::vector<double>> subgroups;
    for (double v : values)
        subgroups.push_back({v});
    // With the default input and no pair card, only the number of control values decides the
    // outcome.
    const TEvaluation e = Evaluate(cardOf(TCardType::cardttypeXGas, subgroups), {}, std::nullopt);
    QCOMPARE(e.Result.HasResult, result);
    QVERIFY2(hasWarning(e.Result, warning), qPrintable(e.Result.Warnings.join(u'\n')));
}

void TestUncertainty::noBiasData()
{
    // Without bias data, Uc is u(Rw) alone, 1/50·100 = 2 %, and its single component takes the
    // whole 100 % share.
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, {});
    QCOMPARE(r.BiasKind, TBiasKind::None);
    QVERIFY(r.HasResult);
    FUZZY_COMPARE(r.Uc, 2.0);
    QVERIFY(hasWarning(r, QStringLiteral("Нет данных о смещении")));
    QCOMPARE(r.Components.size(), std::size_t(1));
    FUZZY_COMPARE(r.Components.front().Share, 100.0);
}

// Range, s and spirit cards hold no level: no u(Rw) from them, but the repeatability within
// their subgroups.
void TestUncertainty::dispersionCardsGiveNoRw_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("range card") << int(TCardType::cardttypeR);
    QTest::newRow("s card") << int(TCardType::cardttypeS);
    QTest::newRow("spirit card") << int(TCardType::cardttypeRSpirt);
}

void TestUncertainty::dispersionCardsGiveNoRw()
{
    QFETCH(int, type);
    // These are the same three pairs as in pairCardRepeatability, so the repeatability SD is again
    // √(0.21/6) = 0.18708.
    const TCardValues card = cardOf(TCardType(type), {{10, 10.2}, {20, 19.6}, {5, 5.1}});
    const TEvaluation e = Evaluate(card, {}, std::nullopt);
    // A card that holds no level gives no u(Rw), so there is no result and Uc is NaN.
    QVERIFY(!e.Rw.Level);
    QVERIFY(!e.Result.HasRw);
    QVERIFY(!e.Result.HasResult);
    QVERIFY(std::isnan(e.Result.Uc));
    QVERIFY(e.Rw.Repeat.has_value());
    FUZZY_COMPARE(e.Rw.Repeat->SD, 0.1870828693386964);
    QVERIFY(hasWarning(e.Result, QStringLiteral("u(Rw) по ней не вычисляется")));
    // Each of these card types still has a non-empty description of what it holds.
    QVERIFY(!CardTypeMeaning(TCardType(type)).isEmpty());
}

void TestUncertainty::period_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QList<int>>("used");
    // Undated is expected to be non-zero only for date periods. With All or subgroup numbers, the
    // undated subgroup 8 is simply used.
    QTest::addColumn<int>("undated");
    // Eight subgroups a week apart from day 45352 (1 March 2024); subgroup 8 has no date.
    QTest::newRow("all") << int(TPeriodKind::All) << 0.0 << 0.0
                         << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 0;
    // Subgroup periods include both end numbers.
    QTest::newRow("subgroups 3–5")
        << int(TPeriodKind::SubGroups) << 3.0 << 5.0 << QList<int>{3, 4, 5} << 0;
    // A reversed pair of numbers is taken as the same range.
    QTest::newRow("subgroups reversed")
        << int(TPeriodKind::SubGroups) << 5.0 << 3.0 << QList<int>{3, 4, 5} << 0;
    // A To of 0 leaves the range open at the end, up to subgroup 8.
    QTest::newRow("subgroups from 6 on")
        << int(TPeriodKind::SubGroups) << 6.0 << 0.0 << QList<int>{6, 7, 8} << 0;
    // Whole days: the day of subgroup 2 (45359.75 is its evening run) to that of subgroup 4.
    QTest::newRow("dates") << int(TPeriodKind::Dates) << 45359.0 << 45373.2 << QList<int>{2, 3, 4}
                           << 1;
    // Day 45380 is subgroup 5's date (45352 + 4·7), and a To of 0 leaves the end open. Subgroup 8
    // has no date, so it is left out and counted as undated. In the row above, day 45373.2 still
    // takes in subgroup 4 at 45373.
    QTest::newRow("dates open end")
        << int(TPeriodKind::Dates) << 45380.0 << 0.0 << QList<int>{5, 6, 7} << 1;
}

void TestUncertainty::period()
{
    QFETCH(int, kind);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QList<int>, used);
    QFETCH(int, undated);
    TCardValues card = cardOf(TCardType::cardttypeXGas,
                              {{10}, {10.5}, {9.5}, {10.2}, {9.8}, {10.1}, {9.9}, {10.3}});
    // Subgroup 2 moves from 45359 to 45359.75, to check that whole days are compared.
    card.SubGroups[1].Date += 0.75;
    // Index 7 is subgroup 8, and a Date of 0 marks it undated.
    card.SubGroups[7].Date = 0;
    TUncertaintyInput in;
    in.Period = TPeriodKind(kind);
    // Only the fields of the chosen kind are set. For subgroup periods, from and to carry numbers
    // as doubles and are truncated.
    if (in.Period == TPeriodKind::Dates) {
        in.DateFrom = from;
        in.DateTo = to;
    } else {
        in.SubGroupFrom = int(from);
        in.SubGroupTo = int(to);
    }
    const TRwStats s = ControlStats(card, in);
    QCOMPARE(s.Used, used);
    QCOMPARE(s.Undated, undated);
    // Every subgroup not used counts as out of the period, the undated one included: 8 − 3 = 5 in
    // the "dates" row.
    QCOMPARE(s.OutOfPeriod, 8 - int(used.size()));
    // Undated subgroups left out by a date period are named in a warning.
    if (undated > 0)
        QVERIFY(hasWarning(Combine(s, std::nullopt, in), QStringLiteral("без даты")));
}

void TestUncertainty::incompleteEntriesNamed()
{
    TUncertaintyInput in;
    TReferenceMaterial m;
    m.Name = QStringLiteral("СО без U");
    m.Certified = 10;
    m.LabMean = 10.1;
    // With a NoValue expanded uncertainty the material has no u(Cref), so it cannot be counted.
    m.Expanded = NoValue;
    in.RefMaterials.push_back(m);
    TProficiencyRound p; // nothing typed
    // A round with nothing typed has no name, so the warning names it by its row, 1.
    in.Rounds.push_back(p);
    TRecovery c;
    c.Unspiked = 1;
    c.Spiked = 2;
    c.Added = 1;
    c.AddedUncertainty = 1;
    c.Used = false; // switched off: not counted, not named
    in.Recoveries.push_back(c);
    const TResult r = Combine(summary(40, 50, 1), std::nullopt, in);
    // None of the three entries is counted.
    QCOMPARE(r.BiasCount, 0);
    QVERIFY(hasWarning(r, QStringLiteral("Стандартный образец «СО без U» не учтён")));
    QVERIFY(hasWarning(r, QStringLiteral("Раунд проверки квалификации в строке 1 не учтён")));
    QVERIFY(!hasWarning(r, QStringLiteral("«введено–найдено» в строке")));
}

void TestUncertainty::subGroupListText_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QList<int>{} << QString();
    QTest::newRow("one") << QList<int>{7} << QStringLiteral("7");
    QTest::newRow("pair") << QList<int>{3, 4} << QStringLiteral("3, 4");
    // Runs of three or more numbers join with an en dash; a run of two, as in "pair", stays
    // listed.
    QTest::newRow("run") << QList<int>{1, 2, 3, 5, 7, 8, 9, 10} << QStringLiteral("1–3, 5, 7–10");
    // The numbers are sorted and repeats dropped before grouping, so 9, 1, 2, 2, 3 gives "1–3, 9".
    QTest::newRow("unsorted, repeated") << QList<int>{9, 1, 2, 2, 3} << QStringLiteral("1–3, 9");
}

void TestUncertainty::subGroupListText()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, text);
    QCOMPARE(SubGroupListText(numbers), text);
}

// The plain values are the card's: its switch, its missing values, the earliest date.
void TestUncertainty::cardValuesFollowTheCard()
{
    TMeasure card;
    card.CardType = TCardType::cardttypeX;
    card.SubGroupCount = 3;
    card.MeasureCount = 2;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j) {
            card.Data[i].Source[j] = 10 + i + 0.1 * j;
            // Value j of subgroup i is dated 45400 + i − 0.1·j, so the second value is the earlier
            // one: 45400.8 for subgroup 1.
            card.Data[i].SourceDateTime[j] = 45400 + i - 0.1 * j;
        }
    card.Data[2].Exclude = true;
    card.Data[3].Source[2] = NoValue;
    // Subgroup 3's first value loses its date. The 0 is passed over, leaving 45402.8 from the
    // second value.
    card.Data[3].SourceDateTime[1] = 0;
    TCardPasport pasp;
    pasp.CompName = QStringLiteral("Этан");
    // The passport supplies the component name. Data is indexed from 1, while the SubGroups it
    // yields are zero-based.
    const TCardValues v = CardValuesOf(card, pasp);
    QCOMPARE(v.SubGroups.size(), std::size_t(3));
    QCOMPARE(v.Component, QStringLiteral("Этан"));
    QVERIFY(v.SubGroups[1].Exclude);
    QVERIFY(IsNoValue(v.SubGroups[2].Values[1]));
    FUZZY_COMPARE(v.SubGroups[0].Date, 45400.8);
    FUZZY_COMPARE(v.SubGroups[2].Date, 45402.8); // the undated value is passed over
    QCOMPARE(v.SubGroups[2].Number, 3);
}

// ---- the card file ----

namespace {

// Every field is set away from its default, so a round trip through the file shows any field that
// is lost.
TUncertaintyInput fullInput()
{
    TUncertaintyInput in;
    in.Mode = TMode::Absolute;
    in.Coverage = 2.5;
    in.Period = TPeriodKind::Dates;
    in.DateFrom = 45352.25;
    in.DateTo = 45717;
    in.SubGroupFrom = 3;
    in.SubGroupTo = 40;
    in.WholeProcedure = false;
    in.RepeatSource = TRepeatSource::PairCard;
    // A relative path with "..", an ampersand and angle brackets, so the file has to escape it and
    // the loader has to resolve it.
    in.PairCard = QStringLiteral("../пары/спирт & <пары>.crd2");
    in.RepeatValue = 0.1234;
    in.RepeatCount = 17;
    in.ReportPage = true;
    TReferenceMaterial m;
    m.Name = QStringLiteral("ГСО 7581-99 «метан»");
    m.Certified = 1.0e-3;
    m.Expanded = 2.5e-5;
    m.K = 2;
    m.LabMean = 1.012e-3;
    m.LabSD = NoValue; // not given
    m.Count = 6;
    in.RefMaterials.push_back(m);
    // The second material copies the first, with no name and switched off.
    m.Name.clear();
    m.Used = false;
    in.RefMaterials.push_back(m);
    TProficiencyRound p;
    p.Name = QStringLiteral("FAPAS 2024/1");
    p.LabResult = 12.3;
    p.Assigned = 12.0;
    p.Spread = 0.21;
    p.SpreadIsSD = false;
    // SpreadIsSD false with Participants 0 is the form where the spread is the uncertainty of the
    // assigned value itself.
    p.Participants = 0;
    in.Rounds.push_back(p);
    TRecovery c;
    c.Name = QStringLiteral("проба 12");
    c.Unspiked = 0;
    c.Spiked = 9.7;
    c.Added = 10;
    c.AddedUncertainty = 1.2;
    in.Recoveries.push_back(c);
    return in;
}

} // namespace

void TestUncertainty::fileRoundTrip()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.CardType = TCardType::cardttypeXGas;
    card->SourceData.SubGroupCount = 2;
    card->SourceData.MeasureCount = 1;
    card->SourceData.Data[1].Source[1] = 1.0;
    card->SourceData.Data[2].Source[1] = 1.1;
    card->Uncertainty = fullInput();
    const QString file = dir.filePath(QStringLiteral("unc.crd2"));
    QString error;
    // error receives the message on failure, and QVERIFY2 prints it.
    QVERIFY2(card->SaveXMLFile(file, &error), qPrintable(error));
    auto other = fixtures::cardModuleIn(dir);
    QVERIFY2(other->LoadXMLFile(file, &error), qPrintable(error));
    // The pair card's relative name is read against the card's folder.
    TUncertaintyInput expected = fullInput();
    // Loading turns the stored relative name into a full path against the folder of unc.crd2, with
    // the ".." cleaned away.
    expected.PairCard =
        QDir::cleanPath(dir.path() + QStringLiteral("/../пары/спирт & <пары>.crd2"));
    QCOMPARE(other->Uncertainty.PairCard, expected.PairCard);
    // With PairCard expected as the full path, the whole input must compare equal after the round
    // trip.
    QVERIFY(other->Uncertainty == expected);
    QCOMPARE(other->Uncertainty.RefMaterials.at(0).Name, QStringLiteral("ГСО 7581-99 «метан»"));
    QVERIFY(IsNoValue(other->Uncertainty.RefMaterials.at(0).LabSD));
    // Under a decimal comma the same.
    other->FormatLocale = QLocale(QLocale::Russian, QLocale::Russia);
    const QByteArray comma = other->SaveXMLToBytes();
    QVERIFY(comma.contains("<Coverage>2,5</Coverage>"));
    auto third = fixtures::cardModuleIn(dir);
    // The file name passed in sets the folder for resolving the pair card, just as loading from
    // disk does.
    QVERIFY(third->LoadXMLFromBytes(comma, file, &error));
    QVERIFY(third->Uncertainty == expected);
    // A new card has none.
    third->ResetCard();
    QVERIFY(third->Uncertainty.IsDefault());
}

// Cards without entries are written as before, and load with none.
void TestUncertainty::fileWithoutEntries()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    QString error;
    // QFINDTESTDATA looks for the example card relative to the test and yields an empty string
    // when it is not found.
    const QString example = QFINDTESTDATA("../examples/xcard.crd2");
    QVERIFY(!example.isEmpty());
    QVERIFY2(card->LoadXMLFile(example, &error), qPrintable(error));
    QVERIFY(card->Uncertainty.IsDefault());
    // A default input writes no UNCERTAINTY element at all.
    QVERIFY(!card->SaveXMLToBytes().contains("UNCERTAINTY"));
    // Entries made and removed again leave the file as it was.
    const QByteArray before = card->SaveXMLToBytes();
    // One empty round is enough to make the element appear.
    card->Uncertainty.Rounds.push_back({});
    QVERIFY(card->SaveXMLToBytes().contains("<UNCERTAINTY>"));
    card->Uncertainty.Rounds.clear();
    // Clearing it again gives the earlier bytes, so only a non-default input changes the file.
    QCOMPARE(card->SaveXMLToBytes(), before);
    // Loading a card without the element drops the entries of the card before.
    card->Uncertainty = fullInput();
    // Loading bytes without the element resets the input to its defaults rather than keeping
    // fullInput's entries.
    QVERIFY(card->LoadXMLFromBytes(before, example, &error));
    QVERIFY(card->Uncertainty.IsDefault());
}

// Saved, loaded and saved again: the same bytes (what the fuzz target asks of every file).
void TestUncertainty::fileFixedPoint()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.SubGroupCount = 1;
    card->SourceData.MeasureCount = 2;
    card->Uncertainty = fullInput();
    // The name holds CR LF, a tab, the control character 0x01 and a lone high surrogate 0xD800.
    card->Uncertainty.RefMaterials[0].Name =
        QStringLiteral("строка\r\nс переносом\tи\x01 управляющими ") + QChar(0xD800);
    const QByteArray first = card->SaveXMLToBytes();
    QString error;
    QVERIFY(card->LoadXMLFromBytes(first, QStringLiteral("a.crd2"), &error));
    // None of these come back, and nothing replaces them, so the words join; the trailing space
    // stays.
    QCOMPARE(card->Uncertainty.RefMaterials[0].Name,
             QStringLiteral("строкас переносоми управляющими "));
    // Saving the loaded card gives the first bytes again, so what is dropped is dropped once and
    // the file is stable.
    QCOMPARE(card->SaveXMLToBytes(), first);
}

// Values that cannot be read keep their defaults; the card loads.
void TestUncertainty::fileDamagedValues()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.SubGroupCount = 1;
    card->SourceData.MeasureCount = 1;
    // A card with no entries is saved, and a damaged UNCERTAINTY element is spliced in before the
    // closing root tag.
    QByteArray bytes = card->SaveXMLToBytes();
    bytes.replace("</VANTELORSHUHARDCARD>",
                  "<UNCERTAINTY><Mode>odd</Mode><Coverage>-1</Coverage><Period>soon</Period>"
                  "<SubGroupFrom>-5</SubGroupFrom><SubGroupTo>1e99</SubGroupTo>"
                  "<WholeProcedure>maybe</WholeProcedure>"
                  "<RefMaterial><Certified>abc</Certified><K>2</K><Count>-3</Count>"
                  "<Used>yes</Used></RefMaterial>"
                  "<Round><Participants>99999999999</Participants></Round>"
                  "<Other><Deeper><Deepest>x</Deepest></Deeper></Other>"
                  "</UNCERTAINTY></VANTELORSHUHARDCARD>");
    QString error;
    // Unreadable values must not fail the load.
    QVERIFY2(card->LoadXMLFromBytes(bytes, QStringLiteral("d.crd2"), &error), qPrintable(error));
    const TUncertaintyInput &in = card->Uncertainty;
    // An unknown mode falls back to Relative, a negative coverage factor to 2, and an unknown
    // period to All. Subgroup numbers of −5 and 1e99 become 0, and "maybe" leaves WholeProcedure
    // true.
    QCOMPARE(in.Mode, TMode::Relative);
    QCOMPARE(in.Coverage, 2.0);
    QCOMPARE(in.Period, TPeriodKind::All);
    QCOMPARE(in.SubGroupFrom, 0);
    QCOMPARE(in.SubGroupTo, 0);
    QVERIFY(in.WholeProcedure);
    QCOMPARE(in.RefMaterials.size(), std::size_t(1));
    // The unreadable certified value becomes NoValue, a negative count becomes 0, and Used stays
    // true.
    QVERIFY(IsNoValue(in.RefMaterials[0].Certified));
    QCOMPARE(in.RefMaterials[0].Count, 0);
    QVERIFY(in.RefMaterials[0].Used);
    QCOMPARE(in.Rounds.size(), std::size_t(1));
    // A participant count beyond the range of int is held at 1000000.
    QCOMPARE(in.Rounds[0].Participants, 1000000);
    // Saving the repaired input and loading it back must give the same bytes.
    const QByteArray saved = card->SaveXMLToBytes();
    QVERIFY(card->LoadXMLFromBytes(saved, QStringLiteral("d.crd2"), &error));
    QCOMPARE(card->SaveXMLToBytes(), saved);
}

// The reader takes HEADER by name: an element of a later version beside it is passed over, as
// earlier versions of the reader pass over UNCERTAINTY.
void TestUncertainty::fileUnknownElementsSkipped()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.CardType = TCardType::cardttypeX;
    card->SourceData.SubGroupCount = 1;
    card->SourceData.MeasureCount = 1;
    card->SourceData.Data[1].Source[1] = 4.5;
    QByteArray bytes = card->SaveXMLToBytes();
    // An unknown element with a child is placed before HEADER in the saved bytes.
    bytes.replace("<HEADER>", "<LATER><Anything>1</Anything></LATER><HEADER>");
    auto other = fixtures::cardModuleIn(dir);
    QString error;
    QVERIFY2(other->LoadXMLFromBytes(bytes, QStringLiteral("l.crd2"), &error), qPrintable(error));
    // The card's value is still read, and the unknown element leaves the uncertainty at its
    // defaults.
    QCOMPARE(other->SourceData.Data[1].Source[1], 4.5);
    QVERIFY(other->Uncertainty.IsDefault());
}

// A pair card named relative to the card's folder is found from the card's new folder after
// "Сохранить как": it is read against the folder it was written in, and kept full.
void TestUncertainty::pairCardSurvivesSaveAs()
{
    QTemporaryDir dir;
    // Two sibling folders: the card is saved into a, then saved as into b.
    QDir(dir.path()).mkpath(QStringLiteral("a/pairs"));
    QDir(dir.path()).mkpath(QStringLiteral("b"));
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.SubGroupCount = 1;
    card->SourceData.MeasureCount = 1;
    // A relative name, to be read against folder a.
    card->Uncertainty.PairCard = QStringLiteral("pairs/p.crd2");
    const QString first = dir.filePath(QStringLiteral("a/card.crd2"));
    QVERIFY(card->SaveXMLFile(first));
    auto other = fixtures::cardModuleIn(dir);
    QVERIFY(other->LoadXMLFile(first));
    const QString pair = dir.filePath(QStringLiteral("a/pairs/p.crd2"));
    // After loading, the name is the full path under a.
    QCOMPARE(other->Uncertainty.PairCard, pair);
    const QString second = dir.filePath(QStringLiteral("b/card.crd2"));
    QVERIFY(other->SaveXMLFile(second));
    auto third = fixtures::cardModuleIn(dir);
    QVERIFY(third->LoadXMLFile(second));
    // Saved from b and loaded again, the name still points into a, because the full path is what
    // was written.
    QCOMPARE(third->Uncertainty.PairCard, pair);
    // ResolvePairCard leaves a full path as it is, whatever card file it is read against.
    QCOMPARE(ResolvePairCard(third->Uncertainty.PairCard, second), pair);
}

// QTEST_APPLESS_MAIN builds a main() without an application object that runs every private slot of
// TestUncertainty.
QTEST_APPLESS_MAIN(TestUncertainty)
#include "tst_uncertainty.moc"
