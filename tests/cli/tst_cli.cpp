// shewhart-cli run as a separate process: results against the card module's own, usage and
// file errors with their exit status, the old-format conversion.

#include "card/card_data_module.h"
#include "cli/cli_runner.h"
#include "fixtures/card_module.h"
#include "fixtures/old_card_writer.h"
#include "test_common.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using clitest::CliResult;
using clitest::exampleCard;

namespace {

// Order matters: calcJson requires these keys to appear in the tool's JSON in exactly this
// sequence, between MeasureCount and subgroups, and each must also have an entry in moduleValue's
// table.
const QStringList kNumberKeys{
    QStringLiteral("Standart_S"),
    QStringLiteral("CL"),
    QStringLiteral("UCL"),
    QStringLiteral("LCL"),
    QStringLiteral("UCL_P"),
    QStringLiteral("LCL_P"),
    QStringLiteral("A1Zone"),
    QStringLiteral("B1Zone"),
    QStringLiteral("C1Zone"),
    QStringLiteral("A2Zone"),
    QStringLiteral("B2Zone"),
    QStringLiteral("C2Zone"),
    QStringLiteral("GlobalAverage"),
    QStringLiteral("GlobalDiapason"),
    QStringLiteral("GlobalDiapasonPer"),
    QStringLiteral("GlobalDiapasonPerSqr"),
    QStringLiteral("GlobalStdDev"),
    QStringLiteral("SummaDiapason"),
    QStringLiteral("SummaDiapasonPer"),
    QStringLiteral("SummaDiapasonPerSqr"),
    QStringLiteral("XGlobalStdDev"),
    QStringLiteral("XGlobalStdDevOtn"),
    QStringLiteral("RGlobalStdDev"),
    QStringLiteral("RGlobalStdDevPer"),
    QStringLiteral("O_StdDev"),
};

// Gives the module's own value for one JSON number key, used as the reference the tool's output
// must equal bit for bit.
double moduleValue(const TCardDataModule &m, const QString &key)
{
    // Rebuilt on every call, so each lookup reads the module's current fields; a key added to
    // kNumberKeys must be added here too.
    const QHash<QString, double> values{
        {QStringLiteral("Standart_S"), m.CalcData.Standart_S},
        {QStringLiteral("CL"), m.CL},
        {QStringLiteral("UCL"), m.UCL},
        {QStringLiteral("LCL"), m.LCL},
        {QStringLiteral("UCL_P"), m.UCL_P},
        {QStringLiteral("LCL_P"), m.LCL_P},
        {QStringLiteral("A1Zone"), m.A1Zone},
        {QStringLiteral("B1Zone"), m.B1Zone},
        {QStringLiteral("C1Zone"), m.C1Zone},
        {QStringLiteral("A2Zone"), m.A2Zone},
        {QStringLiteral("B2Zone"), m.B2Zone},
        {QStringLiteral("C2Zone"), m.C2Zone},
        {QStringLiteral("GlobalAverage"), m.GlobalAverage},
        {QStringLiteral("GlobalDiapason"), m.GlobalDiapason},
        {QStringLiteral("GlobalDiapasonPer"), m.GlobalDiapasonPer},
        {QStringLiteral("GlobalDiapasonPerSqr"), m.GlobalDiapasonPerSqr},
        {QStringLiteral("GlobalStdDev"), m.GlobalStdDev},
        {QStringLiteral("SummaDiapason"), m.SummaDiapason},
        {QStringLiteral("SummaDiapasonPer"), m.SummaDiapasonPer},
        {QStringLiteral("SummaDiapasonPerSqr"), m.SummaDiapasonPerSqr},
        {QStringLiteral("XGlobalStdDev"), m.XGlobalStdDev},
        {QStringLiteral("XGlobalStdDevOtn"), m.XGlobalStdDevOtn},
        {QStringLiteral("RGlobalStdDev"), m.RGlobalStdDev},
        {QStringLiteral("RGlobalStdDevPer"), m.RGlobalStdDevPer},
        {QStringLiteral("O_StdDev"), m.O_StdDev},
    };
    // An unknown key yields NaN, and NaN never equals anything, so EXACT_COMPARE fails for a key
    // with no entry here instead of passing silently.
    return values.value(key, std::numeric_limits<double>::quiet_NaN());
}

// Exact equality: the tool prints numbers in their shortest round-trip form.
#define EXACT_COMPARE(actual, expected)                                                            \
    QVERIFY2((actual) == (expected), qPrintable(QStringLiteral("%1: %2, expected %3")              \
                                                    .arg(QStringLiteral(#actual))                  \
                                                    .arg(actual, 0, 'g', 17)                       \
                                                    .arg(expected, 0, 'g', 17)))

} // namespace

// Each test runs the built tool as a separate process under a fresh temporary home and checks its
// exit code and output against what TCardDataModule computes in-process from the same file.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Stops the whole run up front if the program from the build's SHEWHART_CLI_PATH is not an
    // executable file, rather than letting every test fail separately.
    void initTestCase();
    // Runs before every test function, so no test sees another's files or settings.
    void init();

    void calcJson_data();
    void calcJson();
    void calcText();
    void calcTextUsesUserFloatFormat();
    void help();
    void usageErrors_data();
    void usageErrors();
    void fileErrors_data();
    void fileErrors();
    void importV1();
    void limitsNotComputed();
    void namedPipeAsCard();
    void systemReasonsInRussian();
    void shortVersionOption();

private:
    // The default locale "C.UTF-8" gives a point as decimal separator; calcText passes a Russian
    // one to see commas.
    CliResult run(const QStringList &args, const QString &locale = QStringLiteral("C.UTF-8")) const;
    // Each call gives a new module, so a test's reference values come from its own load and
    // calculation.
    std::unique_ptr<TCardDataModule> makeModule() const { return fixtures::cardModuleIn(*m_dir); }

    // Replaced in init; the previous folder goes with the old QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Equals the path cliEnvironment gives the tool as XDG_CONFIG_HOME, since both are "config"
    // under the same home.
    QString m_config; // the tool's user settings folder
};

void TestCli::initTestCase()
{
    const QString cli = clitest::CliOptions().program;
    QVERIFY2(QFileInfo(cli).isExecutable(), qPrintable(cli));
}

void TestCli::init()
{
    // Assigning a new folder destroys the previous test's one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Must match the runner's home/config layout, or the settings tests would write where the tool
    // never looks.
    m_config = m_dir->filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(m_config));
}

