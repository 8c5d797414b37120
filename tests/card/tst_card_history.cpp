// The card's change history: records of every kind through the card file, the digest chain
// that finds a card or history edited outside the program, old cards, and what an edit says.

#include "card/card_data_module.h"
#include "card/card_history.h"
#include "card/history_texts.h"
#include "fixtures/history_card.h"
#include "fixtures/ordinary_user.h"
#include "fixtures/tiny_disk.h"
#include "test_common.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

using cardhistory::TKind;
using cardhistory::TRecord;

Q_DECLARE_METATYPE(cardhistory::TKind)

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// as empty instead of failing inside the helper.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Truncates before writing and reports success only when the open worked and every byte went out;
// a short write gives false.
bool writeAll(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Field by field, so a mismatch names the field that differs. A failing QCOMPARE returns from this
// helper only, so the caller runs on, but the test is already marked failed. Comparing Digest as
// well checks that the chain itself came back unchanged.
void compareRecords(const TRecord &a, const TRecord &b)
{
    QCOMPARE(a.Time, b.Time);
    QCOMPARE(a.User, b.User);
    QCOMPARE(a.Analyst, b.Analyst);
    QCOMPARE(a.Kind, b.Kind);
    QCOMPARE(a.SubGroups, b.SubGroups);
    QCOMPARE(a.Position, b.Position);
    QCOMPARE(a.Old, b.Old);
    QCOMPARE(a.New, b.New);
    QCOMPARE(a.Reason, b.Reason);
    QCOMPARE(a.Note, b.Note);
    QCOMPARE(a.Content, b.Content);
    QCOMPARE(a.Digest, b.Digest);
}

} // namespace

// Each slot is one test; a slot ending in _data supplies the rows for the slot of the same name,
// which QFETCH or QTEST then reads.
class TestCardHistory : public QObject
{
    Q_OBJECT

private slots:
    void roundTripEveryKind_data();
    void roundTripEveryKind();
    void kindCodesAreFixed();
    void describeEdit_data();
    void describeEdit();
    void changeOutsideFound_data();
    void changeOutsideFound();
    void findingIsKeptAndChainGoesOn();
    void oldCardStartsHistoryAtFirstSave();
    void plainReaderSeesTheCardAlone();
    void failedSaveAddsNoRecord();
    void mergedEditKeepsChain();
    void subGroupList_data();
    void subGroupList();
    void compactRecords();
    void historyCutShort_data();
    void historyCutShort();
    void historyInAnotherXmlForm();
    void longHistorySaveIntoReadOnlyFolder();
    void longHistorySaveOntoFullDisk_data();
    void longHistorySaveOntoFullDisk();
    void filesText_data();
    void filesText();
    void shownValueText_data();
    void shownValueText();

private:
    // One temporary folder for the whole test object, removed with it; each test and row uses its
    // own file name inside it, such as kind3.crd2, so rows do not overwrite one another.
    QTemporaryDir m_dir;
};

// One row for each kind that AllKinds returns, named by its text, so a kind added there is covered
// here without a new row.
void TestCardHistory::roundTripEveryKind_data()
{
    QTest::addColumn<TKind>("kind");
    for (TKind kind : cardhistory::AllKinds())
        QTest::newRow(qPrintable(cardhistory::KindText(static_cast<int>(kind)))) << kind;
}

// The record carries XML special characters, quotes, a tab, a newline, a carriage return and
// Cyrillic text, so it checks that writing and reading the attributes give back exactly what was
// digested.
void TestCardHistory::roundTripEveryKind()
{
    QFETCH(TKind, kind);
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    m->Settings.AnalystName = QStringLiteral("Иванова А. П.");
    TRecord r;
    r.Kind = static_cast<int>(kind);
    r.SubGroups = QStringLiteral("2-3,7");
    r.Position = 2;
    r.Old = QStringLiteral("10.2 [run2-2.chr]");
    r.New = QStringLiteral("<12,5> & \"кавычки\"\tтаб");
    r.Reason = QStringLiteral("Повтор анализа:\nпроба разлита\r\nвторая строка");
    r.Note = QStringLiteral("Заключение");
    // Time, user and analyst are left unset here; the checks after loading show the module fills
    // them in from the clock, the OS login and Settings.AnalystName.
    m->AddHistory(r);
    const QString name = m_dir.filePath(QStringLiteral("kind%1.crd2").arg(int(kind)));
    QString error;
    QVERIFY2(m->SaveXMLFile(name, &error), qPrintable(error));
    // A successful save appends a Save record of its own after the edit.
    QCOMPARE(m->History.Records.size(), std::size_t(2)); // the record and the save

    auto loaded = fixtures::historyCardModule();
    QVERIFY2(loaded->LoadXMLFile(name, &error), qPrintable(error));
    QVERIFY2(loaded->HistoryVerdict.Intact, qPrintable(loaded->HistoryVerdict.Detail));
    QCOMPARE(loaded->History.Records.size(), std::size_t(2));
    // Both sides are compared, and the in-memory record already lacks the carriage return, which
    // shows it is dropped when the record is added, not only when it is read.
    for (std::size_t k = 0; k < 2; ++k)
        compareRecords(loaded->History.Records[k], m->History.Records[k]);
    const TRecord &first = loaded->History.Records[0];
    QCOMPARE(first.kind(), kind);
    QCOMPARE(first.Analyst, QStringLiteral("Иванова А. П."));
    QCOMPARE(first.User, TCardDataModule::OsUserName());
    QVERIFY(first.Time > 0);
    // The carriage return cannot be carried by an attribute unchanged: it is left out before
    // the digest, so that what is digested is what is read.
    QCOMPARE(first.Reason, QStringLiteral("Повтор анализа:\nпроба разлита\nвторая строка"));
    QCOMPARE(loaded->History.Records[1].kind(), TKind::Save);
    // The Save record's New holds the file name without its folder, for example "kind3.crd2" for
    // kind 3.
    QCOMPARE(loaded->History.Records[1].New, QStringLiteral("kind%1.crd2").arg(int(kind)));
    // A known kind must never get the fallback text that KindText gives an unknown code, as
    // kindCodesAreFixed shows for code 99.
    QVERIFY(!cardhistory::KindText(static_cast<int>(kind)).startsWith(QStringLiteral("запись")));
}

