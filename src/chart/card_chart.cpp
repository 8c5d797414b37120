/*
 * Builds the control chart of a card on Qt Charts and keeps it in step with the card's
 * calculation. The constructor makes every series once, in drawing order: stage bands, then the
 * limit and zone lines and values, then the finding and rule marks. It attaches each one to one
 * bottom value axis and one left category axis. DrawCard fills the series, works out the home
 * range and shows it unless the view is zoomed. SetSpecialCauses, HighlightRun and
 * MarkCurrentSubGroup add marks over the drawn card and should follow DrawCard. Range changes
 * rebuild the value-axis labels and bottom tick interval, and the stored points and notes feed
 * PointTip.
 */
#include "chart/card_chart.h"

#include "card/card_data_module.h"
#include "card/card_rules.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Index into m_series; this holds because the enum's values run from 0 to ChartSeriesCount - 1 in
// declaration order.
constexpr int idx(TChartSeries id)
{
    return static_cast<int>(id);
}

struct SeriesLook
{
    // Name given to the series; the legend shows it when inLegend is true.
    const char16_t *title;
    // Whether the legend shows the series' marker while the series is visible; UpdateLegendMarkers
    // reads it.
    bool inLegend;
    QColor color;
    int width;
    const char16_t *zoneLetter; // zone lines carry their letter at both ends
};

const QColor ZoneGrey(128, 128, 128);
const QColor LimitRed(255, 0, 0);
const QColor CentreGreen(0, 128, 0);
const QColor WarningBlue(0, 0, 255);
const QColor EtalonGreen(0, 128, 0);
const QColor WarningOrange(255, 140, 0);
const QColor RuleRed(190, 0, 0);
const QColor BandBlue(120, 170, 255, 60);

// Fixed look of each series, read both when the series is built and on every legend update, so a
// colour changed here also changes the legend label colour.
SeriesLook lookOf(TChartSeries id)
{
    switch (id) {
    case TChartSeries::A1S:
        return {u"A1", false, ZoneGrey, 2, u"A"};
    case TChartSeries::B1S:
        return {u"B1", false, ZoneGrey, 2, u"B"};
    case TChartSeries::C1S:
        return {u"C1", false, ZoneGrey, 2, u"C"};
    case TChartSeries::A2S:
        return {u"A2", false, ZoneGrey, 2, u"A"};
    case TChartSeries::B2S:
        return {u"B2", false, ZoneGrey, 2, u"B"};
    case TChartSeries::C2S:
        return {u"C2", false, ZoneGrey, 2, u"C"};
    case TChartSeries::ValueSeries:
        return {u"X", true, Qt::black, 2, nullptr};
    case TChartSeries::LCLSeries:
        return {u"LCL", true, LimitRed, 3, nullptr};
    case TChartSeries::CLSeries:
        return {u"CL", true, CentreGreen, 2, nullptr};
    case TChartSeries::UCLSeries:
        return {u"UCL", true, LimitRed, 3, nullptr};
    case TChartSeries::UCLPSeries:
        return {u"UCL_пр", true, WarningBlue, 2, nullptr};
    case TChartSeries::LCLPSeries:
        return {u"LCL_пр", true, WarningBlue, 2, nullptr};
    case TChartSeries::MarkSeries:
        return {u"", false, Qt::yellow, 1, nullptr};
    }
    // Reached only for a value outside the enum: an unnamed, black, one-pixel line with no legend
    // entry.
    return {u"", false, Qt::black, 1, nullptr};
}

// A "nice" step (1, 2 or 5 times a power of ten) giving about `ticks` intervals over `span`.
double niceStep(double span, int ticks)
{
    // Written as !(span > 0) so that a NaN span, like a zero or negative one, gets step 1 instead
    // of NaN.
    if (!(span > 0) || ticks < 1)
        return 1;
    const double raw = span / ticks;
    // Example: span 0.13 over 8 ticks gives raw 0.01625, mag 0.01, norm 1.625, rounded up to 2, so
    // the step is 0.02; span 37 over 8 gives raw 4.625, norm 4.625 and step 5.
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    double nice = 10;
    if (norm <= 1)
        nice = 1;
    else if (norm <= 2)
        nice = 2;
    else if (norm <= 5)
        nice = 5;
    return nice * mag;
}

QFont pixelFont(int px, bool bold = false)
{
    QFont f;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

} // namespace