CliResult TestCli::run(const QStringList &args, const QString &locale) const
{
    // Fresh options each run: only home and the locale variables differ from the defaults.
    clitest::CliOptions options;
    options.home = m_dir->path(); // m_config is its config folder
    // Both LC_ALL and LANG are set, so the tool's locale depends only on the test and not on the
    // machine it runs on.
    options.env.insert(QStringLiteral("LC_ALL"), locale);
    options.env.insert(QStringLiteral("LANG"), locale);
    return clitest::runCli(args, options);
}

// One row per example card with what the tool should report: the number it gives the card type,
// the subgroups taking part and the measures per subgroup.
void TestCli::calcJson_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cardType");
    QTest::addColumn<int>("subGroups"); // taking part
    QTest::addColumn<int>("measures");

    QTest::newRow("spirit card") << exampleCard(QStringLiteral("spirit.crd2")) << 3 << 20 << 2;
    // 24 is the count of subgroups left once the excluded one is dropped.
    QTest::newRow("X card, one excluded")
        << exampleCard(QStringLiteral("xcard.crd2")) << 0 << 24 << 5;
    QTest::newRow("gas card") << exampleCard(QStringLiteral("gas.crd2")) << 4 << 30 << 1;
}

void TestCli::calcJson()
{
    QFETCH(QString, file);
    QFETCH(int, cardType);
    QFETCH(int, subGroups);
    QFETCH(int, measures);

    // A successful run must exit 0 with an empty standard error; any warning fails the row.
    const CliResult r = run({QStringLiteral("calc"), file, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &parseError);
    QVERIFY2(doc.isObject(), qPrintable(parseError.errorString()));
    const QJsonObject json = doc.object();

    // The keys, in this order, and no others.
    const QStringList keys =
        QStringList{QStringLiteral("CardType"), QStringLiteral("SubGroupCount"),
                    QStringLiteral("MeasureCount")} +
        kNumberKeys + QStringList{QStringLiteral("subgroups")};
    // 3 header keys + 25 number keys + subgroups = 29; with the order check below this rules out
    // both missing and extra keys.
    QCOMPARE(json.size(), keys.size());
    // Starts at -1 so that a first key absent from the output (indexOf gives -1) still fails the
    // check.
    qsizetype at = -1;
    for (const QString &key : keys) {
        // Searches the raw bytes, since QJsonObject does not keep key order; the leading quote
        // keeps "CL" from matching inside "UCL".
        const qsizetype pos = r.out.indexOf(QByteArray("\"" + key.toUtf8() + "\":"));
        QVERIFY2(pos > at, qPrintable(key));
        at = pos;
    }

    // Reference values: the same load, FillSubGroupIndex, Calc sequence that every test here uses
    // before reading results.
    auto m = makeModule();
    QString error;
    QVERIFY2(m->LoadXMLFile(file, &error), qPrintable(error));
    m->FillSubGroupIndex();
    m->Calc();

    QCOMPARE(json.value(QStringLiteral("CardType")).toInt(), cardType);
    QCOMPARE(json.value(QStringLiteral("SubGroupCount")).toInt(), subGroups);
    QCOMPARE(json.value(QStringLiteral("MeasureCount")).toInt(), measures);
    // Checks the table's card-type number against the module's own conversion, so the table and
    // the tool cannot agree on a wrong value.
    QCOMPARE(TCardDataModule::ConvertCardTypeBack(m->CalcData.CardType), cardType);
    QCOMPARE(m->CalcData.SubGroupCount, subGroups);
    // Every number key must be a JSON number here; limitsNotComputed is the case where some are
    // null.
    for (const QString &key : kNumberKeys) {
        QVERIFY2(json.value(key).isDouble(), qPrintable(key));
        EXACT_COMPARE(json.value(key).toDouble(), moduleValue(*m, key));
    }

    const QJsonArray rows = json.value(QStringLiteral("subgroups")).toArray();
    QCOMPARE(rows.size(), subGroups);
    int notes = 0;
    // ResultData and SubGroupIndex are indexed from 1, the JSON array from 0, hence k - 1.
    for (int k = 1; k <= subGroups; ++k) {
        const QJsonObject row = rows.at(k - 1).toObject();
        // 8 = SubGroupIndex, the five Calc_ values, Etalon and Prim.
        QCOMPARE(row.size(), 8);
        const TSubGroupResult &res = m->ResultData[k];
        QCOMPARE(row.value(QStringLiteral("SubGroupIndex")).toInt(), m->CalcData.SubGroupIndex[k]);
        EXACT_COMPARE(row.value(QStringLiteral("Calc_Average")).toDouble(), res.Calc_Average);
        EXACT_COMPARE(row.value(QStringLiteral("Calc_StdDev")).toDouble(), res.Calc_StdDev);
        EXACT_COMPARE(row.value(QStringLiteral("Calc_Diapason")).toDouble(), res.Calc_Diapason);
        EXACT_COMPARE(row.value(QStringLiteral("Calc_DiapasonPer")).toDouble(),
                      res.Calc_DiapasonPer);
        EXACT_COMPARE(row.value(QStringLiteral("Calc_DiapasonPerSqr")).toDouble(),
                      res.Calc_DiapasonPerSqr);
        QCOMPARE(row.value(QStringLiteral("Etalon")).toBool(), m->CalcData.Data[k].Etalon);
        QCOMPARE(row.value(QStringLiteral("Prim")).toString(), m->GetPrim(k));
        // Counts subgroups with a non-empty note so the Prim comparison is shown to have checked
        // real text, not only empty strings.
        notes += m->GetPrim(k).isEmpty() ? 0 : 1;
    }
    // Each example shows at least one subgroup beyond a limit.
    QVERIFY(notes > 0);
}

void TestCli::calcText()
{
    const QString file = exampleCard(QStringLiteral("spirit.crd2"));
    // Russian locale: labels are Russian and numbers use a comma as decimal separator.
    const CliResult r = run({QStringLiteral("calc"), file}, QStringLiteral("ru_RU.UTF-8"));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QString text = QString::fromUtf8(r.out);

    auto m = makeModule();
    QVERIFY(m->LoadXMLFile(file));
    m->FillSubGroupIndex();
    m->Calc();
    // The reference formatting must use the same locale and float format as the tool, or the
    // expected string would differ.
    m->FormatLocale = QLocale(QLocale::Russian, QLocale::Russia);
    m->Settings.FloatFormat = 2; // no user settings: the default
    QVERIFY(text.contains(QStringLiteral("Тип карты:")));
    QVERIFY(text.contains(TCardDataModule::DecodeCardType(TCardType::cardttypeRSpirt)));
    // Guards the regex below: it only tests the locale if the expected value really has a comma in
    // it.
    QVERIFY(m->FormatValue(m->UCL).contains(QLatin1Char(',')));
    // The label is followed by one or more spaces for alignment, then the value exactly and the
    // end of the line; the value is escaped because it goes into a pattern.
    QVERIFY2(text.contains(QRegularExpression(
                 QStringLiteral("Верхний предел действия \\(UCL\\): +") +
                 QRegularExpression::escape(m->FormatValue(m->UCL)) + QLatin1Char('\n'))),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Выше предела действия")));
    QVERIFY(text.contains(m->PaspData.Result));
    // Nothing was written into the user's settings folder.
    QCOMPARE(QDir(m_config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A settings file written into the user's config folder changes the tool's number format, and the
// tool leaves that file untouched.
void TestCli::calcTextUsesUserFloatFormat()
{
    // The folder and file names under the config folder are where the tool is expected to read the
    // user's settings.
    const QString ini = m_config + QStringLiteral("/Tallyrix/Tallyrix.ini");
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    QFile settings(ini);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nFloatFormat=5\nStartAction=3\n");
    settings.close();
    // Captured so the check after the run can show the file was not rewritten, even with the same
    // bytes.
    const QDateTime modified = QFileInfo(ini).lastModified();

    const QString file = exampleCard(QStringLiteral("gas.crd2"));
    // Default C locale, so the point is the decimal separator, matching FormatLocale below.
    const CliResult r = run({QStringLiteral("calc"), file});
    QCOMPARE(r.exitCode, 0);

    auto m = makeModule();
    QVERIFY(m->LoadXMLFile(file));
    m->FillSubGroupIndex();
    m->Calc();
    m->FormatLocale = QLocale::c();
    m->Settings.FloatFormat = 5;
    QVERIFY2(QString::fromUtf8(r.out).contains(m->FormatValue(m->CL)), r.out.constData());
    // Pins that format 5 gives six digits after the point, so the match above can only pass if the
    // user's setting was applied.
    QCOMPARE(m->FormatValue(m->CL).section(QLatin1Char('.'), 1).size(), 6);

    // Read, never written.
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Content, modification time and the folder listing together rule out a rewrite, a rewrite
    // with equal bytes and a leftover extra file.
    QCOMPARE(settings.readAll(), QByteArray("[General]\nFloatFormat=5\nStartAction=3\n"));
    QCOMPARE(QFileInfo(ini).lastModified(), modified);
    QCOMPARE(QDir(QFileInfo(ini).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("Tallyrix.ini")});
}

void TestCli::help()
{
    const CliResult r = run({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    const QString text = QString::fromUtf8(r.out);
    // The help must begin with the usage header and list both commands with their arguments.
    QVERIFY(text.startsWith(QStringLiteral("Использование:")));
    QVERIFY(text.contains(QStringLiteral("shewhart-cli calc CARD.crd2 [--json]")));
    QVERIFY(text.contains(QStringLiteral("shewhart-cli import-v1 OLD.crd -o NEW.crd2")));
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem"); // the first line on standard error

    const QString card = exampleCard(QStringLiteral("spirit.crd2"));
    // clang-format off
    QTest::newRow("no command")        << QStringList{} << "Не указана команда.";
    QTest::newRow("unknown command")   << QStringList{"frobnicate"} << "Неизвестная команда: frobnicate";
    QTest::newRow("calc without card") << QStringList{"calc"} << "calc: не хватает аргументов";
    QTest::newRow("calc two cards")    << QStringList{"calc", card, "b.crd2"} << "calc: лишние аргументы: b.crd2";
    QTest::newRow("calc unknown flag") << QStringList{"calc", card, "--xml"} << "calc: неизвестный параметр --xml";
    // The flag is checked even when it comes before the card, showing options are parsed
    // regardless of position.
    QTest::newRow("--json with value") << QStringList{"calc", "--json=yes", card} << "calc: параметр --json не принимает значения";
    QTest::newRow("import without -o") << QStringList{"import-v1", "old.crd"} << "import-v1: не указан новый файл (-o NEW.crd2)";
    QTest::newRow("-o without value")  << QStringList{"import-v1", "old.crd", "-o"} << "import-v1: после -o нужно значение";
    QTest::newRow("import no source")  << QStringList{"import-v1", "-o", "new.crd2"} << "import-v1: не хватает аргументов";
    // clang-format on
}

// Usage errors exit 1 with nothing on standard output; the first line of standard error is the
// exact problem, followed by the usage text.
void TestCli::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    const CliResult r = run(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    const QString err = QString::fromUtf8(r.err);
    QCOMPARE(err.section(QLatin1Char('\n'), 0, 0), problem);
    QVERIFY(err.contains(QStringLiteral("Использование:")));
}

void TestCli::fileErrors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fileName");    // made under the temporary folder
    // A null QByteArray means no file; QByteArray("") would instead create an empty one, since the
    // test checks isNull and not isEmpty.
    QTest::addColumn<QByteArray>("contents"); // null: the file does not exist
    QTest::addColumn<QString>("message");     // standard error, %1 standing for the path

    fixtures::OldCard tooMany;
    // One above the largest allowed subgroup count, so the old-format reader must refuse it.
    tooMany.subGroupCount = 41;
    // clang-format off
    QTest::newRow("calc: missing")        << "calc" << "нет.crd2" << QByteArray()
        << "Ошибка при загрузке файла карты %1\nФайл не найден.\n";
    QTest::newRow("calc: not XML")        << "calc" << "text.crd2" << QByteArray("просто текст")
        << "Ошибка при загрузке файла карты %1\nФайл не является правильным XML-документом: ";
    QTest::newRow("calc: 7 measurements") << "calc" << "seven.crd2"
        << QByteArray("<VANTELORSHUHARDCARD><HEADER><MeasureCount>7</MeasureCount></HEADER></VANTELORSHUHARDCARD>")
        << "Ошибка при загрузке файла карты %1\nЧисло измерений в подгруппе 7 вне допустимых пределов (0 … 6).\n";
    QTest::newRow("calc: missing subgroup") << "calc" << "short.crd2"
        << QByteArray("<VANTELORSHUHARDCARD><HEADER><SubGroupCount>2</SubGroupCount></HEADER></VANTELORSHUHARDCARD>")
        << "Ошибка при загрузке файла карты %1\nНет элемента SubGroup1.\n";
    QTest::newRow("import: missing")      << "import-v1" << "нет.crd" << QByteArray()
        << "Ошибка при импорте файла карты %1\nФайл не найден.\n";
    // 100 zero bytes, shorter than the 2544 bytes the reader demands for an old card.
    QTest::newRow("import: short file")   << "import-v1" << "short.crd" << QByteArray(100, '\0')
        << "Ошибка при импорте файла карты %1\nФайл короче 2544 байт (100 байт): это не карта старого формата.\n";
    QTest::newRow("import: 41 subgroups") << "import-v1" << "many.crd" << fixtures::writeOldCard(tooMany)
        << "Ошибка при импорте файла карты %1\nЧисло подгрупп 41 вне допустимых пределов (0 … 40).\n";
    // clang-format on
}

// File errors exit 2, print nothing on standard output, start standard error with the message
// naming the path, and import leaves no new file.
void TestCli::fileErrors()
{
    QFETCH(QString, command);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);

    const QString path = m_dir->filePath(fileName);
    if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QStringList args{command, path};
    // Passed only to import-v1, but its absence is checked for every row, so a failed import must
    // not leave a partial output file.
    const QString target = m_dir->filePath(QStringLiteral("new.crd2"));
    if (command == QLatin1String("import-v1"))
        args << QStringLiteral("-o") << target;
    const CliResult r = run(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    // The %1 in the message is replaced by the full path, which may hold Cyrillic characters.
    QVERIFY2(QString::fromUtf8(r.err).startsWith(message.arg(path)), r.err.constData());
    QVERIFY(!QFile::exists(target));
}

// Builds an old-format card, converts it with the tool and checks the result against the program's
// own in-memory import of the same bytes.
void TestCli::importV1()
{
    fixtures::OldCard old;
    // The same number the tool later reports as CardType in its JSON.
    old.cardType = 3;
    old.subGroupCount = 20;
    old.measureCount = 2;
    old.standartS = 1.5;
    for (std::size_t i = 0; i < 20; ++i) {
        // Values cycle 3.10 … 3.16 and 3.13 … 3.17, so subgroups differ and the calculation has a
        // spread to work on.
        old.values[i][0] = 3.1 + double(i % 7) / 100.0;
        old.values[i][1] = 3.13 + double(i % 5) / 100.0;
    }
    // Zero-based in the fixture: this is subgroup 5 in the module's one-based numbering, as
    // checked below.
    old.exclude[4] = true;
    QStringList names;
    // Only ten names for twenty subgroups of two measures each, so most measures must come out
    // with no file.
    for (int k = 1; k <= 10; ++k)
        names << QStringLiteral("C:\\Хром\\Проба %1.chr").arg(k);
    old.text = fixtures::oldCardText1251(names);
    const QByteArray bytes = fixtures::writeOldCard(old);
    // A Cyrillic file name checks that non-ASCII paths reach the tool and back intact.
    const QString source = m_dir->filePath(QStringLiteral("старая.crd"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const QString target = m_dir->filePath(QStringLiteral("новая.crd2"));
    CliResult r = run({QStringLiteral("import-v1"), source, QStringLiteral("-o"), target});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QVERIFY(QString::fromUtf8(r.out).contains(target));

    // The converted file holds what the program's own import reads from the old one.
    auto imported = makeModule();
    // Reference built from the very bytes written to disk, so any difference comes from the tool's
    // conversion.
    QVERIFY(imported->ImportOldCardFromBytes(bytes));
    auto converted = makeModule();
    QString error;
    QVERIFY2(converted->LoadXMLFile(target, &error), qPrintable(error));
    const TMeasure &a = converted->SourceData;
    const TMeasure &e = imported->SourceData;
    QCOMPARE(a.CardType, e.CardType);
    QCOMPARE(a.SubGroupCount, 20);
    QCOMPARE(a.SubGroupCountUser, 20);
    QCOMPARE(a.MeasureCount, 2);
    QCOMPARE(a.Standart_S, 1.5);
    for (int i = 1; i <= 20; ++i) {
        QCOMPARE(a.Data[i].Exclude, i == 5);
        for (int j = 1; j <= 2; ++j) {
            QCOMPARE(a.Data[i].Source[j], e.Data[i].Source[j]);
            QCOMPARE(a.Data[i].SourceFileNames[j], e.Data[i].SourceFileNames[j]);
            // Every converted measure carries a zero time stamp.
            QCOMPARE(a.Data[i].SourceDateTime[j], 0.0);
        }
    }
    QCOMPARE(a.Data[10].SourceFileNames[1], QStringLiteral("C:\\Хром\\Проба 10.chr"));
    QCOMPARE(a.Data[11].SourceFileNames[1], QString()); // "не задан": no file
    QCOMPARE(a.Data[1].SourceFileNames[2], QString());  // "не задан": no file

    // And it computes.
    r = run({QStringLiteral("calc"), target, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    // 19 = 20 subgroups minus the excluded subgroup 5.
    QCOMPARE(json.value(QStringLiteral("SubGroupCount")).toInt(), 19);
    QCOMPARE(json.value(QStringLiteral("CardType")).toInt(), 3);
}

// No application object is made; the runner only uses QProcess's blocking waits, which need no
// event loop.
QTEST_APPLESS_MAIN(TestCli)
// A gas card whose standard range holds no subgroup of the calculation: the limits are not
// computed, so they are never numbers — JSON null with the reason, the text a dash — and the
// tool exits 3 (the card needs attention) with the reason on standard error.
void TestCli::limitsNotComputed()
{
    auto m = makeModule();
    TMeasure &s = m->SourceData;
    s.CardType = TCardType::cardttypeXGas;
    s.MeasureCount = 1;
    s.SubGroupCount = 12;
    s.SubGroupCountUser = 12;
    // Standard range 5 … 8 is exactly the subgroups excluded below, so it holds none that take
    // part.
    s.StandartWithDiapason = true;
    s.StartStandartDiapason = 5;
    s.EndStandartDiapason = 8;
    for (int i = 1; i <= 12; ++i) {
        // Values cycle 3.90, 3.91, 3.92 over the twelve subgroups.
        s.Data[i].Source[1] = 3.9 + 0.01 * (i % 3);
        s.Data[i].Exclude = i >= 5 && i <= 8;
    }
    const QString file = m_dir->filePath(QStringLiteral("empty_range.crd2"));
    // Saved before the calculation, so the file holds only source data, as any card given to the
    // tool does.
    QVERIFY(m->SaveXMLFile(file));
    m->FillSubGroupIndex();
    m->Calc();
    // Precondition: the module itself must refuse the limits, or the checks below would prove
    // nothing.
    QVERIFY(!m->CalcMessage.isEmpty());

    const CliResult r = run({QStringLiteral("calc"), file, QStringLiteral("--json")});
    // Exit 3 rather than 0 or 2: the file loaded, but the card needs attention.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.errText().contains(m->CalcMessage), r.err.constData());
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    for (const char *key : {"CL", "UCL", "LCL", "UCL_P", "LCL_P", "XGlobalStdDev"})
        QVERIFY2(json.value(QLatin1String(key)).isNull(), key);
    QCOMPARE(json.value(QStringLiteral("CalcMessage")).toString(), m->CalcMessage);
    // 8 = 12 subgroups minus the four excluded ones.
    QCOMPARE(json.value(QStringLiteral("subgroups")).toArray().size(), 8);

    const CliResult text = run({QStringLiteral("calc"), file});
    QCOMPARE(text.exitCode, 3);
    // MultilineOption makes ^ match each line start; a limit label followed by any digit on the
    // same line means a number was printed where a dash belongs.
    const QRegularExpression limitLine(
        QStringLiteral("^(Средняя линия|Верхний предел|Нижний предел|СКО)[^\\n]*\\d"),
        QRegularExpression::MultilineOption);
    QVERIFY2(!text.outText().contains(limitLine), qPrintable(text.outText()));
    // The label line itself must still be there, so the check above is not passing just because
    // the line was dropped.
    QVERIFY2(text.outText().contains(QStringLiteral("Средняя линия (CL):")), text.out.constData());
}

// A named pipe given as a card is refused at once with what it is: reading it would wait for a
// writer for ever.
void TestCli::namedPipeAsCard()
{
    const QString fifo = m_dir->filePath(QStringLiteral("pipe.crd2"));
    // 0644 gives a pipe any process could open; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    clitest::CliOptions options;
    options.home = m_dir->path();
    // Shorter than the default: a tool that opened the pipe would block, be killed at the limit
    // and report -1, failing the exit-code check.
    options.timeoutMs = 15000;
    const CliResult r = clitest::runCli({QStringLiteral("calc"), fifo}, options);
    QCOMPARE(r.exitCode, 2);
    // The leading newline puts the reason on the line after the load-error header.
    QVERIFY2(r.errText().contains(QStringLiteral("\nЭто именованный канал (FIFO), а не файл.")),
             r.err.constData());
}

// The reason of a failed file operation is given in Russian, never in the system's English.
void TestCli::systemReasonsInRussian()
{
    const QString locked = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    const QString card = locked + QStringLiteral("/card.crd2");
    QVERIFY(QFile::copy(exampleCard(QStringLiteral("xcard.crd2")), card));
    // Empty permissions: no one but root may read the card.
    QVERIFY(QFile::setPermissions(card, QFileDevice::Permissions()));
    clitest::CliOptions options;
    options.home = m_dir->path();
    options.ordinaryUser = true;
    // Not root: the empty answer means the run stays the test's own user, who is still refused a
    // file with no permissions.
    if (!clitest::ordinaryUserWhyNot().isEmpty())
        QSKIP(qPrintable(clitest::ordinaryUserWhyNot()));
    // Opens the temporary folder to everyone, so the other user can reach the card and the refusal
    // comes from the card's own permissions.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
    const CliResult r = clitest::runCli({QStringLiteral("calc"), card}, options);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.errText().contains(QStringLiteral("нет прав доступа")), r.err.constData());
    QVERIFY2(!r.errText().contains(QStringLiteral("Permission denied")), r.err.constData());
    // Two English-looking words of four or more letters in a row would reveal an untranslated
    // system message.
    QVERIFY2(!r.errText().contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,} [a-z]{4,}"))),
             r.err.constData());
}

// "-v" answers as "--version" does, as the window program's does.
void TestCli::shortVersionOption()
{
    // The long form serves as the reference output; its own exit code is not checked.
    const CliResult longForm = run({QStringLiteral("--version")});
    const CliResult shortForm = run({QStringLiteral("-v")});
    QCOMPARE(shortForm.exitCode, 0);
    QCOMPARE(shortForm.out, longForm.out);
    // The version line begins with the program name and a space.
    QVERIFY(shortForm.outText().startsWith(QStringLiteral("shewhart-cli ")));
}

#include "tst_cli.moc"
