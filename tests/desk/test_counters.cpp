// Several counters on one shop: each keeps its own pending rentals, on-duty employee and shift, and
// two real programs working the same customers and books at once (one of them killed now and
// then) leave the shop whole: every balance moved by its journal, every book's count of copies out
// equal to its open loans, no loan charged twice, each counter's hand-overs summing its own rows and
// all of them together the shop's.
#include "DeskFixture.h"

#include "app/ServerShop.h"
#include "core/Counter.h"
#include "staff/ShiftClose.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>

#include <random>

class TestCounters : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Counter::set(QString(), false); }
    void eachCounterKeepsItsPendingRentalsAndShift();
    void aCustomerServedElsewhereIsToldAndServed();
    void oneProgramPerCounter();
    void twoCountersAtOnceKeepTheShopWhole();
    void aKilledCounterLosesNothing();
};

namespace {

// Counter `name` working `shop`'s data, as its program would.
struct AtCounter {
    explicit AtCounter(const QString& name) { Counter::set(name, true); }
    ~AtCounter() { Counter::set(m_name, m_shared); }
    QString m_name = Counter::name();
    bool m_shared = Counter::shared();
};

qint64 journalMoney(TestShop& shop)
{
    return shop.scalar(QStringLiteral("SELECT COALESCE(SUM(piece), 0) FROM GuestCost")).toLongLong();
}

// The small shop the counters work: six customers with ample balances, ten books of three copies,
// a few loans already overdue, and the employee who takes over at every hand-over.
void seed(TestShop& shop)
{
    for (int i = 1; i <= 6; ++i)
        shop.addGuest(QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客戶%1").arg(i), 20000);
    for (int i = 1; i <= 10; ++i)
        shop.addBook(QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("書%1").arg(i), 101, 10, 5,
                     3);
    shop.addLoan("G01", "B01", 9, -2);
    shop.addLoan("G02", "B02", 9, -2);
    shop.addLoan("G03", "B01", 2, 3);
    shop.db().exec(QStringLiteral("INSERT INTO Worker (CODE, PSWD, Name) VALUES ('W1', 'pw', '輪班')"));
}

// The visiting program, started as counter `name`.
struct Visits {
    Visits(const QString& uri, const QString& name, quint32 seed, int visits)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(COUNTER_VISITS),
                      {uri, name, QString::number(seed), QString::number(visits)});
    }
    // Its last line when it ran through ("done …"); empty when `killAfterMs` (above 0) passed first
    // and it was killed then.
    QString finish(int killAfterMs = 0)
    {
        if (killAfterMs > 0 && !process.waitForFinished(killAfterMs)) {
            process.kill();
            process.waitForFinished(10000);
            return {};
        }
        if (!process.waitForFinished(240000))
            return QStringLiteral("timed out");
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& l : lines)
            if (l.startsWith(QLatin1String("error")))
                qInfo("%s", qPrintable(l));
        return process.exitCode() == 0 && !lines.isEmpty() ? lines.last() : QStringLiteral("failed");
    }
    QProcess process;
};

QStringList rows(TestShop& shop, const QString& sql)
{
    QStringList out;
    Statement st(shop.db(), sql);
    st.bind({});
    while (st.step()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i)
            cells << st.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The checks that must hold whatever the counters did, in whatever order.
void shopIsWhole(TestShop& shop, Ledger& ledger)
{
    QVERIFY(ledger.holds(__FILE__, __LINE__));
    QCOMPARE(rows(shop, QStringLiteral("SELECT B.Code, B.RetNum, (SELECT COUNT(*) FROM Rent_Back R WHERE R.Book_Code "
                                       "= B.Code AND R.flgRet = 0 AND R.Bstate IN ('RetB', 'con1')) AS Open "
                                       "FROM BookDetail B WHERE B.RetNum <> (SELECT COUNT(*) FROM Rent_Back R "
                                       "WHERE R.Book_Code = B.Code AND R.flgRet = 0 AND R.Bstate IN ('RetB', 'con1'))")),
             QStringList());
    // A loan is charged each kind once, and ends once (renewed or written off, not both).
    QCOMPARE(rows(shop, QStringLiteral("SELECT Tran_CODE, Mode, COUNT(*) FROM GuestCost "
                                       "WHERE Mode IN ('DR', 'CO', 'PN', 'OV', 'IN') GROUP BY Tran_CODE, Mode "
                                       "HAVING COUNT(*) > 1")),
             QStringList());
    QCOMPARE(rows(shop, QStringLiteral("SELECT Tran_CODE FROM GuestCost WHERE Mode IN ('CO', 'PN') "
                                       "GROUP BY Tran_CODE HAVING COUNT(*) > 1")),
             QStringList());
    QCOMPARE(shop.count("Rent_Back", "Bstate = 'Ret'"), 0);

    // Each hand-over holds what its own counter's rows of its shift add up to, now that nothing
    // more can come; together, with what each counter took after its last hand-over (its next
    // shift's: a row in the very second of a hand-over is), they hold the whole shop's money.
    qint64 recorded = 0;
    QDateTime first, last;
    QHash<QString, QDateTime> lastHandOver;
    {
        Statement st(shop.db(), QStringLiteral("SELECT Counter, ShiftStart, ClassTime, GetMoney, RetMoney, RetInMoney, "
                                               "fineMoney, SellMoney FROM WorkClass ORDER BY NO"));
        st.bind({});
        std::vector<std::tuple<QString, QDateTime, QDateTime, QList<qint64>>> records;
        while (st.step())
            records.emplace_back(st.value(0).toString(), dbDateTime(st.value(1)), dbDateTime(st.value(2)),
                                 QList<qint64>{st.value(3).toLongLong(), st.value(4).toLongLong(),
                                               st.value(5).toLongLong(), st.value(6).toLongLong(),
                                               st.value(7).toLongLong()});
        for (const auto& [counter, from, to, money] : records) {
            AtCounter at(counter);
            const ShiftClose::Sums s = ShiftClose::sumPeriod(shop.db(), from, to);
            QCOMPARE(money, (QList<qint64>{s.GetMoney, s.RetMoney, s.RetInMoney, s.fineMoney, s.SellMoney}));
            for (qint64 m : money)
                recorded += m;
            first = first.isValid() ? std::min(first, from) : from;
            last = last.isValid() ? std::max(last, to) : to;
            lastHandOver[counter] = std::max(lastHandOver.value(counter), to);
        }
    }
    const auto money = [](const ShiftClose::Sums& s) {
        return s.GetMoney + s.RetMoney + s.RetInMoney + s.fineMoney + s.SellMoney;
    };
    qint64 notHandedOver = 0;
    for (auto it = lastHandOver.cbegin(); it != lastHandOver.cend(); ++it) {
        AtCounter at(it.key());
        notHandedOver += money(ShiftClose::sumPeriod(shop.db(), it.value(), last));
    }
    QCOMPARE(recorded + notHandedOver, money(ShiftClose::sumPeriod(shop.db(), first, last)));
}

} // namespace