void TestCardHistory::kindCodesAreFixed()
{
    // The codes are what the files hold: they never move.
    QCOMPARE(int(TKind::Created), 1);
    QCOMPARE(int(TKind::Started), 2);
    QCOMPARE(int(TKind::Value), 3);
    QCOMPARE(int(TKind::SubGroupOff), 6);
    QCOMPARE(int(TKind::Standard), 9);
    QCOMPARE(int(TKind::Fill), 12);
    QCOMPARE(int(TKind::Undo), 14);
    QCOMPARE(int(TKind::Save), 16);
    QCOMPARE(int(TKind::Finding), 17);
    QCOMPARE(int(TKind::Other), 19);
    // An unknown code does not fail: it gets a generic text carrying the number.
    QCOMPARE(cardhistory::KindText(99), QStringLiteral("запись вида 99"));
}

// edit picks which change describeEdit's switch makes to the card; hint is the kind given to
// DescribeEdit; the other columns are what the described record and NeedsReason must be. A hint of
// Value or Other is resolved to the kind that actually changed, as the rows show.
void TestCardHistory::describeEdit_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<TKind>("hint");
    QTest::addColumn<TKind>("kind");
    QTest::addColumn<QString>("subGroups");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<bool>("needsReason");

    // Typing over a value read from a chromatogram needs a reason; the old text keeps the value
    // with its chromatogram's name in brackets.
    QTest::newRow("chromatogram value typed over")
        << 1 << TKind::Value << TKind::Value << "2" << 1 << "12.1 [run2-1.chr]"
        << "12.5" << true;
    // The same hint with the value set to NoValue yields Cleared and an empty new text.
    QTest::newRow("chromatogram value cleared")
        << 2 << TKind::Value << TKind::Cleared << "3" << 2 << "13.2 [run3-2.chr]"
        << "" << true;
    // Subgroup 4's value was typed by hand before, so typing over it needs no reason.
    QTest::newRow("hand value typed over") << 3 << TKind::Value << TKind::Value << "4" << 1 << "7"
                                           << "8" << false;
    QTest::newRow("switched off") << 4 << TKind::Other << TKind::SubGroupOff << "1" << 0 << "вкл"
                                  << "выкл" << true;
    QTest::newRow("switched on") << 5 << TKind::Other << TKind::SubGroupOn << "4" << 0 << "выкл"
                                 << "вкл" << true;
    // SubGroups is empty and Position 0 for edits that concern the card as a whole and no
    // subgroup.
    QTest::newRow("standard values") << 6 << TKind::Other << TKind::Standard << "" << 0 << "нет"
                                     << "X0=11; R0=0.5; S0=1" << true;
    QTest::newRow("standard range") << 7 << TKind::Other << TKind::Range << "" << 0 << "нет"
                                    << "1-3" << true;
    QTest::newRow("conclusion") << 8 << TKind::Other << TKind::Conclusion << "" << 0 << ""
                                << "Стабилен" << false;
    QTest::newRow("passport") << 9 << TKind::Other << TKind::Passport << "" << 0 << "Метанол"
                              << "Этанол" << false;
    // Only the file's base name is recorded; the folder given in the edit is dropped.
    QTest::newRow("fill") << 10 << TKind::Fill << TKind::Fill << "1" << 0 << "run1-1.chr"
                          << "new.chr" << false;
    // Subgroups 4 and 5 form the run "4-5"; subgroup 5 had no value before, so its old entry is
    // left empty after "=".
    QTest::newRow("pasted") << 11 << TKind::Pasted << TKind::Pasted << "4-5" << 0 << "4.1=7; 5.1="
                            << "4.1=1; 5.1=2" << false;
}

