// The price-tier and loan-period windows: the re-pricing commands with their questions,
// the class window (F5) and its button, the red rows, the desk's windows opened by name,
// and a loan period saved here deciding the desk's next due date.
#include "app/RegisterWindows.h"
#include "catalogue/UF02_AddBook.h"
#include "catalogue/UF51_ClassBook.h"
#include "catalogue/UF81_SetBookCost.h"
#include "catalogue/UF82_BookRetDay.h"
#include "desk/DeskSession.h"
#include "framework/DBGrid.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QTest>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The picker takes its first class with Enter, or is closed with F12.
void pickerAnswers(bool pick)
{
    Tfm_Base::setModalDriver([pick](Tfm_Base* w) {
        auto* tree = static_cast<TF51_ClassBook*>(w);
        QTRY_COMPARE(QApplication::activeWindow(), tree);
        QTest::keyClick(tree->grid(1), pick ? Qt::Key_Return : Qt::Key_F12);
    });
}

// Back in front once the picker has closed.
void backInFront(QWidget* w)
{
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), w);
}

} // namespace

class TestRuleWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void repricingAsksFirst();
    void classWindowAndItsButton();
    void pickedNameInEachWindow();
    void senselessBandsAreRed();
    void deskMenusOpenTheWindows();
    void loanPeriodSavedHereSetsTheNextDueDate();

private:
    template <class W> W* open(W*& instance)
    {
        W* w = openSingle(instance, nullptr);
        if (!QTest::qWaitForWindowActive(w))
            qWarning("window not active");
        return w;
    }

    std::unique_ptr<TestShop> shop;
};

void TestRuleWindows::init()
{
    shop = std::make_unique<TestShop>();
    shop->db().exec("DELETE FROM ClassBook");
    shop->db().exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (3, '雜誌'), (301, '週刊'), (30101, '商週')");
}

void TestRuleWindows::cleanup()
{
    Tfm_Base::setModalDriver({});
    delete F81_SetBookCost;
    delete F82_BookRetDay;
    delete F02_AddBook;
    delete F51_ClassBook;
    runDeferredDeletes();
    shop.reset();
}

void TestRuleWindows::repricingAsksFirst()
{
    shop->addBook("M1", "雜誌", 301);
    shop->addBook("C1", "漫畫", 101);
    shop->db().exec("UPDATE BookDetail SET Money = 80");
    shop->db().exec("INSERT INTO BookCost (ClassCode, ClassName, ChaStatr, ChaEnd, RetCostNew, RetCostOld, RetinCost, "
                    "OverCostNew, OverCostOld) VALUES (3, '雜誌', 0, 100, 9, 8, 7, 6, 5), "
                    "(1, '漫畫', 0, 100, 19, 18, 17, 16, 15)");
    TF81_SetBookCost* w = open(F81_SetBookCost);
    QCOMPARE(w->windowTitle(), QString("書本租金設定"));
    const auto prices = [&] {
        return shop->scalar("SELECT group_concat(Cost_New, ',') FROM (SELECT Cost_New FROM BookDetail ORDER BY Code)")
            .toString();
    };
    const QString before = prices();

    shop->prompts.setNextAnswer(Answer::No);
    w->ActionSingle->trigger();
    // Several tiers share a class: the band says which one (tiers in class order).
    QCOMPARE(shop->prompts.texts(), QStringList({"確定要針對類別1:漫畫 (0–100 元) 調價嗎？"}));
    QCOMPARE(shop->prompts.last().kind, QString("Inf"));
    shop->prompts.setNextAnswer(Answer::No);
    w->ActionAll->trigger();
    QCOMPARE(shop->prompts.texts().last(), QString("確定要全面調價嗎？"));
    QCOMPARE(prices(), before);

    shop->prompts.clear();
    shop->prompts.setNextAnswer(Answer::Yes);
    w->ActionSingle->trigger();
    QCOMPARE(shop->prompts.texts().last(), QString("已重新設定 1 本書的租金。"));
    QCOMPARE(prices(), QString("19,10")); // C1 only
    shop->prompts.setNextAnswer(Answer::Yes);
    w->ActionAll->trigger();
    QCOMPARE(shop->prompts.texts().last(), QString("已重新設定 2 本書的租金。"));
    QCOMPARE(prices(), QString("19,9"));
}

void TestRuleWindows::classWindowAndItsButton()
{
    shop->db().exec("INSERT INTO BookCost (ClassCode, ClassName, ChaStatr, ChaEnd) VALUES (1, '漫畫', 0, 100)");
    TF81_SetBookCost* w = open(F81_SetBookCost);
    QCOMPARE(w->Action5->text(), QString("分類視窗(&W)"));
    QVERIFY(!w->classButton()->isEnabled());

    // F5 while only browsing: the picker opens, and the pick cannot be taken.
    pickerAnswers(true);
    QTest::keyClick(w, Qt::Key_F5);
    QCOMPARE(shop->prompts.texts(), QStringList({"視窗傳遞變數錯誤!"}));
    QCOMPARE(shop->prompts.last().caption, QString("Error!"));
    QCOMPARE(shop->prompts.last().kind, QString("Err"));
    QCOMPARE(w->tabRules->integer("ClassCode"), 1);

    backInFront(w);
    QTest::keyClick(w, Qt::Key_F3);
    QVERIFY(w->classButton()->isEnabled());
    pickerAnswers(false); // F12 in the picker: nothing changes
    QTest::keyClick(w, Qt::Key_F5);
    QCOMPARE(w->tabRules->integer("ClassCode"), 1);
    w->tabRules->post();
    QVERIFY(!w->classButton()->isEnabled());

    shop->prompts.clear();
    backInFront(w);
    shop->prompts.setNextAnswer(Answer::No);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(shop->prompts.texts(), QStringList({"確定要刪除此筆記錄嗎？"}));
    QCOMPARE(shop->count("BookCost"), 1);
    shop->prompts.setNextAnswer(Answer::Yes);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(shop->count("BookCost"), 0);
}

