// The paged line chart, the depth effect and the item charts.
#include "framework/PagedChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QGraphicsDropShadowEffect>
#include <QHorizontalStackedBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Counts and amounts are whole numbers: over a small range, fewer ticks so that no two ticks
// show the same rounded label (0, 1, 1, 2).
void setWholeRange(QValueAxis* axis, double lo, double hi)
{
    axis->setRange(lo, hi);
    axis->setTickCount(5);
    axis->applyNiceNumbers();
    if (axis->max() - axis->min() < axis->tickCount() - 1) {
        const double bottom = std::floor(axis->min()), top = std::max(std::ceil(axis->max()), bottom + 1);
        axis->setRange(bottom, top);
        axis->setTickCount(int(top - bottom) + 1);
    }
}

} // namespace

QColor chartColour(int index)
{
    static const QColor colours[] = {QColor(0x1F, 0x5F, 0xD0), QColor(0xD0, 0x2A, 0x2A), QColor(0x2E, 0x9E, 0x3E),
                                     QColor(0xF0, 0x8C, 0x00), QColor(0x8E, 0x44, 0xAD), QColor(0x00, 0x9C, 0xA6),
                                     QColor(0xC0, 0x39, 0x7E), QColor(0x7F, 0x8C, 0x1D), QColor(0x6D, 0x4C, 0x41),
                                     QColor(0x45, 0x5A, 0x64)};
    constexpr int n = int(std::size(colours));
    return colours[((index % n) + n) % n];
}

QString periodLabel(const QString& key)
{
    if (key.size() == 7) // a month shows without its leading zero
        return key.left(4) + QLatin1Char('/') + QString::number(key.mid(5).toInt());
    QString out = key;
    return out.replace(QLatin1Char('-'), QLatin1Char('/'));
}

namespace ItemCharts {

void setDepth(QChart* chart, int depth)
{
    if (depth <= 0) {
        chart->setGraphicsEffect(nullptr);
        return;
    }
    // The chart's own background would cast one square shade; the view paints the white instead.
    chart->setBackgroundVisible(false);
    auto* shade = qobject_cast<QGraphicsDropShadowEffect*>(chart->graphicsEffect());
    if (!shade) {
        shade = new QGraphicsDropShadowEffect;
        chart->setGraphicsEffect(shade);
    }
    const qreal offset = 1 + depth / 6.0;
    shade->setOffset(offset, offset);
    shade->setBlurRadius(depth / 3.0);
    shade->setColor(QColor(0, 0, 0, 90));
}

} // namespace ItemCharts

PagedChart::PagedChart(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setBackgroundBrush(Qt::white);
    // Paging moves every point and label: repaint the whole chart, or traces of the old page stay.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    QChart* c = chart();
    c->setBackgroundVisible(false);
    c->legend()->setAlignment(Qt::AlignBottom);
    m_axisX = new QBarCategoryAxis(c);
    m_axisY = new QValueAxis(c);
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(m_axisX, Qt::AlignBottom);
    c->addAxis(m_axisY, Qt::AlignLeft);
    m_axisX->setLabelsAngle(-45); // whole dates fit under ten points
    m_axisX->setTruncateLabels(false);
}

int PagedChart::addSeries(const Style& style)
{
    auto* line = new QLineSeries(this);
    line->setName(style.name);
    QPen pen(style.colour);
    pen.setWidth(2);
    line->setPen(pen);
    line->setColor(style.colour);
    line->setPointsVisible(style.markers);
    if (style.markers)
        line->setMarkerSize(8);
    line->setPointLabelsFormat(QStringLiteral("@yPoint"));
    line->setPointLabelsClipping(false);
    line->setPointLabelsColor(style.colour.darker(130));
    auto* shade = new QLineSeries(this);
    QPen shadePen(QColor(0, 0, 0, 45));
    shadePen.setWidth(5);
    shade->setPen(shadePen);
    shade->setColor(QColor(0, 0, 0, 45));
    shade->setPointsVisible(style.markers);
    if (style.markers)
        shade->setMarkerSize(9);
    m_styles << style;
    m_lines << line;
    m_shades << shade;
    restack();
    render();
    return int(m_lines.size()) - 1;
}