TCardChart::TCardChart()
{
    setTitle(QString());
    setTitleFont(pixelFont(12));
    setMargins(QMargins(25, 15, 20, 0));
    setBackgroundRoundness(0);
    setDropShadowEnabled(false);
    SetStandardBackground();

    // The bands of the reference periods come first, so that every line and point is drawn over
    // them; a few are made once and reused (more stages than that show no band of their own).
    for (int i = 0; i < ReferenceBandCount; ++i) {
        // Both edge lines are owned by the chart; each band's edges are filled in later by
        // DrawStageLines, and the band stays hidden until then.
        auto *band = new QAreaSeries(new QLineSeries(this), new QLineSeries(this));
        band->setName(QStringLiteral("Опорный период"));
        band->setColor(BandBlue);
        band->setBorderColor(Qt::transparent);
        band->setPen(Qt::NoPen);
        band->setVisible(false);
        addSeries(band);
        m_bandPool.append(band);
    }
    // One series per enum value, added in enum order, so a later entry such as UCLSeries is drawn
    // over the zone lines and the values.
    for (int i = 0; i < ChartSeriesCount; ++i) {
        const auto id = static_cast<TChartSeries>(i);
        const SeriesLook look = lookOf(id);
        QXYSeries *s = nullptr;
        // The current-subgroup marker is the only member of m_series that is a scatter series;
        // every other member is a line.
        if (id == TChartSeries::MarkSeries) {
            auto *mark = new QScatterSeries(this);
            mark->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
            mark->setMarkerSize(5);
            mark->setColor(Qt::yellow);
            mark->setBorderColor(Qt::black);
            s = mark;
        } else {
            auto *line = new QLineSeries(this);
            QPen pen(look.color, look.width);
            pen.setCapStyle(Qt::FlatCap);
            line->setPen(pen);
            if (id == TChartSeries::ValueSeries) {
                line->setPointsVisible(true);
                line->setMarkerSize(6);
            }
            if (look.zoneLetter) {
                // A format with no point tags prints the letter itself at every point of the zone
                // line, so each stage's segment shows it at both of its ends.
                line->setPointLabelsFormat(QString::fromUtf16(look.zoneLetter));
                line->setPointLabelsVisible(true);
                line->setPointLabelsClipping(false);
                line->setPointLabelsColor(Qt::black);
                line->setPointLabelsFont(pixelFont(12, true));
            }
            s = line;
        }
        s->setName(QString::fromUtf16(look.title));
        // Filled for every index 0 … ChartSeriesCount - 1, so Series() never returns null once
        // construction is done.
        m_series[static_cast<std::size_t>(i)] = s;
        addSeries(s);
    }

    // Drawn over every series above: the special-cause marks and the rings of a chosen run.
    auto *run = new QScatterSeries(this);
    run->setName(QStringLiteral("Серия"));
    run->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    run->setMarkerSize(16);
    run->setColor(Qt::transparent);
    run->setBorderColor(QColor(255, 128, 0));
    run->setPen(QPen(QColor(255, 128, 0), 2));
    run->setVisible(false);
    m_runSeries = run;
    auto *causes = new QScatterSeries(this);
    causes->setName(QStringLiteral("Особые причины"));
    causes->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    causes->setMarkerSize(13);
    causes->setColor(QColor(255, 0, 255));
    causes->setBorderColor(Qt::black);
    causes->setVisible(false);
    m_causeSeries = causes;
    // The Westgard rules: a rejection as a dark red square around the point, a warning as an
    // orange ring; the words are in the line above the chart (the legend has no room for them)
    // and in the tips.
    auto *reject = new QScatterSeries(this);
    reject->setName(QStringLiteral("Отбраковка по правилам"));
    reject->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    reject->setMarkerSize(19);
    reject->setColor(Qt::transparent);
    reject->setBorderColor(RuleRed);
    reject->setPen(QPen(RuleRed, 3));
    reject->setVisible(false);
    m_rejectSeries = reject;
    auto *warn = new QScatterSeries(this);
    warn->setName(QStringLiteral("Предупреждение 1-2s"));
    warn->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    warn->setMarkerSize(18);
    warn->setColor(Qt::transparent);
    warn->setBorderColor(WarningOrange);
    warn->setPen(QPen(WarningOrange, 3));
    warn->setVisible(false);
    m_warnSeries = warn;
    // Added last, so the rule rejection squares are drawn over every other series, including the
    // run rings and finding triangles.
    addSeries(run);
    addSeries(causes);
    addSeries(warn);
    addSeries(reject);

    m_axisX = new QValueAxis(this);
    m_axisX->setTitleText(QStringLiteral("Подгруппа"));
    m_axisX->setLabelFormat(QStringLiteral("%.0f"));
    m_axisX->setTickType(QValueAxis::TicksDynamic);
    // With anchor 1 the ticks fall on subgroup numbers 1, 1 + step, 1 + 2·step and so on, not on
    // multiples of the step.
    m_axisX->setTickAnchor(1);
    m_axisX->setTickInterval(1);
    m_axisX->setMinorTickCount(0);
    // A category axis used as a value axis: its labels are categories whose end values are the
    // tick positions, and RebuildValueAxisLabels rebuilds them on each range change.
    m_axisY = new QCategoryAxis(this);
    m_axisY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QFont yTitle = m_axisY->titleFont();
    yTitle.setBold(true);
    m_axisY->setTitleFont(yTitle);
    const QPen gridPen(QColor(128, 128, 128), 1, Qt::DotLine);
    // Both axes share the dotted grey grid and black line, labels and title.
    for (QAbstractAxis *axis :
         {static_cast<QAbstractAxis *>(m_axisX), static_cast<QAbstractAxis *>(m_axisY)}) {
        axis->setGridLinePen(gridPen);
        axis->setLinePen(QPen(Qt::black, 1));
        axis->setLabelsColor(Qt::black);
        axis->setTitleBrush(Qt::black);
    }
    addAxis(m_axisX, Qt::AlignBottom);
    addAxis(m_axisY, Qt::AlignLeft);
    for (QXYSeries *s : m_series) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }
    for (QAreaSeries *band : m_bandPool) {
        band->attachAxis(m_axisX);
        band->attachAxis(m_axisY);
    }
    for (QXYSeries *s : {m_runSeries, m_causeSeries, m_warnSeries, m_rejectSeries}) {
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }
    // Any change of the value range, by zoom or setRange, rebuilds the tick labels for the new
    // range.
    connect(m_axisY, &QValueAxis::rangeChanged, this, [this] { RebuildValueAxisLabels(); });
    // Any change of the bottom range picks a tick interval for the new span, which may be narrower
    // or wider.
    connect(m_axisX, &QValueAxis::rangeChanged, this, [this] { RebuildBottomTicks(); });

    legend()->setVisible(true);
    legend()->setAlignment(Qt::AlignBottom);
    legend()->setFont(pixelFont(13));
    legend()->setBackgroundVisible(false);
    // Sets marker visibility once the markers exist, that is after every addSeries call above.
    UpdateLegendMarkers();
    // Home range is still its default 0 … 1 here, so an empty chart has axes and labels before any
    // card is drawn.
    ApplyHomeRange();
}