void TestRuleWindows::pickedNameInEachWindow()
{
    // The picker's level 3 shows 商週 under 301 (the first child of the first class).
    shop->db().exec("INSERT INTO BookCost (ClassCode, ClassName) VALUES (1, '舊名')");
    shop->db().exec("DELETE FROM CustBookDay");
    shop->db().exec("INSERT INTO CustBookDay (ClassNum, ClassName) VALUES (1, '舊名'), (2, NULL)");
    pickerAnswers(true);

    TF81_SetBookCost* tiers = open(F81_SetBookCost);
    QTest::keyClick(tiers, Qt::Key_F3);
    QTest::keyClick(tiers, Qt::Key_F5);
    tiers->tabRules->post();
    QCOMPARE(shop->scalar("SELECT ClassCode || ClassName FROM BookCost").toString(), QString("3商週")); // replaced

    TF82_BookRetDay* rules = open(F82_BookRetDay);
    QCOMPARE(rules->Action5->text(), QString("分類視窗(&w)"));
    for (int row = 1; row <= 2; ++row) {
        rules->tabRules->moveTo(row);
        backInFront(rules);
        QTest::keyClick(rules, Qt::Key_F3);
        QTest::keyClick(rules, Qt::Key_F5);
        rules->tabRules->post();
    }
    QCOMPARE(
        shop->scalar("SELECT group_concat(ClassNum || ClassName, ',') FROM (SELECT * FROM CustBookDay ORDER BY NO)")
            .toString(),
        QString("3舊名,3商週")); // a name already there is kept
    QVERIFY(shop->prompts.shown().isEmpty());
}

void TestRuleWindows::senselessBandsAreRed()
{
    shop->db().exec("DELETE FROM CustBookDay");
    shop->db().exec("INSERT INTO CustBookDay (ClassNum, RetBookStart, RetBookEnd, BookDay) VALUES "
                    "(1, 1, 5, 2), (1, 5, 9, 3), (2, 1, 5, 2), (2, 6, 9, 3), (3, 9, 1, 2)");
    TF82_BookRetDay* w = open(F82_BookRetDay);
    const QColor red(0xFF, 0xC8, 0xC8);
    QStringList marked;
    for (int r = 0; r < w->tabRules->recordCount(); ++r) {
        const QModelIndex idx = w->dxDBGrid1->model()->index(r, 1);
        if (idx.data(Qt::BackgroundRole).value<QColor>() == red)
            marked << w->dxDBGrid1->datasetModel()->displayText(r, 1) + ":" +
                          w->dxDBGrid1->datasetModel()->displayText(r, 3);
    }
    // class 1's bands share the count 5; class 2's touch without overlapping; class 3's is upside down
    QCOMPARE(marked, QStringList({"1:1", "1:5", "3:9"}));
}

void TestRuleWindows::deskMenusOpenTheWindows()
{
    registerWindows();
    QWidget* desk = nullptr;
    QVERIFY(qobject_cast<TF02_AddBook*>(openWindow("TF02_AddBook", desk)));
    QCOMPARE(F02_AddBook->Table1->state(), Dataset::State::Insert);
    QVERIFY(qobject_cast<TF51_ClassBook*>(openWindow("TF51_ClassBook", desk)));
    QVERIFY(qobject_cast<TF81_SetBookCost*>(openWindow("TF81_SetBookCost", desk)));
    QVERIFY(qobject_cast<TF82_BookRetDay*>(openWindow("TF82_BookRetDay", desk)));
}

void TestRuleWindows::loanPeriodSavedHereSetsTheNextDueDate()
{
    shop->addGuest("G1", "王");
    shop->addBook("C1", "漫畫", 101);
    TF82_BookRetDay* w = open(F82_BookRetDay);
    QVERIFY(w->tabRules->locate("BookDay", 2)); // the shop's comics, 1 to 10 books: 2 days
    QCOMPARE(w->tabRules->integer("RetBookStart"), 1);
    QTest::keyClick(w, Qt::Key_F3);
    w->tabRules->setValue("BookDay", 7);
    w->tabRules->post();

    DeskSession desk(shop->db());
    desk.SubmitInput("G1");
    desk.SubmitInput("C1");
    QCOMPARE(dbDate(shop->scalar("SELECT IDate FROM Rent_Back WHERE Book_Code = 'C1'")), QDate(2026, 3, 17));
}

QTEST_MAIN(TestRuleWindows)
#include "test_rule_windows.moc"
