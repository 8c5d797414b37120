// shewhart-cli history and verify: the records and the check of a card's change history, their
// exit codes and JSON, and status of a card changed outside the program.

#include "cli/cli_runner.h"
#include "fixtures/overview_cards.h"
#include "test_common.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using clitest::CliResult;

// Every test in this class writes its cards into m_dir and runs the program with m_dir as home, so
// each test gives its cards a distinct name.
class TestCliHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void historyJson();
    void historyText();
    void verify_data();
    void verify();
    void statusOfChangedCard();
    void changedCardHistory();
#ifdef SHEWHART_GUI_PATH
    void reportAppendix();
#endif

private:
    CliResult run(const QStringList &AArgs);
    // A gas card over a folder of steady values, saved by the program (so with a history).
    QString card(const QString &AName);
    // The card with one value changed in the file by hand.
    QString changedCard(const QString &AName);

    QTemporaryDir m_dir;
};

void TestCliHistory::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Points the program's home at the temporary folder for every call made by this class.
CliResult TestCliHistory::run(const QStringList &AArgs)
{
    clitest::CliOptions options;
    options.home = m_dir.path();
    return clitest::runCli(AArgs, options);
}

// Writes twelve steady values to a folder named AName and a gas card beside it as AName.crd2.
// Returns an empty string if either write fails, and callers turn that into a failed QVERIFY.
QString TestCliHistory::card(const QString &AName)
{
    const QString folder = m_dir.filePath(AName);
    if (!fixtures::writeOverviewFolder(folder, fixtures::steadyOverviewValues(12)))
        return {};
    const QString file = folder + QStringLiteral(".crd2");
    return fixtures::writeOverviewGasCard(file, folder, 10, 1) ? file : QString();
}

QString TestCliHistory::changedCard(const QString &AName)
{
    // An empty path from card() fails at the isEmpty check below, before any open is tried.
    const QString file = card(AName);
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    f.close();
    // The hand change goes into the laboratory field, found by its opening tag. A card without
    // that tag yields an empty result.
    const qsizetype at = bytes.indexOf("<PaspLaboratory>");
    if (at < 0)
        return {};
    // 16 is the length of "<PaspLaboratory>", so the X becomes the first character of the tag's
    // content. For example, "<PaspLaboratory>Lab" becomes "<PaspLaboratory>XLab".
    bytes.insert(at + 16, "X");
    // The same QFile is reopened truncated for the write, and a short write counts as failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return file;
}

void TestCliHistory::historyJson()
{
    const QString file = card(QStringLiteral("json"));
    QVERIFY(!file.isEmpty());
    const CliResult r = run({QStringLiteral("history"), file, QStringLiteral("--json")});
    // An intact card makes history exit 0.
    QCOMPARE(r.exitCode, 0);
    QJsonParseError error;
    // Standard output must be one JSON object. The parse error is checked next, so malformed
    // output fails there rather than at a missing key.
    const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(o.value(QStringLiteral("File")).toString(), file);
    QCOMPARE(o.value(QStringLiteral("Intact")).toBool(), true);
    // With the file intact there is no record after which it changed, so AfterRecord is JSON null.
    QVERIFY(o.value(QStringLiteral("AfterRecord")).isNull());
    const QJsonArray records = o.value(QStringLiteral("Records")).toArray();
    // The first record starts the history and the last is the save made by card(), so there are at
    // least two.
    QVERIFY(records.size() >= 2);
    const QJsonObject first = records.first().toObject();
    QCOMPARE(first.value(QStringLiteral("Number")).toInt(), 1);
    // Kind names are given in Russian; the first record reads "history started".
    QCOMPARE(first.value(QStringLiteral("KindName")).toString(), QStringLiteral("история начата"));
    const QJsonObject last = records.last().toObject();
    QCOMPARE(last.value(QStringLiteral("Kind")).toInt(), 16);
    QCOMPARE(last.value(QStringLiteral("KindName")).toString(), QStringLiteral("сохранение"));
    // New holds the bare file name of the saved card, not the full path that File holds.
    QCOMPARE(last.value(QStringLiteral("New")).toString(), QStringLiteral("json.crd2"));
    // Digest is a 64-character string. Time ends in Z, the UTC mark of ISO 8601.
    QCOMPARE(last.value(QStringLiteral("Digest")).toString().size(), 64);
    QVERIFY(last.value(QStringLiteral("Time")).toString().endsWith(QLatin1Char('Z')));
}

