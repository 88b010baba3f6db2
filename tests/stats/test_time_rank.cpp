// The period ranking: the dates of each period, the four forms with their ranks per group
// and the cut per group, the filters, the age bands, and the window's option buttons.
#include "app/RegisterWindows.h"
#include "db/Dataset.h"
#include "framework/DBGrid.h"
#include "framework/UF00_FindChose.h"
#include "framework/WindowRegistry.h"
#include "stats/CodeIndex.h"
#include "stats/TimeRankRules.h"
#include "stats/UTimeRank.h"
#include "support/TestShop.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace TimeRank;

Q_DECLARE_METATYPE(TimeRank::Options)

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "class|title|vol|count|rank", with the age band in front when there is one.
QStringList rows(const std::vector<Row>& result)
{
    QStringList out;
    for (const Row& r : result) {
        QString s = QStringLiteral("%1|%2|%3|%4|%5").arg(r.className, r.bookName, r.vol).arg(r.count).arg(r.rank);
        out << (r.ageView.isEmpty() ? s : r.ageView + QLatin1Char('|') + s);
    }
    return out;
}

QStringList gridRows(const Dataset& d)
{
    QStringList out;
    for (int r = 1; r <= d.recordCount(); ++r)
        out << QStringLiteral("%1|%2|%3")
                   .arg(d.valueAt(r, d.fieldIndex("Book_Name")).toString())
                   .arg(d.valueAt(r, d.fieldIndex("Count")).toInt())
                   .arg(d.valueAt(r, d.fieldIndex("Rank_1")).toInt());
    return out;
}

// Every column of every row, for a comparison that names the rows that differ.
QStringList allColumns(const std::vector<Row>& result)
{
    QStringList out;
    for (const Row& r : result)
        out << QStringList{r.className,
                           r.code,
                           r.bookName,
                           r.vol,
                           QString::number(r.over18),
                           r.band.toString(),
                           QString::number(r.count),
                           QString::number(r.rank)}
                   .join(QLatin1Char('|'));
    return out;
}

Options with(std::function<void(Options&)> change)
{
    Options o;
    change(o);
    return o;
}

} // namespace

class TestTimeRank : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void periodDates_data();
    void periodDates();
    void ranking_data();
    void ranking();
    void tiesAtTheCut_data();
    void tiesAtTheCut();
    void ageBandLabels();
    void sameAsTheStatementForEveryOption();
    void readsAreKeptUntilTheFileChanges();
    void codesAreNumberedOnce();
    void shopAccountAndCodesInAnyCase();
    void refusedSearchKeepsTheGrid();
    void optionButtonsCycleAndResetOnShowing();
    void searchSetsColumnsAndWaitsForAChange();
    void periodButtonsFillTheDates();

private:
    void loan(const QString& guest, const QString& book, const QString& at, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            shop->db().exec("INSERT INTO Rent_Back (Guest_CODE, Book_Code, Vol, RDate, piece, Bstate, flgRet) "
                            "VALUES (:g, :b, '1', :at, 10, 'BCK', 1)",
                            {{"g", guest}, {"b", book}, {"at", at}});
    }
    TTimeRank* open()
    {
        auto* w = qobject_cast<TTimeRank*>(openWindow("TTimeRank", nullptr));
        if (w && !QTest::qWaitForWindowActive(w))
            qWarning("ranking not active");
        return w;
    }

    std::unique_ptr<TestShop> shop;
};

