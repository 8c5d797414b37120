/*
 * Gives each report Style its fixed StyleDef, the A4 page size in report units for the chosen
 * orientation, and name and text lookups over bands and pages for tests and exporters. The style
 * definitions are function-local statics handed out by reference, so every caller shares the same
 * objects.
 */
#include "reports/report_model.h"

#include <QPageSize>

namespace report {

namespace {
// The named colours of the forms: gray is 128, silver 192 (not Qt::gray, which is lighter).
const QColor Gray(128, 128, 128);
} // namespace

// Callers may keep the returned reference, since it points at a static; a value outside the enum
// falls through to the empty style: no fill, 12 px, not bold, no frame.
const StyleDef &styleDef(Style style)
{
    static const StyleDef none{};
    static const StyleDef topicHeader{std::nullopt, 16, true, Qt::black, FrameBottom, Gray, 0.5};
    static const StyleDef subTopicHeader{std::nullopt, 13, true, Qt::black, FrameNone, Gray, 0.5};
    static const StyleDef valueHeader{
        QColor(228, 228, 228), 12, true, Qt::black, FrameAll, Gray, 0.5};
    static const StyleDef value{QColor(Qt::white),     12, false, Qt::black, FrameAll,
                                QColor(192, 192, 192), 0.5};
    static const StyleDef valueFooter{
        QColor(192, 192, 192), 12, false, Qt::black, FrameAll, Gray, 0.5};
    // BigValue is the only style framed in teal and one unit wide; every other frame is gray or
    // silver at 0.5.
    static const StyleDef bigValue{QColor(192, 192, 192), 16, true, Qt::black, FrameAll,
                                   QColor(0, 128, 128),   1.0};
    switch (style) {
    case Style::None:
        return none;
    case Style::TopicHeader:
        return topicHeader;
    case Style::SubTopicHeader:
        return subTopicHeader;
    case Style::ValueHeader:
        return valueHeader;
    case Style::Value:
        return value;
    case Style::ValueFooter:
        return valueFooter;
    case Style::BigValue:
        return bigValue;
    }
    return none;
}

QString reportFontFamily()
{
    return QStringLiteral("Liberation Sans");
}

// The first cell of that name wins; null when the band has none.
const Cell *Band::cell(const QString &cellName) const
{
    for (const Cell &c : cells)
        if (c.name == cellName)
            return &c;
    return nullptr;
}

// Picture and gradient cells are skipped, so each entry is one text cell; empty texts still count.
QStringList Band::texts() const
{
    QStringList out;
    for (const Cell &c : cells)
        if (c.kind == CellKind::Text)
            out << c.text;
    return out;
}

// 210 mm is 210 / 25.4 * 96 ≈ 793.7 units and 297 mm ≈ 1122.5; landscape swaps them.
double PageSetup::pageWidth() const
{
    const double w = mmToUnits(210.0);
    const double h = mmToUnits(297.0);
    return orientation == QPageLayout::Portrait ? w : h;
}

double PageSetup::pageHeight() const
{
    const double w = mmToUnits(210.0);
    const double h = mmToUnits(297.0);
    return orientation == QPageLayout::Portrait ? h : w;
}

// The margins stay zero here because the painter places everything itself, shifting by marginLeft.
QPageLayout PageSetup::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The pointers point into the pages and stay valid only while the document is unchanged.
QList<const Band *> Document::bands(const QString &name) const
{
    QList<const Band *> out;
    for (const Page &p : pages)
        for (const Band &b : p.bands)
            if (b.name == name)
                out << &b;
    return out;
}

QStringList Document::allTexts() const
{
    QStringList out;
    for (const Page &p : pages)
        for (const Band &b : p.bands)
            out << b.texts();
    return out;
}

} // namespace report
