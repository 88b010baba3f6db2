// Employee performance: the listing's figures and range, the three charts with the pie's
// "Other" slice and turning, and the period chart of the current employee.
#include "app/RegisterWindows.h"
#include "db/Dataset.h"
#include "framework/DBGrid.h"
#include "framework/PagedChart.h"
#include "framework/WindowRegistry.h"
#include "staff/UF35_1WorkChart.h"
#include "staff/UF35_WorkFeat.h"
#include "staff/WorkFeatRules.h"
#include "support/ChartPaint.h"
#include "support/ShownLetters.h"
#include "support/TestShop.h"

#include <QChartView>
#include <QDateEdit>
#include <QPieSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList listed(const std::vector<WorkFeat::Row>& rows)
{
    QStringList out;
    for (const WorkFeat::Row& r : rows)
        out << QStringLiteral("%1 %2 %3").arg(r.code).arg(r.totCost).arg(r.totPiece);
    return out;
}

using Items = QList<ItemCharts::Item>;

} // namespace

Q_DECLARE_METATYPE(Items)

class TestWorkFeat : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listingFigures();
    void pieSlices_data();
    void pieSlices();
    void windowListsAndSwitchesCharts();
    void chartsRebuiltWhilePainted();
    void millionsWithThousandsSeparators();
    void altOAndInvertedPeriod();
    void periodChartOfTheCurrentEmployee();

private:
    void journal(const QString& worker, int cost, int piece, const QString& at, const QString& mode = "DR")
    {
        shop->db().exec("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, worker, CostDate) "
                        "VALUES ('G1', :m, :c, :p, :w, :at)",
                        {{"m", mode}, {"c", cost}, {"p", piece}, {"w", worker}, {"at", at}});
    }

    std::unique_ptr<TestShop> shop;
};

void TestWorkFeat::init()
{
    shop = std::make_unique<TestShop>(); // 2026-03-10 10:00
    registerWindows();
    Database& db = shop->db();
    db.exec("DELETE FROM Worker");
    db.exec("INSERT INTO Worker (CODE, Name) VALUES ('W1', '阿明'), ('W2', '小華')");
    journal("W1", 1000, 1100, "2026-03-01 10:00:00", "PN"); // 1000 cash for 1100 credit
    journal("W1", 0, -40, "2026-03-02 10:00:00");
    journal("W1", 0, -20, "2026-03-10 22:00:00");           // today, after the clock's hour
    journal("W2", 500, 500, "2026-02-08 00:00:00", "PN");   // the first day of the default range
    journal("W2", -200, -200, "2026-03-05 10:00:00", "RT"); // a refund
    journal("W2", 900, 900, "2026-02-07 23:59:59", "PN");   // a day before the range
    journal("W2", 0, -30, "2025-03-03 10:00:00");
    journal("XX", 5000, 5000, "2026-03-03 10:00:00", "PN"); // no such employee
}

void TestWorkFeat::cleanup()
{
    delete F35_1WorkChart;
    delete F35_WorkFeat;
    runDeferredDeletes();
    shop.reset();
}

void TestWorkFeat::listingFigures()
{
    Database& db = shop->db();
    QCOMPARE(listed(WorkFeat::listing(db, QDate(2026, 2, 8), QDate(2026, 3, 10))),
             (QStringList{"W1 1000 1160", "W2 300 700"}));
    QCOMPARE(listed(WorkFeat::listing(db, QDate(2026, 3, 10), QDate(2026, 3, 10))), QStringList{"W1 0 20"});
    QCOMPARE(listed(WorkFeat::listing(db, QDate(2026, 3, 11), QDate(2026, 3, 1))), QStringList{});
}

void TestWorkFeat::pieSlices_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<QStringList>("slices");
    QTest::newRow("all large") << Items{{"a", 50}, {"b", 50}} << QStringList{"a 50", "b 50"};
    QTest::newRow("two small ones merged")
        << Items{{"a", 90}, {"b", 6}, {"c", 2}, {"d", 2}} << QStringList{"a 90", "b 6", "Other 4"};
    QTest::newRow("exactly 5 per cent stays") << Items{{"a", 95}, {"b", 5}} << QStringList{"a 95", "b 5"};
    QTest::newRow("nothing positive has no slice") << Items{{"a", 100}, {"b", 0}, {"c", -200}} << QStringList{"a 100"};
    QTest::newRow("no items") << Items{} << QStringList{};
}