void TestTimeRank::init()
{
    shop = std::make_unique<TestShop>(); // Tuesday 2026-03-10
    registerWindows();
    Database& db = shop->db();
    shop->addBook("C1", "海賊", 1);
    shop->addBook("C2", "海賊", 1);
    db.exec("UPDATE BookDetail SET Vol = '2' WHERE Code = 'C2'");
    shop->addBook("C3", "火影", 1);
    shop->addBook("N1", "三國", 2);
    shop->addBook("A1", "成人", 1);
    db.exec("UPDATE BookDetail SET Over_18 = 1 WHERE Code = 'A1'");
    shop->addGuest("G1", "男客");
    shop->addGuest("G2", "女客");
    db.exec("UPDATE Guest SET SEX = '男', Birthday = '2003-08-01 00:00:00' WHERE GuestCode = 'G1'");
    db.exec("UPDATE Guest SET SEX = '女', Birthday = '1999-01-01 00:00:00' WHERE GuestCode = 'G2'");
    db.exec("UPDATE Guest SET Birthday = '1800-01-01 00:00:00' WHERE GuestCode = 'A001'");

    loan("G1", "C1", "2026-03-01 00:00:00", 3);
    loan("G2", "C1", "2026-03-05 12:00:00");
    loan("G2", "C2", "2026-03-02 09:00:00");
    loan("G2", "C2", "2026-03-31 23:59:59"); // the last second of the month counts
    loan("G1", "C3", "2026-03-10 20:00:00");
    loan("A001", "C3", "2026-03-03 10:00:00", 2);
    loan("G2", "N1", "2026-03-04 10:00:00");
    loan("G1", "A1", "2026-03-06 10:00:00", 5);
    loan("G1", "C3", "2026-02-28 23:59:59"); // outside the month on either side
    loan("G1", "C3", "2026-04-01 00:00:00");
    loan("GONE", "C3", "2026-03-08 10:00:00"); // a customer whose row is missing is not counted
    loan("G1", "LOST", "2026-03-08 10:00:00"); // nor a book whose row is missing
}

void TestTimeRank::cleanup()
{
    delete TimeRank1;
    delete F00_FindChose;
    runDeferredDeletes();
    shop.reset();
}

void TestTimeRank::periodDates_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    auto d = [](int y, int m, int day) { return QDate(y, m, day); };
    const int Y = int(Period::Year), Q = int(Period::Quarter), M = int(Period::Month), W = int(Period::Week),
              D = int(Period::Day);
    QTest::newRow("year, this") << d(2004, 7, 1) << Y << false << d(2004, 1, 1) << d(2004, 12, 31);
    QTest::newRow("year, previous") << d(2004, 7, 1) << Y << true << d(2003, 1, 1) << d(2003, 12, 31);
    QTest::newRow("quarter, this") << d(2004, 5, 20) << Q << false << d(2004, 4, 1) << d(2004, 6, 30);
    QTest::newRow("quarter, previous") << d(2004, 5, 20) << Q << true << d(2004, 1, 1) << d(2004, 3, 31);
    QTest::newRow("quarter, previous across the year")
        << d(2004, 2, 29) << Q << true << d(2003, 10, 1) << d(2003, 12, 31);
    QTest::newRow("month, this in a leap February") << d(2004, 2, 10) << M << false << d(2004, 2, 1) << d(2004, 2, 29);
    QTest::newRow("month, previous") << d(2004, 3, 15) << M << true << d(2004, 2, 1) << d(2004, 2, 29);
    QTest::newRow("month, previous in January") << d(2004, 1, 31) << M << true << d(2003, 12, 1) << d(2003, 12, 31);
    QTest::newRow("week, this on a Wednesday") << d(2004, 5, 19) << W << false << d(2004, 5, 16) << d(2004, 5, 22);
    QTest::newRow("week, previous on a Wednesday") << d(2004, 5, 19) << W << true << d(2004, 5, 9) << d(2004, 5, 15);
    QTest::newRow("week, this on a Sunday ends yesterday")
        << d(2004, 5, 23) << W << false << d(2004, 5, 16) << d(2004, 5, 22);
    QTest::newRow("week, this on a Monday") << d(2004, 5, 24) << W << false << d(2004, 5, 23) << d(2004, 5, 29);
    QTest::newRow("day, this") << d(2004, 3, 1) << D << false << d(2004, 3, 1) << d(2004, 3, 1);
    QTest::newRow("day, previous") << d(2004, 3, 1) << D << true << d(2004, 2, 29) << d(2004, 2, 29);
}