// The card is widened to five subgroups, and subgroup 4 gets a hand-typed value and is switched
// off, so the same starting card serves every row: the hand value for edit 3 and the subgroup to
// switch on for edit 5. before and paspBefore are snapshots; only after and pasp change.
void TestCardHistory::describeEdit()
{
    QFETCH(int, edit);
    QFETCH(TKind, hint);
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    m->SourceData.SubGroupCount = m->SourceData.SubGroupCountUser = 5;
    m->SourceData.Data[4].Source[1] = 7; // typed by hand
    m->SourceData.Data[4].Exclude = true;
    const TMeasure before = m->SourceData;
    const TCardPasport paspBefore = m->PaspData;
    TMeasure after = before;
    TCardPasport pasp = paspBefore;
    // Each case makes one change, so the kind DescribeEdit picks can only come from that change.
    switch (edit) {
    case 1:
        // The value is typed over and marked as typed by hand; the old value from the chromatogram
        // must still appear in the record.
        after.Data[2].Source[1] = 12.5;
        after.Data[2].SourceByHand[1] = true;
        break;
    case 2:
        after.Data[3].Source[2] = NoValue;
        after.Data[3].SourceByHand[2] = true;
        break;
    case 3:
        after.Data[4].Source[1] = 8;
        break;
    case 4:
        after.Data[1].Exclude = true;
        break;
    case 5:
        after.Data[4].Exclude = false;
        break;
    case 6:
        after.StandartYes = true;
        after.Standart_X = 11;
        after.Standart_R = 0.5;
        break;
    case 7:
        after.StandartWithDiapason = true;
        after.StartStandartDiapason = 1;
        after.EndStandartDiapason = 3;
        break;
    case 8:
        pasp.Result = QStringLiteral("Стабилен");
        break;
    case 9:
        pasp.PaspParametr = QStringLiteral("Этанол");
        break;
    case 10:
        // A fill changes both the source file and its value; the record names the file and not the
        // number.
        after.Data[1].SourceFileNames[1] = QStringLiteral("/data/new.chr");
        after.Data[1].Source[1] = 11.7;
        break;
    case 11:
        after.Data[4].Source[1] = 1;
        after.Data[5].Source[1] = 2;
        break;
    }
    const cardhistory::TEdit e = cardhistory::DescribeEdit(hint, before, paspBefore, after, pasp);
    QTEST(e.Record.kind(), "kind");
    QTEST(e.Record.SubGroups, "subGroups");
    QTEST(e.Record.Position, "position");
    QTEST(e.Record.Old, "oldText");
    QTEST(e.Record.New, "newText");
    QTEST(e.NeedsReason, "needsReason");
    // A reason is asked for exactly when its explanation text is non-empty.
    QCOMPARE(e.NeedsReasonWhy.isEmpty(), !e.NeedsReason);
}

void TestCardHistory::changeOutsideFound_data()
{
    // What is changed in the saved file, and what the reading must name.
    QTest::addColumn<QString>("pattern"); // a regular expression; its first group is changed
    // The replacement takes the place of the first group only; the rest of the match stays.
    QTest::addColumn<QString>("replacement");
    // 1-based number of the last record that still checks out, or 0 when none does.
    QTest::addColumn<int>("afterRecord");
    // 1-based number of the record found altered, or 0 when only the card content differs.
    QTest::addColumn<int>("brokenRecord");

    // Records: 1 created, 2 value (reason "проба разлита"), 3 switch-off, 4 save.
    QTest::newRow("a value of the card") << "<Concentration>(11\\.1)</Concentration>"
                                         << "11.2" << 4 << 0;
    // Adding a trailing space to a passport text is enough to be found.
    QTest::newRow("a passport text") << "<PaspParametr>(Метанол)</PaspParametr>"
                                     << "Метанол " << 4 << 0;
    // The patterns show the record's attributes: w holds the reason, o the old value, t the time,
    // k the kind and h the digest. Changing record 2's reason leaves record 1 as the last good
    // one.
    QTest::newRow("a reason") << "w=\"(проба разлита)\""
                              << "проба розлита" << 1 << 2;
    QTest::newRow("an old value") << "o=\"(12\\.1)"
                                  << "12.2" << 1 << 2;
    QTest::newRow("a record's time") << "<r t=\"(\\d+)\" u=\"[^\"]*\"[^>]* k=\"6\""
                                     << "1" << 2 << 3;
    QTest::newRow("a record's kind") << "<r [^>]* k=\"(6)\""
                                     << "7" << 2 << 3;
    // Removing record 2 as a whole is found at 2 too: the record read in its place no longer links
    // to record 1.
    QTest::newRow("a record left out") << "(<r [^>]* k=\"3\"[^>]*/>)"
                                       << "" << 1 << 2;
    // One character of the first record's digest becomes two, so no record checks out (0) and
    // record 1 is the broken one.
    QTest::newRow("a digest") << "<r [^>]* k=\"1\"[^>]* h=\"(.)"
                              << "AB" << 0 << 1;
}

// Builds the four records named in the data: Created from StartHistory, a Value edit described by
// DescribeEdit and given a reason, a switch-off added by hand after the card is changed, and the
// Save record.
void TestCardHistory::changeOutsideFound()
{
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(int, afterRecord);
    QFETCH(int, brokenRecord);
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    m->StartHistory(TKind::Created);
    const TMeasure before = m->SourceData;
    m->SourceData.Data[2].Source[1] = 12.5;
    m->SourceData.Data[2].SourceByHand[1] = true;
    cardhistory::TEdit e =
        cardhistory::DescribeEdit(TKind::Value, before, m->PaspData, m->SourceData, m->PaspData);
    e.Record.Reason = QStringLiteral("проба разлита");
    m->AddHistory(e.Record);
    m->SetSubGroupExclude(3, true, QStringLiteral("выброс"));
    TRecord off;
    off.Kind = int(TKind::SubGroupOff);
    off.SubGroups = QStringLiteral("3");
    m->AddHistory(off);
    const QString name = m_dir.filePath(QStringLiteral("changed.crd2"));
    QString error;
    QVERIFY2(m->SaveXMLFile(name, &error), qPrintable(error));
    QCOMPARE(m->History.Records.size(), std::size_t(4));

    // Read back unchanged first: intact.
    auto intact = fixtures::historyCardModule();
    QVERIFY2(intact->LoadXMLFile(name, &error), qPrintable(error));
    QVERIFY2(intact->HistoryVerdict.Intact, qPrintable(intact->HistoryVerdict.Detail));

    // The file is edited as text, so the patterns work on what is written, Cyrillic included; it
    // goes back out as UTF-8.
    QString text = QString::fromUtf8(readAll(name));
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(pattern));
    // Only the first group's span is replaced, so the file differs from the saved one in that spot
    // alone.
    text.replace(match.capturedStart(1), match.capturedLength(1), replacement);
    QVERIFY(writeAll(name, text.toUtf8()));

    auto loaded = fixtures::historyCardModule();
    // The card still opens, whatever the history says.
    QVERIFY2(loaded->LoadXMLFile(name, &error), qPrintable(error));
    const cardhistory::TVerdict &v = loaded->HistoryVerdict;
    QVERIFY(!v.Intact);
    QCOMPARE(v.AfterRecord, afterRecord);
    QCOMPARE(v.BrokenRecord, brokenRecord);
    // The message names the last good record by its number and its local time; the records are
    // 1-based in the message and 0-based in the vector.
    if (afterRecord > 0) {
        QVERIFY2(
            v.Message.startsWith(QStringLiteral("Карта изменена вне программы после записи %1 от ")
                                     .arg(afterRecord)),
            qPrintable(v.Message));
        QVERIFY(v.Message.contains(
            cardhistory::LocalTimeText(m->History.Records[std::size_t(afterRecord - 1)].Time)));
    }
    // Detail begins with a content text or with the broken record's number, following the same
    // 0-for-content rule as the data.
    QVERIFY(brokenRecord == 0
                ? v.Detail.startsWith(QStringLiteral("Содержимое карты"))
                : v.Detail.startsWith(QStringLiteral("Запись %1 ").arg(brokenRecord)));
    // The finding is a record of its own at the end.
    const TRecord &finding = loaded->History.Records.back();
    QCOMPARE(finding.kind(), TKind::Finding);
    QCOMPARE(finding.New, v.Message);
    QCOMPARE(finding.User, TCardDataModule::OsUserName());
}