void TestWorkFeat::pieSlices()
{
    QFETCH(Items, items);
    QFETCH(QStringList, slices);
    QStringList got;
    for (const ItemCharts::Item& i : ItemCharts::mergeSmall(items, 0.05))
        got << QStringLiteral("%1 %2").arg(i.name).arg(i.value);
    QCOMPARE(got, slices);
}

void TestWorkFeat::windowListsAndSwitchesCharts()
{
    auto* w = qobject_cast<TF35_WorkFeat*>(openWindow("TF35_WorkFeat", nullptr));
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->windowTitle(), QString("員工業績統計"));
    QCOMPARE(w->edtDate1->date(), QDate(2026, 2, 8));
    QCOMPARE(w->edtDate2->date(), QDate(2026, 3, 10));
    const Dataset& d = *w->qryWork;
    QCOMPARE(d.recordCount(), 2);
    QCOMPARE(d.text("Name"), QString("阿明"));
    QCOMPARE(d.integer("TotPiece"), 1160);

    QCOMPARE(w->Charts->currentWidget(), w->chtBar);
    QVERIFY(!w->tmrPie->isActive());
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(w->Charts->currentWidget(), w->chtPie);
    QVERIFY(w->tmrPie->isActive());
    const qreal before = w->pieAngle();
    QTRY_VERIFY(w->pieAngle() > before);
    auto* pie = qobject_cast<QPieSeries*>(w->chtPie->chart()->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->pieStartAngle(), w->pieAngle());
    QCOMPARE(pie->count(), 2);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(w->Charts->currentWidget(), w->chtHBar);
    QVERIFY(!w->tmrPie->isActive());
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(w->Charts->currentWidget(), w->chtBar);

    w->edtDate1->setDate(QDate(2026, 3, 10));
    w->btnOK->click();
    QCOMPARE(d.recordCount(), 1);
    QCOMPARE(d.integer("TotPiece"), 20);
}

// Every chart of both windows is drawn again while its view is on screen and painting.
void TestWorkFeat::chartsRebuiltWhilePainted()
{
    auto* w = qobject_cast<TF35_WorkFeat*>(openWindow("TF35_WorkFeat", nullptr));
    QVERIFY(w && QTest::qWaitForWindowActive(w));
    for (Qt::Key chart : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4}) {
        QTest::keyClick(w, chart);
        for (int i = 0; i < 6; ++i) {
            w->edtDate1->setDate(QDate(2026, 2, 8).addDays(i % 2 ? 30 : 0)); // rows, then none, then rows
            w->btnOK->click();
            paintCharts(w);
        }
    }
    w->qryWork->moveTo(1);
    QTest::keyClick(w, Qt::Key_F6);
    TF35_1WorkChart* c = F35_1WorkChart;
    QVERIFY(c);
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(c, Qt::Key_F4);
        paintCharts(c);
        QTest::keyClick(c, Qt::Key_F5);
        QTest::keyClick(c, Qt::Key_F6);
        paintCharts(c);
    }
}

// Sums of a million and more: the horizontal bars' labels and the axes group the thousands.
void TestWorkFeat::millionsWithThousandsSeparators()
{
    shop->db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                    "INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, worker, CostDate) "
                    "SELECT 'G1', 'PN', 30000, 30000, 'W2', '2026-03-04 10:00:00' FROM n");
    auto* w = qobject_cast<TF35_WorkFeat*>(openWindow("TF35_WorkFeat", nullptr));
    QVERIFY(w && QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F4);
    paintCharts(w);
    QCOMPARE(ItemCharts::barValueLabels(w->chtHBar->chart()), (QStringList{"1,200,300", "1,000"}));
    for (QChartView* v : {w->chtHBar, w->chtBar}) {
        if (v == w->chtBar) {
            QTest::keyClick(w, Qt::Key_F2);
            paintCharts(w);
        }
        const QString texts = sceneTexts(v).join(' ');
        static const QRegularExpression million("\\b\\d{1,3},\\d{3},\\d{3}\\b");
        QVERIFY2(million.match(texts).hasMatch() && !texts.contains("e+"), qPrintable(texts));
    }
}

