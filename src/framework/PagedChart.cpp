// The paged line chart, the depth effect and the item charts.
#include "framework/PagedChart.h"

#include "framework/DatasetModel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalStackedBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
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

// The locale of the numbers the chart library writes itself (axes, bar labels): its group
// separator is the comma, as in the grids.
const QLocale& chartLocale()
{
    static const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    return taiwan;
}

void localiseNumbers(QChart* chart)
{
    chart->setLocale(chartLocale());
    chart->setLocalizeNumbers(true); // the axes' "%.0f" then groups the thousands
}

// A value label: the figure in its series' colour on a white ground, so that a line or a marker
// under it never hides a digit or a minus sign.
class ValueTag : public QGraphicsSimpleTextItem {
public:
    explicit ValueTag(QGraphicsItem* parent) : QGraphicsSimpleTextItem(parent) { setZValue(1000); }
    QRectF boundingRect() const override { return QGraphicsSimpleTextItem::boundingRect().adjusted(-3, -1, 3, 1); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(m_edge, 1));
        painter->setBrush(QColor(255, 255, 255, 235));
        painter->drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
        QGraphicsSimpleTextItem::paint(painter, option, widget);
    }
    void setEdge(const QColor& edge) { m_edge = edge; }

private:
    QColor m_edge;
};

const int kNoDataKey = 0x4e44; // the data key that marks the "無資料" text of a chart

QGraphicsSimpleTextItem* noDataItem(const QChart* chart)
{
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(kNoDataKey).toBool())
            return static_cast<QGraphicsSimpleTextItem*>(item);
    return nullptr;
}

void centreNoData(QChart* chart)
{
    if (QGraphicsSimpleTextItem* text = noDataItem(chart)) {
        const QRectF area = chart->plotArea().isEmpty() ? chart->rect() : chart->plotArea();
        const QRectF box = text->boundingRect();
        text->setPos(area.center() - QPointF(box.width() / 2, box.height() / 2));
    }
}

} // namespace

QString chartNumber(double value)
{
    return formatNumber(std::round(value), QStringLiteral(",0"));
}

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

void showNoData(QChart* chart, bool empty)
{
    QGraphicsSimpleTextItem* text = noDataItem(chart);
    if (!text && !empty)
        return;
    if (!text) {
        text = new QGraphicsSimpleTextItem(QString::fromUtf16(kNoData), chart);
        text->setData(kNoDataKey, true);
        text->setZValue(1000);
        QFont f = text->font();
        f.setPointSize(f.pointSize() + 8);
        f.setBold(true);
        text->setFont(f);
        text->setBrush(QColor(0x80, 0x80, 0x80));
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] { centreNoData(chart); });
    }
    text->setVisible(empty);
    centreNoData(chart);
}

bool saysNoData(const QChart* chart)
{
    const QGraphicsSimpleTextItem* text = noDataItem(chart);
    return text && text->isVisible();
}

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
    localiseNumbers(c);
    connect(c, &QChart::plotAreaChanged, this, [this] { placeValueLabels(); });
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
    // Every line shows its points, so that a single point is seen; a later series is drawn over
    // an earlier one with a thinner pen and smaller markers, so that equal values leave the earlier
    // one showing around it.
    const int order = int(m_lines.size());
    const qreal marker = std::max(5, (style.markers ? 12 : 10) - 2 * order);
    auto* line = new QLineSeries(this);
    line->setName(style.name);
    QPen pen(style.colour);
    pen.setWidthF(std::max(1.5, 4.5 - 1.0 * order));
    line->setPen(pen);
    line->setColor(style.colour);
    line->setPointsVisible(true);
    line->setMarkerSize(marker);
    auto* shade = new QLineSeries(this);
    QPen shadePen(QColor(0, 0, 0, 45));
    shadePen.setWidthF(pen.widthF() + 3);
    shade->setPen(shadePen);
    shade->setColor(QColor(0, 0, 0, 45));
    shade->setPointsVisible(true);
    shade->setMarkerSize(marker + 1);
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

QString PagedChart::shownSpan() const
{
    const QStringList labels = shownLabels();
    if (labels.isEmpty())
        return {};
    return labels.size() == 1 ? labels.first() : labels.first() + QStringLiteral(" ~ ") + labels.last();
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
        for (QLegendMarker* m : chart()->legend()->markers(line))
            m->setLabelBrush(st.visible ? QBrush(Qt::black) : QBrush(Qt::gray));
    }
    // An empty list of categories leaves the axis's last labels drawn: they are hidden instead.
    if (labels.isEmpty())
        m_axisX->clear();
    else
        m_axisX->setCategories(labels);
    m_axisX->setLabelsVisible(!labels.isEmpty());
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
    ItemCharts::showNoData(chart(), pointCount() == 0);
    placeValueLabels();
}

