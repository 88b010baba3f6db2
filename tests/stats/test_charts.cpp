// The chart mechanism and its windows: paging, value labels and 2D/3D of the paged chart,
// the chart base's period choice, and the turnover chart's groupings and keys.
#include "app/RegisterWindows.h"
#include "framework/ChartPrint.h"
#include "framework/PagedChart.h"
#include "framework/Ufm_BaseISChart.h"
#include "framework/WindowRegistry.h"
#include "stats/UF42_DayCostGraph.h"
#include "support/ChartPaint.h"
#include "support/TestShop.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A chart window on the base that records when it is asked to run its query.
class ProbeChart : public Tfm_BaseISChart {
public:
    using Tfm_BaseISChart::Tfm_BaseISChart;
    QStringList runs;

protected:
    void PeriodChanged() override { runs << ChartGroupExpr; }
    void RangeConfirmed() override { runs << QStringLiteral("range"); }
};

QStringList dayLabels(int first, int last) // days of March 2026
{
    QStringList out;
    for (int d = first; d <= last; ++d)
        out << QStringLiteral("2026/03/%1").arg(d, 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace

class TestCharts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void paging_data();
    void paging();
    void valueLabelsToggleTogether();
    void figuresAsWholeNumbers();
    void emptyResultClearsTheChart();
    void singlePointsAndEqualLinesShow();
    void periodLabels();
    void basePeriodChoice();
    void turnoverByDayPagesFromTheNewest();
    void turnoverByMonthOfTheYear();
    void turnoverActions();
    void chartsRebuiltWhilePainted();
    void chartPrintsAsDrawn();

private:
    TF42_DayCostGraph* openTurnover()
    {
        auto* w = qobject_cast<TF42_DayCostGraph*>(openWindow("TF42_DayCostGraph", nullptr));
        if (w && !QTest::qWaitForWindowActive(w))
            qWarning("turnover chart not active");
        return w;
    }
    void addDay(const QDate& day, double realMoney, double costOut = 0)
    {
        shop->db().exec("INSERT INTO DayCost (DayDate, money, CostIn, CostOut, money2, OverMoney, realMoney) "
                        "VALUES (:d, 1, 2, :o, 4, 5, :r)",
                        {{"d", toDbText(day)}, {"o", costOut}, {"r", realMoney}});
    }

    std::unique_ptr<TestShop> shop;
};

void TestCharts::init()
{
    shop = std::make_unique<TestShop>();
    registerWindows();
    shop->db().exec("DELETE FROM DayCost");
}

void TestCharts::cleanup()
{
    delete F42_DayCostGraph;
    runDeferredDeletes();
    shop.reset();
}

void TestCharts::paging_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("moves"); // L last, P prior, N next
    QTest::addColumn<int>("first");     // 1-based first point shown
    QTest::addColumn<int>("shown");
    QTest::newRow("25 points open on 16-25") << 25 << "" << 16 << 10;
    QTest::newRow("back a page: 6-15") << 25 << "P" << 6 << 10;
    QTest::newRow("back twice: a full first page") << 25 << "PP" << 1 << 10;
    QTest::newRow("back past the start stays") << 25 << "PPPP" << 1 << 10;
    QTest::newRow("on from the first page") << 25 << "PPN" << 11 << 10;
    QTest::newRow("on past the end stays on 16-25") << 25 << "PNNN" << 16 << 10;
    QTest::newRow("last after paging") << 25 << "PPL" << 16 << 10;
    QTest::newRow("fewer than a page") << 4 << "P" << 1 << 4;
    QTest::newRow("no points") << 0 << "PN" << 1 << 0;
}

