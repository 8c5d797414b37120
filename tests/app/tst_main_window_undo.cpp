// "Отменить" and "Повторить" of the main window: every kind of edit undone and redone, the names
// the menu gives them, the "*" of unsaved changes following the undo stack back to the saved
// card, and fills from chromatograms as commands of their own.

#include "app/card_commands.h"
#include "app/source_table.h"
#include "chart/card_chart.h"
#include "fixtures/chrom_writer.h"
#include "main_window_fixture.h"
#include "test_common.h"
#include "window_chroms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QUndoStack>

namespace {

const QList<QList<double>> XValues{{10.1, 10.3, 9.9},
                                   {10.0, 10.2, 10.4},
                                   {9.8, 10.1, 10.0},
                                   {10.2, 10.5, 10.1},
                                   {9.9, 10.0, 10.3}};

TCardContent contentOf(const TCardDataModule &ACard)
{
    TCardContent c;
    c.TakeFrom(ACard);
    return c;
}

// The card's content equals AContent.
bool sameContent(const TCardContent &AContent, const TCardDataModule &ACard)
{
    return TCardChange::Between(AContent, contentOf(ACard)).IsEmpty();
}

// Every cell of the table as it shows it.
QStringList tableTexts(const TSourceTable &t)
{
    QStringList texts;
    for (int row = 1; row < t.GridRowCount(); ++row)
        for (int col = 0; col < t.GridColCount(); ++col)
            texts << t.CellText(col, row) + (t.RowChecked(row) ? QStringLiteral("+") : QString());
    return texts;
}

bool titleStarred(const TControlMain &w)
{
    return w.windowTitle().contains(QStringLiteral("*"));
}

} // namespace

class TstMainWindowUndo : public TWindowTest
{
    Q_OBJECT

private:
    std::unique_ptr<TChromModule> m_chrom;

    QString path(const QString &name) const { return m_tmp->filePath(name); }

    void openXCard()
    {
        f->OpenCard(WriteCardFile(path(QStringLiteral("x.crd2")), TCardType::cardttypeX, XValues));
        QVERIFY(f->Card->CardIsAccept);
    }

    void openGasCard()
    {
        QList<QList<double>> values;
        for (int i = 1; i <= 10; ++i)
            values << QList<double>{1.0 + 0.01 * i};
        f->OpenCard(
            WriteCardFile(path(QStringLiteral("g.crd2")), TCardType::cardttypeXGas, values));
        QVERIFY(f->Card->CardIsAccept);
    }