void TestTimeRank::periodDates()
{
    QFETCH(QDate, today);
    QFETCH(int, period);
    QFETCH(bool, previous);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    const auto got = TimeRank::periodDates(Period(period), previous, today);
    QCOMPARE(got.first, from);
    QCOMPARE(got.second, to);
}

void TestTimeRank::ranking_data()
{
    QTest::addColumn<Options>("options");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("volumes apart, by class (the default)")
        << Options{} << QStringList{"小說|三國|1|1|1", "漫畫|海賊|1|4|1", "漫畫|火影|1|3|2", "漫畫|海賊|2|2|3"};
    QTest::newRow("volumes apart, one list")
        << with([](Options& o) { o.byClass = false; })
        << QStringList{"漫畫|海賊|1|4|1", "漫畫|火影|1|3|2", "漫畫|海賊|2|2|3", "小說|三國|1|1|4"};
    QTest::newRow("titles, by class") << with([](Options& o) { o.volumesApart = false; })
                                      << QStringList{"小說|三國|三國|1|1", "漫畫|海賊|海賊|6|1", "漫畫|火影|火影|3|2"};
    QTest::newRow("titles with adult ones, one list") << with([](Options& o) {
        o.volumesApart = false;
        o.byClass = false;
        o.withAdult = true;
    }) << QStringList{"漫畫|海賊|海賊|6|1", "漫畫|成人|成人|5|2", "漫畫|火影|火影|3|3", "小說|三國|三國|1|4"};
    QTest::newRow("the cut is per class") << with([](Options& o) { o.limit = 2; })
                                          << QStringList{"小說|三國|1|1|1", "漫畫|海賊|1|4|1", "漫畫|火影|1|3|2"};
    QTest::newRow("the cut of one list") << with([](Options& o) {
        o.limit = 2;
        o.byClass = false;
    }) << QStringList{"漫畫|海賊|1|4|1", "漫畫|火影|1|3|2"};
    QTest::newRow("men") << with([](Options& o) { o.sex = Sex::Male; })
                         << QStringList{"漫畫|海賊|1|3|1", "漫畫|火影|1|1|2"};
    QTest::newRow("women") << with([](Options& o) { o.sex = Sex::Female; })
                           << QStringList{"小說|三國|1|1|1", "漫畫|海賊|2|2|1", "漫畫|海賊|1|1|2"};
    QTest::newRow("sex not entered") << with([](Options& o) { o.sex = Sex::Unknown; })
                                     << QStringList{"漫畫|火影|1|2|1"};
    QTest::newRow("in-store reading only")
        << with([](Options& o) { o.inStore = InStore::Only; }) << QStringList{"漫畫|火影|1|2|1"};
    QTest::newRow("in-store reading left out")
        << with([](Options& o) { o.inStore = InStore::Exclude; })
        << QStringList{"小說|三國|1|1|1", "漫畫|海賊|1|4|1", "漫畫|海賊|2|2|2", "漫畫|火影|1|1|3"};
    QTest::newRow("age bands of 10, volumes apart, by class")
        << with([](Options& o) {
               o.byAge = true;
               o.ageWidth = 10;
           })
        << QStringList{"20 ~ 29|小說|三國|1|1|1", "20 ~ 29|漫畫|海賊|1|4|1", "20 ~ 29|漫畫|海賊|2|2|2",
                       "20 ~ 29|漫畫|火影|1|1|3", "店內資料|漫畫|火影|1|2|1"};
    QTest::newRow("age bands of 5, titles, one list")
        << with([](Options& o) {
               o.byAge = true;
               o.volumesApart = false;
               o.byClass = false;
           })
        << QStringList{"20 ~ 24|漫畫|海賊|海賊|3|1", "20 ~ 24|漫畫|火影|火影|1|2", "25 ~ 29|漫畫|海賊|海賊|3|1",
                       "25 ~ 29|小說|三國|三國|1|2", "店內資料|漫畫|火影|火影|2|1"};
}

