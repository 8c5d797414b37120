#include "reports/report_text.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace report {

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
    return QFontMetricsF(font).height();
}

double textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QStringList breakLines(const QString &text, const QFont &font, double width, bool wordWrap)
{
    QStringList out;
    if (text.isEmpty())
        return out;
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