void TestCounters::eachCounterKeepsItsPendingRentalsAndShift()
{
    DeskFixture f;
    seed(f.shop);
    f.shop.db().exec(QStringLiteral("INSERT INTO WorkClass (WorkOver, WorkTake, ClassTime, Counter, One) "
                                    "VALUES ('6475', 'W1', '2026-03-10 08:00:00', '乙', 7)"));
    {
        // Counter 乙 is mid-visit: its rental is pending.
        AtCounter at(QStringLiteral("乙"));
        DeskSession other(f.shop.db());
        QCOMPARE(other.dutyCode(), QStringLiteral("W1"));
        other.SubmitInput(QStringLiteral("G01"));
        other.SubmitInput(QStringLiteral("B05"));
        QCOMPARE(f.shop.count("Rent_Back", "Bstate = 'Ret' AND Counter = '乙'"), 1);
        {
            // Counter 甲 starts: 乙's pending rental stays, and 甲 has its own shift (none handed over yet).
            AtCounter at(QStringLiteral("甲"));
            f.start();
            QCOMPARE(f.shop.count("Rent_Back", "Bstate = 'Ret'"), 1);
            QCOMPARE(f.desk->dutyCode(), Schema::kDefaultWorkerCode);
            f.desk->SubmitInput(QStringLiteral("G01")); // the same customer: 乙's rental is no line here
            QCOMPARE(f.line(QStringLiteral("B05")), 0);
            QVERIFY(f.desk->Settle(QStringLiteral("G01")));
            QCOMPARE(f.shop.count("Rent_Back", "Bstate = 'Ret'"), 1);
            f.desk->SubmitInput(QStringLiteral("G02"));
            f.desk->SubmitInput(QStringLiteral("B02")); // returned late
            QVERIFY(f.desk->Settle(QStringLiteral("G02")));
            QCOMPARE(f.shop.count("GuestCost", "Counter = '甲' AND Mode = 'OV'"), 1);
            QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B02' AND Bstate = 'BCK' AND Counter = '甲'"), 1);
            // Restarted (after a crash) before its first hand-over, 甲's shift still began with its first row.
            const QDateTime firstRow = Clock::now();
            Clock::set(firstRow.addSecs(3600));
            f.desk.reset();
            f.start();
            QCOMPARE(f.desk->dutyStart(), firstRow);
        }
        // 乙's shift has none of 甲's money; its drawer opened with 乙's own count.
        const ShiftClose::CashFlow flow = ShiftClose::cashFlow(f.shop.db(), other.dutyStart(), Clock::now().addSecs(1));
        QCOMPARE(flow.opening, 7);
        QCOMPARE(ShiftClose::sumPeriod(f.shop.db(), other.dutyStart(), Clock::now().addSecs(1)).fineMoney, 0);
        QVERIFY(other.Settle(QStringLiteral("G01")));
        QCOMPARE(f.shop.count("GuestCost", "Counter = '乙' AND Mode = 'DR'"), 1);
    }
    // A counter alone on its shop (a file) sums every counter's rows.
    const qint64 fines = f.shop.scalar(QStringLiteral("SELECT -SUM(piece) FROM GuestCost WHERE Mode = 'OV'")).toLongLong();
    QVERIFY(fines > 0);
    QCOMPARE(ShiftClose::sumPeriod(f.shop.db(), QDateTime(QDate(2026, 3, 10), QTime(8, 0)), Clock::now().addSecs(1))
                 .fineMoney,
             fines);
}