void TestTimeRank::ranking()
{
    QFETCH(Options, options);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(run(shop->db(), options, QDate(2026, 3, 1), QDate(2026, 3, 31))), expected);
}

void TestTimeRank::tiesAtTheCut_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("said"); // the ties the cut left out
    QTest::newRow("the first of the tie by volume")
        << 2 << QStringList{"漫畫|海賊|1|4|1", "漫畫|火影|1|3|2"} << QStringList{"漫畫：第 2 名同分尚有 1 本"};
    QTest::newRow("the whole tie") << 3 << QStringList{"漫畫|海賊|1|4|1", "漫畫|火影|1|3|2", "漫畫|海賊|2|3|3"}
                                   << QStringList{};
    QTest::newRow("the top alone") << 1 << QStringList{"漫畫|海賊|1|4|1"} << QStringList{};
}

void TestTimeRank::tiesAtTheCut()
{
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, said);
    loan("G1", "C2", "2026-03-20 10:00:00"); // volume 2 now ties volume 1 of 火影 with 3 loans
    Options o;
    o.limit = limit;
    std::vector<Tie> ties;
    QStringList got = rows(run(shop->db(), o, QDate(2026, 3, 1), QDate(2026, 3, 31), &ties));
    got.removeFirst(); // 小說's own rank group
    QCOMPARE(got, expected);
    QStringList told;
    for (const Tie& t : ties)
        told << tieText(t);
    QCOMPARE(told, said);
}

void TestTimeRank::ageBandLabels()
{
    QCOMPARE(ageLabel(4, 5), QString("20 ~ 24"));
    QCOMPARE(ageLabel(2, 10), QString("20 ~ 29"));
    QCOMPARE(ageLabel(99, 2), QString("198 ~ 199"));
    QCOMPARE(ageLabel(100, 2), QString("店內資料"));
    QCOMPARE(ageLabel(40, 5), QString("店內資料"));
    QCOMPARE(ageLabel(19, 10), QString("190 ~ 199"));
    // A customer without a birthday gets a band of its own.
    shop->db().exec("UPDATE Guest SET Birthday = NULL WHERE GuestCode = 'G2'");
    Options o;
    o.byAge = true;
    o.inStore = InStore::Exclude;
    o.byClass = false;
    const QStringList got = rows(run(shop->db(), o, QDate(2026, 3, 1), QDate(2026, 3, 31)));
    QCOMPARE(got.last(), QString("生日未輸入|漫畫|海賊|1|1|3"));
}

