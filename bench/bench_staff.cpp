// bench_staff [--shop PATH] [--runs N]: times the shift hand-over and the shift record listing on
// a large shop, side by side with the bare SQLite statements they need, with their query plans.
//
// The hand-over sums the newest 500 journal rows' period (and the loans in it) and writes its
// record; the listing opens on 5,000 records (the working copy is topped up to that many). Both
// run on a working copy of the shop, so the shop itself stays as generated.
#include "BenchSupport.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "core/UDMMain.h"
#include "core/Ufm_command.h"
#include "db/Database.h"
#include "staff/ShiftClose.h"
#include "staff/UF73_ChgShiftRec.h"

#include <QApplication>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWarmUp = 3;
constexpr int kListingRows = 5000;
constexpr int kShiftJournalRows = 500;

using namespace bench;

// Runs `what` kWarmUp + runs times and returns the median of the timed runs.
double timed(int runs, const std::function<void()>& what)
{
    return timeRuns(kWarmUp, runs, [&](int) { what(); }).ms;
}

// The bare side: one statement prepared once, bound with texts, stepped to its end.
class Bare {
public:
    Bare(sqlite3* db, std::string sql) : m_db(db), m_sql(std::move(sql))
    {
        if (sqlite3_prepare_v3(db, m_sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_s, nullptr) != SQLITE_OK)
            fail(std::string("prepare: ") + sqlite3_errmsg(db) + "\n  " + m_sql);
    }
    ~Bare() { sqlite3_finalize(m_s); }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    // Binds ?1, ?2, ... and reads every column of every row; returns the rows.
    long long run(const std::vector<std::string>& args = {})
    {
        for (size_t i = 0; i < args.size(); ++i)
            sqlite3_bind_text(m_s, int(i) + 1, args[i].data(), int(args[i].size()), SQLITE_TRANSIENT);
        long long rows = 0;
        while (sqlite3_step(m_s) == SQLITE_ROW) {
            ++rows;
            for (int c = 0, n = sqlite3_column_count(m_s); c < n; ++c)
                sink += sqlite3_column_bytes(m_s, c);
        }
        sqlite3_reset(m_s);
        return rows;
    }
    void plans() const { printPlan(m_db, m_sql, "    plan: "); }
    long long sink = 0;

private:
    sqlite3* m_db;
    std::string m_sql;
    sqlite3_stmt* m_s = nullptr;
};

