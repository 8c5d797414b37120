#pragma once
// Shared set-up of the main-window tests: a card module on a temporary settings file, a window
// on it with answered file dialogs and recorded message boxes, the base of the window tests
// (a fresh temporary home for each test function), and small card files.

#include "app/main_window.h"
#include "app/source_table.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "fixtures/card_module.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <memory>

// File dialogs answered from a queue; every call is recorded.
class TScriptedDialogs : public TFileDialogs
{
public:
    struct Call
    {
        TFileDialogKind Kind;
        TFileDialogState StateBefore;
    };
    std::deque<QStringList> Answers;
    std::vector<Call> Calls;

    QStringList Execute(TFileDialogKind kind, TFileDialogState &state, QWidget *) override
    {
        Calls.push_back({kind, state});
        if (Answers.empty())
            return {};
        QStringList answer = Answers.front();
        Answers.pop_front();
        if (!answer.isEmpty())
            state.FileName = answer.first();
        return answer;
    }
};

struct TWindowFixture
{
    explicit TWindowFixture(const QString &dir) : Dir(dir)
    {
        QDir().mkpath(Dir + QStringLiteral("/prog"));
        Card = MakeCard(Dir + QStringLiteral("/settings.ini"));
    }

    static std::unique_ptr<TCardDataModule> MakeCard(const QString &ini)
    {
        auto card = fixtures::cardModuleOn(ini);
        card->FormatLocale = QLocale::c();
        return card;
    }

    TControlMain &Window()
    {
        if (!Main) {
            TControlMainEnv env;
            env.Dialogs = &Dialogs;
            env.ProgramDir = Dir + QStringLiteral("/prog");
            env.DemoCard = DemoCard;
            env.Placement = std::make_unique<SettingsStore>(
                QStringLiteral("Software\\Orvenda\\VantelorControlCard"),
                Dir + QStringLiteral("/placement.ini"));
            env.ErrorBox = [this](const QString &text) { Errors << text; };
            env.QuestionBox = [this](const QString &text) {
                Questions << text;
                if (QuestionAnswers.empty())
                    return true;
                const bool answer = QuestionAnswers.front();
                QuestionAnswers.pop_front();
                return answer;
            };
            env.SaveChangesBox = [this](const QString &text) {
                SaveQuestions << text;
                if (SaveAnswers.empty())
                    return TSaveAnswer::Discard;
                const TSaveAnswer answer = SaveAnswers.front();
                SaveAnswers.pop_front();
                return answer;
            };
            env.ExcludeReasonBox = [this](int subGroup, QString *reason, bool *dontAsk) {
                ReasonAsked << subGroup;
                if (WhileAsked)
                    WhileAsked();
                *dontAsk = ReasonDontAsk;
                if (ReasonAnswers.empty())
                    return false; // skipped
                *reason = ReasonAnswers.front();
                ReasonAnswers.pop_front();
                return true;
            };
            env.HistoryReasonBox = [this](const QString &why, QString *reason) {
                HistoryReasonAsked << why;
                if (HistoryReasonAnswers.empty()) {
                    *reason = QStringLiteral("проверка");
                    return true;
                }
                const QString answer = HistoryReasonAnswers.front();
                HistoryReasonAnswers.pop_front();
                if (answer.isNull())
                    return false; // cancelled
                *reason = answer;
                return true;
            };
            Main = std::make_unique<TControlMain>(*Card, std::move(env));
        }
        return *Main;
    }

    // Opens a card file through "Открыть карту", the file dialog answered with it.
    void OpenCard(const QString &file)
    {
        Dialogs.Answers.push_back({file});
        Window().OpenCardAction->trigger();
    }

    QString Dir;
    // The demo card offered at the first start (set before the window is made); empty: none
    // beside the test's program folder.
    QString DemoCard;
    std::unique_ptr<TCardDataModule> Card;
    TScriptedDialogs Dialogs;
    QStringList Errors;
    // Yes/no questions asked, answered in turn (none left: yes).
    QStringList Questions;
    std::deque<bool> QuestionAnswers;
    // "Сохранить изменения …?" asked, answered in turn (none left: "Не сохранять").
    QStringList SaveQuestions;
    std::deque<TSaveAnswer> SaveAnswers;
    // The reason question: the subgroups it was asked for, and the answers given in turn (none
    // left: skipped), with "Больше не спрашивать" as ReasonDontAsk says.
    QList<int> ReasonAsked;
    std::deque<QString> ReasonAnswers;
    bool ReasonDontAsk = false;
    // The reason question of the change history: what it named, and the answers in turn (none
    // left: "проверка"; a null text: cancelled).
    QStringList HistoryReasonAsked;
    std::deque<QString> HistoryReasonAnswers;
    // Run while the question is open (as a timer tick would be).
    std::function<void()> WhileAsked;
    std::unique_ptr<TControlMain> Main;
};

// The base of the window tests: each test function gets a temporary folder of its own (the
// program's folder, the settings, the placement and the test's files) and a window fixture in
// it. The test's init() calls setUpWindow() and its cleanup() tearDownWindow().
class TWindowTest : public QObject
{
protected:
    // AQuietStart: the window runs no start step of its own (StartAction 0).
    void setUpWindow(bool AQuietStart)
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        f = std::make_unique<TWindowFixture>(m_tmp->path());
        if (AQuietStart)
            f->Card->Settings.StartAction = 0;
    }
    void tearDownWindow()
    {
        f.reset();
        m_tmp.reset();
    }

    QString path(const QString &name) const { return m_tmp->filePath(name); }

    // Opens a card file through "Открыть карту" in the window, shown first.
    void openShown(const QString &file)
    {
        TControlMain &w = f->Window();
        if (!w.isVisible()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
        }
        f->OpenCard(file);
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<TWindowFixture> f;
};

// Opens the editor of a source table cell as F2 does (the table focused, the cell current) and
// gives it; nothing when no editor opened.
inline QLineEdit *StartCellEdit(TSourceTable *table, int col, int row)
{
    table->setFocus();
    table->SetCurrentGridCell(col, row);
    QTest::keyClick(table, Qt::Key_F2);
    return table->findChild<QLineEdit *>();
}

// A card file of `values` (one list per subgroup) written by the card module itself.
inline QString WriteCardFile(const QString &fileName, TCardType type,
                             const QList<QList<double>> &values,
                             const std::function<void(TCardDataModule &)> &adjust = {})
{
    QTemporaryDir settings;
    auto card = TWindowFixture::MakeCard(settings.filePath(QStringLiteral("s.ini")));
    card->SourceData.CardType = type;
    card->SourceData.SubGroupCount = int(values.size());
    card->SourceData.SubGroupCountUser = int(values.size());
    card->SourceData.MeasureCount = values.isEmpty() ? 1 : int(values.first().size());
    card->PaspData.CompName = QStringLiteral("Метан");
    card->PaspData.ConcList = QStringLiteral("Концентрация\nПлощадь");
    for (int i = 1; i <= values.size(); ++i)
        for (int j = 1; j <= values[i - 1].size(); ++j)
            card->SourceData.Data[i].Source[j] = values[i - 1][j - 1];
    if (adjust)
        adjust(*card);
    QString error;
    if (!card->SaveXMLFile(fileName, &error))
        qWarning("cannot write %s: %s", qPrintable(fileName), qPrintable(error));
    return fileName;
}
