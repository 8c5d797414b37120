// The change history in the main window: each edit a record, the reason asked where it is
// required (and the edit taken back whole when none is given), undo as a record of its own,
// the save, a card changed outside the program, and the window "История изменений".

#include "app/history_window.h"
#include "app/source_table.h"
#include "card/card_history.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include <QAction>
#include <QFile>
#include <QTableWidget>
#include <QUndoStack>

using cardhistory::TKind;

// Tests of the main window's change history, run on a card written from Values whose
// SourceData.Data entries 1 to 4 carry a chromatogram file name at index 1. Each test drives the
// window through the fixture f. Edits go through the source table or the card-parameters hook, and
// answers to reason questions are queued in f->HistoryReasonAnswers and f->ReasonAnswers before
// the edit that asks them. Results are read from the card's History.Records, the undo stack count
// and f->Errors. Record and command counts are taken just before an edit, so a cancelled reason
// must leave both exactly as they were. Q_DECLARE_METATYPE lets TKind be a QTest data column and a
// QFETCH target.
Q_DECLARE_METATYPE(cardhistory::TKind)

namespace {

// One row per subgroup, two values each; subgroup 2's first value, 10.0, is the one the "chrom"
// edit overwrites and its record shows as "10".
const QList<QList<double>> Values{{10.1, 10.3}, {10.0, 10.2}, {9.8, 10.1}, {10.2, 10.5}};

} // namespace

class TstMainWindowHistory : public TWindowTest
{
    Q_OBJECT

private:
    // A card whose values of the first column came from chromatograms.
    QString openCard()
    {
        // Only the value at index 1 of each subgroup gets a file name, so a cell typed over at
        // index 2 counts as a hand value and asks no reason.
        const QString file = WriteCardFile(path(QStringLiteral("h.crd2")), TCardType::cardttypeX,
                                           Values, [](TCardDataModule &card) {
                                               for (int i = 1; i <= 4; ++i)
                                                   card.SourceData.Data[i].SourceFileNames[1] =
                                                       QStringLiteral("/runs/r%1.chr").arg(i);
                                           });
        f->OpenCard(file);
        return file;
    }
    // Assumes at least one record; it is called again after each action so that it names the
    // newest record.
    const cardhistory::TRecord &last() const { return f->Card->History.Records.back(); }

private slots:
    void init() { setUpWindow(true); }
    void cleanup() { tearDownWindow(); }