    // One edit of each kind, done as the analyst does it.
    void doEdit(const QString &kind)
    {
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        if (kind == QLatin1String("typed")) {
            t->SetCurrentGridCell(2, 2);
            QVERIFY(t->SetCellByHand(2, 2, 12.75));
        } else if (kind == QLatin1String("paste")) {
            t->SetCurrentGridCell(2, 4);
            QApplication::clipboard()->setText(QStringLiteral("1.5\t2.5\n3.5\t4.5\n"));
            w.PasteConcAction->trigger();
        } else if (kind == QLatin1String("clear")) {
            t->SetCurrentGridCell(2, 1);
            t->setRangeSelected(QTableWidgetSelectionRange(0, 2, 2, 2), true);
            w.ClearSelectAction->trigger();
        } else if (kind == QLatin1String("switch off")) {
            f->ReasonAnswers.push_back(QStringLiteral("Сбой дозатора"));
            t->item(2, 1)->setCheckState(Qt::Checked); // subgroup 3, as a click does
        } else if (kind == QLatin1String("conclusion")) {
            w.ResultEdit()->setPlainText(QStringLiteral("Процесс"));
            w.ResultEdit()->appendPlainText(QStringLiteral("стабилен"));
        } else if (kind == QLatin1String("range")) {
            w.StandartDiapason()->click();
            w.StartDiapasonEdit()->setValue(3);
            w.EndDiapasonEdit()->setValue(7);
        } else if (kind == QLatin1String("card params")) {
            w.Hooks().CardParamsDialog = [this](QWidget *, bool, bool *) {
                f->Card->PaspData.PaspOperator = QStringLiteral("Петрова");
                f->Card->SourceData.StandartYes = true;
                f->Card->SourceData.Standart_X = 10.1;
                f->Card->SourceData.Standart_S = 0.2;
                f->Card->SourceData.SubGroupCount = 4;
                return true;
            };
            w.SetCardTypeAction->trigger();
        } else if (kind == QLatin1String("fill")) {
            w.Hooks().LoadChromListManual = [this](const QStringList &files, const QString &, int) {
                f->Card->ChromFileNameData.clear();
                for (int i = 0; i < files.size(); ++i)
                    f->Card->ChromFileNameData.push_back(
                        {files[i], 45000.5 + i, true, 20.5 + i, i + 1});
            };
            t->SetCurrentGridCell(2, 2);
            f->Dialogs.Answers.push_back(
                {path(QStringLiteral("a.chr")), path(QStringLiteral("b.chr"))});
            w.ConcFromChromAction->trigger();
        } else {
            QFAIL("unknown edit");
        }
    }

private slots:
    void init()
    {
        setUpWindow(true);
        m_chrom = std::make_unique<TChromModule>();
        m_chrom->AllowErrorMessages = false;
        f->Card->setChromModule(m_chrom.get());
    }
    void cleanup()
    {
        f.reset(); // before the chromatogram module its card uses
        m_chrom.reset();
        tearDownWindow();
    }

