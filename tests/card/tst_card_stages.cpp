// Stages and limits held from a reference period: the limits of the first k subgroups alone
// are those of the whole card fixed at k, for every card type; a later point beyond a held
// limit is noted although the whole card's limits would hold it; stages keep their own
// limits; the operations refuse what makes no sense; the card file keeps it all in elements
// that the header reader passes over.

#include "card/card_data_module.h"
#include "card/card_overview.h"
#include "card/card_rules_file.h"
#include "card/special_causes.h"
#include "fixtures/card_module.h"
#include "test_common.h"

#include <QRandomGenerator>

namespace {

const QString kAction = QStringLiteral("Выше предела действия");

struct TCardSpec
{
    TCardType Type;
    int Measures;
    bool Known;    // standard values given
    bool Percent;  // relative ranges (R card)
    bool GasRange; // the gas card's standard range over the whole card
};

// N subgroups of values around 50 (a fixed seed, so every run is the same).
void fill(TCardDataModule &card, const TCardSpec &spec, int count)
{
    card.ResetCard();
    card.SourceData.CardType = spec.Type;
    card.SourceData.MeasureCount = spec.Measures;
    card.SourceData.SubGroupCount = count;
    card.SourceData.StandartYes = spec.Known;
    card.SourceData.Standart_X = 50;
    card.SourceData.Standart_R = 2;
    card.SourceData.Standart_S = 1.5;
    card.SourceData.RInPercent = spec.Percent;
    card.SourceData.StandartWithDiapason = spec.GasRange;
    card.SourceData.StartStandartDiapason = 1;
    card.SourceData.EndStandartDiapason = spec.GasRange ? count : 1;
    QRandomGenerator random(1234);
    for (int i = 1; i <= count; ++i) {
        for (int j = 1; j <= spec.Measures; ++j)
            card.SourceData.Data[i].Source[j] = 50 + (random.generateDouble() - 0.5) * 6 + i * 0.05;
    }
    card.FillSubGroupIndex();
}

void compareLimits(const stages::TLimitSet &a, const stages::TLimitSet &b)
{
    QVERIFY(a.Valid);
    QVERIFY(b.Valid);
    FUZZY_COMPARE(a.CL, b.CL);
    FUZZY_COMPARE(a.UCL, b.UCL);
    FUZZY_COMPARE(a.LCL, b.LCL);
    FUZZY_COMPARE(a.UCL_P, b.UCL_P);
    FUZZY_COMPARE(a.LCL_P, b.LCL_P);
    FUZZY_COMPARE(a.A1Zone, b.A1Zone);
    FUZZY_COMPARE(a.C2Zone, b.C2Zone);
    FUZZY_COMPARE(a.Sigma, b.Sigma);
}

} // namespace

class TestCardStages : public QObject
{
    Q_OBJECT

private slots:
    void frozenEqualsFirstK_data();
    void frozenEqualsFirstK();
    void heldLimitFlagsLaterPoint_data();
    void heldLimitFlagsLaterPoint();
    void heldUntilRecomputed();
    void stagesKeepTheirLimits();
    void operationsRefuse_data();
    void operationsRefuse();
    void limitsOfAnotherCardNotApplied();
    void periodByDates();
    void patternsJudgedByStage();
    void roundTrip();
    void olderReadersSkip();
    void unreadableStagesDropped();
    void noStagesAsBefore();
    void overviewHeldLimitsDoNotMove();
    void loadSaveLoadStable_data();
    void loadSaveLoadStable();
    void controlCharactersOfAReasonAreLeftOut();
};

void TestCardStages::frozenEqualsFirstK_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("measures");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<bool>("gasRange");
    QTest::addColumn<int>("k");
    const struct
    {
        const char *name;
        TCardSpec spec;
    } cards[] = {
        {"X", {TCardType::cardttypeX, 4, false, false, false}},
        {"X σ0", {TCardType::cardttypeX, 4, true, false, false}},
        {"R", {TCardType::cardttypeR, 3, false, false, false}},
        {"R %", {TCardType::cardttypeR, 3, false, true, false}},
        {"R σ0", {TCardType::cardttypeR, 5, true, false, false}},
        {"s", {TCardType::cardttypeS, 5, false, false, false}},
        {"s σ0", {TCardType::cardttypeS, 6, true, false, false}},
        {"spirit", {TCardType::cardttypeRSpirt, 2, false, false, false}},
        {"gas", {TCardType::cardttypeXGas, 1, false, false, false}},
        {"gas σ0", {TCardType::cardttypeXGas, 1, true, false, false}},
        {"gas by range", {TCardType::cardttypeXGas, 1, false, false, true}},
    };
    for (const auto &c : cards) {
        for (const int k : {5, 12, 20})
            QTest::addRow("%s, k = %d", c.name, k)
                << static_cast<int>(c.spec.Type) << c.spec.Measures << c.spec.Known
                << c.spec.Percent << c.spec.GasRange << k;
    }
}