void TestCardHistory::findingIsKeptAndChainGoesOn()
{
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    m->StartHistory(TKind::Created);
    const QString name = m_dir.filePath(QStringLiteral("found.crd2"));
    QString error;
    QVERIFY2(m->SaveXMLFile(name, &error), qPrintable(error));
    QByteArray bytes = readAll(name);
    // Changes a value in the card outside the program, leaving the history as written.
    bytes.replace("<Concentration>11.1</Concentration>", "<Concentration>19.1</Concentration>");
    QVERIFY(writeAll(name, bytes));

    auto found = fixtures::historyCardModule();
    QVERIFY2(found->LoadXMLFile(name, &error), qPrintable(error));
    QVERIFY(!found->HistoryVerdict.Intact);
    // The finding does not roll the card back; the loaded card keeps the edited value.
    QCOMPARE(found->SourceData.Data[1].Source[1], 19.1); // the card is as the file holds it
    // Saved by the program: the finding stays in the history, and the card agrees again.
    QVERIFY2(found->SaveXMLFile(name, &error), qPrintable(error));
    auto again = fixtures::historyCardModule();
    QVERIFY2(again->LoadXMLFile(name, &error), qPrintable(error));
    QVERIFY2(again->HistoryVerdict.Intact, qPrintable(again->HistoryVerdict.Detail));
    // The finding names record 2, the first save, as the last one that checks out.
    QCOMPARE(again->History.Records.size(), std::size_t(4)); // created, save, finding, save
    QCOMPARE(again->History.Records[2].kind(), TKind::Finding);
    QVERIFY(again->History.Records[2].New.startsWith(
        QStringLiteral("Карта изменена вне программы после записи 2 от ")));

    // A record altered before an earlier finding that did not name it is a new finding.
    bytes = readAll(name);
    // Finds the first Created record's kind attribute and puts a reason attribute before it. This
    // alters record 1, which lies before the point the earlier finding named, so it must be found
    // again, at record 1.
    const qsizetype at = bytes.indexOf("k=\"1\"");
    QVERIFY(at > 0);
    bytes.insert(at, "w=\"x\" ");
    QVERIFY(writeAll(name, bytes));
    auto later = fixtures::historyCardModule();
    QVERIFY2(later->LoadXMLFile(name, &error), qPrintable(error));
    QVERIFY(!later->HistoryVerdict.Intact);
    QCOMPARE(later->HistoryVerdict.BrokenRecord, 1);
}

void TestCardHistory::oldCardStartsHistoryAtFirstSave()
{
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    // SaveXMLToBytes writes the card with no history, which the next check confirms.
    const QByteArray old = m->SaveXMLToBytes(); // a card as written before the history
    QVERIFY(!old.contains("HISTORY"));
    const QString name = m_dir.filePath(QStringLiteral("old.crd2"));
    QVERIFY(writeAll(name, old));

    auto loaded = fixtures::historyCardModule();
    QString error;
    QVERIFY2(loaded->LoadXMLFile(name, &error), qPrintable(error));
    // A file with no history counts as intact, holds no records and marks the history as waiting
    // to start.
    QVERIFY(loaded->HistoryVerdict.Intact);
    QVERIFY(loaded->History.Records.empty());
    QVERIFY(loaded->History.StartPending);
    // The first save after such a load writes two records: Started and then Save.
    QVERIFY2(loaded->SaveXMLFile(name, &error), qPrintable(error));
    QCOMPARE(loaded->History.Records.size(), std::size_t(2));
    QCOMPARE(loaded->History.Records[0].kind(), TKind::Started);
    QCOMPARE(cardhistory::KindText(loaded->History.Records[0].Kind),
             QStringLiteral("история начата"));
    // It carries the card as it was when the history began.
    QCOMPARE(loaded->History.Records[0].Content, cardhistory::ContentDigest(old));
    QCOMPARE(loaded->History.Records[1].kind(), TKind::Save);

    auto reread = fixtures::historyCardModule();
    QVERIFY2(reread->LoadXMLFile(name, &error), qPrintable(error));
    QVERIFY(reread->HistoryVerdict.Intact);
    // Once the history is in the file, a reload no longer waits to start it.
    QVERIFY(!reread->History.StartPending);
    QCOMPARE(reread->History.Records.size(), std::size_t(2));
}

