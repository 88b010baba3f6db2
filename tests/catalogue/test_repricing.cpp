// Re-pricing books by the price tiers: which books a tier covers (class code as a text
// prefix, both band ends), the single-tier command, and the winner among several tiers.
#include "catalogue/BookPricing.h"
#include "support/TestShop.h"

#include <QTest>

namespace {

struct Tier {
    QVariant classCode; // null: no class code
    int start, end, price;
};

} // namespace

Q_DECLARE_METATYPE(QList<Tier>)

class TestRepricing : public QObject {
    Q_OBJECT
private slots:
    void coveredBooks_data();
    void coveredBooks();
    void checksBeforeATierIsSaved();
};

void TestRepricing::coveredBooks_data()
{
    QTest::addColumn<QList<Tier>>("tiers");
    QTest::addColumn<int>("single");       // index of the chosen tier; -1: all tiers
    QTest::addColumn<QString>("repriced"); // book=price; every other book keeps its prices

    const QString classThree = "A001=7,W=7,c30102=7,c3101=7,c301=7,c31=7,c35=7,c3_0=7,c3_100=7";
    QTest::newRow("class 3, band 0 to 100: a text prefix, both ends")
        << QList<Tier>{{3, 0, 100, 7}} << -1 << classThree;
    QTest::newRow("a band that starts above its end") << QList<Tier>{{3, 100, 0, 7}} << -1 << "";
    QTest::newRow("single tier only") << QList<Tier>{{3, 0, 100, 7}, {1, 0, 100, 8}} << 0 << classThree;
    QTest::newRow("the other tier alone") << QList<Tier>{{3, 0, 100, 7}, {1, 0, 100, 8}} << 1 << "c13=8";
    QTest::newRow("overlap: the longest class code wins")
        << QList<Tier>{{301, 0, 100, 8}, {3, 0, 100, 7}} << -1
        << "A001=7,W=7,c30102=8,c3101=7,c301=8,c31=7,c35=7,c3_0=7,c3_100=7";
    QTest::newRow("overlap: then the lowest NO") << QList<Tier>{{3, 0, 60, 7}, {3, 40, 100, 8}} << -1
                                                 << "A001=7,W=7,c30102=7,c3101=7,c301=7,c31=7,c35=7,c3_0=7,c3_100=8";
    QTest::newRow("a code that is not whole matches no book") << QList<Tier>{{3.5, 0, 100, 7}} << -1 << "";
    QTest::newRow("no class code: every book in the band")
        << QList<Tier>{{QVariant(), 0, 100, 6}} << -1
        << "A001=6,W=6,c13=6,c30102=6,c3101=6,c301=6,c31=6,c35=6,c3_0=6,c3_100=6";
}

void TestRepricing::coveredBooks()
{
    QFETCH(QList<Tier>, tiers);
    QFETCH(int, single);
    QFETCH(QString, repriced);
    TestShop shop;
    Database& db = shop.db();
    // code, class, list price; the shop's own row and a written-off book are re-priced too.
    const QList<std::tuple<QString, int, int, bool>> books = {
        {"c3_0", 3, 0, false},        {"c3_100", 3, 100, false}, {"c3_101", 3, 101, false},  {"c301", 301, 50, false},
        {"c30102", 30102, 50, false}, {"c31", 31, 50, false},    {"c3101", 3101, 50, false}, {"c35", 35, 50, false},
        {"c13", 13, 50, false},       {"A001", 3, 50, false},    {"W", 3, 50, true}};
    for (const auto& [code, cls, money, off] : books)
        db.exec("INSERT INTO BookDetail (Code, Name, Class_Num, Money, nullify, Cost_New, Cost_Old, Cost_In, "
                "Over_New, Over_Old) VALUES (:c, 'x', :k, :m, :n, 1, 1, 1, 1, 1)",
                {{"c", code}, {"k", cls}, {"m", money}, {"n", off}});
    QList<qint64> nos;
    for (const Tier& t : tiers) {
        db.exec("INSERT INTO BookCost (ClassCode, ClassName, ChaStatr, ChaEnd, RetCostNew, RetCostOld, RetinCost, "
                "OverCostNew, OverCostOld) VALUES (:c, 'n', :s, :e, :p, :p + 1, :p + 2, :p + 3, :p + 4)",
                {{"c", t.classCode}, {"s", t.start}, {"e", t.end}, {"p", t.price}});
        nos << db.lastInsertId();
    }

    const int count = single >= 0 ? BookPricing::repriceByTier(db, nos[single]) : BookPricing::repriceAll(db);

    QStringList changed;
    Statement st(db, "SELECT Code, Cost_New, Cost_Old, Cost_In, Over_New, Over_Old FROM BookDetail "
                     "WHERE Cost_New <> 1 ORDER BY Code");
    while (st.step()) {
        const int p = st.value(1).toInt();
        for (int i = 2; i <= 5; ++i)
            QCOMPARE(st.value(i).toInt(), p + i - 1); // all five prices from the same tier
        changed << st.value(0).toString() + "=" + QString::number(p);
    }
    QStringList expected = repriced.split(',', Qt::SkipEmptyParts);
    expected.sort();
    changed.sort();
    QCOMPARE(changed, expected);
    QCOMPARE(count, changed.size());
    QVERIFY(!db.inTransaction());
}

void TestRepricing::checksBeforeATierIsSaved()
{
    TestShop shop;
    Dataset tiers(shop.db());
    tiers.setTable("BookCost");
    tiers.open();
    tiers.append();
    tiers.setValue("ClassCode", 3);
    tiers.setValue("RetCostNew", 40000); // written into a 16-bit price of every book it covers
    QVERIFY_THROWS_EXCEPTION(Abort, BookPricing::checkTierBeforePost(tiers));
    QCOMPARE(shop.prompts.texts(), QStringList({"「外借租金 新」必須是 -32768 至 32767 的整數！"}));
    tiers.setValue("RetCostNew", 12);
    BookPricing::checkTierBeforePost(tiers);

    QVERIFY(BookPricing::isInverted(5, 4));
    QVERIFY(!BookPricing::isInverted(4, 4));
    QVERIFY(!BookPricing::isInverted(QVariant(), 4));
}

QTEST_MAIN(TestRepricing)
#include "test_repricing.moc"