void TestCardStages::frozenEqualsFirstK()
{
    QFETCH(int, type);
    QFETCH(int, measures);
    QFETCH(bool, known);
    QFETCH(bool, percent);
    QFETCH(bool, gasRange);
    QFETCH(int, k);
    const TCardSpec spec{static_cast<TCardType>(type), measures, known, percent, gasRange};
    QTemporaryDir dir;
    // The first k subgroups alone.
    auto alone = fixtures::cardModuleIn(dir);
    fill(*alone, spec, 30);
    alone->SourceData.SubGroupCount = k;
    if (gasRange)
        alone->SourceData.EndStandartDiapason = k;
    alone->Calc();
    const stages::TLimitSet expected = stages::LimitsOfCalc(*alone);
    // The whole card of 30, its limits fixed at k.
    auto whole = fixtures::cardModuleIn(dir);
    fill(*whole, spec, 30);
    QString error;
    QVERIFY2(stages::FixLimits(*whole, 1, k, QString(), &error), qPrintable(error));
    whole->Calc();
    compareLimits(whole->LimitsAt(1), expected);
    compareLimits(whole->LimitsAt(30), expected);
    compareLimits(stages::LimitsOfCalc(*whole), expected);
    QCOMPARE(whole->StageResult.Stages.size(), std::size_t(1));
    QVERIFY(whole->StageResult.Stages[0].Held);
    QCOMPARE(whole->StageResult.Stages[0].RefFirstPoint, 1);
    QCOMPARE(whole->StageResult.Stages[0].RefLastPoint, k);
    // The whole card's own limits differ once more subgroups count (unless fixed by σ0).
    auto unfixed = fixtures::cardModuleIn(dir);
    fill(*unfixed, spec, 30);
    unfixed->Calc();
    if (!known)
        QVERIFY(!testutil::fuzzyEqual(unfixed->UCL, expected.UCL) ||
                !testutil::fuzzyEqual(unfixed->CL, expected.CL));
}

void TestCardStages::heldLimitFlagsLaterPoint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("measures");
    QTest::newRow("gas card") << static_cast<int>(TCardType::cardttypeXGas) << 1;
    QTest::newRow("mean card") << static_cast<int>(TCardType::cardttypeX) << 3;
}

// Twenty steady subgroups, then a drift: the whole card's spread grows with the drift and its
// limits hold the later point, the limits held from the first twenty do not.
void TestCardStages::heldLimitFlagsLaterPoint()
{
    QFETCH(int, type);
    QFETCH(int, measures);
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    const TCardSpec spec{static_cast<TCardType>(type), measures, false, false, false};
    fill(*card, spec, 30);
    for (int i = 21; i <= 30; ++i) {
        if (measures == 1) {
            // Single values drift: the whole card's spread grows.
            card->SourceData.Data[i].Source[1] += (i - 20) * 0.7;
        } else {
            // Subgroups scatter more: the whole card's mean range grows; the last one is high.
            const double m = i == 30 ? 54.5 : 50.5;
            card->SourceData.Data[i].Source[1] = m - 6;
            card->SourceData.Data[i].Source[2] = m;
            card->SourceData.Data[i].Source[3] = m + 6;
        }
    }
    card->Calc();
    const int last = 30;
    QVERIFY2(card->GetPrim(last) != kAction, qPrintable(card->GetPrim(last)));
    const double wholeUcl = card->UCL;
    QVERIFY(stages::FixLimits(*card, 1, 20, QString()));
    card->Calc();
    QCOMPARE(card->GetPrim(last), kAction);
    QVERIFY(card->UCL < wholeUcl);
    // The point lies inside the whole card's limits all the same.
    QVERIFY(card->ResultData[last].Calc_Average < wholeUcl);
}