void TestCardHistory::plainReaderSeesTheCardAlone()
{
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    // Snapshot of the plain format taken before the history begins, so it can be compared with the
    // file later.
    const QByteArray plain = m->SaveXMLToBytes();
    m->StartHistory(TKind::Created);
    const QString name = m_dir.filePath(QStringLiteral("plain.crd2"));
    QString error;
    QVERIFY2(m->SaveXMLFile(name, &error), qPrintable(error));
    const QByteArray bytes = readAll(name);

    // The history is one element beside HEADER, after everything of the plain format, made of
    // empty elements with attributes only: a reader of the plain format that takes the root's
    // HEADER and passes over elements it does not know reads exactly the plain card.
    const qsizetype start = bytes.indexOf("<HISTORY");
    const qsizetype end = bytes.indexOf("</HISTORY>");
    QVERIFY(start > 0 && end > start);
    // Ten is the length of "</HISTORY>"; cutting out the whole element must leave exactly the
    // plain bytes, so nothing is added around it either.
    QCOMPARE(bytes.left(start) + bytes.mid(end + 10), plain);
    // Walks the XML counting depth: depth 2 is a child of the root, depth 3 inside HISTORY must be
    // an r element with no text. readElementText reads through the element's end, so no EndElement
    // token comes for it and the depth is lowered by hand.
    QXmlStreamReader xml(bytes);
    QStringList rootChildren;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2)
                rootChildren << xml.name().toString();
            if (depth == 3 && rootChildren.last() == QLatin1String("HISTORY")) {
                QCOMPARE(xml.name().toString(), QStringLiteral("r"));
                QCOMPARE(xml.readElementText(QXmlStreamReader::IncludeChildElements), QString());
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    QVERIFY(!xml.hasError());
    QCOMPARE(rootChildren, (QStringList{QStringLiteral("HEADER"), QStringLiteral("HISTORY")}));
}

void TestCardHistory::failedSaveAddsNoRecord()
{
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    m->StartHistory(TKind::Created);
    QString error;
    // The folder does not exist, so the save must fail before it writes anything.
    QVERIFY(!m->SaveXMLFile(m_dir.filePath(QStringLiteral("no/such/folder/x.crd2")), &error));
    // A failed save adds no Save record; only Created is left.
    QCOMPARE(m->History.Records.size(), std::size_t(1));
    QCOMPARE(m->History.Records[0].kind(), TKind::Created);
}

void TestCardHistory::mergedEditKeepsChain()
{
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    m->StartHistory(TKind::Created);
    TRecord range;
    range.Kind = int(TKind::Range);
    range.Old = QStringLiteral("нет");
    range.New = QStringLiteral("1-2");
    m->AddHistory(range);
    m->SourceData.StandartWithDiapason = true;
    // UpdateLast replaces the last record's New and digests it again with the current content, so
    // edits merged into one record keep the chain intact.
    m->History.UpdateLast(QStringLiteral("1-3"), m->ContentDigestNow());
    QCOMPARE(m->History.Records.back().New, QStringLiteral("1-3"));
    QVERIFY(m->History.Verify(m->ContentDigestNow()).Intact);
    // Checking against any other content fails, because the last record binds the card content.
    QVERIFY(!m->History.Verify(cardhistory::ContentDigest("other")).Intact);
}

// Consecutive numbers become a run "a-b", even a run of two such as 11-12; other numbers stand
// alone, joined by commas. Both ways are checked, so parsing must undo the listing, and an empty
// list matches empty text.
void TestCardHistory::subGroupList_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<int>{} << "";
    QTest::newRow("one") << QList<int>{12} << "12";
    QTest::newRow("runs") << QList<int>{3, 4, 5, 9, 11, 12} << "3-5,9,11-12";
}

void TestCardHistory::subGroupList()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QString, text);
    const std::vector<int> list(numbers.begin(), numbers.end());
    QCOMPARE(cardhistory::SubGroupList(list), text);
    QCOMPARE(cardhistory::ParseSubGroupList(text), list);
}

void TestCardHistory::compactRecords()
{
    // A typical value record (login name, one value with its chromatogram, a short reason)
    // stays well under 200 bytes in the file.
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    TRecord r;
    r.Kind = int(TKind::Value);
    r.SubGroups = QStringLiteral("2");
    r.Position = 1;
    r.Old = QStringLiteral("12.1 [run2-1.chr]");
    r.New = QStringLiteral("12.5");
    r.User = QStringLiteral("ivanov");
    r.Reason = QStringLiteral("описка");
    // A fresh history with one record, so ElementBytes holds that record alone inside the element.
    cardhistory::THistory h;
    h.Append(r, m->ContentDigestNow());
    const QByteArray bytes = cardhistory::ElementBytes(h);
    // Takes away the empty element's own length to leave the bytes of the one record.
    const qsizetype record = bytes.size() - QByteArray("<HISTORY v=\"1\"></HISTORY>").size();
    QVERIFY2(record < 200, qPrintable(QString::number(record)));
}