// Every shade lies under every line: the chart draws its series in the order they were added.
void PagedChart::restack()
{
    for (QAbstractSeries* s : chart()->series())
        chart()->removeSeries(s);
    for (QLineSeries* s : m_shades + m_lines) {
        chart()->addSeries(s);
        s->attachAxis(m_axisX);
        s->attachAxis(m_axisY);
    }
    for (QLineSeries* s : m_shades)
        for (QLegendMarker* m : chart()->legend()->markers(s))
            m->setVisible(false);
    for (int i = 0; i < m_lines.size(); ++i)
        for (QLegendMarker* m : chart()->legend()->markers(m_lines[i]))
            connect(m, &QLegendMarker::clicked, this, [this, i] { setSeriesVisible(i, !isSeriesVisible(i)); });
}

void PagedChart::setSeriesName(int index, const QString& name)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_styles[index].name = name;
    m_lines[index]->setName(name);
}

void PagedChart::setSeriesVisible(int index, bool visible)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_styles[index].visible = visible;
    render();
}

void PagedChart::setPoints(const QStringList& labels, const QVector<QVector<double>>& values)
{
    m_labels = labels;
    m_values = values;
    m_first = std::max(0, pointCount() - m_pageSize);
    render();
}

void PagedChart::setPageSize(int points)
{
    m_pageSize = std::max(1, points);
    lastPage();
}

QStringList PagedChart::shownLabels() const
{
    return m_labels.mid(m_first, m_pageSize);
}

QVector<double> PagedChart::shownValues(int series) const
{
    QVector<double> out;
    const QVector<double> all = m_values.value(series);
    for (int i = m_first; i < std::min(pointCount(), m_first + m_pageSize); ++i)
        out << all.value(i, 0.0);
    return out;
}

void PagedChart::lastPage()
{
    m_first = std::max(0, pointCount() - m_pageSize);
    render();
}

// Pages step a whole page back or on; the first and the last page are always full when
// there are enough points, so a page never shows fewer points than it could.
void PagedChart::priorPage()
{
    m_first = std::max(0, m_first - m_pageSize);
    render();
}

void PagedChart::nextPage()
{
    m_first = std::min(m_first + m_pageSize, std::max(0, pointCount() - m_pageSize));
    render();
}

void PagedChart::setValueLabels(int series, bool on)
{
    if (series < 0 || series >= m_lines.size())
        return;
    m_styles[series].valueLabels = on;
    render();
}

void PagedChart::toggleValueLabels()
{
    const bool anyOff = std::any_of(m_styles.cbegin(), m_styles.cend(), [](const Style& s) { return !s.valueLabels; });
    for (Style& s : m_styles)
        s.valueLabels = anyOff;
    render();
}

void PagedChart::set3D(bool on)
{
    m_3d = on;
    render();
}

void PagedChart::setDepth(int percent)
{
    m_depth = percent;
    render();
}

void PagedChart::render()
{
    const QStringList labels = shownLabels();
    QList<QList<QPointF>> shaded(m_lines.size());
    double lo = 0, hi = 0;
    for (int s = 0; s < m_lines.size(); ++s) {
        QLineSeries* line = m_lines[s];
        const Style& st = m_styles[s];
        QList<QPointF> points;
        const QVector<double> values = shownValues(s);
        for (int i = 0; i < values.size(); ++i) {
            points << QPointF(i, values[i]);
            if (st.visible) {
                lo = std::min(lo, values[i]);
                hi = std::max(hi, values[i]);
            }
        }
        // A hidden series stays in the legend, greyed, so a click on its name brings it back.
        line->replace(st.visible ? points : QList<QPointF>());
        shaded[s] = st.visible && m_3d ? points : QList<QPointF>();
        line->setPointLabelsVisible(st.valueLabels);
        for (QLegendMarker* m : chart()->legend()->markers(line))
            m->setLabelBrush(st.visible ? QBrush(Qt::black) : QBrush(Qt::gray));
    }
    m_axisX->setCategories(labels);
    if (hi <= lo)
        hi = lo + 10;
    setWholeRange(m_axisY, lo, hi + (hi - lo) * 0.08); // room for the value labels above the top point
    // The shade: each line again, a little to the right and below, as deep as the depth says.
    const QPointF offset(m_depth / 300.0, -(m_axisY->max() - m_axisY->min()) * m_depth / 1500.0);
    for (int s = 0; s < m_shades.size(); ++s) {
        QList<QPointF> points = shaded[s];
        for (QPointF& p : points)
            p += offset;
        m_shades[s]->replace(points);
    }
}