    void actionsInTheEditMenu()
    {
        TControlMain &w = f->Window();
        QCOMPARE(w.UndoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(w.RedoAction->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                      QKeySequence(Qt::CTRL | Qt::Key_Y)}));
        const QList<QAction *> edit = w.menuBar()->actions().at(1)->menu()->actions();
        QCOMPARE(edit.at(0), w.UndoAction);
        QCOMPARE(edit.at(1), w.RedoAction);
        QVERIFY(edit.at(2)->isSeparator());
        // Nothing to undo yet.
        QCOMPARE(w.UndoAction->text(), QStringLiteral("Отменить"));
        QVERIFY(!w.UndoAction->isEnabled());
        QVERIFY(!w.RedoAction->isEnabled());
    }

    // Each kind of edit: one command with its name; undo gives back the card as it was (and
    // the saved state: no "*"), redo the card as the edit left it.
    void undoAndRedoEachEdit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("typed") << "typed" << QStringLiteral("ввод значения");
        QTest::newRow("paste") << "paste" << QStringLiteral("вставку значений");
        QTest::newRow("clear") << "clear" << QStringLiteral("удаление значений");
        QTest::newRow("switch off") << "switch off" << QStringLiteral("выключение подгруппы 3");
        QTest::newRow("conclusion") << "conclusion" << QStringLiteral("изменение заключения");
        QTest::newRow("range") << "range" << QStringLiteral("изменение диапазона");
        QTest::newRow("card params")
            << "card params" << QStringLiteral("изменение параметров карты");
        QTest::newRow("fill") << "fill" << QStringLiteral("заполнение из хроматограмм");
    }
    void undoAndRedoEachEdit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        if (kind == QLatin1String("range"))
            openGasCard();
        else
            openXCard();
        TControlMain &w = f->Window();
        const TCardContent opened = contentOf(*f->Card);
        const QString conclusion = w.ResultEdit()->toPlainText();
        const int points = int(w.Chart()->Points(TChartSeries::ValueSeries).size());
        const QStringList texts = tableTexts(*w.SourceGrid());
        QVERIFY(!w.IsModified());

        doEdit(kind);
        w.CalcAction->trigger();
        QVERIFY(!sameContent(opened, *f->Card));
        const TCardContent edited = contentOf(*f->Card);
        const QString editedConclusion = w.ResultEdit()->toPlainText();
        const QList<QPointF> editedPoints = w.Chart()->Points(TChartSeries::ValueSeries);
        QCOMPARE(w.UndoStack()->count(), 1);
        QCOMPARE(w.UndoAction->text(), QStringLiteral("Отменить ") + name);
        QVERIFY(w.UndoAction->isEnabled());
        QVERIFY(w.IsModified());
        QVERIFY(titleStarred(w));

        w.UndoAction->trigger();
        QVERIFY(sameContent(opened, *f->Card));
        QCOMPARE(w.ResultEdit()->toPlainText(), conclusion);
        QCOMPARE(tableTexts(*w.SourceGrid()), texts);
        QCOMPARE(int(w.Chart()->Points(TChartSeries::ValueSeries).size()), points);
        QVERIFY(!w.IsModified());
        QVERIFY(!titleStarred(w));
        QVERIFY(!w.UndoAction->isEnabled());
        QCOMPARE(w.RedoAction->text(), QStringLiteral("Повторить ") + name);

        w.RedoAction->trigger();
        QVERIFY(sameContent(edited, *f->Card));
        QCOMPARE(w.ResultEdit()->toPlainText(), editedConclusion);
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries), editedPoints);
        QVERIFY(w.IsModified());
        QVERIFY(titleStarred(w));
        QCOMPARE(w.UndoAction->text(), QStringLiteral("Отменить ") + name);
    }

    // Switching a subgroup off and on again: two commands; undoing the switch-on gives back
    // the subgroup off with its reason.
    void switchOffWithReasonComesBack()
    {
        openXCard();
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        f->ReasonAnswers.push_back(QStringLiteral("Сбой дозатора"));
        t->item(1, 1)->setCheckState(Qt::Checked);
        QCOMPARE(f->Card->CalcData.SubGroupCount, 4); // recomputed at once
        t->item(1, 1)->setCheckState(Qt::Unchecked);
        QCOMPARE(w.UndoAction->text(), QStringLiteral("Отменить включение подгруппы 2"));
        QVERIFY(f->Card->SourceData.Data[2].ExcludeReason.isEmpty());
        w.UndoAction->trigger();
        QVERIFY(f->Card->SourceData.Data[2].Exclude);
        QVERIFY(t->RowChecked(2));
        QCOMPARE(f->Card->SourceData.Data[2].ExcludeReason, QStringLiteral("Сбой дозатора"));
        QCOMPARE(f->Card->CalcData.SubGroupCount, 4);
        QCOMPARE(w.UndoAction->text(), QStringLiteral("Отменить выключение подгруппы 2"));
        w.UndoAction->trigger();
        QVERIFY(!t->RowChecked(2));
        QCOMPARE(f->Card->CalcData.SubGroupCount, 5);
        QVERIFY(!f->Card->SourceData.Data[2].HasExcludeNote());
        // The reason was asked once: undo and redo ask nothing.
        w.RedoAction->trigger();
        QCOMPARE(f->ReasonAsked, QList<int>{2});
        QCOMPARE(f->Card->SourceData.Data[2].ExcludeReason, QStringLiteral("Сбой дозатора"));
    }

    // After an undo the cell of the subgroup it touched is current; the chart's mark follows it
    // as after a click.
    void undoMovesTheMarkWithTheCell()
    {
        openXCard();
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        t->SetCurrentGridCell(2, 1);
        f->ReasonAnswers.push_back(QString());
        t->item(2, 1)->setCheckState(Qt::Checked); // subgroup 3 off
        w.UndoAction->trigger();
        QCOMPARE(t->CurrentGridRow(), 3);
        const QList<QPointF> mark = w.Chart()->Points(TChartSeries::MarkSeries);
        QCOMPARE(mark.size(), 1);
        QCOMPARE(mark.front().x(), 3.0);
    }

    // The "*" follows the stack: undo back to the saved card clears it, one more step sets it.
    void starFollowsUndoBackToTheSavedCard()
    {
        openXCard();
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        QVERIFY(t->SetCellByHand(2, 1, 11.0));
        w.SaveCardAction->trigger();
        QVERIFY(!w.IsModified());
        QVERIFY(!titleStarred(w));
        QVERIFY(t->SetCellByHand(2, 2, 12.0));
        QVERIFY(titleStarred(w));
        w.UndoAction->trigger();
        QVERIFY(!titleStarred(w));
        QCOMPARE(t->CellText(2, 1), QStringLiteral("11"));
        QCOMPARE(t->CellText(2, 2), QStringLiteral("10"));
        // Before the save: changed against the file.
        w.UndoAction->trigger();
        QVERIFY(titleStarred(w));
        QCOMPARE(t->CellText(2, 1), QStringLiteral("10.1"));
        QVERIFY(w.MaybeSaveChanges());
        QCOMPARE(f->SaveQuestions.size(), 1);
        w.RedoAction->trigger();
        QVERIFY(!titleStarred(w));
        w.RedoAction->trigger();
        QVERIFY(titleStarred(w));
        QCOMPARE(t->CellText(2, 2), QStringLiteral("12"));
    }

    // Values typed and not yet calculated stay when a later edit is undone.
    void undoKeepsEarlierValuesNotYetCalculated()
    {
        openXCard();
        TControlMain &w = f->Window();
        TSourceTable *t = w.SourceGrid();
        QVERIFY(t->SetCellByHand(2, 1, 21.0));
        QVERIFY(t->SetCellByHand(2, 2, 22.0));
        QVERIFY(w.ResultsStale());
        w.UndoAction->trigger();
        QCOMPARE(t->CellText(2, 1), QStringLiteral("21"));
        QCOMPARE(t->CellText(2, 2), QStringLiteral("10"));
        FUZZY_COMPARE(f->Card->SourceData.Data[1].Source[1], 21.0);
        w.UndoAction->trigger();
        QCOMPARE(t->CellText(2, 1), QStringLiteral("10.1"));
        w.RedoAction->trigger();
        w.RedoAction->trigger();
        QCOMPARE(t->CellText(2, 1), QStringLiteral("21"));
        QCOMPARE(t->CellText(2, 2), QStringLiteral("22"));
    }

    // A value still in its editor is an edit of its own: "Отменить" takes it in, then undoes it;
    // the edit before stays.
    void unconfirmedValueIsUndoneWhole()
    {
        openXCard();
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TSourceTable *t = w.SourceGrid();
        QVERIFY(t->SetCellByHand(3, 3, 8.5));
        QLineEdit *editor = StartCellEdit(t, 2, 1);
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("55"));
        w.UndoAction->trigger();
        QTRY_VERIFY(!t->IsEditing());
        QCOMPARE(t->CellText(2, 1), QStringLiteral("10.1"));
        QCOMPARE(t->CellText(3, 3), QStringLiteral("8.5"));
        QCOMPARE(w.UndoStack()->count(), 2);
        w.RedoAction->trigger();
        QCOMPARE(t->CellText(2, 1), QStringLiteral("55"));
        FUZZY_COMPARE(f->Card->SourceData.Data[1].Source[1], 55.0);
    }

    // A window closed with a value still in its editor records nothing as it goes.
    void windowGoesWithAnEditorOpen()
    {
        openXCard();
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TSourceTable *t = w.SourceGrid();
        QLineEdit *editor = StartCellEdit(t, 2, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("3"));
        f->Main.reset();
        QVERIFY(!f->Main);
    }

    // Ctrl+Z and Ctrl+Y reach the commands from the table.
    void keysUndoAndRedo()
    {
        openXCard();
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TSourceTable *t = w.SourceGrid();
        t->setFocus();
        QVERIFY(t->SetCellByHand(4, 5, 7.0));
        QTest::keySequence(t, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(t->CellText(4, 5), QStringLiteral("10.3"));
        QTest::keySequence(t, QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(t->CellText(4, 5), QStringLiteral("7"));
        QTest::keySequence(t, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QTest::keySequence(t, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(t->CellText(4, 5), QStringLiteral("7"));
    }

    // Letters of the conclusion typed one after another are one command.
    void conclusionTypingIsOneCommand()
    {
        openXCard();
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.ResultEdit()->setFocus();
        QTest::keyClicks(w.ResultEdit(), QStringLiteral("Stable"));
        QCOMPARE(w.UndoStack()->count(), 1);
        QCOMPARE(f->Card->PaspData.Result, QStringLiteral("Stable"));
        w.UndoAction->trigger();
        QCOMPARE(w.ResultEdit()->toPlainText(), QString());
        QCOMPARE(f->Card->PaspData.Result, QString());
        QVERIFY(!w.IsModified());
    }

    // Opening another card or making a new one leaves nothing to undo.
    void anotherCardClearsTheStack()
    {
        openXCard();
        TControlMain &w = f->Window();
        QVERIFY(w.SourceGrid()->SetCellByHand(2, 1, 1.0));
        QVERIFY(w.UndoAction->isEnabled());
        f->OpenCard(WriteCardFile(path(QStringLiteral("y.crd2")), TCardType::cardttypeX, XValues));
        QCOMPARE(w.UndoStack()->count(), 0);
        QVERIFY(!w.UndoAction->isEnabled());
        QVERIFY(!w.IsModified());
        QVERIFY(w.SourceGrid()->SetCellByHand(2, 1, 1.0));
        w.Hooks().CardParamsDialog = [this](QWidget *, bool, bool *) {
            f->Card->SourceData.SubGroupCount = 3;
            f->Card->SourceData.MeasureCount = 2;
            return true;
        };
        w.NewCardAction->trigger();
        QCOMPARE(w.UndoStack()->count(), 0);
        // A new card has no file: it stays unsaved, and its first edit undone leaves it so.
        QVERIFY(w.IsModified());
        QVERIFY(w.SourceGrid()->SetCellByHand(2, 1, 4.0));
        w.UndoAction->trigger();
        QVERIFY(w.IsModified());
        QVERIFY(titleStarred(w));
    }

    // A folder card: each refill from the folder is one command; undoing it gives back the card
    // as it was before the refill; a refill after an undo is a new command on top, over the
    // card as the analyst left it.
    void folderFillsAreCommands()
    {
        using namespace windowtest;
        const QString dir = path(QStringLiteral("watched"));
        QVERIFY(writeFolder(dir, 0, 6));
        TControlMain &w = f->Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f->OpenCard(WriteCardFile(path(QStringLiteral("folder.crd2")), TCardType::cardttypeX,
                                  {{0.0, 0.0}, {0.0, 0.0}}, [&](TCardDataModule &c) {
                                      c.SourceData.SubGroupCount = 3;
                                      c.SourceData.MeasureCount = 2;
                                      c.PaspData.DataInputType = TDataInputType::Folder;
                                      c.PaspData.AutoAddChroms = true;
                                      c.PaspData.ChromDir = dir;
                                      c.PaspData.SubGroupCountOnChroms = true;
                                  }));
        TCardDataModule &c = *f->Card;
        QCOMPARE(c.SourceData.SubGroupCount, 3);
        // The fill at opening is part of opening: nothing to undo, the card as saved.
        QCOMPARE(w.UndoStack()->count(), 0);
        QVERIFY(!w.IsModified());

        TSourceTable *t = w.SourceGrid();
        QVERIFY(t->SetCellByHand(2, 1, 50.0)); // kept by refills: typed over its run
        QVERIFY(t->SetCellByHand(2, 2, 60.0));
        w.UndoAction->trigger(); // the second value is undone
        QCOMPARE(t->CellText(2, 2), QString::number(valueOf(2)));
        const TCardContent beforeFill = contentOf(c);

        QVERIFY(writeChrom(dir + QStringLiteral("/c006.chr"), 20.0, 6));
        QVERIFY(writeChrom(dir + QStringLiteral("/c007.chr"), 21.0, 7));
        QTRY_VERIFY_WITH_TIMEOUT(c.SourceData.SubGroupCount == 4, 2500);
        // On top of the first value; the undone one cannot come back.
        QCOMPARE(w.UndoStack()->count(), 2);
        QCOMPARE(w.UndoAction->text(), QStringLiteral("Отменить заполнение из хроматограмм"));
        QVERIFY(!w.RedoAction->isEnabled());
        QCOMPARE(t->CellText(2, 1), QStringLiteral("50"));
        QCOMPARE(t->CellText(3, 4), QStringLiteral("21"));
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 4);

        // Undo of the fill: the card as it was before it, shown so.
        w.UndoAction->trigger();
        QVERIFY(sameContent(beforeFill, c));
        QCOMPARE(w.SourceGrid()->GridRowCount(), 4);
        QCOMPARE(w.Chart()->Points(TChartSeries::ValueSeries).size(), 3);
        QCOMPARE(t->CellText(2, 1), QStringLiteral("50"));
        w.RedoAction->trigger();
        QCOMPARE(c.SourceData.SubGroupCount, 4);
        QCOMPARE(w.SourceGrid()->GridRowCount(), 5);
        QCOMPARE(t->CellText(2, 1), QStringLiteral("50"));
    }

    // A fill from picked chromatograms is one command however many values it writes.
    void pickedFillIsOneCommand()
    {
        openXCard();
        TControlMain &w = f->Window();
        const TCardContent opened = contentOf(*f->Card);
        doEdit(QStringLiteral("fill"));
        QCOMPARE(w.UndoStack()->count(), 1);
        QCOMPARE(w.SourceGrid()->CellText(2, 3), QStringLiteral("21.5"));
        QCOMPARE(f->Card->SourceData.Data[3].SourceFileNames[1], path(QStringLiteral("b.chr")));
        w.UndoAction->trigger();
        QVERIFY(sameContent(opened, *f->Card));
        QVERIFY(f->Card->SourceData.Data[3].SourceFileNames[1].isEmpty());
        QCOMPARE(w.SourceGrid()->CellText(2, 3), QStringLiteral("9.8"));
    }

    // A long run: every kind in turn, all undone to the opened card, all redone to the end.
    void longRunBackAndForth()
    {
        openGasCard();
        TControlMain &w = f->Window();
        QList<TCardContent> states{contentOf(*f->Card)};
        const QStringList kinds{"typed",      "switch off", "range", "paste",
                                "conclusion", "clear",      "fill",  "card params"};
        for (const QString &kind : kinds) {
            doEdit(kind);
            w.CalcAction->trigger(); // the table's values reach the card
            states << contentOf(*f->Card);
        }
        QCOMPARE(w.UndoStack()->count(), int(kinds.size()));
        for (qsizetype k = states.size() - 2; k >= 0; --k) {
            w.UndoAction->trigger();
            QVERIFY2(sameContent(states.at(k), *f->Card), qPrintable(QString::number(k)));
        }
        QVERIFY(!w.IsModified());
        for (qsizetype k = 1; k < states.size(); ++k) {
            w.RedoAction->trigger();
            QVERIFY2(sameContent(states.at(k), *f->Card), qPrintable(QString::number(k)));
        }
        QVERIFY(w.IsModified());
    }

    // The change of a command holds the subgroups it touched, not the whole card.
    void changeHoldsOnlyWhatItTouched()
    {
        openXCard();
        TControlMain &w = f->Window();
        w.SourceGrid()->SetCellByHand(3, 4, 1.0);
        const auto *command = dynamic_cast<const TCardCommand *>(w.UndoStack()->command(0));
        QVERIFY(command);
        QCOMPARE(command->Change().Rows(), std::vector<int>{4});
    }
};

QTEST_MAIN(TstMainWindowUndo)
#include "tst_main_window_undo.moc"