namespace {

// A card of three subgroups with a long history (a thousand records of a day's mix), a value
// changed after them, saved: the save record holds the content the mix's records do not.
QByteArray longHistoryCard(const QString &AName,
                           std::unique_ptr<TCardDataModule> *AModule = nullptr)
{
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    // Adds the thousand records; the value change after them goes into the card without a record,
    // so only the Save record's content digest covers it.
    fixtures::addHistoryMix(*m, 1000);
    m->SourceData.Data[2].Source[1] = 12.7;
    QString error;
    // On a failed save the caller gets empty bytes and the module is never handed over.
    if (!m->SaveXMLFile(AName, &error))
        return {};
    if (AModule)
        *AModule = std::move(m);
    return readAll(AName);
}

// Where a file is cut: a byte offset found in its bytes.
enum class TCut
{
    AfterStartTag,  // "<HISTORY v="1">" and nothing more
    InRecord,       // inside a record's digest
    InRussianText,  // between the two bytes of a Cyrillic letter of a reason
    BetweenRecords, // after a whole record half-way through
    BeforeEndTag,   // every record, no "</HISTORY>"
    InEndTag,       // "</HIST"
    AfterEndTag,    // the history whole, the root's end missing
};

// Every offset is taken from the HISTORY element's start tag, its end tag and the text between
// them.
qsizetype cutAt(const QByteArray &bytes, TCut cut)
{
    const qsizetype start = bytes.indexOf("<HISTORY");
    // Index just past the '>' of the start tag, where the records begin.
    const qsizetype body = bytes.indexOf('>', start) + 1;
    const qsizetype end = bytes.indexOf("</HISTORY>");
    switch (cut) {
    case TCut::AfterStartTag:
        return body;
    case TCut::InRecord:
        // Ten bytes past the start of ` h="` is six characters into the first digest's value. For
        // example, ` h="` at 500 gives a cut at 510, after digest characters 504 to 509.
        return bytes.indexOf(" h=\"", body) + 10;
    case TCut::InRussianText:
        // A Cyrillic letter takes two bytes in UTF-8, so three bytes in is after the first letter
        // and half-way through the second.
        return bytes.indexOf(QStringLiteral("описка").toUtf8(), body) + 3;
    case TCut::BetweenRecords:
        // Searches for a record's end from the middle of the body and cuts just after its "/>".
        return bytes.indexOf("/>", body + (end - body) / 2) + 2;
    case TCut::BeforeEndTag:
        return end;
    case TCut::InEndTag:
        // Keeps the first six bytes of the end tag, "</HIST".
        return end + 6;
    case TCut::AfterEndTag:
        // Keeps the whole end tag and drops everything after it, including the root's end.
        return end + 10;
    }
    // Reached only by a value missing from the switch.
    return -1;
}

} // namespace

// Lets the TCut column be carried by QTest rows and QFETCH.
Q_DECLARE_METATYPE(TCut)

void TestCardHistory::historyCutShort_data()
{
    QTest::addColumn<TCut>("cut");
    QTest::newRow("after the start tag") << TCut::AfterStartTag;
    QTest::newRow("inside a record") << TCut::InRecord;
    QTest::newRow("inside a Cyrillic letter") << TCut::InRussianText;
    QTest::newRow("between records") << TCut::BetweenRecords;
    QTest::newRow("before the end tag") << TCut::BeforeEndTag;
    QTest::newRow("inside the end tag") << TCut::InEndTag;
    QTest::newRow("after the end tag") << TCut::AfterEndTag;
}

// A card file whose history was cut short (a copy broken off, a disk that filled up under
// another program) is refused as unreadable, saying so, and the card open before stays as it
// was, its history too: nothing of it is taken for a whole card.
void TestCardHistory::historyCutShort()
{
    QFETCH(TCut, cut);
    const QString whole = m_dir.filePath(QStringLiteral("whole.crd2"));
    const QByteArray bytes = longHistoryCard(whole);
    QVERIFY(!bytes.isEmpty());
    const qsizetype at = cutAt(bytes, cut);
    // Every cut must fall after the start of the history and before the file's end, so each row
    // really cuts the file short.
    QVERIFY2(at > bytes.indexOf("<HISTORY") && at < bytes.size(), qPrintable(QString::number(at)));
    const QString name = m_dir.filePath(QStringLiteral("cut.crd2"));
    QVERIFY(writeAll(name, bytes.left(at)));

    // This module holds a card and a Created record before the load that must fail; the checks
    // after it show that both are unchanged.
    auto open = fixtures::historyCardModule();
    fixtures::fillChromCard(*open, 3, 2);
    open->StartHistory(TKind::Created);
    QString error;
    QVERIFY(!open->LoadXMLFile(name, &error));
    QVERIFY2(error.contains(name), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("обрывается раньше своего конца")), qPrintable(error));
    // 12.1 is the fixture's value; the long card saved 12.7 there, so any value taken from the cut
    // file would show.
    QCOMPARE(open->SourceData.Data[2].Source[1], 12.1);
    QCOMPARE(open->History.Records.size(), std::size_t(1));
    QCOMPARE(open->History.Records[0].kind(), TKind::Created);
    // The load never touches the whole file it was cut from.
    QCOMPARE(readAll(whole), bytes);

    // The whole file still reads, intact.
    auto reread = fixtures::historyCardModule();
    QVERIFY2(reread->LoadXMLFile(whole, &error), qPrintable(error));
    QVERIFY2(reread->HistoryVerdict.Intact, qPrintable(reread->HistoryVerdict.Detail));
    // A thousand mixed records and the one Save record.
    QCOMPARE(reread->History.Records.size(), std::size_t(1001));
}

