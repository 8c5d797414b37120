// The floor of the program's start in bench_window.sh: an empty main window of the program's
// size in a process that loads the same Qt libraries (widgets, charts, printing, SVG) and
// nothing of the program, grabbed and saved 1.5 s after it is shown as `shewhart --screenshot`
// does. What no Qt Widgets program can spare: the libraries' loading, the display connection,
// the fonts and style, one window shown and painted.
//
//   bench_qt_floor [--screenshot=FILE.png]

#include <QApplication>
#include <QChart>
#include <QMainWindow>
#include <QPrintDialog>
#include <QSvgRenderer>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The libraries stay linked as the program has them, though nothing of them is made.
    const void *volatile keep[] = {&QChart::staticMetaObject, &QPrintDialog::staticMetaObject,
                                   &QSvgRenderer::staticMetaObject};
    (void)keep;
    QString shot;
    for (const QString &arg : QApplication::arguments()) {
        if (arg.startsWith(QStringLiteral("--screenshot=")))
            shot = arg.mid(13);
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(1015, 799);
    window.show();
    if (!shot.isEmpty()) {
        QTimer::singleShot(1500, &window, [&window, shot] {
            if (!window.grab().save(shot))
                std::fprintf(stderr, "bench_qt_floor: cannot write %s\n", qPrintable(shot));
            window.close();
        });
    }
    return app.exec();
}