TCardChart::~TCardChart() = default;

void TCardChart::SetStandardBackground()
{
    // Object-bounding coordinates make 0 … 1 run across the whole chart width, whatever its size.
    QLinearGradient g(0, 0, 1, 0);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, QColor(233, 233, 233));
    g.setColorAt(1, QColor(234, 234, 234));
    setBackgroundBrush(g);
    setBackgroundPen(Qt::NoPen);
    setPlotAreaBackgroundVisible(false);
}

void TCardChart::SetBackgroundColor(const QColor &color)
{
    setBackgroundBrush(color);
    setBackgroundPen(Qt::NoPen);
}

QXYSeries *TCardChart::Series(TChartSeries id) const
{
    return m_series[static_cast<std::size_t>(idx(id))];
}

QList<QPointF> TCardChart::Points(TChartSeries id) const
{
    return Series(id)->points();
}

bool TCardChart::IsActive(TChartSeries id) const
{
    return Series(id)->isVisible();
}

bool TCardChart::InLegend(TChartSeries id) const
{
    // A series without a marker counts as not in the legend; only the first marker is checked.
    const QList<QLegendMarker *> markers = legend()->markers(Series(id));
    return !markers.isEmpty() && markers.first()->isVisible();
}

QColor TCardChart::PointStateColor(TPointState AState)
{
    // Action state takes precedence: a state that is both action and warning is red.
    if (IsActionState(AState))
        return LimitRed;
    if (IsWarningState(AState))
        return WarningOrange;
    return {};
}

QColor TCardChart::PointColor(TChartSeries id, int index) const
{
    QXYSeries *s = Series(id);
    // A point without its own colour in the configuration reports the series colour.
    const auto config = s->pointConfiguration(index);
    const auto it = config.find(QXYSeries::PointConfiguration::Color);
    if (it != config.end())
        return it->value<QColor>();
    return s->color();
}

QString TCardChart::Title(TChartSeries id) const
{
    return Series(id)->name();
}

QString TCardChart::ValueAxisTitle() const
{
    return m_valueAxisTitle;
}

QString TCardChart::BottomAxisTitle() const
{
    return m_axisX->titleText();
}

// Label texts only, in their order on the axis; the tick values are the categories' end values.
QStringList TCardChart::ValueAxisLabels() const
{
    return m_axisY->categoriesLabels();
}

void TCardChart::SetActive(TChartSeries id, bool active)
{
    Series(id)->setVisible(active);
}