void TestCliHistory::historyText()
{
    const QString file = card(QStringLiteral("text"));
    QVERIFY(!file.isEmpty());
    // Without --json the same records are printed as text.
    const CliResult r = run({QStringLiteral("history"), file});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.outText().contains(QStringLiteral("история начата")), r.out.constData());
    QVERIFY(r.outText().contains(QStringLiteral("сохранение")));
    // For an intact card the text must not say the card was changed outside the program.
    QVERIFY(!r.outText().contains(QStringLiteral("изменена вне программы")));
}

void TestCliHistory::verify_data()
{
    QTest::addColumn<QStringList>("cards"); // "intact", "changed", "missing", "old", "cut"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    // Each row names the cards to build, the exit code expected, and text that standard output
    // must contain; an empty text skips that check.
    QTest::newRow("intact") << QStringList{QStringLiteral("intact")} << 0
                            << QStringLiteral("не изменена вне программы (записей истории: 2)");
    // Exit 3 reports a card changed outside the program. The message goes on with the time of
    // record 2, which varies, so only its start is matched.
    QTest::newRow("changed") << QStringList{QStringLiteral("changed")} << 3
                             << QStringLiteral("Карта изменена вне программы после записи 2 от ");
    // A card path with no file behind it exits 2.
    QTest::newRow("missing") << QStringList{QStringLiteral("missing")} << 2 << QString();
    // A card whose history element was removed still exits 0 and says it has no change history.
    QTest::newRow("old card") << QStringList{QStringLiteral("old")} << 0
                              << QStringLiteral("истории изменений нет");
    // Naming an intact and a changed card together gives the changed card's exit 3.
    QTest::newRow("intact and changed")
        << QStringList{QStringLiteral("intact"), QStringLiteral("changed")} << 3
        << QStringLiteral("Содержимое карты не совпадает");
    QTest::newRow("cut short in its history")
        << QStringList{QStringLiteral("cut")} << 2 << QString();
    // With a changed and a missing card both named, the load error's 2 wins over 3, yet the
    // changed card is still reported on standard output.
    QTest::newRow("changed and missing")
        << QStringList{QStringLiteral("changed"), QStringLiteral("missing")} << 2
        << QStringLiteral("после записи 2");
}

void TestCliHistory::verify()
{
    QFETCH(QStringList, cards);
    QFETCH(int, status);
    QFETCH(QString, said);
    QStringList args{QStringLiteral("verify")};
    // Spaces in the data tag become underscores, so the "old card" row writes old_card_old.crd2,
    // and every row's files are distinct within the shared folder.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), '_');
    for (const QString &what : cards) {
        const QString name = tag + QLatin1Char('_') + what;
        QString file;
        if (what == QLatin1String("intact")) {
            file = card(name);
        } else if (what == QLatin1String("changed")) {
            file = changedCard(name);
        } else if (what == QLatin1String("old")) {
            file = card(name);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            f.close();
            const qsizetype from = bytes.indexOf("<HISTORY");
            const qsizetype to = bytes.indexOf("</HISTORY>");
            // The from > 0 check also rejects a history element at the very start of the file.
            QVERIFY(from > 0 && to > from);
            // "</HISTORY>" is 10 characters long, so the removal spans from the opening tag
            // through the end of the closing one.
            bytes.remove(from, to + 10 - from);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        } else if (what == QLatin1String("cut")) {
            file = card(name);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            f.close();
            const qsizetype to = bytes.indexOf("</HISTORY>");
            QVERIFY(to > 0);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Keeping only the bytes up to 20 before the closing tag leaves the history element
            // unclosed, so the file ends inside its history.
            f.write(bytes.left(to - 20));
        } else {
            // A "missing" card is only a path, and nothing is written there.
            file = m_dir.filePath(name + QStringLiteral(".crd2"));
        }
        QVERIFY(!file.isEmpty());
        args << file;
    }
    const CliResult r = run(args);
    QCOMPARE(r.exitCode, status);
    if (!said.isEmpty())
        QVERIFY2(r.outText().contains(said), r.out.constData());
    // Both a missing card and a cut card are load errors, reported on standard error.
    if (cards.contains(QStringLiteral("missing")) || cards.contains(QStringLiteral("cut")))
        QVERIFY(r.errText().contains(QStringLiteral("Ошибка при загрузке файла карты")));
    // A cut card is told apart from a missing one by the message that its file breaks off before
    // its end.
    if (cards.contains(QStringLiteral("cut")))
        QVERIFY2(r.errText().contains(QStringLiteral("обрывается раньше своего конца")),
                 r.err.constData());
}

