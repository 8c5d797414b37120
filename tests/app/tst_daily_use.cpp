// Conveniences of first start and daily use: the demo card offered at the first start, a block
// pasted from a spreadsheet, "Недавние карты", a card's folder named relative to the card, and
// the note (reason, user, time) kept when a subgroup is switched off.

#include "app/source_table.h"
#include "card/date_time.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolTip>
#include <QXmlStreamReader>

namespace {

// Three subgroups of three values each. In the source grid they fill rows 1 to 3 and columns 2 to
// 4, which is the area pasteBlock reads back. Indexing is 1-based, so Data[1].Source[1] holds 1.
const QList<QList<double>> Values{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

// A card file as the program wrote it before subgroups kept a note of their exclusion: three
// subgroups of two values, the second one switched off.
// clang-format off
const char OldCardFile[] =
    "<VANTELORSHUHARDCARD><HEADER><Version>1</Version><CardType>0</CardType>"
    "<SubGroupCount>3</SubGroupCount><SubGroupCountReal>3</SubGroupCountReal>"
    "<MeasureCount>2</MeasureCount><StandartYes>false</StandartYes><Standart_X>1</Standart_X>"
    "<Standart_R>1</Standart_R><Standart_S>1</Standart_S><RInPercent>false</RInPercent>"
    "<Result>Процесс стабилен.</Result><PaspOperator>Иванова</PaspOperator>"
    "<PaspLaboratory>ЦЗЛ</PaspLaboratory><PaspMethod>ГОСТ 31371</PaspMethod><PaspParametr/>"
    "<PaspChangeFactors/><PaspMetrika/><PaspPeriod/><CompName>Метан</CompName>"
    "<CompList>Метан\nЭтан</CompList><CompIndex>0</CompIndex><ConcIndex>0</ConcIndex>"
    "<ConcList>Концентрация\nПлощадь</ConcList><ChromDir/><DataInputType>0</DataInputType>"
    "<SubGroupCountOnChroms>false</SubGroupCountOnChroms><ChromFilterType>0</ChromFilterType>"
    "<DateDiapStart>0</DateDiapStart><DateDiapEnd>0</DateDiapEnd>"
    "<XGasCardType>0</XGasCardType><StandartWithDiapason>false</StandartWithDiapason>"
    "<StartStandartDiapason>0</StartStandartDiapason>"
    "<EndStandartDiapason>0</EndStandartDiapason><AutoAddChroms>false</AutoAddChroms>"
    "<AutoDeleteChroms>false</AutoDeleteChroms><SubGroup1><Exclude>false</Exclude><Value1>"
    "<Concentration>98.25</Concentration><DateTime>46000.5</DateTime>"
    "<ChromFileName>/data/chroms/a1.chr</ChromFileName></Value1><Value2>"
    "<Concentration>98.5</Concentration><DateTime>46000.75</DateTime>"
    "<ChromFileName>/data/chroms/a2.chr</ChromFileName></Value2></SubGroup1><SubGroup2>"
    "<Exclude>true</Exclude><Value1><Concentration>91.125</Concentration>"
    "<DateTime>0</DateTime><ChromFileName/></Value1><Value2><Concentration>99</Concentration>"
    "<DateTime>0</DateTime><ChromFileName/></Value2></SubGroup2><SubGroup3>"
    "<Exclude>false</Exclude><Value1><Concentration>98.375</Concentration>"
    "<DateTime>0</DateTime><ChromFileName/></Value1><Value2>"
    "<Concentration>98.75</Concentration><DateTime>0</DateTime><ChromFileName/></Value2>"
    "</SubGroup3></HEADER></VANTELORSHUHARDCARD>";
// clang-format on

// The element paths of a card file in document order ("HEADER/SubGroup2/Exclude", …).
QStringList elementPaths(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    QStringList open;
    QStringList paths;
    while (!xml.atEnd()) {
        // open is a stack of the element names currently open. Dropping its first entry leaves the
        // root's own name out of every path, so the root gives an empty path and its children
        // start with "HEADER".
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            open << xml.name().toString();
            paths << open.mid(1).join(QLatin1Char('/'));
        } else if (token == QXmlStreamReader::EndElement) {
            open.removeLast();
        }
    }
    // On a parse error the list holds only the reader's message, so a QCOMPARE against expected
    // paths fails and prints the cause instead of a partial tree.
    return xml.hasError() ? QStringList{xml.errorString()} : paths;
}

// The file without its change history (the one element the program adds at every save), and
// the kinds of the records it held.
QByteArray withoutHistory(const QByteArray &bytes, QStringList *kinds = nullptr)
{
    // Without a history element, or with the closing tag before the opening one, the bytes come
    // back unchanged and kinds is left untouched.
    const qsizetype from = bytes.indexOf("<HISTORY");
    const qsizetype to = bytes.indexOf("</HISTORY>");
    if (from < 0 || to < from)
        return bytes;
    if (kinds) {
        // The slice runs through the 10 characters of "</HISTORY>", so the reader sees the history
        // element alone.
        QXmlStreamReader xml(bytes.mid(from, to + 10 - from));
        while (!xml.atEnd()) {
            // Each record element r adds its k attribute to kinds, in document order. The tests
            // compare these as plain strings.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"r")
                *kinds << xml.attributes().value(QLatin1String("k")).toString();
        }
    }
    // Only the element itself is cut out; the bytes around it, including any whitespace, are
    // joined as they were.
    return bytes.left(from) + bytes.mid(to + 10);
}

// Collects each action's data rather than its text. The data is compared with full card paths,
// while the text carries an accelerator and the bare file name, as in "&1 c5.crd2".
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->data().toString();
    return texts;
}

} // namespace

