// The customer analysis: the class pies at three levels with the "Other" slice, the list and
// pies following the customer, the period analysis of one customer, and the per-book chart.
#include "app/RegisterWindows.h"
#include "catalogue/UF11_FindBook.h"
#include "customers/CustomerTarget.h"
#include "db/Dataset.h"
#include "framework/PagedChart.h"
#include "framework/WindowRegistry.h"
#include "stats/GuestCharts.h"
#include "stats/UF11_2BookGraph.h"
#include "stats/UF41_2DateGraphs.h"
#include "stats/UF41_GuestGraph.h"
#include "support/ChartPaint.h"
#include "support/TestShop.h"

#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList pie(const QString& guest, int level)
{
    QList<ItemCharts::Item> items;
    for (const GuestCharts::Slice& s : GuestCharts::classSlices(db(), guest, level))
        items << ItemCharts::Item{s.className, double(s.loans)};
    QStringList out;
    for (const ItemCharts::Item& i : ItemCharts::mergeSmall(items, 0.08))
        out << QStringLiteral("%1 %2").arg(i.name).arg(i.value);
    return out;
}

QStringList slices(QChartView* view)
{
    QStringList out;
    if (auto* s = qobject_cast<QPieSeries*>(view->chart()->series().value(0)))
        for (QPieSlice* slice : s->slices())
            out << slice->label();
    return out;
}

} // namespace

class TestGuestGraph : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pies_data();
    void pies();
    void windowFollowsTheCustomer();
    void periodAnalysisOfOneCustomer();
    void bookChartPeriods();
    void chartsRebuiltWhilePainted();
    void bookChartIsShownOnceAndModal();
    void heldF12DoesNotRepeat();

private:
    void loan(const QString& guest, const QString& book, const QString& at, int overMoney = 0, bool inStore = false)
    {
        shop->db().exec("INSERT INTO Rent_Back (Guest_CODE, Book_Code, Vol, RDate, piece, Bstate, flgRet, OverMoney, "
                        "InStudy) VALUES (:g, :b, '1', :at, 10, 'BCK', 1, :o, :i)",
                        {{"g", guest}, {"b", book}, {"at", at}, {"o", overMoney}, {"i", inStore ? 1 : 0}});
    }
    void loans(const QString& guest, const QString& book, int times)
    {
        for (int i = 0; i < times; ++i)
            loan(guest, book, "2026-03-01 10:00:00");
    }

    std::unique_ptr<TestShop> shop;
};

void TestGuestGraph::init()
{
    shop = std::make_unique<TestShop>();
    registerWindows();
    Database& db = shop->db();
    db.exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (101, '少年漫畫'), (10101, '熱血')");
    shop->addBook("K5", "熱血漫畫", 10101);
    shop->addBook("K3", "少年漫畫", 101);
    shop->addBook("M1", "週刊", 3);
    shop->addBook("X9", "無分類", 9); // no class node 9: in no pie
    shop->addGuest("G1", "九一");
    shop->addGuest("G2", "十二一");
    shop->addGuest("G3", "三級");
    shop->addGuest("G4", "沒借過");
    loans("G1", "K5", 9);
    loans("G1", "M1", 1);
    loans("G1", "X9", 2);
    loans("G2", "K5", 12);
    loans("G2", "M1", 1);
    loans("G3", "K3", 1);
}

void TestGuestGraph::cleanup()
{
    delete F41_2DateGraphs;
    delete F41_GuestGraph;
    runDeferredDeletes();
    QVERIFY(!F41_GuestGraph);
    shop.reset();
}

void TestGuestGraph::pies_data()
{
    QTest::addColumn<QString>("guest");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("9 comics and 1 magazine") << "G1" << 1 << QStringList{"漫畫 9", "雜誌 1"};
    QTest::newRow("12 and 1: the magazine is Other") << "G2" << 1 << QStringList{"漫畫 12", "Other 1"};
    QTest::newRow("level 3 of a 5-digit class") << "G1" << 3 << QStringList{"少年漫畫 9"};
    QTest::newRow("level 5 of a 5-digit class") << "G2" << 5 << QStringList{"熱血 12"};
    QTest::newRow("a 3-digit class at level 1") << "G3" << 1 << QStringList{"漫畫 1"};
    QTest::newRow("a 3-digit class at level 3") << "G3" << 3 << QStringList{"少年漫畫 1"};
    QTest::newRow("a 3-digit class not at level 5") << "G3" << 5 << QStringList{};
    QTest::newRow("no loans: an empty pie") << "G4" << 1 << QStringList{};
}

void TestGuestGraph::pies()
{
    QFETCH(QString, guest);
    QFETCH(int, level);
    QFETCH(QStringList, expected);
    QCOMPARE(pie(guest, level), expected);
}