void TestTimeRank::sameAsTheStatementForEveryOption()
{
    // Beyond the fixture: a second class under the name 漫畫, a code longer than most, ties at
    // every count, a customer without a birthday and one born in the future.
    Database& db = shop->db();
    db.exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (7, '漫畫')");
    shop->addBook("9789861234567-0001-LIMITED-ED", "海賊", 7);
    shop->addBook("C4", "火影", 1);
    db.exec("UPDATE BookDetail SET Vol = '2' WHERE Code = 'C4'");
    shop->addGuest("G3", "無生日");
    shop->addGuest("G4", "未來");
    db.exec("UPDATE Guest SET SEX = 'n', Birthday = NULL WHERE GuestCode = 'G3'");
    db.exec("UPDATE Guest SET SEX = '男', Birthday = '2031-05-01 00:00:00' WHERE GuestCode = 'G4'");
    loan("G3", "9789861234567-0001-LIMITED-ED", "2026-03-12 10:00:00", 3);
    loan("G4", "C4", "2026-03-13 10:00:00", 2);
    loan("G3", "C1", "2026-03-14 10:00:00");
    loan("G4", "A1", "2026-03-15 10:00:00");
    loan("G2", "C3", "2026-03-16 10:00:00");

    const QDate from(2026, 3, 1), to(2026, 3, 31);
    int compared = 0;
    Reads kept; // one window searching with every option in turn
    for (int bits = 0; bits < 16; ++bits)
        for (const Sex sex : {Sex::Any, Sex::Male, Sex::Female, Sex::Unknown})
            for (const InStore inStore : {InStore::Include, InStore::Only, InStore::Exclude})
                for (const int width : {2, 10})
                    for (const int limit : {1, 2, 50}) {
                        Options o;
                        o.byClass = bits & 1;
                        o.withAdult = bits & 2;
                        o.volumesApart = bits & 4;
                        o.byAge = bits & 8;
                        if (!o.byAge && width != 2)
                            continue;
                        o.sex = sex;
                        o.inStore = inStore;
                        o.ageWidth = width;
                        o.limit = limit;
                        const QStringList ours = allColumns(run(db, o, from, to, &kept));
                        const QStringList theirs = allColumns(runStatement(db, o, from, to));
                        if (ours != theirs)
                            qWarning("options %d, sex %d, in-store %d, width %d, limit %d", bits, int(sex),
                                     int(inStore), width, limit);
                        QCOMPARE(ours, theirs);
                        compared += ours.isEmpty() ? 0 : 1;
                    }
    QVERIFY(compared > 300); // most combinations find loans at all
}

void TestTimeRank::readsAreKeptUntilTheFileChanges()
{
    Database& db = shop->db();
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    Options o;
    o.limit = 1;
    Reads kept;
    const QStringList first = rows(run(db, o, from, to, &kept));
    QCOMPARE(rows(run(db, o, QDate(2026, 3, 2), to, &kept)).size(), first.size()); // another period
    QCOMPARE(kept.bookReads(), 1);
    QCOMPARE(kept.customerReads(), 1);

    // A write through this connection, then a commit by another program: read again each time.
    db.exec("UPDATE BookDetail SET Name = '海賊王' WHERE Code IN ('C1', 'C2')");
    QCOMPARE(rows(run(db, o, from, to, &kept)).value(1), QStringLiteral("漫畫|海賊王|1|4|1"));
    QCOMPARE(kept.bookReads(), 2);
    {
        Database other(db.path());
        other.exec("UPDATE Guest SET Birthday = NULL WHERE GuestCode = 'G1'");
        other.exec("UPDATE BookDetail SET Name = '航海王' WHERE Code IN ('C1', 'C2')");
    }
    QCOMPARE(rows(run(db, o, from, to, &kept)).value(1), QStringLiteral("漫畫|航海王|1|4|1"));
    QCOMPARE(kept.bookReads(), 3);
    QCOMPARE(kept.customerReads(), 3);
    // Other options read the customers again (their age bands), not the books.
    o.byAge = true;
    run(db, o, from, to, &kept);
    QCOMPARE(kept.bookReads(), 3);
    QCOMPARE(kept.customerReads(), 4);
}

void TestTimeRank::codesAreNumberedOnce()
{
    CodeIndex index;
    QCOMPARE(index.find("A"), -1);
    QCOMPARE(index.add(""), 0); // an empty code is a code
    QStringList codes;
    for (int i = 0; i < 5000; ++i) // several times the first table's size, short and long codes
        codes << (i % 7 ? QString::number(i * 7919) : QStringLiteral("9789861234567-%1-LONG-CODE").arg(i));
    for (int i = 0; i < codes.size(); ++i)
        QCOMPARE(index.add(codes[i].toStdString()), i + 1);
    for (int i = codes.size() - 1; i >= 0; --i) {
        QCOMPARE(index.add(codes[i].toStdString()), i + 1);
        QCOMPARE(index.find(codes[i].toStdString()), i + 1);
        QCOMPARE(QString::fromStdString(index.code(i + 1)), codes[i]);
    }
    QCOMPARE(index.find("7919 "), -1); // a code that begins like one held
    QCOMPARE(index.find(std::string_view("0\0", 2)), -1);
    QCOMPARE(index.size(), codes.size() + 1);
}