// Must run after any change of series visibility or of m_referenceBands, because marker visibility
// and the title line are derived from them; each public setter here calls it.
void TCardChart::UpdateLegendMarkers()
{
    for (int i = 0; i < ChartSeriesCount; ++i) {
        const auto id = static_cast<TChartSeries>(i);
        const SeriesLook look = lookOf(id);
        QXYSeries *s = Series(id);
        for (QLegendMarker *m : legend()->markers(s)) {
            // Hidden series lose their legend entry, so a limit switched off by the card leaves no
            // label.
            m->setVisible(look.inLegend && s->isVisible());
            m->setLabelBrush(look.color);
        }
    }
    for (QLegendMarker *m : legend()->markers(m_runSeries))
        m->setVisible(false);
    for (QLegendMarker *m : legend()->markers(m_causeSeries)) {
        m->setVisible(m_causeSeries->isVisible());
        m->setLabelBrush(Qt::black);
    }
    // Bands and rule marks never have legend entries; the title line explains them instead.
    QList<QAbstractSeries *> unlisted;
    for (QAreaSeries *band : m_bandPool)
        unlisted << band;
    unlisted << m_warnSeries << m_rejectSeries;
    for (QAbstractSeries *s : unlisted) {
        for (QLegendMarker *m : legend()->markers(s))
            m->setVisible(false);
    }
    // What the rule marks and the bands mean, above the chart while any is shown.
    QStringList keys;
    const auto key = [&keys](const QColor &colour, const QString &text) {
        // Only red, green and blue go into the colour name; the words are set in that colour in
        // the rich-text title.
        keys << QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(QColor(colour.red(), colour.green(), colour.blue()).name(), text);
    };
    if (m_rejectSeries->isVisible())
        key(RuleRed, QStringLiteral("□ отбраковка"));
    if (m_warnSeries->isVisible())
        key(WarningOrange, QStringLiteral("○ предупреждение 1-2s"));
    if (!m_referenceBands.isEmpty())
        key(QColor(70, 110, 200), QStringLiteral("▮ опорный период"));
    // With nothing to explain, the title is empty and takes no text line above the plot.
    setTitle(keys.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
}

void TCardChart::DrawCard(const TCardDataModule &card)
{
    m_locale = card.FormatLocale;
    // A negative count gives 0 and a count above MaxSubGroups is cut down, so every loop below
    // stays within the card's points.
    const int n = std::clamp(card.CalcData.SubGroupCount, 0, MaxSubGroups);
    const TLimitSeriesActive active = LimitSeriesActive(card);

    // Points stand at their subgroups' numbers in the card; the limits run from the first to
    // the last (with no point: from 1 to 0, nothing to see). A limit that is not a number is
    // no line.
    const double first = n >= 1 ? PointSubGroupNumber(card, 1) : 1;
    const double last = n >= 1 ? PointSubGroupNumber(card, n) : 0;
    // Example: UCL 12.5 with points numbered 1 … 20 gives the segment (1, 12.5)–(20, 12.5); a NaN
    // or infinite limit gives an empty series.
    auto line = [first, last](double value) {
        if (!std::isfinite(value))
            return QList<QPointF>{};
        return QList<QPointF>{QPointF(first, value), QPointF(last, value)};
    };

    // The values are cleared first and set at the end, after the stage lines, from the finite
    // points only.
    Series(TChartSeries::ValueSeries)->clear();
    Series(TChartSeries::LCLSeries)->replace(line(card.LCL));
    Series(TChartSeries::CLSeries)->replace(line(card.CL));
    Series(TChartSeries::UCLSeries)->replace(line(card.UCL));
    Series(TChartSeries::LCLPSeries)->clear();

    const std::pair<TChartSeries, double> zones[] = {
        {TChartSeries::A1S, card.A1Zone}, {TChartSeries::B1S, card.B1Zone},
        {TChartSeries::C1S, card.C1Zone}, {TChartSeries::A2S, card.A2Zone},
        {TChartSeries::B2S, card.B2Zone}, {TChartSeries::C2S, card.C2Zone},
    };
    // Every zone line is shown or hidden together, by the single Zones flag.
    for (const auto &[id, value] : zones) {
        Series(id)->replace(line(value));
        SetActive(id, active.Zones);
    }

    SetActive(TChartSeries::LCLSeries, active.LCL);
    SetActive(TChartSeries::UCLSeries, active.UCL);
    SetActive(TChartSeries::LCLPSeries, active.LCLP);
    SetActive(TChartSeries::UCLPSeries, active.UCLP);
    SetActive(TChartSeries::CLSeries, active.CL);
    SetActive(TChartSeries::ValueSeries, true);

    // The warning lines are filled after their visibility is set; the order does not change what
    // is drawn.
    Series(TChartSeries::LCLPSeries)->replace(line(card.LCL_P));
    Series(TChartSeries::UCLPSeries)->replace(line(card.UCL_P));
    // With stages, the flat lines just set are replaced by stepped ones; without stages they stay
    // as they are.
    DrawStageLines(card);

    // Every point, with or without a value, for the tips; the series gets those with a value
    // (a point that has none is no point to draw, wherever it stands).
    QList<QPointF> values;
    values.reserve(n);
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
    m_points.clear();
    m_pointNotes.clear();
    // k runs over calculation points 1 … n, while x is the subgroup number, so x can skip values
    // where subgroups are switched off.
    for (int k = 1; k <= n; ++k) {
        const QPointF point(PointSubGroupNumber(card, k), PointValue(card, k));
        // A point beyond a limit stands out: red beyond an action limit, orange beyond a
        // warning limit; otherwise green inside the standard range.
        const QString note = card.GetPrim(k);
        const QString rules = cardrules::NoteAt(card.RuleResult, k);
        m_points.append(point);
        // The newline is put in only when both the note and the rule text are there; otherwise the
        // one present (or nothing) is kept.
        m_pointNotes.append(note.isEmpty() || rules.isEmpty() ? QString(note + rules)
                                                              : QString(note + u'\n' + rules));
        if (!std::isfinite(point.y()))
            continue;
        // The configuration key is the point's index in the value series, not k: after a skipped
        // point without a value the two differ.
        const int index = int(values.size());
        values.append(point);
        // The colour comes from the point's state, never from the words of its note.
        if (const QColor beyond = PointStateColor(card.PointState(k)); beyond.isValid())
            colours.insert(index, {{QXYSeries::PointConfiguration::Color, beyond},
                                   {QXYSeries::PointConfiguration::Size, 9.0}});
        else if (card.CalcData.Data[k].Etalon)
            colours.insert(index, {{QXYSeries::PointConfiguration::Color, EtalonGreen}});
    }
    QXYSeries *valueSeries = Series(TChartSeries::ValueSeries);
    // Old per-point colours are cleared before the new points go in, so no colour is left on a
    // point at a reused index.
    valueSeries->clearPointsConfiguration();
    valueSeries->replace(values);
    if (!colours.isEmpty())
        valueSeries->setPointsConfiguration(colours);

    // Marks of the last drawing belong to the values they were made for.
    m_causeSeries->clear();
    // Marks from the last card would stand at wrong places, so they are cleared here;
    // SetSpecialCauses and HighlightRun draw them again.
    m_causeSeries->setVisible(false);
    m_rejectSeries->clear();
    m_rejectSeries->setVisible(false);
    m_warnSeries->clear();
    m_warnSeries->setVisible(false);
    m_causeTips.clear();
    m_runSeries->clear();
    m_runSeries->setVisible(false);
    // Runs after every SetActive above, so the legend matches what is shown.
    UpdateLegendMarkers();

    // The full view: every point of every shown series, 10 pixels of air above and below.
    // Only numbers count: a range begun from a value that is none would take no other.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    // Only visible series count; the current-subgroup marker and the bands never widen the view.
    for (int i = 0; i < ChartSeriesCount; ++i) {
        QXYSeries *s = m_series[static_cast<std::size_t>(i)];
        if (!s->isVisible() || static_cast<TChartSeries>(i) == TChartSeries::MarkSeries)
            continue;
        for (const QPointF &p : s->points()) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
            if (!any) {
                minX = maxX = p.x();
                minY = maxY = p.y();
                any = true;
            } else {
                minX = std::min(minX, p.x());
                maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y());
                maxY = std::max(maxY, p.y());
            }
        }
    }
    // Points without values still have their places: the view spans them.
    for (const QPointF &p : std::as_const(m_points)) {
        // Points without a value still widen x; if no series gave a point, y starts from 0 so the
        // view has a value range.
        if (!any) {
            minX = maxX = p.x();
            minY = maxY = 0;
            any = true;
        }
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
    }
    // Nothing at all to show: x runs from 0 to 1.
    if (!any) {
        minX = 0;
        maxX = 1;
    }
    // Example: a single point at x = 5 gives 4.5 … 5.5 before the air is added.
    if (maxX - minX < 1) {
        minX -= 0.5;
        maxX += 0.5;
    }
    const double spanX = maxX - minX;
    // Room for the whole circle of the first and last point.
    const double airX = std::max(spanX * 0.01, 0.3);
    m_homeMinX = minX - airX;
    m_homeMaxX = maxX + airX;
    double spanY = maxY - minY;
    // A flat set of values gets 10 % of its magnitude on each side, or 1 when all are 0: values
    // all 5 give 4.5 … 5.5.
    if (!(spanY > 0)) {
        const double pad = std::fabs(maxY) > 0 ? std::fabs(maxY) * 0.1 : 1.0;
        minY -= pad;
        maxY += pad;
        spanY = maxY - minY;
    }
    const double plotHeight = std::max(100.0, plotArea().height());
    // About 10 pixels at each end: span 10 and a 400-pixel plot give air 10·10/380 ≈ 0.26.
    const double air = spanY * 10.0 / std::max(plotHeight - 20.0, 50.0);
    m_homeMinY = minY - air;
    m_homeMaxY = maxY + air;
    // A zoomed view stays as it is; the new home range takes effect on UndoZoom.
    if (!isZoomed())
        ApplyHomeRange();
}