// The history as another XML tool might write it back (records closed by an end tag, single
// quotes, a comment, blanks between records) reads the same and stays intact: the program's
// own fast reading of the history gives way to the XML reader on what it does not expect.
void TestCardHistory::historyInAnotherXmlForm()
{
    std::unique_ptr<TCardDataModule> saved;
    const QString name = m_dir.filePath(QStringLiteral("other_form.crd2"));
    QByteArray bytes = longHistoryCard(name, &saved);
    QVERIFY(saved);
    const qsizetype body = bytes.indexOf('>', bytes.indexOf("<HISTORY")) + 1;
    const qsizetype end = bytes.indexOf("</HISTORY>");
    QByteArray history = bytes.mid(body, end - body);
    cardhistory::THistory direct;
    // The fast reading of the body as the program writes it must give the same records as the
    // saved module, down to the last record's digest.
    QVERIFY(cardhistory::ReadElementBody(history, direct));
    QCOMPARE(direct.Records.size(), saved->History.Records.size());
    compareRecords(direct.Records.back(), saved->History.Records.back());
    // Rewrites the body the way another tool might: records closed by end tags with line breaks
    // and indentation between them, one attribute in single quotes, and the last record closed the
    // same way.
    history.replace("/><r", "></r>\n  <r ");
    history.replace(" u=\"ivanova\"", " u='ivanova'");
    history.replace("\"/>", "\"></r>");
    // The fast reading refuses this form and leaves the target empty, not half-filled with the
    // earlier records.
    QVERIFY(!cardhistory::ReadElementBody(history, direct));
    QVERIFY(direct.Records.empty());
    // A comment and extra line breaks go in around the rewritten records as well.
    bytes = bytes.left(body) + "<!-- written back -->\n  " + history + "\n" + bytes.mid(end);
    QVERIFY(writeAll(name, bytes));

    auto loaded = fixtures::historyCardModule();
    QString error;
    QVERIFY2(loaded->LoadXMLFile(name, &error), qPrintable(error));
    // The full load falls back to the XML reader, and the digests still match, since they cover
    // the values read and not the bytes.
    QVERIFY2(loaded->HistoryVerdict.Intact, qPrintable(loaded->HistoryVerdict.Detail));
    QCOMPARE(loaded->History.Records.size(), saved->History.Records.size());
    for (std::size_t k = 0; k < saved->History.Records.size(); ++k)
        compareRecords(loaded->History.Records[k], saved->History.Records[k]);
}

namespace {

// The outcome of a save as a text a child process can give back: "ok|error|records".
QString saveOutcome(TCardDataModule &m, const QString &AName)
{
    QString error;
    const bool ok = m.SaveXMLFile(AName, &error);
    // A fixed form of three fields: 1 or 0 for success, the error text and the number of records
    // after the attempt.
    return QStringLiteral("%1|%2|%3").arg(ok ? 1 : 0).arg(error).arg(m.History.Records.size());
}

} // namespace

// A card with a long history saved into a folder the user may not write into: the save says
// why, the file there stays as it was and the history gains no save record.
void TestCardHistory::longHistorySaveIntoReadOnlyFolder()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("card.crd2"));
    std::unique_ptr<TCardDataModule> m;
    const QByteArray old = longHistoryCard(name, &m);
    QVERIFY(m);
    // Record count after the successful save, before the edit below.
    const std::size_t records = m->History.Records.size();
    m->SourceData.Data[3].Source[2] = 14.4;
    TRecord r;
    r.Kind = int(TKind::Value);
    r.SubGroups = QStringLiteral("3");
    r.Position = 2;
    r.Old = QStringLiteral("13.2 [run3-2.chr]");
    r.New = QStringLiteral("14.4");
    r.Reason = QStringLiteral("повтор анализа");
    // The edit's record is added before the save attempt, so a failed save must leave exactly one
    // record more.
    m->AddHistory(r);
    QVERIFY(QFile::setPermissions(name, QFileDevice::Permissions(0x6666)));
    // The folder can still be listed and entered but is no longer writable.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
    // Root writes into read-only folders: the save is made as an ordinary user.
    const fixtures::OrdinaryUserRun run = fixtures::runAsOrdinaryUser([&](QString *text) {
        *text = saveOutcome(*m, name);
        return true;
    });
    // Write permission is given back before any check, because a failed QVERIFY returns at once
    // and QTemporaryDir could not then remove the folder.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(run.ran);
    const QStringList outcome = run.text.split(QLatin1Char('|'));
    QCOMPARE(outcome.size(), 3);
    QCOMPARE(outcome.at(0), QStringLiteral("0"));
    QVERIFY2(outcome.at(1).contains(name), qPrintable(outcome.at(1)));
    QVERIFY2(outcome.at(1).contains(QStringLiteral("нет права на запись в папку")),
             qPrintable(outcome.at(1)));
    QCOMPARE(outcome.at(2), QString::number(records + 1)); // the edit, no save after it
    // The file in the folder is byte for byte as the first save left it.
    QCOMPARE(readAll(name), old);
#else
    QSKIP("folder modes are tested on Unix only");
#endif
}

void TestCardHistory::longHistorySaveOntoFullDisk_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::newRow("0 bytes free") << qint64(0);
    QTest::newRow("16 KiB free") << qint64(16384);
    QTest::newRow("64 KiB free") << qint64(65536);
}