void TestCliHistory::statusOfChangedCard()
{
    const QString file = changedCard(QStringLiteral("status"));
    QVERIFY(!file.isEmpty());
    const CliResult r = run({QStringLiteral("status"), file, QStringLiteral("--json")});
    // status gives exit 3 for a changed card and still prints its single JSON row.
    QCOMPARE(r.exitCode, 3);
    const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.first().toObject();
    QCOMPARE(row.value(QStringLiteral("State")).toString(),
             QStringLiteral("Изменена вне программы"));
    QCOMPARE(row.value(QStringLiteral("StateKey")).toString(), QStringLiteral("changed-outside"));
    // The reason begins with the same sentence that verify prints.
    QVERIFY(row.value(QStringLiteral("Reason"))
                .toString()
                .startsWith(QStringLiteral("Карта изменена вне программы после записи 2 от ")));
}

void TestCliHistory::changedCardHistory()
{
    const QString file = changedCard(QStringLiteral("changedhistory"));
    QVERIFY(!file.isEmpty());
    const CliResult r = run({QStringLiteral("history"), file, QStringLiteral("--json")});
    // history exits 3 on a changed card, as verify does.
    QCOMPARE(r.exitCode, 3);
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    QCOMPARE(o.value(QStringLiteral("Intact")).toBool(), false);
    // The change is placed after record 2, the last record written by card(), and BrokenRecord 0
    // names no broken record.
    QCOMPARE(o.value(QStringLiteral("AfterRecord")).toInt(), 2);
    QCOMPARE(o.value(QStringLiteral("BrokenRecord")).toInt(), 0);
    // The records of the file only: the finding of this reading is not one of them.
    QCOMPARE(o.value(QStringLiteral("Records")).toArray().size(), 2);
    // Nothing was written.
    const CliResult again = run({QStringLiteral("verify"), file});
    QCOMPARE(again.exitCode, 3);
}

#ifdef SHEWHART_GUI_PATH
// The report ends with the history only when asked.
void TestCliHistory::reportAppendix()
{
    // The report is written twice: first without --history, then with it.
    const QString file = card(QStringLiteral("report"));
    QVERIFY(!file.isEmpty());
    for (const bool wanted : {false, true}) {
        // int(wanted) names the two outputs report0.html and report1.html, so the second run does
        // not overwrite the first.
        const QString out = m_dir.filePath(QStringLiteral("report%1.html").arg(int(wanted)));
        QStringList args{QStringLiteral("report"), file, QStringLiteral("-o"), out};
        if (wanted)
            args << QStringLiteral("--history");
        const CliResult r = run(args);
        QCOMPARE(r.exitCode, 0);
        QFile html(out);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(html.readAll());
        // Both the appendix heading and the first record's name must appear exactly when --history
        // was given.
        QCOMPARE(text.contains(QStringLiteral("История изменений карты")), wanted);
        QCOMPARE(text.contains(QStringLiteral("история начата")), wanted);
    }
}
#endif

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
