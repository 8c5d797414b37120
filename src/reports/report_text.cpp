#include "reports/report_text.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

namespace report {

namespace {

// Metrics of the few fonts a report uses, made once: a long table measures thousands of cells.
QHash<QString, QFontMetricsF> &metricsCache()
{
    static QHash<QString, QFontMetricsF> cache;
    return cache;
}

// The fonts go with the application, before Qt's font database does.
void clearMetricsCache()
{
    metricsCache().clear();
}

const QFontMetricsF &metrics(const QFont &font)
{
    QHash<QString, QFontMetricsF> &cache = metricsCache();
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.isEmpty())
            qAddPostRoutine(clearMetricsCache);
        it = cache.insert(key, QFontMetricsF(font));
    }
    return it.value();
}

} // namespace

QFont cellFont(const Cell &cell)
{
    const StyleDef &st = styleDef(cell.style);
    QFont font(reportFontFamily());
    font.setPixelSize(cell.fontPx > 0 ? cell.fontPx : st.fontPx);
    font.setBold(cell.bold.value_or(st.bold));
    // Unhinted metrics scale linearly, so a page measured at 96 dpi paints the same lines on a
    // 1200 dpi printer or PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

double lineHeight(const QFont &font)
{
    return metrics(font).height();
}

double textWidth(const QFont &font, const QString &text)
{
    return metrics(font).horizontalAdvance(text);
}

QStringList breakLines(const QString &text, const QFont &font, double width, bool wordWrap)
{
    QStringList out;
    if (text.isEmpty())
        return out;
    // Most cells hold one short line.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
        (!wordWrap || textWidth(font, text) <= width))
        return QStringList{text};
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        if (!wordWrap || para.isEmpty()) {
            out << para;
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(1.0, width));
            QString piece = para.mid(line.textStart(), line.textLength());
            while (piece.endsWith(QLatin1Char(' ')))
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out;
}

} // namespace report