void TestCharts::paging()
{
    QFETCH(int, points);
    QFETCH(QString, moves);
    QFETCH(int, first);
    QFETCH(int, shown);
    PagedChart chart;
    chart.addSeries({"a", Qt::blue});
    QStringList labels;
    QVector<double> values;
    for (int i = 1; i <= points; ++i) {
        labels << QString::number(i);
        values << i * 10;
    }
    chart.setPoints(labels, {values});
    for (QChar m : moves) {
        if (m == 'P')
            chart.priorPage();
        else if (m == 'N')
            chart.nextPage();
        else
            chart.lastPage();
    }
    QCOMPARE(chart.shownLabels().size(), shown);
    QCOMPARE(chart.firstShown() + 1, first);
    QCOMPARE(chart.series(0)->count(), shown);
    if (shown)
        QCOMPARE(chart.series(0)->at(0).y(), first * 10.0);
}

void TestCharts::valueLabelsToggleTogether()
{
    PagedChart chart;
    chart.addSeries({"a", Qt::blue, true, true});
    chart.addSeries({"b", Qt::red, true, false});
    chart.toggleValueLabels(); // one was off: both on
    QVERIFY(chart.valueLabels(0) && chart.valueLabels(1));
    chart.setPoints({"x"}, {{1}, {2}});
    QCOMPARE(chart.shownValueLabels(), (QStringList{"1", "2"}));
    chart.toggleValueLabels();
    QVERIFY(!chart.valueLabels(0) && !chart.valueLabels(1));
    chart.setSeriesVisible(1, false);
    chart.setPoints({"x", "y"}, {{1, 2}, {3, 4}});
    QCOMPARE(chart.series(1)->count(), 0); // hidden, but kept in the legend
    QCOMPARE(chart.shownValues(1), (QVector<double>{3, 4}));
}

// A million reads 8,888,130 in the value labels and the axis groups its thousands; no label is
// written in exponent form, and a negative value keeps its sign.
void TestCharts::figuresAsWholeNumbers()
{
    PagedChart chart;
    chart.resize(900, 500);
    chart.addSeries({"a", Qt::blue, true, true});
    chart.addSeries({"b", Qt::red, true, true});
    chart.setPoints({"2003", "2004"}, {{8888130, 1234567}, {-200, 0}});
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    paintCharts(&chart);
    const QStringList texts = sceneTexts(&chart);
    for (const char* label : {"8,888,130", "1,234,567", "-200", "0"})
        QVERIFY2(texts.contains(label), label);
    QVERIFY2(!texts.join(' ').contains("e+"), qPrintable(texts.join(' ')));
    const QRegularExpression grouped("^-?\\d{1,3}(,\\d{3})+$"), ungrouped("^-?\\d{5,}$");
    QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return grouped.match(t).hasMatch(); }));
    QVERIFY(
        std::none_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return ungrouped.match(t).hasMatch(); }));
}

// An empty result leaves nothing of the one before: no dates under the axis, and "無資料".
void TestCharts::emptyResultClearsTheChart()
{
    PagedChart chart;
    chart.resize(900, 500);
    chart.addSeries({"a", Qt::blue});
    chart.setPoints(dayLabels(1, 3), {{1, 2, 3}});
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    paintCharts(&chart);
    QVERIFY(sceneTexts(&chart).contains("2026/03/02"));
    QVERIFY(!sceneTexts(&chart).contains("無資料"));
    chart.setPoints({}, {});
    paintCharts(&chart);
    const QStringList texts = sceneTexts(&chart);
    QVERIFY2(!texts.join(' ').contains("2026/03"), qPrintable(texts.join(' ')));
    QVERIFY(texts.contains("無資料"));
    QCOMPARE(chart.series(0)->count(), 0);
    chart.setPoints({"x"}, {{5}});
    paintCharts(&chart);
    QVERIFY(!sceneTexts(&chart).contains("無資料"));
}

// One point is drawn as a marker; of two equal lines the earlier stays visible around the later.
void TestCharts::singlePointsAndEqualLinesShow()
{
    PagedChart chart;
    chart.addSeries({"a", Qt::blue});
    chart.addSeries({"b", Qt::red});
    chart.setPoints({"2004"}, {{3}, {3}});
    for (int s = 0; s < 2; ++s)
        QVERIFY(chart.series(s)->pointsVisible());
    QVERIFY(chart.series(0)->markerSize() > chart.series(1)->markerSize());
    QVERIFY(chart.series(0)->pen().widthF() > chart.series(1)->pen().widthF());
}