void TestCardStages::heldUntilRecomputed()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, false}, 30);
    QVERIFY(stages::FixLimits(*card, 1, 20, QStringLiteral("первичный расчёт")));
    card->Calc();
    const stages::TLimitSet held = card->LimitsAt(1);
    // The reference data change: the held limits do not.
    card->SourceData.Data[3].Source[1] = 80;
    card->SetSubGroupExclude(5, true, QStringLiteral("выброс"));
    card->Calc();
    QCOMPARE(card->LimitsAt(1), held);
    // Computing them again needs a reason, and is then recorded beside the first fixing.
    QString error;
    QVERIFY(!stages::FixLimits(*card, 1, 20, QString(), &error));
    QVERIFY(error.contains(QStringLiteral("укажите причину")));
    QVERIFY(stages::FixLimits(*card, 1, 20, QStringLiteral("новая партия стандарта"), &error));
    card->Calc();
    QVERIFY(!(card->LimitsAt(1) == held));
    QCOMPARE(card->Stages.Items.at(0).Fixings.size(), std::size_t(2));
    const stages::TFixing &now = card->Stages.Items.at(0).Fixings.back();
    QCOMPARE(now.Reason, QStringLiteral("новая партия стандарта"));
    QCOMPARE(now.User, TCardDataModule::OsUserName());
    QVERIFY(now.At > 0);
    // A period given by subgroups names no dates (0 is no date, not 30.12.1899).
    QCOMPARE(stages::PeriodText(*card, now), QStringLiteral("подгруппы 1–20"));
    const QString text = stages::StageText(*card, 0);
    QVERIFY2(text.startsWith(QStringLiteral("Этап 1: подгруппы 1–30; границы зафиксированы по "
                                            "опорному периоду: подгруппы 1–20")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("причина: новая партия стандарта")));
}

void TestCardStages::stagesKeepTheirLimits()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, false}, 40);
    // A new column from subgroup 21: the level moves up by 10.
    for (int i = 21; i <= 40; ++i)
        card->SourceData.Data[i].Source[1] += 10;
    QVERIFY(stages::FixLimits(*card, 1, 20, QString()));
    QString error;
    QVERIFY2(stages::StartStage(*card, 21, QStringLiteral("замена колонки"), &error),
             qPrintable(error));
    card->Calc();
    QCOMPARE(card->StageResult.Stages.size(), std::size_t(2));
    const auto &first = card->StageResult.Stages[0];
    const auto &second = card->StageResult.Stages[1];
    QCOMPARE(first.FirstPoint, 1);
    QCOMPARE(first.LastPoint, 20);
    QCOMPARE(second.FirstPoint, 21);
    QCOMPARE(second.LastPoint, 40);
    QVERIFY(first.Held);
    QVERIFY(!second.Held); // computed from its own subgroups until fixed
    QVERIFY(second.Limits.CL > first.Limits.CL + 8);
    // Each point against its own stage: no point of the second stage is beyond its limits.
    for (int k = 21; k <= 40; ++k)
        QVERIFY2(card->GetPrim(k) != kAction, qPrintable(QString::number(k)));
    // The card's lines are those now in force, the second stage's.
    FUZZY_COMPARE(card->CL, second.Limits.CL);
    // A switched-off subgroup keeps the stages by rows.
    card->SetSubGroupExclude(10, true);
    card->Calc();
    QCOMPARE(card->StageResult.Stages[0].LastPoint, 19);
    QCOMPARE(card->StageResult.Stages[1].FirstPoint, 20);
    // Fixing the second stage from a period of its own.
    QVERIFY(stages::FixLimits(*card, 21, 30, QString(), &error));
    card->Calc();
    QVERIFY(card->StageResult.Stages[1].Held);
    QCOMPARE(card->StageResult.Stages[1].RefFirstPoint, 20);
    QCOMPARE(card->StageResult.Stages[1].RefLastPoint, 29);
    QVERIFY(stages::StageText(*card, 1).startsWith(
        QStringLiteral("Этап 2: подгруппы 21–40 (замена колонки); границы зафиксированы")));
    // Removing the second stage: its points join the first.
    QVERIFY(!stages::RemoveStage(*card, 0));
    QVERIFY(stages::RemoveStage(*card, 1));
    card->Calc();
    QCOMPARE(card->StageResult.Stages.size(), std::size_t(1));
    QCOMPARE(card->GetPrim(39), kAction); // judged by the first stage's held limits again
}