    void reasonRequiredWhereStated_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<TKind>("kind");
        // SetCellByHand(2, 2) is subgroup 2's value at index 1, which came from r2.chr, so a
        // reason is asked.
        QTest::newRow("chromatogram value typed over") << "chrom" << true << TKind::Value;
        // SetCellByHand(3, 2) is subgroup 2's value at index 2, which has no file name, so no
        // reason is asked.
        QTest::newRow("hand value typed") << "hand" << false << TKind::Value;
        QTest::newRow("switched on") << "on" << true << TKind::SubGroupOn;
        QTest::newRow("standard values") << "standard" << true << TKind::Standard;
        QTest::newRow("passport") << "passport" << false << TKind::Passport;
    }
    // Asked where required: cancelled, the edit is gone whole; answered, it is a record with
    // the reason.
    void reasonRequiredWhereStated()
    {
        QFETCH(QString, edit);
        QFETCH(bool, asked);
        QFETCH(TKind, kind);
        const QString file = openCard();
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        // For "on" the subgroup is first switched off, so that the edit under test is the switch
        // back on.
        if (edit == QLatin1String("on")) {
            // Off with its reason from the switch-off question: no second question.
            f->ReasonAnswers.push_back(QStringLiteral("Сбой дозатора"));
            t->item(1, 1)->setCheckState(Qt::Checked);
            QVERIFY(f->Card->SourceData.Data[2].Exclude);
            QCOMPARE(last().kind(), TKind::SubGroupOff);
            QCOMPARE(last().Reason, QStringLiteral("Сбой дозатора"));
            QVERIFY(f->HistoryReasonAsked.isEmpty());
        }
        // Taken after the "on" setup, so its switch-off record and command are not counted.
        const std::size_t records = f->Card->History.Records.size();
        const int commands = w.UndoStack()->count();
        // One lambda, so that the cancelled attempt and the answered one perform the identical
        // edit.
        const auto doEdit = [&] {
            if (edit == QLatin1String("chrom")) {
                QVERIFY(t->SetCellByHand(2, 2, 12.75));
            } else if (edit == QLatin1String("hand")) {
                QVERIFY(t->SetCellByHand(3, 2, 12.75));
            } else if (edit == QLatin1String("on")) {
                t->item(1, 1)->setCheckState(Qt::Unchecked);
            } else {
                // The hook stands in for the parameters dialog: it changes the card directly and
                // returns true as if accepted.
                w.Hooks().CardParamsDialog = [this, edit](QWidget *, bool, bool *) {
                    if (edit == QLatin1String("standard")) {
                        f->Card->SourceData.StandartYes = true;
                        f->Card->SourceData.Standart_X = 10.1;
                    } else {
                        f->Card->PaspData.PaspOperator = QStringLiteral("Петрова");
                    }
                    return true;
                };
                w.SetCardTypeAction->trigger();
            }
        };
        if (asked) {
            f->HistoryReasonAnswers.push_back(QString()); // cancelled
            doEdit();
            QCOMPARE(f->HistoryReasonAsked.size(), 1);
            // Nothing of the edit is left: card, table, stack and history as before.
            QCOMPARE(f->Card->History.Records.size(), records);
            QCOMPARE(w.UndoStack()->count(), commands);
            if (edit == QLatin1String("chrom")) {
                // The table shows the old 10.0, and after "Расчет" the card still holds it, so the
                // typed 12.75 survived nowhere.
                QCOMPARE(t->CellNumber(2, 2), 10.0);
                w.CalcAction->trigger();
                QCOMPARE(f->Card->SourceData.Data[2].Source[1], 10.0);
            } else if (edit == QLatin1String("on")) {
                QVERIFY(f->Card->SourceData.Data[2].Exclude);
                QVERIFY(t->RowChecked(2));
            } else {
                QVERIFY(!f->Card->SourceData.StandartYes);
            }
            // Queued after the cancelled attempt, to be consumed by the second doEdit.
            f->HistoryReasonAnswers.push_back(QStringLiteral("Повторный анализ"));
        }
        doEdit();
        // Two questions when asked: one cancelled, one answered.
        QCOMPARE(f->HistoryReasonAsked.size(), asked ? 2 : 0);
        QCOMPARE(f->Card->History.Records.size(), records + 1);
        QCOMPARE(w.UndoStack()->count(), commands + 1);
        QCOMPARE(last().kind(), kind);
        QCOMPARE(last().Reason, asked ? QStringLiteral("Повторный анализ") : QString());
        QCOMPARE(last().User, TCardDataModule::OsUserName());
        if (edit == QLatin1String("chrom")) {
            QCOMPARE(last().SubGroups, QStringLiteral("2"));
            QCOMPARE(last().Position, 1);
            // The old value carries the base name of "/runs/r2.chr" in brackets, without its
            // directory.
            QCOMPARE(last().Old, QStringLiteral("10 [r2.chr]"));
            QCOMPARE(last().New, QStringLiteral("12.75"));
        }
        Q_UNUSED(file);
    }

    void undoIsARecordAndSaveKeepsAll()
    {
        const QString file = openCard();
        TControlMain &w = f->Window();
        // Column 3, row 1 is subgroup 1's second value, 10.3, so the undo record goes from 11.5
        // back to 10.3.
        QVERIFY(w.SourceGrid()->SetCellByHand(3, 1, 11.5));
        QCOMPARE(last().kind(), TKind::Value);
        w.UndoAction->trigger();
        QCOMPARE(last().kind(), TKind::Undo);
        QCOMPARE(last().Note, QStringLiteral("ввод значения"));
        QCOMPARE(last().Old, QStringLiteral("11.5"));
        QCOMPARE(last().New, QStringLiteral("10.3"));
        w.RedoAction->trigger();
        QCOMPARE(last().kind(), TKind::Redo);
        w.SaveCardAction->trigger();
        QCOMPARE(last().kind(), TKind::Save);
        // The save record holds the file name without its directory.
        QCOMPARE(last().New, QStringLiteral("h.crd2"));
        // The record count at the save, expected later in the warning text.
        const std::size_t saved = f->Card->History.Records.size();

        // Opened again: the same records, intact.
        f->OpenCard(file);
        QVERIFY(f->Card->HistoryVerdict.Intact);
        QCOMPARE(f->Card->History.Records.size(), saved);
        QVERIFY(f->Errors.isEmpty());

        // Changed behind the program's back: the card opens with the warning and the finding.
        QFile card(file);
        QVERIFY(card.open(QIODevice::ReadOnly));
        QByteArray bytes = card.readAll();
        card.close();
        // Edits the saved text of the typed 11.5 directly in the file, so the stored history no
        // longer matches the values.
        bytes.replace("<Concentration>11.5</Concentration>", "<Concentration>11.6</Concentration>");
        QVERIFY(card.open(QIODevice::WriteOnly | QIODevice::Truncate));
        card.write(bytes);
        card.close();
        f->OpenCard(file);
        QCOMPARE(f->Card->SourceData.Data[1].Source[2], 11.6);
        // One warning naming the record count at the last save, plus a Finding record; that new
        // record leaves the window modified.
        QCOMPARE(f->Errors.size(), 1);
        QVERIFY2(f->Errors.first().startsWith(
                     QStringLiteral("Карта изменена вне программы после записи %1 от ").arg(saved)),
                 qPrintable(f->Errors.first()));
        QCOMPARE(last().kind(), TKind::Finding);
        QVERIFY(w.IsModified());
    }

    // Each shortcut runs one action: a key two actions share runs neither.
    void shortcutsAreUnique()
    {
        TControlMain &w = f->Window();
        QHash<QKeySequence, QString> seen;
        // Maps each key to the text of the first action holding it; a second holder fails and
        // names both actions.
        for (QAction *a : w.findChildren<QAction *>()) {
            for (const QKeySequence &key : a->shortcuts()) {
                QVERIFY2(!seen.contains(key),
                         qPrintable(key.toString() + QStringLiteral(": ") + seen.value(key) +
                                    QStringLiteral(", ") + a->text()));
                seen.insert(key, a->text());
            }
        }
        QCOMPARE(w.HistoryAction->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    }

    void historyWindowFiltersBySubGroup()
    {
        openCard();
        TControlMain &w = f->Window();
        QVERIFY(w.SourceGrid()->SetCellByHand(3, 1, 11.5));
        QVERIFY(w.SourceGrid()->SetCellByHand(3, 2, 11.7));
        // Counted after two edits; it also includes any records the card already held.
        const int all = int(f->Card->History.Records.size());
        w.HistoryAction->trigger();
        auto *window = w.findChild<THistoryWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->ShownRecords().size(), all);
        // The newest record's number equals the count, so record numbers start at 1.
        QCOMPARE(window->ShownRecords().first(), all); // newest first
        // The value as the card's numbers are written ("Стало", newest row).
        auto *table = window->findChild<QTableWidget *>();
        QVERIFY(table);
        // Column 7 is "Стало"; the card's default locale writes a decimal point.
        QCOMPARE(table->item(0, 7)->text(), QStringLiteral("11.7"));
        window->close();
        f->Card->FormatLocale = QLocale(QLocale::Russian, QLocale::Russia);
        w.HistoryAction->trigger();
        // The same table pointer is read again, so the window is reused and redrawn in the card's
        // new Russian locale with a comma.
        QCOMPARE(table->item(0, 7)->text(), QStringLiteral("11,7"));
        // Cell (3, 2) belongs to subgroup 2, so only the 11.7 edit, the newest record, is shown;
        // the 11.5 edit was subgroup 1's.
        w.SourceGrid()->SetCurrentGridCell(3, 2);
        auto *show = w.findChild<QAction *>(QStringLiteral("ShowSubGroupHistory"));
        QVERIFY(show);
        show->trigger();
        QCOMPARE(window->ShownRecords(), QList<int>{all});
        window->close();
    }
};

QTEST_MAIN(TstMainWindowHistory)
#include "tst_main_window_history.moc"