void TestCharts::periodLabels()
{
    QCOMPARE(periodLabel("2004-03-05"), QString("2004/03/05"));
    QCOMPARE(periodLabel("2004-03"), QString("2004/3"));
    QCOMPARE(periodLabel("2004-11"), QString("2004/11"));
    QCOMPARE(periodLabel("2004"), QString("2004"));
}

void TestCharts::basePeriodChoice()
{
    ProbeChart w;
    w.ChartDateField = "costDate";
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.fromDate(), QDate(2026, 2, 8));
    QCOMPARE(w.toDate(), QDate(2026, 3, 10));
    QVERIFY(w.Chart1->is3D());
    QVERIFY(w.DateBar->isVisible());

    w.edtDate1->setFocus(); // F4 changes the period, not the date box's calendar
    const QStringList expected = {"substr(costDate, 1, 10)", "substr(costDate, 1, 7)", "substr(costDate, 1, 4)",
                                  "substr(costDate, 1, 10)"};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&w, Qt::Key_F4);
        QCOMPARE(int(w.period()), (i + 1) % 4);
        QVERIFY(w.periodButtons[(i + 1) % 4]->isChecked());
        QCOMPARE(w.runs.last(), expected[i]);
        QCOMPARE(w.DateBar->isVisible(), i == 3); // back on "期間": the range bar shows again
    }

    QVERIFY(!w.Chart1->valueLabels(0));
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(w.Chart1->valueLabels(0) && w.Chart1->valueLabels(1));
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(!w.Chart1->valueLabels(0) && !w.Chart1->valueLabels(1));
    QTest::keyClick(&w, Qt::Key_F6);
    QVERIFY(!w.Chart1->is3D());
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
    QCOMPARE(w.runs.last(), QString("range"));
}

void TestCharts::turnoverByDayPagesFromTheNewest()
{
    for (int d = 1; d <= 25; ++d)
        addDay(QDate(2026, 3, d), d * 100);
    TF42_DayCostGraph* w = openTurnover();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("營業額統計"));
    QCOMPARE(w->DBChart1->shownLabels(), dayLabels(16, 25));
    QCOMPARE(w->DBChart1->shownValues(TF42_DayCostGraph::RealMoney).first(), 1600.0);
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(w->DBChart1->shownLabels(), dayLabels(6, 15));
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(w->DBChart1->shownLabels(), dayLabels(16, 25));
    QTest::keyClick(w, Qt::Key_F2);
    QTest::keyClick(w, Qt::Key_Insert); // Home: back to the newest page
    QCOMPARE(w->DBChart1->shownLabels(), dayLabels(16, 25));

    // Shown at start: 外借 and 現金收, both with their values.
    for (int s = 0; s < 5; ++s) {
        const bool shown = s == TF42_DayCostGraph::CostOut || s == TF42_DayCostGraph::RealMoney;
        QCOMPARE(w->DBChart1->isSeriesVisible(s), shown);
        QCOMPARE(w->DBChart1->valueLabels(s), shown);
        QVERIFY(w->DBChart1->series(s)->pointsVisible());
    }
}