void TestCardStages::operationsRefuse_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("message");
    QTest::newRow("period past the card") << "fix" << 1 << 31 << "в пределах подгрупп 1–30";
    QTest::newRow("period upside down") << "fix" << 10 << 5 << "в пределах подгрупп 1–30";
    QTest::newRow("one subgroup") << "fix" << 4 << 4 << "меньше двух подгрупп";
    QTest::newRow("across the stage") << "fix-across" << 15 << 25 << "выходит за этап 1";
    QTest::newRow("stage before the last") << "start" << 1 << 0 << "после 1";
    QTest::newRow("stage far beyond the card") << "start" << 40 << 0 << "не дальше 31";
    QTest::newRow("stage inside a fixed period") << "start-fixed" << 10 << 0 << "заходит за";
}

void TestCardStages::operationsRefuse()
{
    QFETCH(QString, operation);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, false}, 30);
    if (operation == QLatin1String("fix-across"))
        QVERIFY(stages::StartStage(*card, 20, QString()));
    if (operation == QLatin1String("start-fixed"))
        QVERIFY(stages::FixLimits(*card, 1, 20, QString()));
    const stages::TCardStages before = card->Stages;
    QString error;
    const bool done = operation.startsWith(QLatin1String("fix"))
                          ? stages::FixLimits(*card, a, b, QString(), &error)
                          : stages::StartStage(*card, a, QString(), &error);
    QVERIFY(!done);
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(card->Stages, before); // nothing changed
}

void TestCardStages::limitsOfAnotherCardNotApplied()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeX, 4, false, false, false}, 30);
    QVERIFY(stages::FixLimits(*card, 1, 20, QString()));
    card->SourceData.CardType = TCardType::cardttypeS;
    card->Calc();
    QVERIFY(!card->StageResult.Stages[0].Held);
    QVERIFY(card->StageResult.Stages[0].Message.contains(QStringLiteral("не применяются")));
    // The s card's own limits of its stage, as without stages.
    auto plain = fixtures::cardModuleIn(dir);
    fill(*plain, {TCardType::cardttypeS, 4, false, false, false}, 30);
    plain->Calc();
    FUZZY_COMPARE(card->UCL, plain->UCL);
}

void TestCardStages::periodByDates()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, false}, 30);
    for (int i = 1; i <= 30; ++i)
        card->SourceData.Data[i].SourceDateTime[1] = 45000 + i; // one a day
    int first = 0;
    int last = 0;
    QVERIFY(stages::RowsOfDates(*card, 45005, 45012.5, &first, &last));
    QCOMPARE(first, 5);
    QCOMPARE(last, 12);
    QVERIFY(!stages::RowsOfDates(*card, 46000, 46001, &first, &last));
    QVERIFY(stages::FixLimits(*card, first, last, QString(), nullptr, 45005, 45012.5));
    const QString period = stages::PeriodText(*card, card->Stages.Items[0].Fixings[0]);
    QVERIFY2(period.startsWith(QStringLiteral("подгруппы 5–12 (")), qPrintable(period));
}

// The eight patterns with stages: each point in thirds of its own stage's band.
void TestCardStages::patternsJudgedByStage()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, false}, 40);
    for (int i = 21; i <= 40; ++i)
        card->SourceData.Data[i].Source[1] += 10;
    card->Settings.CheckSpecialCauses = true;
    card->Calc();
    // One stage for all: the shift shows as a long run above the centre line.
    bool run = false;
    for (const SpecialCauseFinding &f : CardSpecialCauses(*card))
        run = run || f.Criterion == 2;
    QVERIFY(run);
    QVERIFY(stages::FixLimits(*card, 1, 20, QString()));
    QVERIFY(stages::StartStage(*card, 21, QStringLiteral("замена колонки")));
    card->Calc();
    // Two stages: each at its own level, no criterion 1 anywhere.
    for (const SpecialCauseFinding &f : CardSpecialCauses(*card))
        QVERIFY(f.Criterion != 1);
}

