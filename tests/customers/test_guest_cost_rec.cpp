// The money journal listing: every row on the newest at first, one day's rows, the looked-up
// names and mode texts, and closing that only hides it.
#include "app/RegisterWindows.h"
#include "core/Counter.h"
#include "customers/UF61_GuestCostRec.h"
#include "framework/DBGrid.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QComboBox>
#include <QTest>

namespace {

const QDate kDay(2026, 3, 9);

void journal(TestShop& shop, const QString& guest, const QString& mode, int cost, int piece, const QDateTime& at)
{
    shop.db().exec("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, worker, CostDate) "
                   "VALUES (:g, :m, :c, :p, '6475', :t)",
                   {{"g", guest}, {"m", mode}, {"c", cost}, {"p", piece}, {"t", at}});
}

QStringList shownColumn(TF61_GuestCostRec* w, const QString& field)
{
    DatasetModel* m = w->dxDBGrid1->datasetModel();
    QStringList out;
    for (int row = 0; row < m->rowCount(); ++row)
        out << m->displayText(row, m->columnOf(field));
    return out;
}

} // namespace

class TestGuestCostRec : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyRowOnTheNewest();
    void showDay_data();
    void showDay();
    void closingHidesAndKeepsTheListing();
    void oneCountersRows();

private:
    std::unique_ptr<TestShop> shop;
};

void TestGuestCostRec::init()
{
    shop = std::make_unique<TestShop>();
    registerWindows();
    shop->addGuest("G001", "王小明");
    journal(*shop, "G001", "I", 1000, 1100, QDateTime(kDay, QTime(10, 0)));
    journal(*shop, "g001", "OV", 0, -20, QDateTime(kDay, QTime(23, 59)));
    journal(*shop, "GONE", "DR", 0, -30, QDateTime(kDay.addDays(1), QTime(0, 0)));
}

void TestGuestCostRec::cleanup()
{
    delete F61_GuestCostRec;
    shop.reset();
}

void TestGuestCostRec::everyRowOnTheNewest()
{
    auto* w = qobject_cast<TF61_GuestCostRec*>(openWindow("TF61_GuestCostRec", nullptr));
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QString("客戶交易明細"));
    QCOMPARE(w->qryGuestCost->recNo(), 3);
    QCOMPARE(w->panelText(1), QString("3/總筆數：3　　"));
    QCOMPARE(shownColumn(w, "GuestName"), QStringList({"王小明", "王小明", ""}));
    QCOMPARE(shownColumn(w, "Mode"), QStringList({"存錢", "逾期", "租書"}));
    QCOMPARE(shownColumn(w, "WorkerName"), QStringList(3, Schema::kDefaultWorkerName));
    QCOMPARE(shownColumn(w, "CostDate").first(), QString("2026/03/09 10:00"));

    // Fines are red; the codes are loaded but not shown; F2 to F5 have no buttons.
    DatasetModel* m = w->dxDBGrid1->datasetModel();
    const int mode = m->columnOf("Mode");
    QCOMPARE(m->data(m->index(1, mode), Qt::ForegroundRole).value<QColor>(), QColor(0xE0, 0, 0));
    QVERIFY(!m->data(m->index(0, mode), Qt::ForegroundRole).isValid());
    for (const char* hidden : {"NO", "Guest_CODE", "Tran_CODE", "worker"})
        QVERIFY(w->dxDBGrid1->isColumnHidden(m->columnOf(hidden)));
    for (QAction* a : {w->Action2, w->Action3, w->Action4, w->Action5})
        QVERIFY(!w->isButtonVisible(a));
}

void TestGuestCostRec::showDay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("modes");
    QTest::newRow("10:00 and 23:59, not the next midnight") << kDay << QStringList({"存錢", "逾期"});
    QTest::newRow("the next midnight belongs to the next day") << kDay.addDays(1) << QStringList({"租書"});
    QTest::newRow("a day without rows") << kDay.addDays(-1) << QStringList();
    QTest::newRow("every row") << QDate() << QStringList({"存錢", "逾期", "租書"});
}

void TestGuestCostRec::showDay()
{
    QFETCH(QDate, day);
    QFETCH(QStringList, modes);
    TF61_GuestCostRec* w = TF61_GuestCostRec::ensure(nullptr);
    QVERIFY(!w->isVisible()); // created hidden
    QCOMPARE(w->ShowDay(day), !modes.isEmpty());
    QCOMPARE(shownColumn(w, "Mode"), modes);
    // One day is never taken for every row: the caption and the status line name it.
    const QString shown = day.toString("yyyy/MM/dd");
    QCOMPARE(w->windowTitle(), day.isValid() ? "客戶交易明細（" + shown + "）" : QString("客戶交易明細"));
    QCOMPARE(w->panelText(0), day.isValid() ? "只列出 " + shown + " 的交易" : QString("列出全部的交易"));
}

void TestGuestCostRec::closingHidesAndKeepsTheListing()
{
    TF61_GuestCostRec* w = TF61_GuestCostRec::ensure(nullptr);
    w->ShowDay(kDay.addDays(1));
    bringToFront(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F12);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(F61_GuestCostRec, w);
    QVERIFY(!w->isVisible());
    // The desk's menu shows it again with the day it held.
    QCOMPARE(openWindow("TF61_GuestCostRec", nullptr), w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->qryGuestCost->recordCount(), 1);
}

void TestGuestCostRec::oneCountersRows()
{
    shop->db().exec("UPDATE GuestCost SET Counter = '乙' WHERE Mode = 'OV'");
    shop->db().exec("INSERT INTO WorkClass (WorkOver, WorkTake, ClassTime, Counter) VALUES ('6475', '6475', :t, '乙')",
                    {{"t", QDateTime(kDay, QTime(8, 0))}});
    auto* w = qobject_cast<TF61_GuestCostRec*>(openWindow("TF61_GuestCostRec", nullptr));
    QVERIFY(w);
    QCOMPARE(shownColumn(w, "Counter"), QStringList({"", "乙", ""}));
    // "全部櫃台", then the counters that handed over and this one, by name.
    QCOMPARE(w->cboCounter->itemText(0), QString("全部櫃台"));
    QVERIFY(w->cboCounter->findText("乙") > 0 && w->cboCounter->findText(Counter::name()) > 0);
    w->cboCounter->setCurrentIndex(w->cboCounter->findText("乙"));
    emit w->cboCounter->activated(w->cboCounter->currentIndex());
    QCOMPARE(shownColumn(w, "Mode"), QStringList({"逾期"}));
    QCOMPARE(w->panelText(0), QString("列出全部的交易（櫃台 乙）"));
    // One day of one counter.
    QVERIFY(!w->ShowDay(kDay.addDays(1)));
    w->cboCounter->setCurrentIndex(0);
    emit w->cboCounter->activated(0);
    QCOMPARE(shownColumn(w, "Mode"), QStringList({"租書"}));
}

QTEST_MAIN(TestGuestCostRec)
#include "test_guest_cost_rec.moc"