void TestGuestGraph::windowFollowsTheCustomer()
{
    auto* w = qobject_cast<TF41_GuestGraph*>(openWindow("TF41_GuestGraph", nullptr));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("客戶資料分析"));
    QVERIFY(w->qryMain->locate("GuestCode", "G1"));
    QCOMPARE(slices(w->chtGraph[0]), (QStringList{"90 %", "10 %"}));
    QCOMPARE(w->panelText(1), QString("2/總筆數：5　　"));
    QVERIFY(w->qryMain->locate("GuestCode", "G4"));
    QCOMPARE(slices(w->chtGraph[0]), QStringList{});
    QVERIFY(w->tmrTurn->isActive());
    const qreal before = w->angle();
    QTRY_VERIFY(w->angle() != before);

    // Loans made while the window was closed show on the next opening.
    delete w;
    runDeferredDeletes();
    loans("G4", "M1", 2);
    w = qobject_cast<TF41_GuestGraph*>(openWindow("TF41_GuestGraph", nullptr));
    QVERIFY(w->qryMain->locate("GuestCode", "G4"));
    QCOMPARE(slices(w->chtGraph[0]), QStringList{"100 %"});
    QCOMPARE(slices(w->chtGraph[2]), QStringList{});

    // The customer search hands a customer over: the list goes to it and its analysis opens.
    auto* target = dynamic_cast<CustomerTarget*>(openWindow("TF41_GuestGraph", nullptr));
    QVERIFY(target);
    target->SetCustomer("G2", "十二一");
    QCOMPARE(w->qryMain->text("GuestCode"), QString("G2"));
    QVERIFY(F41_2DateGraphs);
    QCOMPARE(F41_2DateGraphs->customerCode(), QString("G2"));
}

void TestGuestGraph::periodAnalysisOfOneCustomer()
{
    loan("G4", "K5", "2026-03-05 09:00:00");
    loan("G4", "K5", "2026-03-05 18:00:00", 15);
    loan("G4", "M1", "2026-03-05 20:00:00", 0, true);
    loan("G4", "M1", "2026-03-06 10:00:00");
    Database& db = shop->db();
    db.exec("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, CostDate) VALUES "
            "('G4', 'PN', 1000, 1100, '2026-03-05 09:00:00'), ('G4', 'DR', 0, -30, '2026-03-05 18:00:00'), "
            "('G1', 'PN', 500, 500, '2026-03-05 10:00:00')");
    auto* list = qobject_cast<TF41_GuestGraph*>(openWindow("TF41_GuestGraph", nullptr));
    QVERIFY(list);
    QVERIFY(list->qryMain->locate("GuestCode", "G4"));
    list->Action2->trigger();
    TF41_2DateGraphs* w = F41_2DateGraphs;
    QVERIFY(w);
    QCOMPARE(w->labName->text(), QString("沒借過"));
    QCOMPARE(w->chtLoans->shownLabels(), (QStringList{"2026/03/05", "2026/03/06"}));
    QCOMPARE(w->chtLoans->shownValues(TF41_2DateGraphs::Loans), (QVector<double>{3, 1}));
    QCOMPARE(w->chtLoans->shownValues(TF41_2DateGraphs::Overdue), (QVector<double>{1, 0}));
    QCOMPARE(w->chtLoans->shownValues(TF41_2DateGraphs::InStore), (QVector<double>{1, 0}));
    QCOMPARE(w->chtCost->shownLabels(), QStringList{"2026/03/05"});
    QCOMPARE(w->chtCost->shownValues(TF41_2DateGraphs::Cash), QVector<double>{1000});
    QCOMPARE(w->chtCost->shownValues(TF41_2DateGraphs::Pieces), QVector<double>{1130});

    // The next customer has loans but has paid nothing: the spending chart keeps no day of G4's.
    paintCharts(w);
    QVERIFY(sceneTexts(w->chtCost).contains("2026/03/05"));
    w->SetCustomer("G3", "三級");
    paintCharts(w);
    const QStringList texts = sceneTexts(w->chtCost);
    QVERIFY2(!texts.join(' ').contains("2026/03"), qPrintable(texts.join(' ')));
    QVERIFY(texts.contains("無資料"));
    QVERIFY(!sceneTexts(w->chtLoans).contains("無資料"));
}

void TestGuestGraph::bookChartPeriods()
{
    loan("G1", "M1", "2003-03-02 10:00:00");
    loan("G2", "M1", "2003-03-02 11:00:00", 20);
    loan("G2", "M1", "2004-03-09 11:00:00", 0, true);
    QStringList seen;
    Tfm_Base::setModalDriver([&](Tfm_Base* window) {
        auto* w = qobject_cast<TF11_2BookGraph*>(window);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("書本租借分析"));
        seen << w->DBChart1->shownLabels().join(',');
        QCOMPARE(w->DBChart1->shownValues(TF11_2BookGraph::Loans).first(), 2.0);
        QCOMPARE(w->DBChart1->shownValues(TF11_2BookGraph::Overdue).first(), 1.0);
        w->Action4->trigger(); // 每月
        seen << w->DBChart1->shownLabels().join(',');
        w->Action4->trigger(); // 每年
        seen << w->DBChart1->shownLabels().join(',');
        w->Action4->trigger(); // back to 每日
        QVERIFY(w->periodButtons[0]->isChecked());
        w->Action5->trigger();
        QVERIFY(w->chkValue->isChecked() && w->DBChart1->valueLabels(0) && w->DBChart1->valueLabels(2));
        w->exitWindow();
    });
    TF11_2BookGraph::ShowFor(nullptr, "M1");
    QCOMPARE(seen, (QStringList{"2003/03/02,2004/03/09,2026/03/01", "2003.03,2004.03,2026.03", "2003,2004,2026"}));

    // Without a book, every book's loans per day.
    seen.clear();
    Tfm_Base::setModalDriver([&](Tfm_Base* window) {
        auto* w = qobject_cast<TF11_2BookGraph*>(window);
        seen << w->DBChart1->shownLabels().join(',');
        seen << QString::number(w->DBChart1->shownValues(TF11_2BookGraph::Loans).last());
        seen << w->labBook->text();
        w->exitWindow();
    });
    TF11_2BookGraph::ShowFor(nullptr, QString());
    Tfm_Base::setModalDriver({});
    QCOMPARE(seen, (QStringList{"2003/03/02,2004/03/09,2026/03/01", "26", "全部書本"}));
}