void TestCardStages::roundTrip()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, false}, 30);
    for (int i = 1; i <= 30; ++i)
        card->SourceData.Data[i].SourceDateTime[1] = 45000 + i;
    QVERIFY(stages::FixLimits(*card, 1, 12, QStringLiteral("первый\nрасчёт\t«кавычки» <&>")));
    QVERIFY(stages::FixLimits(*card, 2, 15, QStringLiteral("пересчёт"), nullptr, 45002, 45015));
    QVERIFY(stages::StartStage(*card, 21, QStringLiteral("замена колонки")));
    card->Rules.Kind = westgard::TRuleSetKind::Custom;
    card->Rules.Custom = westgard::MaskFromCodes(QStringLiteral("1-2s 2of3-2s R-4s 12x"));
    card->Rules.CustomGate = false;
    card->Rules.RunMatch = westgard::TRunMatch::Minutes;
    card->Rules.RunMinutes = 45;
    card->Rules.Levels = {dir.filePath(QStringLiteral("level2.crd2")),
                          dir.filePath(QStringLiteral("level3.crd2"))};
    const QString file = dir.filePath(QStringLiteral("card.crd2"));
    QVERIFY(card->SaveXMLFile(file));
    auto back = fixtures::cardModuleIn(dir);
    QString error;
    QVERIFY2(back->LoadXMLFile(file, &error), qPrintable(error));
    // Line breaks of a reason are kept as blanks: one line in every table.
    stages::TCardStages expected = card->Stages;
    expected.Items[0].Fixings[0].Reason = QStringLiteral("первый расчёт «кавычки» <&>");
    QCOMPARE(back->Stages, expected);
    QCOMPARE(back->Rules, card->Rules);
    QVERIFY(back->SourceData.Data == card->SourceData.Data);
    // Written again, the same bytes.
    QCOMPARE(back->SaveXMLToBytes(), card->SaveXMLToBytes());
    // The held limits are applied to the loaded card as to the one that fixed them.
    card->Calc();
    back->Calc();
    QCOMPARE(back->LimitsAt(5), card->LimitsAt(5));
    // A relative level name is read against the card's folder.
    back->Rules.Levels = {QStringLiteral("level2.crd2")};
    QVERIFY(back->SaveXMLFile(file));
    QVERIFY(back->LoadXMLFile(file));
    QCOMPARE(back->Rules.Levels, QStringList{dir.filePath(QStringLiteral("level2.crd2"))});
}

// A reader that knows only HEADER takes nothing from the new elements: the card without them
// reads the same.
void TestCardStages::olderReadersSkip()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeX, 4, false, false, false}, 30);
    QVERIFY(stages::FixLimits(*card, 1, 20, QStringLiteral("причина")));
    card->Rules.Kind = westgard::TRuleSetKind::Westgard;
    const QByteArray with = card->SaveXMLToBytes();
    QVERIFY(with.contains("<STAGES>"));
    QVERIFY(with.contains("<RULES>"));
    QByteArray without = with;
    without.remove(without.indexOf("<STAGES>"), without.indexOf("</RULES>") +
                                                    int(qstrlen("</RULES>")) -
                                                    without.indexOf("<STAGES>"));
    QVERIFY(!without.contains("STAGES"));
    auto a = fixtures::cardModuleIn(dir);
    auto b = fixtures::cardModuleIn(dir);
    QVERIFY(a->LoadXMLFromBytes(with, QStringLiteral("a")));
    QVERIFY(b->LoadXMLFromBytes(without, QStringLiteral("b")));
    QVERIFY(a->SourceData.Data == b->SourceData.Data);
    QCOMPARE(a->SourceData.CardType, b->SourceData.CardType);
    QCOMPARE(a->SourceData.SubGroupCount, b->SourceData.SubGroupCount);
    QCOMPARE(a->PaspData, b->PaspData);
    QVERIFY(b->Stages.empty());
    QCOMPARE(b->Rules, westgard::TCardRules{});
    // And the elements lie beside HEADER, where a header reader never looks.
    QVERIFY(with.indexOf("</HEADER>") < with.indexOf("<STAGES>"));
}

