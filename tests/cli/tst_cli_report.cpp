// shewhart-cli report: the card's report written to a file, run as a separate process.

#include "cli/cli_runner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using clitest::CliResult;
using clitest::exampleCard;

namespace {

// Runs the program with a two-minute timeout. With offscreen set, the child gets
// QT_QPA_PLATFORM=offscreen; when it is false, the variable is removed, so the child runs with no
// platform named.
CliResult cli(const QStringList &args, bool offscreen = true)
{
    clitest::CliOptions options;
    if (offscreen)
        options.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        options.unsetEnv << QStringLiteral("QT_QPA_PLATFORM");
    options.timeoutMs = 120000;
    return clitest::runCli(args, options);
}

} // namespace

class TestCliReport : public QObject
{
    Q_OBJECT

private slots:
    void writesEachForm_data();
    void writesEachForm();
    void pageImages();
    void withoutPlatformSet();
    void wrongCalls_data();
    void wrongCalls();
    void unreadableCard();
};

// Each row pairs an example card with an output suffix and the bytes the written file must start
// with. Only the -o file name differs between rows, so its suffix decides the form.
void TestCliReport::writesEachForm_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("magic");
    // clang-format off
    QTest::newRow("card pdf")    << exampleCard("xcard.crd2")  << QStringLiteral("pdf")  << QByteArray("%PDF-");
    QTest::newRow("spirit html") << exampleCard("spirit.crd2") << QStringLiteral("html") << QByteArray("<!DOCTYPE html>");
    QTest::newRow("gas odt")     << exampleCard("gas.crd2")    << QStringLiteral("odt")  << QByteArray("PK\x03\x04");
    QTest::newRow("card xml")    << exampleCard("xcard.crd2")  << QStringLiteral("xml")  << QByteArray("<?xml");
    // clang-format on
}

void TestCliReport::writesEachForm()
{
    QFETCH(QString, card);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.") + suffix);
    const CliResult r = cli({QStringLiteral("report"), card, QStringLiteral("-o"), out});
    // The child's standard error is shown when the exit code is not 0.
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Only the leading bytes are checked, not the rest of the document.
    QVERIFY(f.readAll().startsWith(magic));
}

void TestCliReport::pageImages()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("page.png"));
    const CliResult r =
        cli({QStringLiteral("report"), exampleCard("xcard.crd2"), QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // A PNG of an A4 page at 96 dpi: the size stands in the IHDR chunk.
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // 24 bytes cover the 8-byte PNG signature and the IHDR chunk's length and type, then the width
    // at offset 16 and the height at offset 20.
    const QByteArray head = f.read(24);
    QVERIFY(head.startsWith("\x89PNG"));
    // Reads a big-endian 32-bit value, as PNG stores it. Each byte goes through quint8 first so
    // that a byte of 0x80 or more does not sign-extend.
    const auto be32 = [&](int at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16) |
               (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    // A4 is 210 × 297 mm. At 96 dpi that is 210 / 25.4 × 96 ≈ 793.7, rounded to 794 pixels wide,
    // and 297 / 25.4 × 96 ≈ 1122.5, rounded to 1123 high.
    QCOMPARE(be32(16), 794u);
    QCOMPARE(be32(20), 1123u);
    // The first page goes to the named file, and the second to the same name with _2 before the
    // suffix.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("page_2.png"))));
}

void TestCliReport::withoutPlatformSet()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    // Passing false strips QT_QPA_PLATFORM, so this checks that a PDF is still written when the
    // caller sets no platform.
    const CliResult r =
        cli({QStringLiteral("report"), exampleCard("gas.crd2"), QStringLiteral("-o"), out}, false);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(QFile::exists(out));
}

void TestCliReport::wrongCalls_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row is a call the program must refuse with exit 1 and a message on standard error: no
    // -o, a suffix with no report form (rtf), and -o with no card.
    QTest::newRow("no output") << QStringList{QStringLiteral("report"), exampleCard("xcard.crd2")};
    QTest::newRow("unknown suffix")
        << QStringList{QStringLiteral("report"), exampleCard("xcard.crd2"), QStringLiteral("-o"),
                       QStringLiteral("r.rtf")};
    QTest::newRow("no card") << QStringList{QStringLiteral("report"), QStringLiteral("-o"),
                                            QStringLiteral("r.pdf")};
}

void TestCliReport::wrongCalls()
{
    QFETCH(QStringList, args);
    const CliResult r = cli(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.isEmpty());
}

void TestCliReport::unreadableCard()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    CliResult r = cli({QStringLiteral("report"), dir.filePath(QStringLiteral("missing.crd2")),
                       QStringLiteral("-o"), out});
    // A card that cannot be read exits 2 and leaves no output file behind.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(!QFile::exists(out));
    // An output path inside a folder that does not exist also exits 2, with the message that the
    // report could not be written.
    r = cli({QStringLiteral("report"), exampleCard("xcard.crd2"), QStringLiteral("-o"),
             dir.filePath(QStringLiteral("no/folder/r.pdf"))});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.errText().contains(QStringLiteral("Не удалось записать отчёт")));
}

QTEST_GUILESS_MAIN(TestCliReport)
#include "tst_cli_report.moc"