namespace ItemCharts {

namespace {


// One stack per item holding only that item's value, so every item has a full-width bar in its
// own colour, a category named after it and a legend entry.
QChart* barChart(QAbstractBarSeries* series, QAbstractAxis* names, const QList<Item>& items, bool gradient)
{
    auto* chart = new QChart;
    QStringList categories;
    for (int i = 0; i < items.size(); ++i)
        categories << QStringLiteral("%1").arg(items[i].name);
    for (int i = 0; i < items.size(); ++i) {
        auto* set = new QBarSet(items[i].name);
        for (int j = 0; j < items.size(); ++j)
            *set << (i == j ? items[i].value : 0.0);
        const QColor c = chartColour(i);
        if (gradient) {
            QLinearGradient g(0, 0, 1, 0);
            g.setCoordinateMode(QGradient::ObjectMode);
            g.setColorAt(0, c.lighter(170));
            g.setColorAt(1, c);
            set->setBrush(g);
        } else {
            set->setColor(c);
        }
        set->setLabelColor(Qt::black);
        series->append(set);
    }
    series->setBarWidth(0.8);
    chart->addSeries(series);
    static_cast<QBarCategoryAxis*>(names)->append(categories);
    auto* values = new QValueAxis;
    values->setLabelFormat(QStringLiteral("%.0f"));
    const bool horizontal = series->type() == QAbstractSeries::SeriesTypeHorizontalStackedBar;
    chart->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(names);
    series->attachAxis(values);
    double lo = 0, hi = 0;
    for (const Item& item : items) {
        lo = std::min(lo, item.value);
        hi = std::max(hi, item.value);
    }
    setWholeRange(values, lo, hi > lo ? hi * 1.1 : lo + 10);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

} // namespace

QChart* bars(const QList<Item>& items)
{
    return barChart(new QStackedBarSeries, new QBarCategoryAxis, items, false);
}

QChart* horizontalBars(const QList<Item>& items)
{
    auto* series = new QHorizontalStackedBarSeries;
    QChart* chart = barChart(series, new QBarCategoryAxis, items, true);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsVisible(true);
    return chart;
}

QList<Item> mergeSmall(const QList<Item>& items, double share)
{
    double total = 0;
    for (const Item& item : items)
        total += std::max(0.0, item.value);
    QList<Item> out;
    Item other{QStringLiteral("Other"), 0};
    for (const Item& item : items) {
        if (item.value <= 0)
            continue;
        if (item.value < total * share)
            other.value += item.value;
        else
            out << item;
    }
    if (other.value > 0)
        out << other;
    return out;
}

QChart* pie(const QList<Item>& items, qreal startAngle, PieLabels labels)
{
    auto* chart = new QChart;
    auto* series = new QPieSeries;
    series->setPieSize(0.7);
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
    setPieItems(chart, items, labels);
    turnPie(chart, startAngle);
    return chart;
}

void setPieItems(QChart* chart, const QList<Item>& items, PieLabels labels)
{
    auto* series = qobject_cast<QPieSeries*>(chart->series().value(0));
    if (!series)
        return;
    series->clear();
    double total = 0;
    for (const Item& item : items)
        total += item.value;
    for (int i = 0; i < items.size(); ++i) {
        const double share = total > 0 ? items[i].value / total * 100 : 0;
        QPieSlice* slice = series->append(items[i].name, std::max(0.0, items[i].value));
        slice->setColor(chartColour(i));
        slice->setLabel(labels == PieLabels::Percent
                            ? QStringLiteral("%1 %").arg(qRound(share))
                            : QStringLiteral("%1 %2%").arg(items[i].name).arg(share, 0, 'f', 1));
        slice->setLabelVisible(true);
        slice->setProperty("itemName", items[i].name);
    }
    if (labels == PieLabels::Percent) // the legend names the slices; their labels show the share
        for (QLegendMarker* m : chart->legend()->markers(series))
            if (auto* pm = qobject_cast<QPieLegendMarker*>(m))
                pm->setLabel(pm->slice()->property("itemName").toString());
}

void turnPie(QChart* chart, qreal startAngle)
{
    for (QAbstractSeries* s : chart->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(s)) {
            const qreal a = std::fmod(startAngle, 360.0);
            pie->setPieStartAngle(a);
            pie->setPieEndAngle(a + 360);
        }
    }
}

} // namespace ItemCharts