void PagedChart::placeValueLabels()
{
    QChart* c = chart();
    const QRectF plot = c->plotArea();
    int used = 0;
    const int shown = int(shownLabels().size());
    QList<QVector<double>> values;
    for (int s = 0; s < m_lines.size(); ++s)
        values << shownValues(s);
    for (int i = 0; i < shown; ++i) {
        QList<QRectF> taken; // the labels of this point so far
        for (int s = 0; s < m_lines.size(); ++s) {
            const Style& st = m_styles[s];
            if (!st.visible || !st.valueLabels)
                continue;
            if (used == m_tags.size())
                m_tags << new ValueTag(c);
            auto* tag = static_cast<ValueTag*>(m_tags[used++]);
            tag->setText(chartNumber(values[s].value(i)));
            tag->setBrush(st.colour.darker(130));
            tag->setEdge(st.colour.lighter(150));
            const QPointF at = c->mapToPosition(QPointF(i, values[s].value(i)), m_lines[s]);
            const QRectF box = tag->boundingRect();
            const qreal gap = m_lines[s]->markerSize() / 2 + 2;
            // Above the point; below it when the top of the plot is too near; clear of the labels
            // of the same point, higher (or lower) one by one.
            QRectF place(at.x() - box.width() / 2, at.y() - gap - box.height(), box.width(), box.height());
            const bool below = place.top() < plot.top();
            if (below)
                place.moveTop(at.y() + gap);
            for (bool moved = true; moved;) {
                moved = false;
                for (const QRectF& other : taken) {
                    if (place.intersects(other)) {
                        place.moveTop(below ? other.bottom() + 1 : other.top() - 1 - place.height());
                        moved = true;
                    }
                }
            }
            taken << place;
            tag->setPos(place.topLeft() - box.topLeft());
            tag->show();
        }
    }
    for (int k = used; k < m_tags.size(); ++k)
        m_tags[k]->hide();
}

QStringList PagedChart::shownValueLabels() const
{
    QStringList out;
    for (QGraphicsSimpleTextItem* tag : m_tags)
        if (tag->isVisible())
            out << tag->text();
    return out;
}

bool PagedChart::saysNoData() const
{
    return ItemCharts::saysNoData(chart());
}

namespace ItemCharts {

namespace {

const int kBarTagKey = 0x4254;   // the item's place on a value label of a bar chart
const int kBarValueKey = 0x4255; // its value

// Takes every series and axis off a chart that a view may show: the chart stays, the items go
// once the event loop is back (the library drops their drawings the same way).
void clearChart(QChart* chart)
{
    for (QAbstractSeries* s : chart->series()) {
        chart->removeSeries(s);
        s->deleteLater();
    }
    for (QAbstractAxis* a : chart->axes()) {
        chart->removeAxis(a);
        a->deleteLater();
    }
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(kBarTagKey).isValid())
            item->hide();
}

// The value labels of horizontal bars, just past the end of each bar.
void placeBarTags(QChart* chart)
{
    QAbstractSeries* series = chart->series().value(0);
    if (!series)
        return;
    for (QGraphicsItem* item : chart->childItems()) {
        if (!item->data(kBarTagKey).isValid() || !item->isVisible())
            continue;
        const double value = item->data(kBarValueKey).toDouble();
        const QPointF end = chart->mapToPosition(QPointF(value, item->data(kBarTagKey).toInt()), series);
        const QRectF box = item->boundingRect();
        const qreal x = value < 0 ? end.x() - 4 - box.width() : end.x() + 4;
        item->setPos(QPointF(x, end.y() - box.height() / 2) - box.topLeft());
    }
}

// One stack per item holding only that item's value, so every item has a full-width bar in its
// own colour, a category named after it and a legend entry.
void fillBars(QChart* chart, QAbstractBarSeries* series, const QList<Item>& items, bool gradient)
{
    clearChart(chart);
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
    auto* names = new QBarCategoryAxis;
    names->append(categories);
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
    // Room beyond the longest bar for its label.
    setWholeRange(values, lo < 0 ? lo * (horizontal ? 1.25 : 1.1) : lo,
                  hi > lo ? hi * (horizontal ? 1.25 : 1.1) : lo + 10);
    chart->legend()->setAlignment(Qt::AlignBottom);
    showNoData(chart, items.isEmpty());
}

} // namespace

QChart* newChart()
{
    auto* chart = new QChart;
    localiseNumbers(chart);
    return chart;
}

void setBars(QChart* chart, const QList<Item>& items)
{
    fillBars(chart, new QStackedBarSeries, items, false);
}

void setHorizontalBars(QChart* chart, const QList<Item>& items)
{
    fillBars(chart, new QHorizontalStackedBarSeries, items, true);
    // The figures are our own labels: the library's would write a million as 8.88813e+06.
    QList<QGraphicsItem*> tags;
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(kBarTagKey).isValid())
            tags << item;
    if (tags.isEmpty()) // the first drawing: the labels follow the plot area from now on
        QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] { placeBarTags(chart); });
    for (int i = 0; i < items.size(); ++i) {
        if (i == tags.size())
            tags << new ValueTag(chart);
        auto* tag = static_cast<ValueTag*>(tags[i]);
        tag->setText(chartNumber(items[i].value));
        tag->setEdge(chartColour(i).lighter(150));
        tag->setData(kBarTagKey, i);
        tag->setData(kBarValueKey, items[i].value);
        tag->show();
    }
    placeBarTags(chart);
}

QStringList barValueLabels(const QChart* chart)
{
    QMap<int, QString> byPlace;
    for (QGraphicsItem* item : chart->childItems())
        if (item->data(kBarTagKey).isValid() && item->isVisible())
            byPlace.insert(item->data(kBarTagKey).toInt(), static_cast<QGraphicsSimpleTextItem*>(item)->text());
    return byPlace.values();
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
    QChart* chart = newChart();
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
        // A share alone fits inside its slice, where turning never takes it past the chart's edge
        // to be cut; a name with its share goes outside on a pie small enough to leave it room.
        slice->setLabelPosition(labels == PieLabels::Percent ? QPieSlice::LabelInsideHorizontal
                                                             : QPieSlice::LabelOutside);
        slice->setLabelColor(labels == PieLabels::Percent ? QColor(Qt::white) : QColor(Qt::black));
        slice->setProperty("itemName", items[i].name);
    }
    series->setPieSize(labels == PieLabels::Percent ? 0.8 : 0.55);
    showNoData(chart, items.isEmpty());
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
