// Conveniences of first start and daily use: the demo card offered at the first start, a block
// pasted from a spreadsheet, "Недавние карты" and a card's folder named relative to the card.

#include "app/source_table.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

namespace {

const QList<QList<double>> Values{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->data().toString();
    return texts;
}

} // namespace

class TstDailyUse : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<TWindowFixture> f;

    QString path(const QString &name) const { return m_tmp->filePath(name); }

    void openThroughAction(const QString &file)
    {
        f->Dialogs.Answers.push_back({file});
        f->Window().OpenCardAction->trigger();
    }

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        f = std::make_unique<TWindowFixture>(m_tmp->path());
    }
    void cleanup() { f.reset(); }

    // --- first start ---

    void firstStartOffersDemo_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("opened");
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
        if (storedBefore)
            TWindowFixture::MakeCard(ini); // creates the stored defaults
        auto card = TWindowFixture::MakeCard(ini);
        QCOMPARE(card->FirstStart, !storedBefore);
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
        env.QuestionBox = [&](const QString &text) {
            ++asked;
            [&] { QVERIFY(text.contains(QStringLiteral("демонстрационную карту"))); }();
            return answer;
        };
        TControlMain w(*card, std::move(env));
        w.Hooks().CardParamsDialog = [&](QWidget *) { ++cardDialogs; };
        QCOMPARE(w.FindDemoCard(), demo);
        w.RunStartStep();
        QCOMPARE(asked, questions);
        QCOMPARE(card->CardIsLoaded, opened);
        // Declined, or not the first start: the usual start step (StartAction 1, no last card).
        QCOMPARE(cardDialogs, opened ? 0 : 1);
        if (opened) {
            QCOMPARE(card->LastCardFileName, demo);
            QCOMPARE(card->PaspData.ChromDir,
                     QDir::cleanPath(path(QStringLiteral("prog/examples/demo/chroms"))));
            QCOMPARE(card->RecentCards, QStringList{demo});
        }
    }

    void noDemoNoQuestion()
    {
        int asked = 0;
        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = path(QStringLiteral("prog")); // no examples/demo anywhere above
        env.QuestionBox = [&](const QString &) { return ++asked > 0; };
        QVERIFY(f->Card->FirstStart);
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
        QVERIFY(QDir().mkpath(path(QStringLiteral("cards"))));
        const QString file =
            WriteCardFile(path(QStringLiteral("cards/c.crd2")), TCardType::cardttypeX, Values,
                          [&](TCardDataModule &c) { c.PaspData.ChromDir = stored; });
        QString error;
        QVERIFY2(f->Card->LoadXMLFile(file, &error), qPrintable(error));
        expected.replace(QLatin1Char('@'), path(QStringLiteral("cards")));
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
        QTest::newRow("past the edge") << 4 << 2 << "a1\t99\n7.5\t98\n6\t97\n5\t96\n"
                                       << QStringList{"1 2 3", "4 5 0", "7 8 7.5"};
        QTest::newRow("single value")
            << 3 << 2 << "12.5" << QStringList{"1 2 3", "4 12.5 6", "7 8 9"};
        QTest::newRow("no number") << 3 << 3 << "abc" << QStringList{"1 2 3", "4 5 6", "7 0 9"};
        QTest::newRow("empty cells")
            << 2 << 2 << "\t\n1.25\t" << QStringList{"1 2 3", "0 0 6", "1.25 0 9"};
    }
    void pasteBlock()
    {
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QString, clip);
        QFETCH(QStringList, table);
        openThroughAction(
            WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, Values));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->SetCurrentGridCell(col, row);
        QApplication::clipboard()->setText(clip);
        w.PasteConcAction->trigger();
        QStringList shown;
        for (int r = 1; r <= 3; ++r) {
            QStringList cells;
            for (int c = 2; c <= 4; ++c)
                cells << QString::number(t->CellNumber(c, r));
            shown << cells.join(QLatin1Char(' '));
        }
        QCOMPARE(shown, table);
        QCOMPARE(t->GridRowCount(), 4); // nothing added beyond the card
        QCOMPARE(t->GridColCount(), 5);
        // Pasting does not recalculate: the card keeps its values until the next calculation.
        QCOMPARE(f->Card->SourceData.Data[1].Source[1], 1.0);
    }

    void copiedBlockPastesBack()
    {
        openThroughAction(
            WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, Values));
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->SetCurrentGridCell(3, 2);
        t->setRangeSelected(QTableWidgetSelectionRange(1, 3, 2, 4), true); // rows 2–3, X2–X3
        w.CopyConcAction->trigger();
        const QString copied = QApplication::clipboard()->text();
        QCOMPARE(copied, QStringLiteral("5.000000\t6.000000\n8.000000\t9.000000"));
        t->clearSelection();
        t->SetCurrentGridCell(2, 1);
        w.PasteConcAction->trigger();
        QCOMPARE(t->CellNumber(2, 1), 5.0);
        QCOMPARE(t->CellNumber(3, 1), 6.0);
        QCOMPARE(t->CellNumber(2, 2), 8.0);
        QCOMPARE(t->CellNumber(3, 2), 9.0);
        QCOMPARE(t->CellNumber(4, 1), 3.0);
    }

    // --- "Недавние карты" ---

    void recentCards()
    {
        TControlMain &w = f->Window();
        QMenu *recent = w.RecentMenu();
        QVERIFY(recent);
        QCOMPARE(recent->title(), QStringLiteral("Недавние карты"));
        QVERIFY(!recent->isEnabled());
        QStringList files;
        for (int k = 1; k <= 10; ++k)
            files << WriteCardFile(path(QStringLiteral("c%1.crd2").arg(k)), TCardType::cardttypeX,
                                   Values);
        for (const QString &file : files)
            openThroughAction(file);
        openThroughAction(files.at(4)); // opened again: moves to the top, not twice
        QStringList expected{files.at(4), files.at(9), files.at(8), files.at(7),
                             files.at(6), files.at(5), files.at(3), files.at(2)};
        QCOMPARE(menuTexts(recent), expected);
        QCOMPARE(recent->actions().first()->text(), QStringLiteral("&1 c5.crd2"));

        // Chosen from the menu: opened without a dialog.
        const std::size_t dialogs = f->Dialogs.Calls.size();
        recent->actions().at(3)->trigger();
        QCOMPARE(f->Card->LastCardFileName, files.at(7));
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
        auto again = TWindowFixture::MakeCard(ini);
        QCOMPARE(again->RecentCards, expected);
        QVERIFY(!again->FirstStart);
    }
};

QTEST_MAIN(TstDailyUse)
#include "tst_daily_use.moc"