void TestCounters::aCustomerServedElsewhereIsToldAndServed()
{
    if (testServer().isEmpty())
        QSKIP("a shop file has one counter");
    DeskFixture f;
    seed(f.shop);
    f.shop.db().setProgramName(QStringLiteral("甲"));
    Database other(f.shop.path());
    other.setProgramName(QStringLiteral("乙"));
    QCOMPARE(other.markInUse(QStringLiteral("guest:g01")), QString());
    f.start();
    f.desk->SubmitInput(QStringLiteral("G01"));
    QVERIFY(f.desk->customerOpen());
    QCOMPARE(f.shop.prompts.last().text, QStringLiteral("此客戶正在 乙 櫃台使用中"));
    f.desk->SubmitInput(QStringLiteral("B04"));
    QVERIFY(f.desk->Settle(QStringLiteral("G01")));

    // 乙 is done with the customer: opening it again tells nothing, and now 乙 hears of 甲.
    other.unmarkInUse(QStringLiteral("guest:G01"));
    f.shop.prompts.clear();
    f.desk->SubmitInput(QStringLiteral("G01"));
    QVERIFY(f.desk->customerOpen());
    QCOMPARE(f.shop.prompts.texts(), QStringList());
    QCOMPARE(other.markInUse(QStringLiteral("guest:G01")), QStringLiteral("甲"));
    f.desk->ResetDesk();
    QCOMPARE(other.markInUse(QStringLiteral("guest:G01")), QString());
}

void TestCounters::oneProgramPerCounter()
{
    if (testServer().isEmpty())
        QSKIP("a shop file is held by its file lock");
    TestShop shop;
    Database first(shop.path()), second(shop.path());
    QVERIFY(ServerShop::holdForThisCounter(first, QStringLiteral("甲")));
    QVERIFY(!ServerShop::holdForThisCounter(second, QStringLiteral("甲")));
    QVERIFY(shop.prompts.last().text.startsWith(QStringLiteral("櫃台「甲」已經有一個租書系統在使用這家店的資料")));
    QVERIFY(ServerShop::holdForThisCounter(second, QStringLiteral("乙")));
}

void TestCounters::twoCountersAtOnceKeepTheShopWhole()
{
    if (testServer().isEmpty())
        QSKIP("several counters at once need a shop on a server");
    TestShop shop;
    seed(shop);
    Ledger ledger(shop.db());
    Visits a(shop.path(), QStringLiteral("甲櫃"), 11, 300), b(shop.path(), QStringLiteral("乙櫃"), 22, 300);
    const QString doneA = a.finish(), doneB = b.finish();
    qInfo("甲櫃: %s; 乙櫃: %s", qPrintable(doneA), qPrintable(doneB));
    QVERIFY2(doneA.startsWith(QLatin1String("done 300")), qPrintable(doneA));
    QVERIFY2(doneB.startsWith(QLatin1String("done 300")), qPrintable(doneB));
    QVERIFY(journalMoney(shop) != 0);
    QVERIFY(shop.count("WorkClass", "Counter = '甲櫃'") >= 1);
    QVERIFY(shop.count("WorkClass", "Counter = '乙櫃'") >= 1);
    shopIsWhole(shop, ledger);
}

void TestCounters::aKilledCounterLosesNothing()
{
    if (testServer().isEmpty())
        QSKIP("several counters at once need a shop on a server");
    TestShop shop;
    seed(shop);
    Ledger ledger(shop.db());
    // A new seed each run; BOOKRENTAL_TEST_SEED repeats one.
    const quint32 seedValue = qEnvironmentVariableIsSet("BOOKRENTAL_TEST_SEED")
                                  ? qEnvironmentVariable("BOOKRENTAL_TEST_SEED").toUInt()
                                  : QRandomGenerator::global()->generate();
    qInfo("seed %u (BOOKRENTAL_TEST_SEED)", seedValue);
    std::mt19937 rng(seedValue);
    Visits a(shop.path(), QStringLiteral("甲櫃"), seedValue, 400);
    for (int round = 0; round < 4; ++round) {
        Visits b(shop.path(), QStringLiteral("乙櫃"), rng(), 1000);
        b.finish(200 + int(rng() % 1500));
    }
    Visits b(shop.path(), QStringLiteral("乙櫃"), rng(), 50);
    const QString doneA = a.finish(), doneB = b.finish();
    QVERIFY2(doneA.startsWith(QLatin1String("done 400")), qPrintable(doneA));
    QVERIFY2(doneB.startsWith(QLatin1String("done 50")), qPrintable(doneB));
    shopIsWhole(shop, ledger);
}

QTEST_GUILESS_MAIN(TestCounters)
#include "test_counters.moc"