void TCardChart::ApplyHomeRange()
{
    // The interval is widened before setRange, so the axis never lays out a wide span at a narrow
    // interval; RebuildBottomTicks may narrow it again afterwards.
    WidenBottomTicksFor(m_homeMaxX - m_homeMinX);
    m_axisX->setRange(m_homeMinX, m_homeMaxX);
    m_axisY->setRange(m_homeMinY, m_homeMaxY);
    RebuildValueAxisLabels();
    RebuildBottomTicks();
}

void TCardChart::UndoZoom()
{
    if (isZoomed()) {
        // zoomReset changes the range too, so the interval is widened first, for the same reason
        // as in ApplyHomeRange.
        WidenBottomTicksFor(m_homeMaxX - m_homeMinX);
        zoomReset();
    }
    ApplyHomeRange();
}

void TCardChart::SetTitles(const TCardChartTitles &titles)
{
    // The title is drawn as rich text: a line break becomes <br>, the rest is escaped.
    m_valueAxisTitle = titles.ValueAxis;
    // The axis gets escaped rich text, while ValueAxisTitle returns the text as it was given.
    m_axisY->setTitleText(
        titles.ValueAxis.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    // The legend shows the series name, so the markers are updated after it.
    Series(TChartSeries::ValueSeries)->setName(titles.ValueSeries);
    UpdateLegendMarkers();
}

void TCardChart::MarkCurrentSubGroup(const TCardDataModule &card, int runningNumber)
{
    QXYSeries *mark = Series(TChartSeries::MarkSeries);
    mark->clear();
    const int n = std::clamp(card.CalcData.SubGroupCount, 0, MaxSubGroups);
    if (runningNumber >= 1 && n >= 1) {
        // A running number beyond the last point marks the last point.
        const int k = std::min(runningNumber, n);
        const double y = PointValue(card, k);
        if (std::isfinite(y))
            mark->append(PointSubGroupNumber(card, k), y);
    }
}

void TCardChart::SetSpecialCauses(const TCardDataModule &card,
                                  const std::vector<SpecialCauseFinding> &findings)
{
    m_causeTips.clear();
    QList<QPointF> points;
    const int n = std::clamp(card.CalcData.SubGroupCount, 0, MaxSubGroups);
    for (const SpecialCauseFinding &f : findings) {
        // Findings whose signal lies outside 1 … n are dropped entirely, tip included.
        if (f.Signal < 1 || f.Signal > n)
            continue;
        const int x = PointSubGroupNumber(card, f.Signal);
        const double y = PointValue(card, f.Signal);
        // Tips are keyed by the subgroup number as an int, so PointSubGroupNumber's result is
        // converted to int here.
        QStringList &tip = m_causeTips[x];
        // Only the first finding at a number adds a triangle; later ones only lengthen its tip. A
        // point without a value gets a tip but no triangle.
        if (tip.isEmpty() && std::isfinite(y))
            points.append(QPointF(x, y));
        tip << SpecialCauseText(card, f);
    }
    m_causeSeries->replace(points);
    m_causeSeries->setVisible(!points.isEmpty());
    // Must follow the clearing of m_causeTips above, because SetRuleMarks appends to the tips
    // without clearing them; rule texts come after finding texts.
    SetRuleMarks(card);
    UpdateLegendMarkers();
}

void TCardChart::SetRuleMarks(const TCardDataModule &card)
{
    QList<QPointF> rejections;
    QList<QPointF> warnings;
    const int n = std::clamp(card.CalcData.SubGroupCount, 0, MaxSubGroups);
    // Only a mark whose signal equals the previous mark's is skipped, so marks grouped by point
    // give one square or ring per point.
    int last = 0;
    for (const cardrules::TRuleMark &m : card.RuleResult.Marks) {
        if (m.Signal < 1 || m.Signal > n)
            continue;
        // Tips and marks stand where the point does: at its subgroup's number.
        const int x = PointSubGroupNumber(card, m.Signal);
        m_causeTips[x] << m.Text;
        if (m.Signal == last)
            continue;
        last = m.Signal;
        const double y = PointValue(card, m.Signal);
        if (!std::isfinite(y))
            continue;
        // One mark a point: a rejection wins over a warning.
        const auto at = card.RuleResult.At(m.Signal);
        // The first entry the card gives for the point decides the kind of mark; this relies on At
        // returning at least one entry for a signal that has a mark.
        const bool rejected = at.front()->Severity == westgard::TSeverity::Rejection;
        (rejected ? rejections : warnings).append(QPointF(x, y));
    }
    m_rejectSeries->replace(rejections);
    m_rejectSeries->setVisible(!rejections.isEmpty());
    m_warnSeries->replace(warnings);
    m_warnSeries->setVisible(!warnings.isEmpty());
}

void TCardChart::DrawStageLines(const TCardDataModule &card)
{
    // All bands are hidden and the shown list emptied first, so a card with fewer stages leaves no
    // band from the last drawing.
    for (QAreaSeries *band : m_bandPool)
        band->setVisible(false);
    m_referenceBands.clear();
    // Without stages the flat lines that DrawCard set stay in place.
    if (card.StageResult.empty())
        return;
    const int n = std::clamp(card.CalcData.SubGroupCount, 0, MaxSubGroups);
    // Stages count the calculation's points; the axis shows the subgroups' numbers, which
    // skip the switched-off ones. A stage spans half a step beyond its first and last point.
    const double left = n >= 1 ? PointSubGroupNumber(card, 1) : 1;
    const double right = n >= 1 ? PointSubGroupNumber(card, n) : 1;
    // Points are clamped into 1 … n, and the half step is held inside the first and last subgroup.
    // Example: a stage on subgroups 3 … 7 spans 2.5 … 7.5, while a stage starting at subgroup 1
    // starts at 1, not 0.5.
    const auto from = [&](int k) {
        return std::max(left, PointSubGroupNumber(card, std::clamp(k, 1, std::max(n, 1))) - 0.5);
    };
    const auto to = [&](int k) {
        return std::min(right, PointSubGroupNumber(card, std::clamp(k, 1, std::max(n, 1))) + 0.5);
    };
    // Each stage adds a level segment; consecutive stages are joined by the vertical jump between
    // their segments, which gives the stepped line.
    const auto steps = [&](double stages::TLimitSet::*member) {
        QList<QPointF> points;
        for (const stages::TStageResult::TStage &s : card.StageResult.Stages) {
            if (s.FirstPoint < 1 || !s.Limits.Valid)
                continue;
            const double value = s.Limits.*member;
            // Stages with no first point or with invalid limits add nothing, so the line has a gap
            // over them.
            points.append(QPointF(from(s.FirstPoint), value));
            points.append(QPointF(to(s.LastPoint), value));
        }
        return points;
    };
    const std::pair<TChartSeries, double stages::TLimitSet::*> lines[] = {
        {TChartSeries::LCLSeries, &stages::TLimitSet::LCL},
        {TChartSeries::CLSeries, &stages::TLimitSet::CL},
        {TChartSeries::UCLSeries, &stages::TLimitSet::UCL},
        {TChartSeries::LCLPSeries, &stages::TLimitSet::LCL_P},
        {TChartSeries::UCLPSeries, &stages::TLimitSet::UCL_P},
        {TChartSeries::A1S, &stages::TLimitSet::A1Zone},
        {TChartSeries::B1S, &stages::TLimitSet::B1Zone},
        {TChartSeries::C1S, &stages::TLimitSet::C1Zone},
        {TChartSeries::A2S, &stages::TLimitSet::A2Zone},
        {TChartSeries::B2S, &stages::TLimitSet::B2Zone},
        {TChartSeries::C2S, &stages::TLimitSet::C2Zone},
    };
    // Each line's points are replaced whether or not the line is shown; visibility stays as
    // DrawCard set it.
    for (const auto &[id, member] : lines)
        Series(id)->replace(steps(member));
    // The reference period of each stage: a light band between its limits.
    for (const stages::TStageResult::TStage &s : card.StageResult.Stages) {
        // At most ReferenceBandCount stages get a band; later ones are skipped.
        if (s.RefFirstPoint < 1 || !s.Limits.Valid || m_referenceBands.size() >= m_bandPool.size())
            continue;
        // Bands are taken from the pool in order, so the shown list always holds its first
        // entries.
        QAreaSeries *band = m_bandPool[m_referenceBands.size()];
        const double x0 = from(s.RefFirstPoint);
        const double x1 = to(s.RefLastPoint);
        // Each band is shaded from the stage's LCL up to its UCL over its reference period.
        band->upperSeries()->replace({QPointF(x0, s.Limits.UCL), QPointF(x1, s.Limits.UCL)});
        band->lowerSeries()->replace({QPointF(x0, s.Limits.LCL), QPointF(x1, s.Limits.LCL)});
        band->setVisible(true);
        m_referenceBands.append(band);
    }
}

void TCardChart::HighlightRun(const TCardDataModule &card, int first, int last)
{
    const int n = std::clamp(card.CalcData.SubGroupCount, 0, MaxSubGroups);
    QList<QPointF> points;
    // The range is clipped to 1 … n, so first > last, or 0 and 0, gives no points and hides the
    // rings.
    for (int k = std::max(first, 1); k <= std::min(last, n); ++k) {
        const double y = PointValue(card, k);
        if (std::isfinite(y))
            points.append(QPointF(PointSubGroupNumber(card, k), y));
    }
    m_runSeries->replace(points);
    // Rings are shown only when some point in the run has a value.
    m_runSeries->setVisible(!points.isEmpty());
    UpdateLegendMarkers();
}

QString TCardChart::PointTip(double x) const
{
    if (m_points.isEmpty())
        return {};
    // The point nearest to x, by the subgroups' numbers.
    qsizetype k = 0;
    // Linear scan; on a tie the earlier point wins, since only a strictly nearer one replaces it.
    for (qsizetype i = 1; i < m_points.size(); ++i) {
        if (std::fabs(m_points[i].x() - x) < std::fabs(m_points[k].x() - x))
            k = i;
    }
    const QPointF &point = m_points[k];
    QString tip = QStringLiteral("Подгруппа %1: ").arg(qRound(point.x()));
    tip += std::isfinite(point.y())
               ? m_locale.toString(point.y(), 'g', 10)
               : QStringLiteral("нет значения (среднее подгруппы не больше нуля)");
    // value() returns an empty note when the index is past the notes.
    const QString &note = m_pointNotes.value(k);
    if (!note.isEmpty())
        tip += QLatin1Char('\n') + note;
    return tip;
}

QString TCardChart::SpecialCauseTip(int x) const
{
    // A number with no finding gives an empty tip.
    return m_causeTips.value(x).join(QLatin1Char('\n'));
}

void TCardChart::SetMarkVisible(bool visible)
{
    Series(TChartSeries::MarkSeries)->setVisible(visible);
    UpdateLegendMarkers();
}

bool TCardChart::MarkVisible() const
{
    return Series(TChartSeries::MarkSeries)->isVisible();
}

void TCardChart::SetValueAxisFormat()
{
    RebuildValueAxisLabels();
}

void TCardChart::RebuildValueAxisLabels()
{
    // A call that arrives while the labels are being replaced, such as one through the
    // rangeChanged connection, returns at once.
    if (m_rebuildingAxis)
        return;
    const double lo = m_axisY->min();
    const double hi = m_axisY->max();
    QStringList labels;
    QList<double> ticks;
    // About 8 intervals; the step is 1 when the range is empty or not a number, and then no labels
    // are made.
    const double step = niceStep(hi - lo, 8);
    if (hi > lo && step > 0 && std::isfinite(step)) {
        // Labels start at the first multiple of the step at or above the minimum. Example: range
        // −0.3 … 9.7 gives step 2 and labels 0, 2, 4, 6, 8.
        double v = std::ceil(lo / step) * step;
        for (int guard = 0; v <= hi + step * 1e-9 && guard < 100; ++guard, v += step) {
            // A value within a billionth of a step of zero is drawn as 0, so −0 or a small
            // rounding residue is never shown.
            const double tick = std::fabs(v) < step * 1e-9 ? 0.0 : v;
            const QString text = ValueAxisLabelText(tick, m_locale);
            // Two ticks whose text comes out the same would be one category; the first is kept and
            // the second dropped.
            if (!labels.contains(text)) {
                labels << text;
                ticks << tick;
            }
        }
    }
    // Each label taken off or put on lays the axis out again: labels that stay are left alone.
    const QStringList current = m_axisY->categoriesLabels();
    // The labels, their end values and the start value must all match for nothing to be rebuilt.
    bool same = current == labels && m_axisY->startValue() == lo;
    for (qsizetype i = 0; same && i < labels.size(); ++i)
        same = m_axisY->endValue(labels[i]) == ticks[i];
    if (same)
        return;
    // Removing and appending happen with the guard set, so the axis is laid out from the full new
    // list.
    m_rebuildingAxis = true;
    for (const QString &label : current)
        m_axisY->remove(label);
    m_axisY->setStartValue(lo);
    for (qsizetype i = 0; i < labels.size(); ++i)
        m_axisY->append(labels[i], ticks[i]);
    m_rebuildingAxis = false;
}

namespace {

double bottomTickStep(double span)
{
    // About 12 intervals, never less than 1 and rounded to a whole number: a span of 1000.6 gives
    // 100, a span of 5 gives 1.
    return std::round(std::max(1.0, niceStep(span, 12)));
}

} // namespace

void TCardChart::RebuildBottomTicks()
{
    // Set only on change, because a new interval makes the axis lay out its labels again.
    const double step = bottomTickStep(m_axisX->max() - m_axisX->min());
    if (step != m_axisX->tickInterval())
        m_axisX->setTickInterval(step);
}

// The axis lays its labels out as soon as its range changes, with the tick interval it has
// then: a card of 1000 subgroups shown at the interval of a card of a few would make a label
// for every subgroup. A wider span gets its wider interval before its range.
void TCardChart::WidenBottomTicksFor(double ASpan)
{
    // Only widens; narrowing is left to RebuildBottomTicks once the new range is in place.
    const double step = bottomTickStep(ASpan);
    if (step > m_axisX->tickInterval())
        m_axisX->setTickInterval(step);
}
