// The program "Карты Шухарта": creates the modules in their order, shows the main window, runs
// its start step once and then the event loop until the window closes.
//
// Optional arguments (an addition for scripts, screenshots and the desktop's file association):
//   shewhart [CARD.crd2 | OLD.crd] [--tab=N] [--size=WxH] [--screenshot=FILE.png]
//   shewhart --version | -v | --help | -h
// A card file given is opened instead of the start step (an old binary card is imported);
// --screenshot saves a picture of the window with tab N (0 chart, 1 table, 2 conclusion) shown
// and exits. The version, the usage and a wrong option are answered before the application
// object exists, so that they need no display; a real start without one says so and exits.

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
#include <cstdlib>
#include <cstring>

namespace {

const char kUsage[] =
    "Использование:\n"
    "  shewhart [КАРТА.crd2 | СТАРАЯ.crd] [--tab=N] [--size=ШxВ] [--screenshot=ФАЙЛ.png]\n"
    "      открыть программу «Карты Шухарта» (с картой: открыть её, старую карту —\n"
    "      импортировать); --tab: показать вкладку N (0 — график, 1 — таблица,\n"
    "      2 — заключение); --size: размер окна; --screenshot: сохранить снимок окна\n"
    "      и выйти\n"
    "  shewhart --version | -v\n"
    "      показать версию\n"
    "  shewhart --help | -h\n"
    "      показать эту справку\n"
    "Работа без окна (расчёт, заполнение, отчёты): shewhart-cli --help\n";

// The program's own options with a value; anything else starting with "--" is unknown. Options
// with one dash other than -h and -v are Qt's own (-platform, -style…) and left to it.
bool isOwnValueOption(const char *arg)
{
    for (const char *name : {"--tab", "--size", "--screenshot"}) {
        const std::size_t n = std::strlen(name);
        if (std::strncmp(arg, name, n) == 0 && (arg[n] == '\0' || arg[n] == '='))
            return true;
    }
    return false;
}

// Answers --help, --version and a wrong option without a display; -1 when the program is to
// start.
int answerWithoutDisplay(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            std::fputs(SHEWHART_PROGRAM_NAME " " SHEWHART_BUILD_VERSION "\n", stdout);
            return 0;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strncmp(arg, "--", 2) == 0 && !isOwnValueOption(arg)) {
            std::fprintf(stderr, "shewhart: Неизвестный параметр: %s\n%s", arg, kUsage);
            return 1;
        }
    }
    return -1;
}

const char kNoDisplay[] =
    "shewhart: окно программы не открыть: нет графического дисплея (не заданы ни DISPLAY, ни "
    "WAYLAND_DISPLAY, ни QT_QPA_PLATFORM). Запустите программу в графическом сеансе; для работы "
    "без окна есть shewhart-cli.\n";

const char kNoDisplayReached[] =
    "shewhart: окно программы не открыть: графический дисплей недоступен. Запустите программу в "
    "графическом сеансе; для работы без окна есть shewhart-cli.\n";

// A display the toolkit would connect to: chosen by QT_QPA_PLATFORM, or X11 or Wayland named.
bool displayNamed()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// While the application object is made: a display that is named but cannot be reached ends the
// program with a message of its own instead of the toolkit's abort and its English lines; the
// toolkit's other messages of that moment are passed on once the object stands.
QtMessageHandler g_previousHandler = nullptr;
struct HeldMessage
{
    QtMsgType type;
    QString category;
    QString text;
};
QList<HeldMessage> g_heldMessages;
void startMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplayReached, stderr);
        std::_Exit(1);
    }
    g_heldMessages.append(
        {type, context.category ? QString::fromUtf8(context.category) : QString(), text});
}

void passHeldMessages()
{
    for (const HeldMessage &m : std::as_const(g_heldMessages)) {
        const QByteArray category = m.category.toUtf8();
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         category.isEmpty() ? nullptr : category.constData());
        if (g_previousHandler)
            g_previousHandler(m.type, context, m.text);
    }
    g_heldMessages.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int status = answerWithoutDisplay(argc, argv); status >= 0)
        return status;
#ifdef Q_OS_UNIX
    if (!displayNamed()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
#endif
    g_previousHandler = qInstallMessageHandler(startMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    passHeldMessages();
    // The name serves message boxes; no display name is set, as Qt would append it to every
    // window title, which already begins with the program's name.
    QApplication::setApplicationName(QStringLiteral(SHEWHART_PROGRAM_NAME));
    // Dates, month names and Qt's own widgets speak the language of the program's windows; the
    // decimal separator of numbers stays the system's (the card module reads it).
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setApplicationVersion(QStringLiteral(SHEWHART_BUILD_VERSION));
    InitShewhartResources(); // the help pages stand in for the help file
    // The desktop entry (Wayland matches windows to it) and the icon of the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral(SHEWHART_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/shewhart.svg")));

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("card"), QStringLiteral("файл карты"));
    const QCommandLineOption tabOption(QStringLiteral("tab"), QStringLiteral("вкладка"),
                                       QStringLiteral("N"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"), QStringLiteral("снимок окна"),
                                        QStringLiteral("FILE"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("размер окна"),
                                        QStringLiteral("WxH"));
    parser.addOptions({tabOption, sizeOption, shotOption});
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "shewhart: %s\n%s",
                     parser.unknownOptionNames().isEmpty()
                         ? "неверный вызов"
                         : qPrintable(QStringLiteral("Неизвестный параметр: ") +
                                      parser.unknownOptionNames().constFirst()),
                     kUsage);
        return 1;
    }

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
            card, parent, isNew || !card.CardIsLoaded ? QString() : card.Settings.LastCardFileName,
            newCard);
    };
    hooks.SettingsDialog = [&card](QWidget *parent) {
        TParamForm form(card, parent);
        form.exec();
    };
    const auto withHistory = [&] {
        reports.HistoryAppendix = window.ReportHistoryAction->isChecked();
    };
    hooks.PreviewPrint = [&](bool preview) {
        withHistory();
        reports.PreviewPrint(preview, &window);
    };
    hooks.VodkaPreviewPrint = [&](bool preview) {
        withHistory();
        reports.VodkaPreviewPrint(preview, &window);
    };
    hooks.GasPreviewPrint = [&](bool preview) {
        withHistory();
        reports.GasPreviewPrint(preview, &window);
    };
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
