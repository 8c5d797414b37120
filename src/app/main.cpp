// The program "Карты Шухарта": creates the modules in their order, shows the main window, runs
// its start step once and then the event loop until the window closes.
//
// Optional arguments (an addition for scripts, screenshots and the desktop's file association):
//   shewhart [CARD.crd2 | OLD.crd] [--tab=N] [--size=WxH] [--screenshot=FILE.png]
//   shewhart --version
// A card file given is opened instead of the start step (an old binary card is imported);
// --screenshot saves a picture of the window with tab N (0 chart, 1 table, 2 conclusion) shown
// and exits.

#include "app/lang_module.h"
#include "app/main_window.h"
#include "card/card_data_module.h"
#include "card/settings_store.h"
#include "chart/card_chart.h"
#include "chrom/chrom_module.h"
#include "common/resources_init.h"
#include "dialogs/card_custom_form.h"
#include "dialogs/param_form.h"
#include "reports/card_reports.h"
#include "reports/export_module.h"
#include "shewhart_version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // The version is answered before the application object, which would need a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::fputs(SHEWHART_PROGRAM_NAME " " SHEWHART_VERSION "\n", stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // The name serves message boxes; no display name is set, as Qt would append it to every
    // window title, which already begins with the program's name.
    QApplication::setApplicationName(QStringLiteral(SHEWHART_PROGRAM_NAME));
    // Dates, month names and Qt's own widgets speak the language of the program's windows; the
    // decimal separator of numbers stays the system's (the card module reads it).
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setApplicationVersion(QStringLiteral(SHEWHART_VERSION));
    InitShewhartResources(); // the help pages stand in for the help file
    // The desktop entry (Wayland matches windows to it) and the icon of the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral(SHEWHART_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/shewhart.svg")));

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("card"), QStringLiteral("card file to open"));
    const QCommandLineOption tabOption(QStringLiteral("tab"), QStringLiteral("page to show"),
                                       QStringLiteral("N"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("save a picture and exit"),
                                        QStringLiteral("FILE"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("window size"),
                                        QStringLiteral("WxH"));
    parser.addOptions({tabOption, sizeOption, shotOption});
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    TLangModule lang;
    TChromModule chrom;
    chrom.AllowErrorMessages = false; // problems reach the user through the card's message list
    TCardDataModule card;
    card.setChromModule(&chrom);

    TControlMainEnv env;
    env.Placement =
        std::make_unique<SettingsStore>(QStringLiteral("Software\\Orvenda\\VantelorControlCard"));
    TControlMain window(card, std::move(env));
    TExportMod exportMod;
    exportMod.LangCode = lang.LangCode;

    // The operations of the dialogs and reports, plugged into the window's actions.
    TCardReports reports(card);
    reports.setExportModule(&exportMod);
    TReportChartHooks chartHooks;
    chartHooks.SetMarkerVisible = [&window](bool visible) {
        window.Chart()->SetMarkVisible(visible);
    };
    // The spirit and gas reports picture the chart on white and leave it on the button face.
    chartHooks.SetChartBackground = [&window](const QColor &color) {
        window.Chart()->SetBackgroundColor(color);
    };
    reports.setChartHooks(chartHooks);
    TControlMainHooks &hooks = window.Hooks();
    hooks.CardParamsDialog = [&card](QWidget *parent, bool isNew, bool *newCard) {
        return TCardCustomForm::Run(
            card, parent, isNew || !card.CardIsLoaded ? QString() : card.LastCardFileName, newCard);
    };
    hooks.SettingsDialog = [&card](QWidget *parent) {
        TParamForm form(card, parent);
        form.exec();
    };
    hooks.PreviewPrint = [&](bool preview) { reports.PreviewPrint(preview, &window); };
    hooks.VodkaPreviewPrint = [&](bool preview) { reports.VodkaPreviewPrint(preview, &window); };
    hooks.GasPreviewPrint = [&](bool preview) { reports.GasPreviewPrint(preview, &window); };
    hooks.LoadChromListManual = [&card](const QStringList &files, const QString &comp, int kind) {
        card.LoadChromListManual(files, comp, kind);
    };

    if (parser.isSet(sizeOption)) {
        const QStringList wh = parser.value(sizeOption).split(QLatin1Char('x'));
        if (wh.size() == 2)
            window.resize(wh[0].toInt(), wh[1].toInt());
    }
    window.show();
    window.ReportSettingsError();
    const QStringList args = parser.positionalArguments();
    if (!args.isEmpty())
        window.OpenCommandLineFile(args.first());
    else
        window.RunStartStep();
    if (parser.isSet(tabOption))
        window.PageControl2()->setCurrentIndex(parser.value(tabOption).toInt());

    if (parser.isSet(shotOption)) {
        const QString file = parser.value(shotOption);
        QTimer::singleShot(1500, &window, [&window, file] {
            window.grab().save(file);
            window.close();
        });
    }
    return app.exec();
}