// Alt+O is "確定(&O)" in both windows (no other control shows O), and a period whose end lies
// before its start is refused with a message instead of an empty result.
void TestWorkFeat::altOAndInvertedPeriod()
{
    auto* w = qobject_cast<TF35_WorkFeat*>(openWindow("TF35_WorkFeat", nullptr));
    QVERIFY(w && QTest::qWaitForWindowActive(w));
    QVERIFY2(letterFaults(w).isEmpty(), qPrintable(letterFaults(w).join("; ")));
    w->edtDate1->setDate(QDate(2026, 3, 10));
    QTest::keyClick(w, Qt::Key_O, Qt::AltModifier); // a button's letter clicks it a moment later
    QTRY_COMPARE(w->qryWork->recordCount(), 1);
    QCOMPARE(w->Charts->currentWidget(), w->chtBar);

    w->edtDate1->setDate(QDate(2026, 3, 11));
    QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(shop->prompts.last().text, QString("結束日期早於開始日期，請重新輸入日期範圍。"));
    QCOMPARE(shop->prompts.last().kind, QString("Waning"));
    QCOMPARE(w->qryWork->recordCount(), 1); // the last result stays
    QVERIFY(w->edtDate2->hasFocus());

    QTest::keyClick(w, Qt::Key_F6);
    TF35_1WorkChart* c = F35_1WorkChart;
    QVERIFY(c && QTest::qWaitForWindowActive(c));
    QVERIFY2(letterFaults(c).isEmpty(), qPrintable(letterFaults(c).join("; ")));
    shop->prompts.clear();
    c->setRange(QDate(2026, 3, 2), QDate(2026, 3, 1));
    QTest::keyClick(c, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(shop->prompts.texts(), QStringList{"結束日期早於開始日期，請重新輸入日期範圍。"});
    c->setRange(QDate(2026, 3, 1), QDate(2026, 3, 2));
    QTest::keyClick(c, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(c->Chart1->shownLabels(), (QStringList{"2026/03/01", "2026/03/02"}));
    QCOMPARE(shop->prompts.shown().size(), 1);

    // A range without rows after one with rows: no dates of the last result, and "無資料".
    paintCharts(c);
    QVERIFY(sceneTexts(c->Chart1).contains("2026/03/02"));
    c->setRange(QDate(2026, 1, 1), QDate(2026, 1, 2));
    QTest::keyClick(c, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(c->Chart1->pointCount(), 0);
    paintCharts(c);
    const QStringList texts = sceneTexts(c->Chart1);
    QVERIFY2(!texts.join(' ').contains("2026/03"), qPrintable(texts.join(' ')));
    QVERIFY(texts.contains("無資料"));
}

void TestWorkFeat::periodChartOfTheCurrentEmployee()
{
    auto* list = qobject_cast<TF35_WorkFeat*>(openWindow("TF35_WorkFeat", nullptr));
    QVERIFY(list && QTest::qWaitForWindowActive(list));
    list->qryWork->moveTo(2); // W2
    QTest::keyClick(list, Qt::Key_F6);
    TF35_1WorkChart* w = F35_1WorkChart;
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("員工業績期間分析圖"));
    QCOMPARE(w->ChartKey, QString("W2"));
    // "期間": the days of the range, today - 30 to today, the pieces with their signs.
    QCOMPARE(w->Chart1->shownLabels(), (QStringList{"2026/02/08", "2026/03/05"}));
    QCOMPARE(w->Chart1->shownValues(0), (QVector<double>{500, -200}));
    QCOMPARE(w->Chart1->shownValues(1), (QVector<double>{500, -200}));

    w->Action4->trigger(); // 每日: every day of the journal
    QCOMPARE(w->Chart1->pointCount(), 4);
    QVERIFY(!w->DateBar->isVisible());
    w->Action4->trigger(); // 每月: March 2025 and March 2026 apart
    QCOMPARE(w->Chart1->shownLabels(), (QStringList{"2025/3", "2026/2", "2026/3"}));
    QCOMPARE(w->Chart1->shownValues(0), (QVector<double>{0, 1400, -200}));
    w->Action4->trigger(); // 每年
    QCOMPARE(w->Chart1->shownLabels(), (QStringList{"2025", "2026"}));
    w->Action4->trigger(); // back to the range, typed anew
    w->setRange(QDate(2026, 2, 7), QDate(2026, 2, 7));
    w->btnOK->click();
    QCOMPARE(w->Chart1->shownLabels(), QStringList{"2026/02/07"});
    QCOMPARE(w->Chart1->shownValues(0), QVector<double>{900});

    // The same window takes the next employee.
    list->qryWork->moveTo(1);
    list->Action6->trigger();
    QCOMPARE(F35_1WorkChart, w);
    QCOMPARE(w->ChartKey, QString("W1"));
}

QTEST_MAIN(TestWorkFeat)
#include "test_work_feat.moc"