void TestCardStages::unreadableStagesDropped()
{
    QTemporaryDir dir;
    const QByteArray header =
        "<VANTELORSHUHARDCARD><HEADER><CardType>4</CardType><SubGroupCount>2</SubGroupCount>"
        "<MeasureCount>1</MeasureCount><SubGroup1><Exclude>false</Exclude><Value1>"
        "<Concentration>1</Concentration><DateTime>0</DateTime></Value1></SubGroup1><SubGroup2>"
        "<Exclude>false</Exclude><Value1><Concentration>2</Concentration><DateTime>0</DateTime>"
        "</Value1></SubGroup2></HEADER>";
    const QByteArray stagesXml =
        "<STAGES><Stage><Start>abc</Start></Stage>"
        "<Stage><Start>1</Start><Fixing><RefFirst>1</RefFirst><RefLast>2</RefLast>"
        "<CardType>4</CardType><MeasureCount>1</MeasureCount><CL>x</CL></Fixing></Stage>"
        "<Stage><Start>1</Start></Stage></STAGES>"
        "<RULES><Set>westgard</Set><RunMinutes>-5</RunMinutes><Rules>zzz</Rules>"
        "<Level>a</Level><Level>b</Level><Level>c</Level></RULES>";
    auto card = fixtures::cardModuleIn(dir);
    QString error;
    QVERIFY2(card->LoadXMLFromBytes(header + stagesXml + "</VANTELORSHUHARDCARD>",
                                    QStringLiteral("t"), &error),
             qPrintable(error));
    QCOMPARE(card->Stages.Items.size(), std::size_t(1)); // the readable one, out of order dropped
    QVERIFY(!card->Stages.Items[0].Fixed());             // its limits could not be read whole
    QCOMPARE(card->Rules.Kind, westgard::TRuleSetKind::Westgard);
    QCOMPARE(card->Rules.RunMinutes, 0);
    QCOMPARE(card->Rules.Custom, westgard::TRuleMask{0});
    QCOMPARE(static_cast<int>(card->Rules.Levels.size()), westgard::MaxLinkedLevels);
    card->Calc();
    QCOMPARE(card->SourceData.SubGroupCount, 2);
}

// Without stages nothing is different: no stage result, the card's own lines everywhere, and no
// new element in the file.
void TestCardStages::noStagesAsBefore()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, true}, 30);
    card->SourceData.EndStandartDiapason = 15;
    card->Calc();
    QVERIFY(card->StageResult.empty());
    const stages::TLimitSet l = card->LimitsAt(3);
    QCOMPARE(l.UCL, card->UCL);
    QCOMPARE(l.Sigma, std::fabs(card->XGlobalStdDev));
    const QByteArray bytes = card->SaveXMLToBytes();
    QVERIFY(!bytes.contains("STAGES"));
    QVERIFY(!bytes.contains("RULES"));
    // A card's first stage without a fixing takes the gas card's standard range as its period.
    const double rangeUcl = card->UCL;
    QVERIFY(stages::StartStage(*card, 25, QString()));
    card->Calc();
    FUZZY_COMPARE(card->StageResult.Stages[0].Limits.UCL, rangeUcl);
    QCOMPARE(card->StageResult.Stages[0].RefLastPoint, 15);
}

// The overview names an earlier point beyond an action limit while it widens the limits; a
// point after a held reference period widens nothing.
void TestCardStages::overviewHeldLimitsDoNotMove()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    fill(*card, {TCardType::cardttypeXGas, 1, false, false, false}, 30);
    card->SourceData.Data[25].Source[1] = 90; // far beyond any limit
    const QString plain = dir.filePath(QStringLiteral("plain.crd2"));
    QVERIFY(card->SaveXMLFile(plain));
    QVERIFY(stages::FixLimits(*card, 1, 20, QString()));
    const QString held = dir.filePath(QStringLiteral("held.crd2"));
    QVERIFY(card->SaveXMLFile(held));
    TCardOverview overview;
    const TOverviewRow plainRow = overview.RefreshCard(plain);
    QVERIFY2(plainRow.Reason.contains(QStringLiteral("точка участвует в расчёте границ")),
             qPrintable(plainRow.Reason));
    const TOverviewRow heldRow = overview.RefreshCard(held);
    QVERIFY2(!heldRow.Reason.contains(QStringLiteral("участвует")), qPrintable(heldRow.Reason));
}