// The shop's own account ranks as in-store reading whatever its birthday (it is born on the day
// the shop was made), and a code that differs from the customer list's or the catalogue's only in
// case is the same code, as the desk finds it.
void TestTimeRank::shopAccountAndCodesInAnyCase()
{
    Database& db = shop->db();
    db.exec("UPDATE Guest SET Birthday = '2026-01-05 00:00:00' WHERE GuestCode = 'A001'");
    loan("a001", "c3", "2026-03-21 10:00:00");
    loan("g2", "n1", "2026-03-20 10:00:00", 3);
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    Options inStore;
    inStore.byAge = true;
    inStore.ageWidth = 10;
    inStore.inStore = InStore::Only;
    QCOMPARE(rows(run(db, inStore, from, to)), QStringList{"店內資料|漫畫|火影|1|3|1"});
    const std::vector<Row> plain = run(db, Options{}, from, to);
    QCOMPARE(rows(plain).first(), QString("小說|三國|1|4|1"));
    QCOMPARE(plain.front().code, QString("N1")); // the catalogue's code
    for (const Options& o : {inStore, Options{}})
        QCOMPARE(allColumns(run(db, o, from, to)), allColumns(runStatement(db, o, from, to)));
}

void TestTimeRank::refusedSearchKeepsTheGrid()
{
    TTimeRank* w = open();
    QVERIFY(w);
    w->btnFind->click();
    const QStringList before = gridRows(*w->qryRank);
    QCOMPARE(before.size(), 4);
    w->btnAge->click();
    shop->db().failNextStatementContaining("FROM Rent_Back AS R");
    w->btnFind->click();
    QCOMPARE(shop->prompts.shown().size(), 1);
    QCOMPARE(gridRows(*w->qryRank), before);
    QVERIFY(w->btnFind->isEnabled()); // the search may be tried again
    w->btnFind->click();
    QCOMPARE(w->qryRank->recordCount(), 6); // by age band now

    // An end before the start is said to be one, and the grid stays as it was.
    w->edtDate2->setDate(QDate(2026, 2, 28));
    w->btnFind->click();
    QCOMPARE(shop->prompts.last().text, QString("結束日期早於開始日期，請重新輸入日期範圍。"));
    QCOMPARE(shop->prompts.shown().size(), 2);
    QCOMPARE(w->qryRank->recordCount(), 6);
    QVERIFY(w->btnFind->isEnabled());
}

void TestTimeRank::optionButtonsCycleAndResetOnShowing()
{
    TTimeRank* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("期間排行榜"));
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        w->btnSex->click();
        seen << w->btnSex->text();
    }
    QCOMPARE(seen, (QStringList{"性別限男性", "性別限女性", "性別未輸入", "性別不分開"}));
    w->btnTop->click();
    w->btnTop->click();
    QCOMPARE(w->btnTop->text(), QString("取前五十名"));
    QCOMPARE(w->options().limit, 50);
    QVERIFY(w->grpAge->isHidden());
    w->btnAge->click();
    QVERIFY(!w->grpAge->isHidden());
    w->btnAdult->click();
    QVERIFY(w->options().withAdult);
    w->btnClass->click();
    w->btnInStore->click();

    QTest::keyClick(w, Qt::Key_F12); // hidden, not destroyed
    runDeferredDeletes();
    QCOMPARE(TimeRank1, w);
    QVERIFY(!w->isVisible());

    // The launcher's fourth item shows it again, every option back at its default.
    auto* launcher = qobject_cast<TF00_FindChose*>(openWindow("TF00_FindChose", nullptr));
    QVERIFY(launcher);
    launcher->lstBox->setCurrentRow(3);
    launcher->OpenChosen();
    QCOMPARE(TimeRank1, w);
    QVERIFY(w->isVisible());
    for (QPushButton* b : {w->btnClass, w->btnAdult, w->btnVol, w->btnAge, w->btnSex, w->btnTop, w->btnInStore})
        QCOMPARE(b->text(), b->property("values").toStringList().first());
    QVERIFY(w->grpAge->isHidden());
    w->btnFind->click();
    QCOMPARE(gridRows(*w->qryRank), (QStringList{"三國|1|1", "海賊|4|1", "火影|3|2", "海賊|2|3"}));
}