// A bare time of 0: none to compare with.
void line(const char* what, double ours, double bare, double target)
{
    const std::string b = bare > 0 ? QString::number(bare, 'f', 2).toStdString() : "-";
    const std::string r = bare > 0 ? QString::number(ours / bare, 'f', 2).toStdString() : "-";
    std::printf("%-38s %9.2f %9s %7s   < %.0f ms: %s\n", what, ours, b.c_str(), r.c_str(), target,
                ours < target ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform's notes on every shown window would bury the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg && !msg.contains(QLatin1String("This plugin does not support")))
            std::fprintf(stderr, "%s\n", msg.toUtf8().constData());
    });
    useOffscreen();
    QApplication app(argc, argv);
    Args args;
    args.runs = 30;
    if (!parseArgs(QApplication::arguments(), args, "usage: bench_staff [--shop PATH] [--runs N]"))
        return 2;
    const int runs = args.runs;
    requireShop(args.shop);
    makeWorkingCopy(args.shop, QFileInfo(QStringLiteral("build-bench-staff-copy.mdb")).absoluteFilePath());

    QuietPrompts prompts;
    Prompts::setHandler(&prompts);
    {
        TCustomerData data(g_work);
        TDMMain dm;
        Tcommand cmd;
        Database& db = data.dADOConnection1();
        sqlite3* h = db.handle();

        // The shift: from the 500th newest journal row to just after the newest.
        const QDateTime day1 = dbDateTime(
            db.scalar(QStringLiteral("SELECT CostDate FROM GuestCost ORDER BY CostDate DESC LIMIT 1 OFFSET :n"),
                      {{QStringLiteral("n"), kShiftJournalRows - 1}}));
        const QDateTime day2 = dbDateTime(db.scalar(QStringLiteral("SELECT MAX(CostDate) FROM GuestCost"))).addSecs(1);
        const Params period{{QStringLiteral("a"), day1}, {QStringLiteral("b"), day2}};
        std::printf(
            "%lld loans, %lld journal rows; the shift %s - %s: %lld journal rows, %lld loans lent, %lld "
            "come back\n",
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back")).toLongLong(),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM GuestCost")).toLongLong(),
            toDbText(day1).toUtf8().constData(), toDbText(day2).toUtf8().constData(),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM GuestCost WHERE CostDate >= :a AND CostDate < :b"), period)
                .toLongLong(),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE RDate >= :a AND RDate < :b"), period)
                .toLongLong(),
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE BDate >= :a AND BDate < :b"), period)
                .toLongLong());

        const std::vector<std::string> bounds{toDbText(day1).toStdString(), toDbText(day2).toStdString()};
        Bare journal(h, "SELECT Mode, SUM(Cost), SUM(ABS(piece)) FROM GuestCost "
                        "WHERE CostDate >= ?1 AND CostDate < ?2 GROUP BY Mode");
        Bare books(h, "SELECT Bstate, COUNT(*) FROM Rent_Back WHERE Bstate IN ('con1', 'RetB') "
                      "AND RDate >= ?1 AND RDate < ?2 GROUP BY Bstate UNION ALL "
                      "SELECT Bstate, COUNT(*) FROM Rent_Back WHERE Bstate NOT IN ('con1', 'RetB') "
                      "AND BDate >= ?1 AND BDate < ?2 GROUP BY Bstate");
        Bare customers(h, "SELECT COUNT(DISTINCT Guest_CODE) FROM Rent_Back "
                          "WHERE RDate >= ?1 AND RDate < ?2 AND Guest_CODE <> 'A001'");
        const double sumsBare = timed(runs, [&] {
            journal.run(bounds);
            books.run(bounds);
            customers.run(bounds);
        });
        const double sums = timed(runs, [&] { ShiftClose::sumPeriod(db, day1, day2); });

        // The whole hand-over: the taker's check, the sums and the record, committed.
        const QString taker = db.scalar(QStringLiteral("SELECT CODE FROM Worker ORDER BY CODE LIMIT 1")).toString();
        const QString password =
            db.scalar(QStringLiteral("SELECT COALESCE(PSWD, '') FROM Worker WHERE CODE = :c"), {{"c", taker}})
                .toString();
        const double handOver = timed(runs, [&] {
            const ShiftClose::Outcome o =
                ShiftClose::handOver(db, {taker, taker, password, {1, 2, 3, 4, 5, 6, 7}, day1, day2});
            if (!o.ok)
                fail("hand-over: " + o.error.toStdString());
        });

        // The listing, on 5,000 records.
        const qint64 have = db.scalar(QStringLiteral("SELECT COUNT(*) FROM WorkClass")).toLongLong();
        if (have < kListingRows) {
            db.exec(QStringLiteral("INSERT INTO WorkClass (WorkOver, WorkTake, ClassTime, RetMoney, RetBook, PeopNum, "
                                   "Hundred) SELECT WorkOver, WorkTake, ClassTime, RetMoney, RetBook, PeopNum, Hundred "
                                   "FROM WorkClass ORDER BY NO LIMIT :n"),
                    {{QStringLiteral("n"), kListingRows - have}});
        }
        const qint64 records = db.scalar(QStringLiteral("SELECT COUNT(*) FROM WorkClass")).toLongLong();
        Bare listing(h, "SELECT C.*, (SELECT W.Name FROM Worker W WHERE W.CODE = C.WorkOver), "
                        "(SELECT W.Name FROM Worker W WHERE W.CODE = C.WorkTake) FROM WorkClass C ORDER BY C.NO");
        const double listBare = timed(runs, [&] { listing.run(); });
        const double list = timed(runs, [&] {
            auto* w = new TF73_ChgShiftRec(nullptr);
            w->show();
            QApplication::processEvents(); // laid out and painted
            if (w->qryMain->recNo() != int(records))
                fail("the listing did not open on its newest record");
            delete w;
        });

        std::printf("\n%d timed runs after %d warm-up runs; medians\n", runs, kWarmUp);
        std::printf("%-38s %9s %9s %7s\n", "operation", "ours (ms)", "bare (ms)", "ratio");
        line("hand-over sums (3 statements)", sums, sumsBare, 50);
        line("hand-over, checked, summed, committed", handOver, 0, 50);
        line(QStringLiteral("listing opened on %1 records").arg(records).toUtf8().constData(), list, listBare, 200);
        std::printf("\nquery plans:\n  journal by mode\n");
        journal.plans();
        std::printf("  books by state\n");
        books.plans();
        std::printf("  customers served\n");
        customers.plans();
        std::printf("  listing\n");
        listing.plans();
    }
    Prompts::setHandler(nullptr);
    removeWorkingCopy();
    return 0;
}