void TestCardStages::loadSaveLoadStable_data()
{
    QTest::addColumn<QByteArray>("extra");
    // A file cannot hold other control characters (no XML reader takes them); the writer
    // leaves them out, which controlCharactersOfAReasonAreLeftOut pins.
    QTest::newRow("reason with line breaks and a tab")
        << QByteArray("<STAGES><Stage><Start>1</Start><StartReason>a\r\nb\nc\tz</StartReason>"
                      "</Stage></STAGES>");
    QTest::newRow("fixing reaching into the next stage") << QByteArray(
        "<STAGES><Stage><Start>1</Start><Fixing><RefFirst>1</RefFirst><RefLast>2"
        "</RefLast><CardType>4</CardType><MeasureCount>1</MeasureCount><CL>1</CL>"
        "<UCL>2</UCL><LCL>0</LCL><UCL_P>1.5</UCL_P><LCL_P>0.5</LCL_P><A1Zone>0"
        "</A1Zone><B1Zone>0</B1Zone><C1Zone>0</C1Zone><A2Zone>0</A2Zone><B2Zone>0"
        "</B2Zone><C2Zone>0</C2Zone><Sigma>0.3</Sigma></Fixing></Stage><Stage><Start>2"
        "</Start></Stage></STAGES>");
    QTest::newRow("first stage starting late, numbers with commas")
        << QByteArray("<STAGES><Stage><Start>7</Start><StartedAt>45000,5</StartedAt></Stage>"
                      "</STAGES>");
    QTest::newRow("rules: spaces, unknown set, huge minutes")
        << QByteArray("<RULES><Set> custom </Set><Rules> 1-3s,R-4s;zz </Rules><RunMinutes>"
                      "99999999</RunMinutes><Level>  a.crd2  </Level><Level></Level></RULES>");
    QTest::newRow("rules: default values only")
        << QByteArray("<RULES><Set>patterns</Set><Rules>1-2s 1-3s 2-2s R-4s 4-1s 10x</Rules>"
                      "</RULES>");
    QTest::newRow("deeper elements inside a fixing")
        << QByteArray("<STAGES><Stage><Start>1</Start><Fixing><CL><x>1</x></CL></Fixing>"
                      "</Stage></STAGES>");
}

// What the card file's fuzz target asks of every input: loaded, saved, loaded again and saved
// again, the two saves are the same file.
void TestCardStages::loadSaveLoadStable()
{
    QFETCH(QByteArray, extra);
    const QByteArray header =
        "<VANTELORSHUHARDCARD><HEADER><CardType>4</CardType><SubGroupCount>2</SubGroupCount>"
        "<MeasureCount>1</MeasureCount><SubGroup1><Exclude>false</Exclude><Value1>"
        "<Concentration>1</Concentration><DateTime>0</DateTime></Value1></SubGroup1><SubGroup2>"
        "<Exclude>false</Exclude><Value1><Concentration>2</Concentration><DateTime>0</DateTime>"
        "</Value1></SubGroup2></HEADER>";
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    QString error;
    QVERIFY2(card->LoadXMLFromBytes(header + extra + "</VANTELORSHUHARDCARD>", QStringLiteral("a"),
                                    &error),
             qPrintable(error));
    const QByteArray saved = card->SaveXMLToBytes();
    QVERIFY(card->LoadXMLFromBytes(saved, QStringLiteral("b"), &error));
    QCOMPARE(card->SaveXMLToBytes(), saved);
    card->Calc(); // and computes
}

// A reason pasted with a control character in it: the card is saved without that character
// and opens again (a file holding it would open nowhere).
void TestCardStages::controlCharactersOfAReasonAreLeftOut()
{
    QTemporaryDir dir;
    auto card = fixtures::cardModuleIn(dir);
    card->SourceData.CardType = TCardType::cardttypeXGas;
    card->SourceData.MeasureCount = 1;
    card->SourceData.SubGroupCount = 4;
    for (int k = 1; k <= 4; ++k)
        card->SourceData.Data[k].Source[1] = k;
    QString error;
    QVERIFY2(stages::StartStage(*card, 3, QStringLiteral("замена\x01 колонки\x1b"), &error),
             qPrintable(error));
    const QByteArray saved = card->SaveXMLToBytes();
    auto again = fixtures::cardModuleIn(dir);
    QVERIFY2(again->LoadXMLFromBytes(saved, QStringLiteral("a"), &error), qPrintable(error));
    QCOMPARE(int(again->Stages.Items.size()), 2);
    QCOMPARE(again->Stages.Items.at(1).StartReason, QStringLiteral("замена колонки"));
}

QTEST_APPLESS_MAIN(TestCardStages)
#include "tst_card_stages.moc"