void TestTimeRank::searchSetsColumnsAndWaitsForAChange()
{
    TTimeRank* w = open();
    QVERIFY(w);
    QCOMPARE(w->edtDate1->date(), QDate(2026, 3, 1)); // "月" and "本次" by default
    QCOMPARE(w->edtDate2->date(), QDate(2026, 3, 31));
    QVERIFY(w->btnFind->isEnabled());
    w->btnFind->click();
    QVERIFY(!w->btnFind->isEnabled());
    auto visible = [w](const QString& field) { return w->dxDBGrid1->column(field)->isVisible(); };
    QVERIFY(!visible("Guest_Age_View") && !visible("Rank_0") && visible("Rank_1"));
    QVERIFY(visible("Book_Vol") && visible("Book_Code"));

    w->btnClass->click();
    QVERIFY(w->btnFind->isEnabled());
    w->btnVol->click();
    w->btnAge->click();
    w->ageButtons[2]->click(); // 10 years a band
    QCOMPARE(w->options().ageWidth, 10);
    QVERIFY(visible("Rank_1")); // columns follow the search, not the buttons
    w->btnFind->click();
    QVERIFY(visible("Guest_Age_View") && visible("Rank_0") && !visible("Rank_1"));
    QVERIFY(!visible("Book_Vol") && !visible("Book_Code"));
    const Dataset& d = *w->qryRank;
    QCOMPARE(d.valueAt(1, d.fieldIndex("Guest_Age_View")).toString(), QString("20 ~ 29"));
    QCOMPARE(d.valueAt(d.recordCount(), d.fieldIndex("Guest_Age_View")).toString(), QString("店內資料"));

    w->edtDate1->setDate(QDate(2026, 3, 11)); // a typed date counts as a change
    QVERIFY(w->btnFind->isEnabled());
    w->btnFind->click();
    QCOMPARE(d.recordCount(), 1); // the loan of the month's last second
}

void TestTimeRank::periodButtonsFillTheDates()
{
    TTimeRank* w = open();
    QVERIFY(w);
    w->periodButtons[int(Period::Day)]->click();
    QCOMPARE(w->edtDate1->date(), QDate(2026, 3, 10));
    w->btnFind->click();
    QCOMPARE(gridRows(*w->qryRank), QStringList{"火影|1|1"}); // rented this evening, after the clock's hour
    w->rdoLast->click();
    QCOMPARE(w->edtDate1->date(), QDate(2026, 3, 9));
    QVERIFY(w->btnFind->isEnabled());
    w->periodButtons[int(Period::Week)]->click();
    QCOMPARE(w->edtDate1->date(), QDate(2026, 3, 1));
    QCOMPARE(w->edtDate2->date(), QDate(2026, 3, 7));

    // The period buttons stay as they were on the next showing; the dates follow them again.
    w->edtDate1->setDate(QDate(2020, 1, 1));
    w->hide();
    w->show();
    QCOMPARE(w->edtDate1->date(), QDate(2026, 3, 1));
    QVERIFY(w->periodButtons[int(Period::Week)]->isChecked() && w->rdoLast->isChecked());
}

QTEST_MAIN(TestTimeRank)
#include "test_time_rank.moc"