// "月" is the month of the year: January 2003 and January 2004 make one point, months in order.
void TestCharts::turnoverByMonthOfTheYear()
{
    addDay(QDate(2003, 1, 5), 100, 10);
    addDay(QDate(2003, 1, 31), 50, 20);
    addDay(QDate(2003, 12, 1), 7);
    addDay(QDate(2004, 1, 1), 30, 40);
    addDay(QDate(2004, 2, 1), 1);
    TF42_DayCostGraph* w = openTurnover();
    QVERIFY(w);
    w->dateButtons[1]->click(); // 月
    QCOMPARE(w->grouping(), Turnover::Grouping::Month);
    QCOMPARE(w->DBChart1->shownLabels(), (QStringList{"1", "2", "12"}));
    QCOMPARE(w->DBChart1->shownValues(TF42_DayCostGraph::RealMoney), (QVector<double>{180, 1, 7}));
    QCOMPARE(w->DBChart1->shownValues(TF42_DayCostGraph::CostOut), (QVector<double>{70, 0, 0}));
    QCOMPARE(w->DBChart1->shownValues(TF42_DayCostGraph::Money), (QVector<double>{3, 1, 1}));

    w->dateButtons[2]->click(); // 年
    QCOMPARE(w->DBChart1->shownLabels(), (QStringList{"2003", "2004"}));
    QCOMPARE(w->DBChart1->shownValues(TF42_DayCostGraph::RealMoney), (QVector<double>{157, 31}));
    w->dateButtons[0]->click(); // 日
    QCOMPARE(w->DBChart1->pointCount(), 5);
}

void TestCharts::turnoverActions()
{
    TF42_DayCostGraph* w = openTurnover();
    QVERIFY(w);
    QVERIFY(w->DBChart1->is3D());
    QCOMPARE(w->DBChart1->pointCount(), 0); // an empty shop draws an empty chart
    QTest::keyClick(w, Qt::Key_F5);
    QVERIFY(!w->DBChart1->is3D());
    QTest::keyClick(w, Qt::Key_F4);
    QVERIFY(w->DBChart1->is3D());
    QCOMPARE(w->Action4->text(), QString("3D圖(&3)"));
    QTest::keyClick(w, Qt::Key_F12);
    runDeferredDeletes();
    QVERIFY(!F42_DayCostGraph);
}

// The turnover chart and the chart base draw again and again while painted.
void TestCharts::chartsRebuiltWhilePainted()
{
    for (int d = 1; d <= 12; ++d)
        addDay(QDate(2025 + d % 2, d, 1), d * 1000000.0);
    TF42_DayCostGraph* w = openTurnover();
    QVERIFY(w);
    for (int i = 0; i < 9; ++i) {
        w->dateButtons[i % 3]->click();
        paintCharts(w);
        QTest::keyClick(w, i % 2 ? Qt::Key_F4 : Qt::Key_F5);
        paintCharts(w);
    }
    ProbeChart base;
    base.show();
    QVERIFY(QTest::qWaitForWindowExposed(&base));
    for (int i = 0; i < 8; ++i) {
        base.Chart1->setPoints(i % 3 ? dayLabels(1, i) : QStringList{}, {QVector<double>(i % 3 ? i : 0, i)});
        QTest::keyClick(&base, Qt::Key_F5);
        paintCharts(&base);
    }
}

// The turnover chart on paper: the window's caption, the line under it, the date and the figures
// as the chart draws them.
void TestCharts::chartPrintsAsDrawn()
{
    for (int d = 1; d <= 3; ++d)
        addDay(QDate(2026, 3, d), d * 1000000.0, 0);
    TF42_DayCostGraph* w = openTurnover();
    QVERIFY(w);
    paintCharts(w);
    const QString pdf = QDir(QDir::tempPath()).filePath("chart_print_test.pdf");
    QString error;
    QVERIFY2(printChartsToPdf({w->DBChart1}, {w->windowTitle(), "日期：日", Clock::now()}, pdf, &error),
             qPrintable(error));
    QProcess p;
    p.start("pdftotext", {"-raw", pdf, "-"});
    QVERIFY2(p.waitForFinished(30000) && p.exitCode() == 0, "pdftotext (poppler-utils) failed");
    // The CJK font's glyphs read back as their compatibility forms (a radical for 日): compare those.
    const QString text =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).remove(' ');
    QFile::remove(pdf);
    for (const char* s : {"營業額統計", "日期：日", "列印日期：2026/03/1010:00", "3,000,000"})
        QVERIFY2(text.contains(QString::fromUtf8(s).normalized(QString::NormalizationForm_KC)), qPrintable(text));
}

QTEST_MAIN(TestCharts)
#include "test_charts.moc"
