#pragma once
// The report layer's model: a report is laid out into pages of bands of cells before anything is
// painted, so that tests, the painter and every exporter read the same texts and geometry.
// Lengths are report units of 1/96 inch; font sizes are in pixels of that unit.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace report {

inline constexpr double UnitsPerInch = 96.0;
inline double mmToUnits(double mm)
{
    return mm / 25.4 * UnitsPerInch;
}

// The six styles of the report forms (plus None for plain texts).
enum class Style
{
    None,
    TopicHeader,
    SubTopicHeader,
    ValueHeader,
    Value,
    ValueFooter,
    BigValue
};

enum FrameSide
{
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

struct StyleDef
{
    std::optional<QColor> fill;
    int fontPx = 12;
    bool bold = false;
    QColor fontColor = Qt::black;
    int frame = FrameNone;
    QColor frameColor = QColor(128, 128, 128);
    double frameWidth = 0.5;
};
const StyleDef &styleDef(Style style);

// The font family for report texts: a metric-compatible replacement of Arial, named explicitly so
// that output does not depend on font matching.
QString reportFontFamily();

enum class CellKind
{
    Text,
    Picture,
    Gradient
};

struct Cell
{
    QString name; // the object's name in the form (a variable or component name), for lookups
    CellKind kind = CellKind::Text;
    double x = 0; // within the band
    double y = 0;
    double width = 0;
    double height = 0; // designed height; text cells grow to their text
    QString text;      // the printed text (page numbers filled in by the second pass)
    // The full value a number text shows rounded (NaN: none), for the spreadsheet exporters,
    // which write the value and show it in the text's format.
    double number = std::numeric_limits<double>::quiet_NaN();
    Style style = Style::None;
    int fontPx = 0;           // 0: the style's
    std::optional<bool> bold; // unset: the style's
    std::optional<QColor> fill;
    std::optional<int> frame;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = true;
    bool autoWidth = false; // width follows the text (one line)
    bool stretch = true;    // takes the band's height
    QImage picture;
    QColor gradientFrom;
    QColor gradientTo;

    QStringList lines; // the text broken into lines by the layout
};

struct Band
{
    QString name;
    double height = 0; // designed minimum; grows to the tallest cell
    QList<Cell> cells;
    double y = 0; // top on its page, set by pagination

    // Lookups for tests and exporters.
    const Cell *cell(const QString &cellName) const;
    QStringList texts() const;
};

struct PageSetup
{
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // A4 with the forms' margins.
    double marginLeft = mmToUnits(19.84375);
    double marginRight = mmToUnits(10.00125);
    double marginTop = mmToUnits(6.61458333);
    double marginBottom = mmToUnits(10.00125);

    double pageWidth() const;
    double pageHeight() const;
    double printableWidth() const { return pageWidth() - marginLeft - marginRight; }
    QPageLayout pageLayout() const; // A4, this orientation, no margins (we place everything)
};

struct Page
{
    QList<Band> bands;
};

struct Document
{
    QString title;
    PageSetup setup;
    QList<Page> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    // All bands of that name in print order, over every page.
    QList<const Band *> bands(const QString &name) const;
    // All printed texts of the document in print order (one entry per text cell).
    QStringList allTexts() const;
};

} // namespace report
