// The one chart mechanism of the shop's chart windows: line series over labelled points,
// shown a page of points at a time, with value labels per series, and the depth effect of
// the 3D view. The chart library draws flat, so 3D is our own: each line gets a grey shade
// offset down and to the right, as deep as the depth says; bars and slices a drop shadow.
// Also the shared colours and the bar, horizontal bar and pie looks.
//
// A chart that a view shows is changed in place and never deleted or swapped while the view
// lives: a view may be painting it at any turn of the event loop.
#pragma once

#include <QChartView>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QVector>

class QBarCategoryAxis;
class QChart;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;
class QAbstractSeries;
class QPieSeries;

// The colours charts give their items one by one.
QColor chartColour(int index);
// A figure as every chart shows it: a whole number with thousands separators (8,888,130; -200).
QString chartNumber(double value);
// The text an empty chart shows.
inline constexpr char16_t kNoData[] = u"無資料";

// What the x axis shows for a period key (a day, a year and month, or a year as stored text:
// 2004-03-05, 2004-03, 2004): 2004/03/05, 2004/3, 2004.
QString periodLabel(const QString& key);

class PagedChart : public QChartView {
    Q_OBJECT
public:
    struct Style {
        QString name;
        QColor colour;
        bool visible = true;
        bool valueLabels = false;
        bool markers = false; // circles at the points
    };

    explicit PagedChart(QWidget* parent = nullptr);

    // Series are added once; their data comes with setPoints.
    int addSeries(const Style& style);
    int seriesCount() const { return int(m_styles.size()); }
    QLineSeries* series(int index) const { return m_lines.value(index); }
    void setSeriesName(int index, const QString& name);
    bool isSeriesVisible(int index) const { return m_styles.value(index).visible; }
    void setSeriesVisible(int index, bool visible);

    // The points in order: one label each and, per series, one value each (missing values count 0).
    // Shows the last page. No points clear the chart, which then says "無資料".
    void setPoints(const QStringList& labels, const QVector<QVector<double>>& values);
    int pointCount() const { return int(m_labels.size()); }

    // --- paging: at most pageSize() points are shown, the page ending at the newest on lastPage()
    int pageSize() const { return m_pageSize; }
    void setPageSize(int points);
    int firstShown() const { return m_first; } // 0-based index of the page's first point
    QStringList shownLabels() const;
    // "2026/03/01 ~ 2026/03/10": the first and the last point of the page (empty without points).
    QString shownSpan() const;
    QVector<double> shownValues(int series) const;
    void lastPage();
    void priorPage();
    void nextPage();

    // --- value labels: drawn above their points on a white ground, the labels of one point
    // stacked so that equal values do not cover each other.
    bool valueLabels(int series) const { return m_styles.value(series).valueLabels; }
    void setValueLabels(int series, bool on);
    // On for every series when any is off, otherwise off for all.
    void toggleValueLabels();

    // --- 2D / 3D
    bool is3D() const { return m_3d; }
    void set3D(bool on);
    // Depth of the shade in per cent of a point's slot.
    void setDepth(int percent);
    int depth() const { return m_depth; }

    // The value labels shown now, left to right and in series order at each point.
    QStringList shownValueLabels() const;
    bool saysNoData() const;

private:
    void render();
    void restack();
    void placeValueLabels();

    QList<Style> m_styles;
    QList<QLineSeries*> m_lines;
    QList<QLineSeries*> m_shades;
    QList<QGraphicsSimpleTextItem*> m_tags; // reused from one drawing to the next
    QStringList m_labels;
    QVector<QVector<double>> m_values;
    QBarCategoryAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    int m_pageSize = 10;
    int m_first = 0;
    int m_depth = 30;
    bool m_3d = false;
};

// Bars, horizontal bars and pies of one value per named item, each item in its own colour
// (the employee performance chart). One item per bar set so the legend names every item.
namespace ItemCharts {

struct Item {
    QString name;
    double value = 0;
};

// An empty chart for the item charts below, with the numbers shown as chartNumber() does.
QChart* newChart();
// Vertical bars, 80 per cent of the slot wide, labels showing the item's name.
void setBars(QChart* chart, const QList<Item>& items);
// Horizontal bars with a gradient each, labels showing the value.
void setHorizontalBars(QChart* chart, const QList<Item>& items);
// The value labels of the horizontal bars, in the items' order.
QStringList barValueLabels(const QChart* chart);
// The pie's items: those below `share` of the total (0.05 for 5 per cent) merged into one last
// item "Other"; items of no positive value have no slice and are left out.
QList<Item> mergeSmall(const QList<Item>& items, double share);
// A pie with its items' names and percentages as labels (or only the percentage, the legend
// naming the items), small slices already merged by the caller.
enum class PieLabels { NameAndPercent, Percent };
QChart* pie(const QList<Item>& items, qreal startAngle, PieLabels labels = PieLabels::NameAndPercent);
// Gives the pie of a chart built by pie() other items (the chart itself stays, which keeps a
// chart that is shown and turning from being swapped under its view).
void setPieItems(QChart* chart, const QList<Item>& items, PieLabels labels = PieLabels::NameAndPercent);
// Turns the pie of a chart built by pie() to start at the angle.
void turnPie(QChart* chart, qreal startAngle);
// The depth effect on any chart: a shade of `depth` per cent (0 takes it off).
void setDepth(QChart* chart, int depth);
// Shows "無資料" in the middle of the chart, or takes it away.
void showNoData(QChart* chart, bool empty);
bool saysNoData(const QChart* chart);

} // namespace ItemCharts