// The same card onto a nearly full disk: the history alone outgrows the room left.
void TestCardHistory::longHistorySaveOntoFullDisk()
{
    QFETCH(qint64, freeBytes);
    // A one-MiB disk; the test is skipped where one cannot be made.
    TinyDisk disk(1024 * 1024);
    if (!disk.ok())
        QSKIP(qPrintable(disk.why()));
    const QString name = disk.filePath(QStringLiteral("card.crd2"));
    auto m = fixtures::historyCardModule();
    fixtures::fillChromCard(*m, 3, 2);
    m->StartHistory(TKind::Created);
    QString error;
    QVERIFY2(m->SaveXMLFile(name, &error), qPrintable(error));
    const QByteArray old = readAll(name);
    // Fills the disk so that only freeBytes remain for the next save.
    QVERIFY(disk.fillLeaving(freeBytes));

    fixtures::addHistoryMix(*m, 2000); // some 300 KiB of history
    // Copied so the history after the failed save can be compared with it.
    const cardhistory::THistory before = m->History;
    QVERIFY(!m->SaveXMLFile(name, &error));
    QVERIFY2(error.contains(name), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("на диске нет места")), qPrintable(error));
    QCOMPARE(readAll(name), old);
    QCOMPARE(m->History.Records.size(), before.Records.size());
    // Same count and same last digest: the failed save neither added a record nor rewrote the last
    // one.
    QCOMPARE(m->History.Records.back().Digest, before.Records.back().Digest);
    QCOMPARE(m->History.StartPending, before.StartPending);
    // Hidden and system files are listed too, so any temporary file left by the failed save would
    // show up here.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("card.crd2"), QStringLiteral("filler")}));
}

namespace {

// Names c1.chr to cN.chr inclusive, joined by "; ".
QString fileList(int AFrom, int ATo)
{
    QStringList names;
    for (int n = AFrom; n <= ATo; ++n)
        names << QStringLiteral("c%1.chr").arg(n);
    return names.join(QStringLiteral("; "));
}

} // namespace

void TestCardHistory::filesText_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("text");
    // Six names or fewer come back whole; seven or more keep the first three, an ellipsis, the
    // last name and the count.
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("one") << fileList(1, 1) << fileList(1, 1);
    QTest::newRow("six") << fileList(1, 6) << fileList(1, 6);
    QTest::newRow("seven") << fileList(1, 7) << "c1.chr; c2.chr; c3.chr; …; c7.chr (7 файлов)";
    // The noun after the count takes the form its number needs: 21 takes one form, 34 another, and
    // 7, 112 and 1000 a third, even though 112 ends in 2.
    QTest::newRow("21") << fileList(1, 21) << "c1.chr; c2.chr; c3.chr; …; c21.chr (21 файл)";
    QTest::newRow("34") << fileList(1, 34) << "c1.chr; c2.chr; c3.chr; …; c34.chr (34 файла)";
    QTest::newRow("1000") << fileList(1, 1000)
                          << "c1.chr; c2.chr; c3.chr; …; c1000.chr (1000 файлов)";
    QTest::newRow("112") << fileList(1, 112) << "c1.chr; c2.chr; c3.chr; …; c112.chr (112 файлов)";
}

// A fill's files in the report's appendix: a long list shortened, a short one whole.
void TestCardHistory::filesText()
{
    QFETCH(QString, files);
    QFETCH(QString, text);
    QCOMPARE(cardhistory::FilesText(files), text);
}

// Values read with the window's decimal sign; names of chromatograms and texts as kept.
void TestCardHistory::shownValueText_data()
{
    using cardhistory::TKind;
    // For numeric kinds, the decimal points in numbers become the given sign; names in brackets,
    // file names and texts keep theirs.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("comma");
    QTest::newRow("value from a chromatogram")
        << int(TKind::Value) << "1.8001957523163716 [chrom_1.25.chr]"
        << "1,8001957523163716 [chrom_1.25.chr]";
    QTest::newRow("values cleared") << int(TKind::Cleared) << "1.5; -2.25; 3"
                                    << "1,5; -2,25; 3";
    // "1e-05" has no decimal point, so it stays as it is.
    QTest::newRow("values pasted") << int(TKind::Pasted) << "10.5; 1e-05"
                                   << "10,5; 1e-05";
    // Only the numbers change; the text after them is kept.
    QTest::newRow("standard values") << int(TKind::Standard) << "X0=1.5; R0=0.25; S0=0.1; R в %"
                                     << "X0=1,5; R0=0,25; S0=0,1; R в %";
    QTest::newRow("undone value") << int(TKind::Undo) << "2.5"
                                  << "2,5";
    // Passport, conclusion and fill texts are kept as written, even where they contain digits with
    // a point.
    QTest::newRow("passport text") << int(TKind::Passport) << "Метод 1.2"
                                   << "Метод 1.2";
    QTest::newRow("conclusion") << int(TKind::Conclusion) << "в норме 0.5"
                                << "в норме 0.5";
    QTest::newRow("fill") << int(TKind::Fill) << "a1.2.chr; b.chr"
                          << "a1.2.chr; b.chr";
    QTest::newRow("nothing") << int(TKind::Value) << ""
                             << "";
}

void TestCardHistory::shownValueText()
{
    QFETCH(int, kind);
    QFETCH(QString, kept);
    QFETCH(QString, comma);
    cardhistory::TRecord r;
    r.Kind = kind;
    QCOMPARE(cardhistory::ShownValueText(r, kept, QLatin1Char(',')), comma);
    // With a point as the window's sign, the kept text comes back unchanged.
    QCOMPARE(cardhistory::ShownValueText(r, kept, QLatin1Char('.')), kept);
}

// Builds main on a core application with no GUI; the moc include below is needed because the test
// class with Q_OBJECT is declared in this file.
QTEST_GUILESS_MAIN(TestCardHistory)
#include "tst_card_history.moc"