// Each chart window draws again, over and over, while its views are on screen and painting.
void TestGuestGraph::chartsRebuiltWhilePainted()
{
    loan("G4", "K5", "2026-03-05 09:00:00");
    auto* list = qobject_cast<TF41_GuestGraph*>(openWindow("TF41_GuestGraph", nullptr));
    QVERIFY(list && QTest::qWaitForWindowExposed(list));
    for (int i = 0; i < 12; ++i) {
        list->qryMain->moveTo(1 + i % list->qryMain->recordCount());
        paintCharts(list);
        if (i % 4 == 0) {
            list->Action2->trigger();
            QVERIFY(F41_2DateGraphs);
            paintCharts(F41_2DateGraphs);
            F41_2DateGraphs->Action2->trigger();
            paintCharts(F41_2DateGraphs);
        }
    }
    int drawn = 0;
    Tfm_Base::setModalDriver([&](Tfm_Base* window) {
        auto* w = qobject_cast<TF11_2BookGraph*>(window);
        for (int i = 0; i < 7; ++i) {
            w->Action4->trigger();
            w->Action5->trigger();
            paintCharts(w);
            ++drawn;
        }
        w->exitWindow();
    });
    TF11_2BookGraph::ShowFor(nullptr, "K5");
    TF11_2BookGraph::ShowFor(nullptr, "NONE"); // a book never rented: an empty chart each time
    Tfm_Base::setModalDriver({});
    QCOMPARE(drawn, 14);
}

// Shows and hides of the per-book chart, as the window system sees them.
class ShowLog : public QObject {
public:
    QStringList seen;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->objectName() == "F11_2BookGraph" && watched->isWidgetType() &&
            (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            seen << QString(event->type() == QEvent::Show ? "show" : "hide");
        return false;
    }
};

// The book search's "租借分析(&R)" shows the chart once, already modal: a window hidden and shown
// again at once was sometimes never drawn, and being modal it then held every other window.
void TestGuestGraph::bookChartIsShownOnceAndModal()
{
    auto* search = qobject_cast<TF11_FindBook*>(openWindow("TF11_FindBook", nullptr));
    QVERIFY(search && QTest::qWaitForWindowActive(search));
    QVERIFY(search->qryBook->locate("Code", "K5"));
    ShowLog log;
    qApp->installEventFilter(&log);
    bool modal = false;
    QString title;
    Tfm_Base::setModalDriver([&](Tfm_Base* window) {
        modal = window->isVisible() && window->windowModality() == Qt::ApplicationModal;
        title = window->windowTitle() + '|' + qobject_cast<TF11_2BookGraph*>(window)->labBook->text();
        window->exitWindow();
    });
    QTest::keyClick(search, Qt::Key_R, Qt::AltModifier); // a button's letter clicks it a moment later
    QTRY_VERIFY(modal);
    Tfm_Base::setModalDriver({});
    qApp->removeEventFilter(&log);
    QCOMPARE(log.seen, (QStringList{"show", "hide"}));
    QCOMPARE(title, QString("書本租借分析|K5　熱血漫畫")); // which book it shows
    delete search;
    runDeferredDeletes();
}

// F12 held down does not close by its repeats: only a fresh press closes the window in front.
void TestGuestGraph::heldF12DoesNotRepeat()
{
    auto* list = qobject_cast<TF41_GuestGraph*>(openWindow("TF41_GuestGraph", nullptr));
    QVERIFY(list && QTest::qWaitForWindowActive(list));
    list->Action2->trigger();
    QPointer<TF41_2DateGraphs> period = F41_2DateGraphs;
    QVERIFY(period && QTest::qWaitForWindowActive(period));
    auto press = [](QWidget* w, bool repeat) { // as the keyboard sends it, through the shortcuts
        qt_sendShortcutOverrideEvent(w, 0, Qt::Key_F12, Qt::NoModifier, QString(), repeat);
    };
    press(period, true); // the press repeating, as a key held down sends it
    runDeferredDeletes();
    QVERIFY(period && period->isVisible());
    press(period, false);
    runDeferredDeletes();
    QVERIFY(!period);
}

QTEST_MAIN(TestGuestGraph)
#include "test_guest_graph.moc"
