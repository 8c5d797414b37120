// The program as a package installs it: data found beside the program (../share/shewhart) or in
// the sources above a build tree, the read-only demo copied to the user's folder before it is
// filled, nothing made in the system's program folder, and a file named on the command line
// (as the desktop's file association passes it) opened or imported.

#include "app/program_paths.h"
#include "fixtures/chrom_generator.h"
#include "fixtures/old_card_writer.h"
#include "main_window_fixture.h"
#include "test_common.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace {

// Every file and folder under `dir`: relative path, size, time and content hash, so that any
// write, new file or deletion shows as a difference.
QStringList Snapshot(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        QString line = QDir(dir).relativeFilePath(file);
        if (info.isFile()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                line +=
                    QLatin1Char(' ') +
                    QString::fromLatin1(
                        QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()) +
                    QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ') +
                    QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        out << line;
    }
    out.sort();
    return out;
}

int FileCount(const QString &dir)
{
    return int(QDir(dir).entryList(QDir::Files).size());
}

} // namespace

class TestInstalledProgram : public TWindowTest
{
    Q_OBJECT

    // The installed layout: <root>/usr/bin is the program's folder, the demo in
    // <root>/usr/share/shewhart/demo with a folder of `chroms` analyses of "Этанол". The demo
    // card keeps 2 subgroups of 2 and deletes older chromatograms, so that a fill in place
    // would change the installed folder.
    QString MakeInstalledDemo(const QString &root, int chroms)
    {
        const QString demoDir = root + QStringLiteral("/usr/share/shewhart/demo");
        [&] { QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/bin"))); }();
        fixtures::ChromFolderOptions options;
        options.Count = chroms;
        options.MinPoints = options.MaxPoints = 200;
        options.Channels = 1;
        options.CalibrationShare = 0;
        QString error;
        [&] {
            QVERIFY2(fixtures::GenerateChromFolder(demoDir + QStringLiteral("/chroms"), options,
                                                   nullptr, &error),
                     qPrintable(error));
        }();
        // Installed files are old: nothing of them looks still being written.
        const QDateTime past = QDateTime::currentDateTime().addDays(-3);
        QDirIterator files(demoDir + QStringLiteral("/chroms"), QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            [&] {
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
            }();
        }
        return WriteCardFile(demoDir + QStringLiteral("/demo_x.crd2"), TCardType::cardttypeX,
                             {{1, 2}, {3, 4}}, [](TCardDataModule &c) {
                                 c.PaspData.ChromDir = QStringLiteral("chroms");
                                 c.PaspData.CompName = QStringLiteral("Этанол");
                                 c.PaspData.DataInputType = TDataInputType::Folder;
                                 c.PaspData.SubGroupCountOnChroms = false;
                                 c.PaspData.AutoAddChroms = true;
                                 c.PaspData.AutoDeleteChroms = true;
                             });
    }

private slots:
    void init() { setUpWindow(false); }
    void cleanup() { tearDownWindow(); }

    // --- where the data is found ---

    void dataFoundBesideTheProgram_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("sources");
        QTest::addColumn<QString>("demo"); // relative to the temporary folder, "" none
        QTest::newRow("installed") << true << false << "usr/share/shewhart/demo/demo_x.crd2";
        QTest::newRow("build tree in the sources")
            << false << true << "src/examples/demo/demo_x.crd2";
        QTest::newRow("installation first")
            << true << true << "usr/share/shewhart/demo/demo_x.crd2";
        QTest::newRow("neither") << false << false << "";
    }
    void dataFoundBesideTheProgram()
    {
        QFETCH(bool, installed);
        QFETCH(bool, sources);
        QFETCH(QString, demo);
        // An installed program in usr/bin; a build tree's program in src/build/src/app.
        const QString program =
            installed ? path(QStringLiteral("usr/bin")) : path(QStringLiteral("src/build/src/app"));
        QVERIFY(QDir().mkpath(program));
        if (installed) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("usr/share/shewhart/demo"))));
            WriteCardFile(path(QStringLiteral("usr/share/shewhart/demo/demo_x.crd2")),
                          TCardType::cardttypeX, {{1, 2}});
        }
        if (sources) {
            // Sources above the program: the build tree's, or one above an installed program.
            const QString rel = installed ? QStringLiteral("usr/examples/demo")
                                          : QStringLiteral("src/examples/demo");
            QVERIFY(QDir().mkpath(path(rel)));
            WriteCardFile(path(rel + QStringLiteral("/demo_x.crd2")), TCardType::cardttypeX,
                          {{1, 2}});
        }
        QCOMPARE(ProgramPaths::InstalledDataDir(program).isEmpty(), !installed);
        if (installed)
            QCOMPARE(ProgramPaths::InstalledDataDir(program),
                     QDir::cleanPath(path(QStringLiteral("usr/share/shewhart"))));
        QCOMPARE(ProgramPaths::FindDemoCard(program), demo.isEmpty() ? QString() : path(demo));
    }

    void insideWholeFoldersOnly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("inside");
        QTest::newRow("file in it") << "/usr/share/shewhart/demo/a.crd2"
                                    << "/usr/share/shewhart" << true;
        QTest::newRow("the folder itself") << "/usr/share/shewhart"
                                           << "/usr/share/shewhart/" << true;
        QTest::newRow("longer name beside it") << "/usr/share/shewhart2/a.crd2"
                                               << "/usr/share/shewhart" << false;
        QTest::newRow("out through ..") << "/usr/share/shewhart/../other/a.crd2"
                                        << "/usr/share/shewhart" << false;
        QTest::newRow("no folder") << "/usr/share/shewhart/a.crd2"
                                   << "" << false;
    }
    void insideWholeFoldersOnly()
    {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QFETCH(bool, inside);
        QCOMPARE(ProgramPaths::IsInside(path, dir), inside);
    }

    void chromFoldersOnlyBesideAProgramOfItsOwn_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed: the system's folder") << true;
        QTest::newRow("a folder of its own") << false;
    }
    void chromFoldersOnlyBesideAProgramOfItsOwn()
    {
        QFETCH(bool, installed);
        const QString program = path(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(program));
        if (installed)
            QVERIFY(QDir().mkpath(path(QStringLiteral("usr/share/shewhart"))));
        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = program;
        TControlMain w(*f->Card, std::move(env));
        QCOMPARE(QFileInfo(program + QStringLiteral("/Chroms/Chrom8")).isDir(), !installed);
    }

    // --- the demo of an installation ---

    void installedDemoIsFilledInTheUsersCopy()
    {
        const QString root = path(QStringLiteral("root"));
        const QString demo = MakeInstalledDemo(root, 8);
        const QString installedData = root + QStringLiteral("/usr/share");
        const QStringList before = Snapshot(installedData);
        QCOMPARE(FileCount(root + QStringLiteral("/usr/share/shewhart/demo/chroms")), 8);

        const QString user = path(QStringLiteral("user"));
        int asked = 0;
        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = root + QStringLiteral("/usr/bin");
        env.UserDataDir = user;
        env.ErrorBox = [this](const QString &text) { f->Errors << text; };
        QString question;
        env.QuestionBox = [&](const QString &text) {
            question = text;
            return ++asked > 0;
        };
        QVERIFY(f->Card->Settings.FirstStart);
        TControlMain w(*f->Card, std::move(env));
        QCOMPARE(w.FindDemoCard(), demo);
        w.RunStartStep();
        QCOMPARE(asked, 1);
        // The question says where the copy goes.
        QVERIFY2(question.contains(QDir::toNativeSeparators(user + QStringLiteral("/demo"))),
                 qPrintable(question));
        QVERIFY2(f->Errors.isEmpty(), qPrintable(f->Errors.join(QLatin1Char('\n'))));
        QVERIFY(f->Card->CardIsLoaded);

        // The card opened is the user's copy, filled from the copy's own folder.
        const QString copy = user + QStringLiteral("/demo/demo_x.crd2");
        QCOMPARE(f->Card->Settings.LastCardFileName, copy);
        QCOMPARE(f->Card->Settings.RecentCards, QStringList{copy});
        QCOMPARE(f->Card->PaspData.ChromDir,
                 QDir::cleanPath(user + QStringLiteral("/demo/chroms")));
        w.AutoLoadAction->trigger();
        QVERIFY(f->Card->SourceData.SubGroupCount > 0);
        // The copies keep their times (a file that looks just written would wait to be read).
        const QString someChrom = QDir(user + QStringLiteral("/demo/chroms"))
                                      .entryInfoList(QDir::Files, QDir::Name)
                                      .last()
                                      .fileName();
        QCOMPARE(QFileInfo(user + QStringLiteral("/demo/chroms/") + someChrom).lastModified(),
                 QFileInfo(root + QStringLiteral("/usr/share/shewhart/demo/chroms/") + someChrom)
                     .lastModified());
        // Older chromatograms were deleted, from the copy only.
        QCOMPARE(FileCount(user + QStringLiteral("/demo/chroms")), 4);
        w.SaveCardAction->trigger();
        QVERIFY2(f->Errors.isEmpty(), qPrintable(f->Errors.join(QLatin1Char('\n'))));

        // Not a byte of the installation changed, nothing was added or removed.
        QCOMPARE(Snapshot(installedData), before);
    }

    void usersCopyKeepsTheUsersWork()
    {
        const QString root = path(QStringLiteral("root"));
        const QString demo = MakeInstalledDemo(root, 6);
        const QString user = path(QStringLiteral("user"));
        // The copy made before: its card changed by the user, one chromatogram gone.
        QVERIFY(ProgramPaths::CopyMissingFiles(QFileInfo(demo).absolutePath(),
                                               user + QStringLiteral("/demo"), nullptr));
        const QString copy = user + QStringLiteral("/demo/demo_x.crd2");
        WriteCardFile(copy, TCardType::cardttypeX, {{7, 8}, {9, 10}, {11, 12}},
                      [](TCardDataModule &c) {
                          c.PaspData.ChromDir = QStringLiteral("chroms");
                          c.PaspData.Result = QStringLiteral("Заключение пользователя");
                      });
        const QString gone = QDir(user + QStringLiteral("/demo/chroms"))
                                 .entryInfoList(QDir::Files, QDir::Name)
                                 .first()
                                 .absoluteFilePath();
        QVERIFY(QFile::remove(gone));

        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = root + QStringLiteral("/usr/bin");
        env.UserDataDir = user;
        env.ErrorBox = [this](const QString &text) { f->Errors << text; };
        TControlMain window(*f->Card, std::move(env));
        QVERIFY(window.OpenCommandLineFile(demo));
        QVERIFY2(f->Errors.isEmpty(), qPrintable(f->Errors.join(QLatin1Char('\n'))));
        QCOMPARE(f->Card->Settings.LastCardFileName, copy);
        QCOMPARE(f->Card->PaspData.Result, QStringLiteral("Заключение пользователя"));
        // What the copy lacked is copied again.
        QVERIFY(QFileInfo::exists(gone));
    }

    void copyThatCannotBeMadeIsReported()
    {
        const QString root = path(QStringLiteral("root"));
        const QString demo = MakeInstalledDemo(root, 2);
        // A file where the user's folder should be.
        const QString user = path(QStringLiteral("user"));
        QFile block(user);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = root + QStringLiteral("/usr/bin");
        env.UserDataDir = user;
        env.ErrorBox = [this](const QString &text) { f->Errors << text; };
        TControlMain w(*f->Card, std::move(env));
        QVERIFY(!w.OpenCommandLineFile(demo));
        QCOMPARE(f->Errors.size(), 1);
        QVERIFY(f->Errors.first().contains(QStringLiteral("только для чтения")));
        QVERIFY(!f->Card->CardIsLoaded);
    }

    void sourceDemoOpensInPlace()
    {
        // The demo of the sources (a build tree's program) is the developer's: opened in place.
        QVERIFY(QDir().mkpath(path(QStringLiteral("src/examples/demo"))));
        const QString demo = WriteCardFile(path(QStringLiteral("src/examples/demo/demo_x.crd2")),
                                           TCardType::cardttypeX, {{1, 2}});
        QVERIFY(QDir().mkpath(path(QStringLiteral("src/build/src/app"))));
        TControlMainEnv env;
        env.Dialogs = &f->Dialogs;
        env.ProgramDir = path(QStringLiteral("src/build/src/app"));
        env.UserDataDir = path(QStringLiteral("user"));
        TControlMain w(*f->Card, std::move(env));
        QCOMPARE(w.WorkingCardFile(demo), demo);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("user"))));
    }

    // --- a file named on the command line ---

    void commandLineFileOpened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("loaded"); // opened as a card file of its own
        QTest::newRow("card file") << "card.crd2" << true << true;
        QTest::newRow("old binary card") << "old.crd" << true << false;
        QTest::newRow("old binary card, upper case") << "OLD2.CRD" << true << false;
        QTest::newRow("missing") << "missing.crd2" << false << false;
    }
    void commandLineFileOpened()
    {
        QFETCH(QString, file);
        QFETCH(bool, opened);
        QFETCH(bool, loaded);
        WriteCardFile(path(QStringLiteral("card.crd2")), TCardType::cardttypeX,
                      {{1, 2}, {3, 4}, {5, 6}});
        fixtures::OldCard old;
        old.cardType = 0;
        old.subGroupCount = 3;
        old.measureCount = 2;
        for (int i = 0; i < 3; ++i)
            old.values[std::size_t(i)] = {1.0 + i, 2.0 + i};
        for (const QString &name : {QStringLiteral("old.crd"), QStringLiteral("OLD2.CRD")}) {
            QFile out(path(name));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(fixtures::writeOldCard(old));
        }

        TControlMain &w = f->Window();
        // A relative name, as a shell passes it, is taken from the current folder.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_tmp->path()));
        const bool result = w.OpenCommandLineFile(file);
        QDir::setCurrent(before);
        QCOMPARE(result, opened);
        QCOMPARE(f->Errors.isEmpty(), opened);
        if (!opened) {
            QVERIFY(f->Errors.first().contains(QStringLiteral("не найден")));
            QVERIFY(!f->Card->CardIsAccept);
            return;
        }
        QVERIFY(f->Card->CardIsAccept);
        QCOMPARE(f->Card->CardIsLoaded, loaded);
        QCOMPARE(f->Card->SourceData.SubGroupCount, 3);
        // An imported card has no file of its own until it is saved.
        QCOMPARE(f->Card->Settings.LastCardFileName, loaded ? path(file) : QString());
        QCOMPARE(w.IsModified(), !loaded);
    }
};

QTEST_MAIN(TestInstalledProgram)
#include "tst_installed_program.moc"