class TstDailyUse : public TWindowTest
{
    Q_OBJECT

private slots:
    // Each test function, and each data row, starts from a freshly built window fixture that
    // cleanup tears down. The reason counters, dialog answers and errors therefore never carry
    // over between rows.
    void init() { setUpWindow(false); }
    void cleanup() { tearDownWindow(); }

    // --- first start ---

    void firstStartOffersDemo_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("opened");
        // Only a true first start asks the question, and only a yes opens the demo. With settings
        // already stored, no question is asked even though the answer would be yes.
        QTest::newRow("first start, yes") << false << true << 1 << true;
        QTest::newRow("first start, no") << false << false << 1 << false;
        QTest::newRow("settings stored before") << true << true << 0 << false;
    }
    void firstStartOffersDemo()
    {
        QFETCH(bool, storedBefore);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(bool, opened);
        const QString ini = path(QStringLiteral("first.ini"));
        // The first MakeCard on the same ini stores the defaults. The second one then finds them
        // and reports FirstStart false, as the QCOMPARE below requires.
        if (storedBefore)
            TWindowFixture::MakeCard(ini); // creates the stored defaults
        auto card = TWindowFixture::MakeCard(ini);
        QCOMPARE(card->Settings.FirstStart, !storedBefore);
        // The demo as the repository has it: a card that names its folder relatively.
        QVERIFY(QDir().mkpath(path(QStringLiteral("prog/examples/demo/chroms"))));
        const QString demo = WriteCardFile(
            path(QStringLiteral("prog/examples/demo/demo_x.crd2")), TCardType::cardttypeX, Values,
            [](TCardDataModule &c) { c.PaspData.ChromDir = QStringLiteral("chroms"); });
        int asked = 0;
        int cardDialogs = 0;
        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = path(QStringLiteral("prog"));
        // QVERIFY returns from the enclosing function on failure, so it cannot sit directly in
        // this bool-returning lambda. The immediately invoked void lambda gives it a place to
        // return from.
        env.QuestionBox = [&](const QString &text) {
            ++asked;
            [&] { QVERIFY(text.contains(QStringLiteral("демонстрационную карту"))); }();
            return answer;
        };
        TControlMain w(*card, std::move(env));
        // Counts how often the start step reaches the card parameters dialog. Returning false from
        // the hook keeps every row going without opening a card through it.
        w.Hooks().CardParamsDialog = [&](QWidget *, bool, bool *) {
            ++cardDialogs;
            return false;
        };
        QCOMPARE(w.FindDemoCard(), demo);
        w.RunStartStep();
        QCOMPARE(asked, questions);
        QCOMPARE(card->CardIsLoaded, opened);
        // Declined, or not the first start: the usual start step (StartAction 1, no last card).
        QCOMPARE(cardDialogs, opened ? 0 : 1);
        if (opened) {
            QCOMPARE(card->Settings.LastCardFileName, demo);
            // The stored "chroms" is resolved against the demo file's own folder and cleaned,
            // giving an absolute path.
            QCOMPARE(card->PaspData.ChromDir,
                     QDir::cleanPath(path(QStringLiteral("prog/examples/demo/chroms"))));
            // Opening the demo also makes it the only entry of the recent list.
            QCOMPARE(card->Settings.RecentCards, QStringList{demo});
        }
    }

    void noDemoNoQuestion()
    {
        int asked = 0;
        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = path(QStringLiteral("prog")); // no examples/demo anywhere above
        // The box would answer yes on any call, so a zero count proves the question was never put.
        // The missing demo alone prevents it.
        env.QuestionBox = [&](const QString &) { return ++asked > 0; };
        // The default fixture is a first start, so only the absence of a demo can keep the
        // question away.
        QVERIFY(f->Card->Settings.FirstStart);
        TControlMain w(*f->Card, std::move(env));
        QVERIFY(w.FindDemoCard().isEmpty());
        w.RunStartStep();
        QCOMPARE(asked, 0);
        QVERIFY(!f->Card->CardIsLoaded);
    }

    // --- relative chromatogram folder of a card file ---

    void chromDirResolved_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // "@" stands for the card file's folder
        // "@" is replaced by the absolute path of the cards folder before comparing. Drive, share
        // and empty values are expected back exactly as stored.
        QTest::newRow("relative") << "chroms"
                                  << "@/chroms";
        QTest::newRow("dot") << "./chroms/a"
                             << "@/chroms/a";
        QTest::newRow("up") << "../data"
                            << "@/../data";
        QTest::newRow("absolute") << "/lab/chroms"
                                  << "/lab/chroms";
        QTest::newRow("windows drive") << "C:\\Chroms\\Chrom1"
                                       << "C:\\Chroms\\Chrom1";
        QTest::newRow("windows share") << "\\\\server\\chroms"
                                       << "\\\\server\\chroms";
        QTest::newRow("empty") << ""
                               << "";
    }
    void chromDirResolved()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // The card is written inside "cards", so that folder is the one relative values must be
        // resolved against.
        QVERIFY(QDir().mkpath(path(QStringLiteral("cards"))));
        const QString file =
            WriteCardFile(path(QStringLiteral("cards/c.crd2")), TCardType::cardttypeX, Values,
                          [&](TCardDataModule &c) { c.PaspData.ChromDir = stored; });
        QString error;
        QVERIFY2(f->Card->LoadXMLFile(file, &error), qPrintable(error));
        expected.replace(QLatin1Char('@'), path(QStringLiteral("cards")));
        // Only Unix-style absolute results are cleaned. For example "@/../data", with cards at
        // /t/cards, becomes /t/data. Windows-style and empty values stay literal.
        if (expected.startsWith(QLatin1Char('/')))
            expected = QDir::cleanPath(expected);
        QCOMPARE(f->Card->PaspData.ChromDir, expected);
    }

    // --- pasting a block ---

    void pasteBlock_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QStringList>("table"); // the value cells afterwards, row by row
        // 3 rows × 2 columns as a spreadsheet puts them (a line break after the last row).
        QTest::newRow("3 x 2 block") << 2 << 1 << "11\t12\r\n21\t22\r\n31\t32\r\n"
                                     << QStringList{"11 12 3", "21 22 6", "31 32 9"};
        // Pasted at column 4 (the last value column), row 2, only the first clip column fits, and
        // only rows 2 and 3 exist. They get 1.5 and 7.5 (the comma form is accepted); the
        // remaining lines and the second column are dropped.
        QTest::newRow("past the edge") << 4 << 2 << "1.5\t99\n7,5\t98\n6\t97\n5\t96\n"
                                       << QStringList{"1 2 3", "4 5 1.5", "7 8 7.5"};
        // One cell that is not a number refuses the whole block: nothing half-pasted.
        QTest::newRow("one bad cell") << 2 << 1 << "1.5\t99\na1\t98\n"
                                      << QStringList{"1 2 3", "4 5 6", "7 8 9"};
        QTest::newRow("single value")
            << 3 << 2 << "12.5" << QStringList{"1 2 3", "4 12.5 6", "7 8 9"};
        QTest::newRow("no number") << 3 << 3 << "abc" << QStringList{"1 2 3", "4 5 6", "7 8 9"};
        // The empty clip cells clear their targets. Row 2 loses columns 2 and 3, and row 3 gets
        // 1.25 in column 2 and an empty column 3.
        QTest::newRow("empty cells")
            << 2 << 2 << "\t\n1.25\t" << QStringList{"1 2 3", "- - 6", "1.25 - 9"};
    }
    void pasteBlock()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, clip);
        QFETCH(QStringList, table);
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, Values));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->SetCurrentGridCell(col, row);
        QApplication::clipboard()->setText(clip);
        w.PasteConcAction->trigger();
        QStringList shown;
        // Reads every value cell of the 3 by 3 card, writing "-" for an empty cell so that empty
        // cells are visible in the comparison.
        for (int r = 1; r <= 3; ++r) {
            QStringList cells;
            for (int c = 2; c <= 4; ++c) {
                const QString text = t->CellText(c, r);
                cells << (text.isEmpty() ? QStringLiteral("-") : text);
            }
            shown << cells.join(QLatin1Char(' '));
        }
        QCOMPARE(shown, table);
        // However far the block reaches, the grid keeps the 4 rows and 5 columns it had for a 3 by
        // 3 card.
        QCOMPARE(t->GridRowCount(), 4); // nothing added beyond the card
        QCOMPARE(t->GridColCount(), 5);
        // Pasting does not recalculate: the card keeps its values until the next calculation.
        QCOMPARE(f->Card->SourceData.Data[1].Source[1], 1.0);
    }

    void copiedBlockPastesBack()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, Values));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        // SetCurrentGridCell takes column then row. The selection range takes top row, left
        // column, bottom row, right column: here rows 1 to 2 and columns 3 to 4, the cells holding
        // 5, 6, 8 and 9.
        t->SetCurrentGridCell(3, 2);
        t->setRangeSelected(QTableWidgetSelectionRange(1, 3, 2, 4), true); // rows 2–3, X2–X3
        w.CopyConcAction->trigger();
        const QString copied = QApplication::clipboard()->text();
        // The copied block has tab-separated cells, line-separated rows and no line break after
        // the last row.
        QCOMPARE(copied, QStringLiteral("5\t6\n8\t9"));
        t->clearSelection();
        t->SetCurrentGridCell(2, 1);
        w.PasteConcAction->trigger();
        // The pasted 2 by 2 block replaces the top-left four cells. Column 4 of row 1 keeps its 3.
        QCOMPARE(t->CellNumber(2, 1), 5.0);
        QCOMPARE(t->CellNumber(3, 1), 6.0);
        QCOMPARE(t->CellNumber(2, 2), 8.0);
        QCOMPARE(t->CellNumber(3, 2), 9.0);
        QCOMPARE(t->CellNumber(4, 1), 3.0);
    }

    // --- reasons for exclusion ---

    void excludeReason_data()
    {
        QTest::addColumn<bool>("askSetting");
        QTest::addColumn<QStringList>("answers"); // none left: the question is skipped
        QTest::addColumn<bool>("dontAsk");
        QTest::addColumn<QString>("reason");     // kept with subgroup 2
        QTest::addColumn<bool>("askedForThird"); // asked again when subgroup 3 goes off
        // Answers are taken in order: the first goes to subgroup 2, and the second is left for the
        // question about subgroup 3. With no answers left, the question counts as skipped.
        QTest::newRow("answered") << true << QStringList{"Сбой ввода пробы", "второй"} << false
                                  << "Сбой ввода пробы" << true;
        QTest::newRow("skipped") << true << QStringList() << false << QString() << true;
        // A reason of blanks only is kept as no reason.
        QTest::newRow("blank answer") << true << QStringList{"   "} << false << QString() << true;
        // Ticking "do not ask again" turns the AskExcludeReason setting off, so subgroup 3 is
        // switched off without a question.
        QTest::newRow("do not ask again")
            << true << QStringList{"Замена колонки"} << true << "Замена колонки" << false;
        QTest::newRow("setting off")
            << false << QStringList{"never asked"} << false << QString() << false;
    }
    void excludeReason()
    {
        QFETCH(bool, askSetting);
        QFETCH(QStringList, answers);
        QFETCH(bool, dontAsk);
        QFETCH(QString, reason);
        QFETCH(bool, askedForThird);
        f->Card->Settings.AskExcludeReason = askSetting;
        f->ReasonDontAsk = dontAsk;
        for (const QString &a : answers)
            f->ReasonAnswers.push_back(a);
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, Values));
        TSourceTable *t = f->Window().SourceGrid();
        // The two clock readings bracket the switch-off, so the stored ExcludeTime must fall
        // between them.
        const double before = cardtime::Now();
        // Checking table row 1 in column 1 switches off subgroup 2; the assertions on Data[2]
        // below rely on that row-to-subgroup relation.
        t->item(1, 1)->setCheckState(Qt::Checked); // subgroup 2, as a click does
        const double after = cardtime::Now();
        const TSubGroupData &sub = f->Card->SourceData.Data[2];
        QVERIFY(sub.Exclude);
        QCOMPARE(f->Card->SourceData.SubGroupIndex[3], 2);
        // ReasonAsked records the subgroup numbers a reason was asked for. It stays empty when the
        // setting is off.
        QCOMPARE(f->ReasonAsked, askSetting ? QList<int>{2} : QList<int>{});
        QCOMPARE(f->Card->Settings.AskExcludeReason, askSetting && !dontAsk);
        // Who and when are kept even without a reason.
        QCOMPARE(sub.ExcludeReason, reason);
        QCOMPARE(sub.ExcludeUser, TCardDataModule::OsUserName());
        QVERIFY(sub.ExcludeTime >= before && sub.ExcludeTime <= after);
        const QString tip = t->RowTipText(2);
        // The tip starts with the switch-off time as "dd.MM.yyyy HH:mm", names the user, and ends
        // with the reason, or a fixed wording when no reason was given.
        QVERIFY2(
            tip.startsWith(
                QStringLiteral("Выключена ") +
                cardtime::ToDateTime(sub.ExcludeTime).toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
            qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("пользователь ") + sub.ExcludeUser));
        QVERIFY2(tip.endsWith(QStringLiteral("Причина: ") +
                              (reason.isEmpty() ? QStringLiteral("не указана") : reason)),
                 qPrintable(tip));
        // Subgroup 1 was never switched off, so it has no tip.
        QVERIFY(t->RowTipText(1).isEmpty());
        // The mouse resting on any cell of the row shows it.
        f->Window().show();
        const QRect cell = t->visualRect(t->model()->index(1, 3));
        QHelpEvent help(QEvent::ToolTip, cell.center(), t->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(t->viewport(), &help);
        // The tooltip appears asynchronously, so the comparison is retried until it shows. Hiding
        // it afterwards keeps it from lingering into the next row.
        QTRY_COMPARE(QToolTip::text(), tip);
        QToolTip::hideText();

        // Subgroup 3 goes off. The question count grows only when the setting is still on after
        // subgroup 2's answer.
        t->item(2, 1)->setCheckState(Qt::Checked);
        QCOMPARE(f->ReasonAsked.size(), (askSetting ? 1 : 0) + (askedForThird ? 1 : 0));

        // Switched on again: the note goes with the exclusion.
        t->item(1, 1)->setCheckState(Qt::Unchecked);
        QVERIFY(!sub.Exclude);
        QVERIFY(!sub.HasExcludeNote());
        QVERIFY(sub.ExcludeUser.isEmpty());
        QVERIFY(t->RowTipText(2).isEmpty());
        QCOMPARE(f->ReasonAsked.size(), (askSetting ? 1 : 0) + (askedForThird ? 1 : 0));
    }

    void excludeReasonSurvivesSaveAndReopen()
    {
        // The reason holds characters that XML must escape, so reading it back checks the escaping
        // both ways.
        f->ReasonAnswers = {QStringLiteral("Пузырь в дозаторе <&> \"2\""),
                            QStringLiteral("Повтор")};
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, Values));
        TControlMain &w = f->Window();
        // Table rows 0 and 2 switch off subgroups 1 and 3, taking the two answers in that order.
        w.SourceGrid()->item(0, 1)->setCheckState(Qt::Checked);
        w.SourceGrid()->item(2, 1)->setCheckState(Qt::Checked);
        // Copies taken before saving, so the comparison after reopening is against the values the
        // first program held.
        const TSubGroupData first = f->Card->SourceData.Data[1];
        const TSubGroupData third = f->Card->SourceData.Data[3];
        const QString saved = path(QStringLiteral("saved.crd2"));
        // The queued answer is the file name the Save As dialog returns.
        f->Dialogs.Answers.push_back({saved});
        w.SaveAsAction->trigger();
        QVERIFY(f->Errors.isEmpty());

        // Opened again in a fresh program.
        f.reset();
        // A new fixture on the same temporary folder acts as a fresh program. Its card holds
        // nothing from the first one except what the file brought.
        f = std::make_unique<TWindowFixture>(m_tmp->path());
        f->OpenCard(saved);
        QVERIFY(f->Errors.isEmpty());
        // Loading a card with notes asks no questions.
        QVERIFY(f->ReasonAsked.isEmpty());
        for (const auto &[i, was] : {std::pair{1, first}, std::pair{3, third}}) {
            const TSubGroupData &now = f->Card->SourceData.Data[i];
            QVERIFY(now.Exclude);
            QCOMPARE(now.ExcludeReason, was.ExcludeReason);
            QCOMPARE(now.ExcludeUser, was.ExcludeUser);
            QCOMPARE(now.ExcludeTime, was.ExcludeTime);
            // The tip shown for each reopened subgroup is exactly the card's own note text.
            QCOMPARE(f->Window().SourceGrid()->RowTipText(i), f->Card->ExcludeNoteText(i));
        }
        QVERIFY(f->Window().SourceGrid()->RowTipText(1).endsWith(
            QStringLiteral("Причина: Пузырь в дозаторе <&> \"2\"")));
        // Subgroup 2 was never switched off, so the save wrote no note for it.
        QVERIFY(!f->Card->SourceData.Data[2].HasExcludeNote());
    }

    void cardFileBeforeNotesOpensUnchanged()
    {
        const QString old = path(QStringLiteral("old.crd2"));
        QVERIFY(testutil::writeFile(old, OldCardFile));
        f->OpenCard(old);
        QVERIFY(f->Errors.isEmpty());
        const TMeasure &s = f->Card->SourceData;
        QCOMPARE(s.SubGroupCount, 3);
        QCOMPARE(s.MeasureCount, 2);
        // Source[1] of subgroup 2 is Value1 of SubGroup2 in the file. SourceFileNames[2] of
        // subgroup 1 is Value2's chromatogram name.
        QCOMPARE(s.Data[2].Source[1], 91.125);
        QCOMPARE(s.Data[1].SourceFileNames[2], QStringLiteral("/data/chroms/a2.chr"));
        QCOMPARE(f->Card->PaspData.CompList, QStringLiteral("Метан\nЭтан"));
        for (int i = 1; i <= 3; ++i) {
            // Exclude is read from the file, only subgroup 2 being off. Without the note elements,
            // no subgroup gets a note or a tip.
            QCOMPARE(s.Data[i].Exclude, i == 2);
            QVERIFY(!s.Data[i].HasExcludeNote());
            QVERIFY(f->Window().SourceGrid()->RowTipText(i).isEmpty());
        }
        QVERIFY(f->Window().SourceGrid()->RowChecked(2));
        // Saved again untouched, it is the same file byte for byte, with the change history it
        // begins: "история начата" and the save.
        const QString again = path(QStringLiteral("again.crd2"));
        f->Dialogs.Answers.push_back({again});
        f->Window().SaveAsAction->trigger();
        QStringList kinds;
        // withoutHistory removes the one element every save adds, so an untouched card must equal
        // the old bytes exactly. Its record kinds are collected for the next check.
        QCOMPARE(withoutHistory(testutil::readFile(again), &kinds), QByteArray(OldCardFile));
        QCOMPARE(kinds, (QStringList{QStringLiteral("2"), QStringLiteral("16")}));
    }

    void cardFileWithNotesHoldsTheFormatTree()
    {
        const QString old = path(QStringLiteral("old.crd2"));
        QVERIFY(testutil::writeFile(old, OldCardFile));
        f->ReasonAnswers = {QStringLiteral("Выброс")};
        f->OpenCard(old);
        // Subgroup 3 off with a reason; subgroup 2 stays off as the file had it, without a note.
        f->Window().SourceGrid()->item(2, 1)->setCheckState(Qt::Checked);
        const QString saved = path(QStringLiteral("saved.crd2"));
        f->Dialogs.Answers.push_back({saved});
        f->Window().SaveAsAction->trigger();
        const QStringList before = elementPaths(OldCardFile);
        QStringList expected = before;
        // The three extra elements close subgroup 3, after its values.
        const qsizetype afterValues =
            expected.lastIndexOf(QStringLiteral("HEADER/SubGroup3/Value2/ChromFileName")) + 1;
        QVERIFY(afterValues > 0);
        // Three inserts at the same position, done in reverse, leave the order ExcludeReason,
        // ExcludeUser, ExcludeTime after the values.
        expected.insert(afterValues, QStringLiteral("HEADER/SubGroup3/ExcludeTime"));
        expected.insert(afterValues, QStringLiteral("HEADER/SubGroup3/ExcludeUser"));
        expected.insert(afterValues, QStringLiteral("HEADER/SubGroup3/ExcludeReason"));
        // The change history closes the root: its start, the switch-off and the save.
        QStringList kinds;
        const QByteArray file = testutil::readFile(saved);
        const QByteArray bytes = withoutHistory(file, &kinds);
        QCOMPARE(kinds,
                 (QStringList{QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("16")}));
        // The history is a direct child of the root, after HEADER, with three records: one for
        // each of the three kinds above.
        const QStringList history{QStringLiteral("HISTORY"), QStringLiteral("HISTORY/r"),
                                  QStringLiteral("HISTORY/r"), QStringLiteral("HISTORY/r")};
        QCOMPARE(elementPaths(file), expected + history);
        QCOMPARE(elementPaths(bytes), expected);
        // Subgroup 3's Exclude now reads true, the rest of the file is as it was.
        QByteArray restored = bytes;
        // Only subgroup 3 has a note, so the first ExcludeReason and the last ExcludeTime bound
        // exactly its three new elements.
        const qsizetype from = restored.indexOf("<ExcludeReason>");
        const qsizetype to =
            restored.indexOf("</ExcludeTime>") + qsizetype(qstrlen("</ExcludeTime>"));
        QVERIFY(from > 0 && to > from);
        restored.remove(from, to - from);
        // Removing those elements and flipping subgroup 3's Exclude back must give the old file.
        // Any other change anywhere in the file would make the comparison fail.
        restored.replace("<SubGroup3><Exclude>true", "<SubGroup3><Exclude>false");
        QCOMPARE(restored, QByteArray(OldCardFile));
        QVERIFY(bytes.contains("<ExcludeReason>Выброс</ExcludeReason>"));
    }

    // --- "Недавние карты" ---

    void recentCards()
    {
        TControlMain &w = f->Window();
        QMenu *recent = w.RecentMenu();
        QVERIFY(recent);
        QCOMPARE(recent->title(), QStringLiteral("Недавние карты"));
        // A fresh fixture has no recent cards, so the menu starts disabled.
        QVERIFY(!recent->isEnabled());
        QStringList files;
        for (int k = 1; k <= 10; ++k)
            files << WriteCardFile(path(QStringLiteral("c%1.crd2").arg(k)), TCardType::cardttypeX,
                                   Values);
        for (const QString &file : files)
            f->OpenCard(file);
        f->OpenCard(files.at(4)); // opened again: moves to the top, not twice
        // The list keeps eight cards, newest first. After c1 to c10, c10 to c3 remain. Reopening
        // c5 moves it to the top: c5, c10, c9, c8, c7, c6, c4, c3.
        QStringList expected{files.at(4), files.at(9), files.at(8), files.at(7),
                             files.at(6), files.at(5), files.at(3), files.at(2)};
        QCOMPARE(menuTexts(recent), expected);
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("&1 c5.crd2"));

        // Chosen from the menu: opened without a dialog.
        const std::size_t dialogs = f->Dialogs.Calls.size();
        // Action 3 is c8. Opening it through the menu adds no dialog call and moves it to the top,
        // which expected.move(3, 0) mirrors.
        recent->actions().at(3)->trigger();
        QCOMPARE(f->Card->Settings.LastCardFileName, files.at(7));
        QCOMPARE(f->Dialogs.Calls.size(), dialogs);
        expected.move(3, 0);
        QCOMPARE(menuTexts(recent), expected);

        // A card that is gone is reported and dropped from the list.
        QVERIFY(QFile::remove(files.at(2)));
        const qsizetype errors = f->Errors.size();
        recent->actions().last()->trigger();
        QCOMPARE(f->Errors.size(), errors + 1);
        QVERIFY(f->Errors.last().contains(QStringLiteral("c3.crd2")));
        expected.removeLast();
        QCOMPARE(menuTexts(recent), expected);

        // Kept in the settings store after the program's own values, and read back.
        f.reset();
        const QString ini = path(QStringLiteral("settings.ini"));
        {
            QSettings stored(ini, QSettings::IniFormat);
            QCOMPARE(stored.value(QStringLiteral("RecentCards")).toString(),
                     expected.join(QLatin1Char('\n')));
            const QStringList keys = stored.allKeys();
            QVERIFY(keys.contains(QStringLiteral("StartAction")));
        }
        // A card built from that ini reads the same list back, and is no longer a first start.
        auto again = TWindowFixture::MakeCard(ini);
        QCOMPARE(again->Settings.RecentCards, expected);
        QVERIFY(!again->Settings.FirstStart);
    }
};

QTEST_MAIN(TstDailyUse)
#include "tst_daily_use.moc"
