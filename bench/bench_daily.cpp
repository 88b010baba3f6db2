// bench_daily [--shop PATH] [--runs N]: times the daily income, money journal, spending ranking
// and unreturned-book operations on a large shop, each beside the bare SQLite statements it needs,
// with their query plans.
//
// The operations run on a working copy of the shop (in the temporary folder), so the shop stays as it is.
#include "BenchSupport.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "customers/SpendingRanking.h"
#include "customers/UF22_FindRBook.h"
#include "customers/UF61_GuestCostRec.h"
#include "customers/UnreturnedSearch.h"
#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "staff/DailyIncome.h"
#include "staff/UF31_DayCost.h"

#include <QApplication>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bench;

// A bare statement: its text with ?-free named values bound as text, run to its end.
struct Bare {
    std::string sql;
    std::vector<std::pair<std::string, std::string>> values; // :name, text
};

long long runBare(sqlite3* db, const Bare& b)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, b.sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        fail(std::string("prepare: ") + sqlite3_errmsg(db) + "\n  " + b.sql);
    for (const auto& [name, value] : b.values) {
        const int i = sqlite3_bind_parameter_index(s, name.c_str());
        if (i > 0)
            sqlite3_bind_text(s, i, value.c_str(), -1, SQLITE_TRANSIENT);
    }
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        ++rows;
    if (rc != SQLITE_DONE)
        fail(std::string("step: ") + sqlite3_errmsg(db) + "\n  " + b.sql);
    sqlite3_finalize(s);
    return rows;
}

double timeOnce(const std::function<void()>& f)
{
    const Clk::time_point t0 = Clk::now();
    f();
    return msSince(t0);
}

// Elapsed and processor time of one call.
Timing timeBoth(const std::function<void()>& f)
{
    const double c0 = cpuMs();
    const Clk::time_point t0 = Clk::now();
    f();
    return {msSince(t0), cpuMs() - c0};
}

struct Line {
    std::string name;
    double ours, bare;
    double target;
    double oursCpu, bareCpu;
};

std::vector<Line> g_lines;

void measure(const std::string& name, int runs, double target, const std::function<void()>& ours,
             const std::function<void()>& bare)
{
    std::vector<double> a, b, ac, bc;
    for (int i = 0; i < runs + 1; ++i) { // the first run of each warms the cache and is not counted
        const Timing x = timeBoth(ours), y = timeBoth(bare);
        if (i > 0) {
            a.push_back(x.ms);
            b.push_back(y.ms);
            ac.push_back(x.cpu);
            bc.push_back(y.cpu);
        }
    }
    g_lines.push_back({name, median(a), median(b), target, median(ac), median(bc)});
    std::printf("  %-52s %9.1f ms (%6.1f)   bare %8.1f ms (%6.1f)\n", name.c_str(), median(a), median(ac), median(b),
                median(bc));
    std::fflush(stdout);
}

std::string text(const QDate& d)
{
    return toDbText(d).toStdString();
}
std::string text(const QDateTime& d)
{
    return toDbText(d).toStdString();
}

// The statements of one day's recomputation, as RecomputeDay runs them.
std::vector<Bare> dayStatements(const QDate& day)
{
    const std::string d0 = text(day), d1 = text(day.addDays(1)), late = text(QDateTime(day.addDays(1), QTime(2, 24)));
    return {
        {"SELECT Mode, SUM(ABS(Cost)), SUM(ABS(piece)) FROM GuestCost WHERE CostDate >= :d0 AND CostDate < :d1 "
         "GROUP BY Mode",
         {{":d0", d0}, {":d1", d1}}},
        {"SELECT 'RetB', COUNT(*) FROM Rent_Back WHERE RDate >= :d0 AND RDate < :d1 AND (Bstate = 'RetB' OR "
         "(Bstate = 'BCK' AND BDate >= :d1 AND idno IN (SELECT CAST(Tran_CODE AS INTEGER) FROM GuestCost "
         "WHERE Mode = 'DR' AND CostDate >= :d0 AND CostDate < :d2))) UNION ALL SELECT Bstate, COUNT(*) FROM "
         "Rent_Back WHERE NOT Bstate IN ('con1', 'RetB') AND BDate >= :d0 AND BDate < :d1 GROUP BY Bstate",
         {{":d0", d0}, {":d1", d1}, {":d2", text(day.addDays(2))}}},
        {"SELECT COUNT(DISTINCT Guest_CODE) FROM Rent_Back WHERE RDate >= :d0 AND RDate < :d1 AND Guest_CODE <> 'A001'",
         {{":d0", d0}, {":d1", d1}}},
        {"SELECT substr(B.Class_Num, 1, 1) AS Num, SUM(ABS(R.piece)) FROM Rent_Back AS R JOIN BookDetail AS B "
         "ON R.Book_Code = B.Code WHERE R.RDate >= :d0 AND R.RDate < :d1 GROUP BY Num",
         {{":d0", d0}, {":d1", d1}}},
        {"SELECT * FROM WorkClass WHERE ClassTime >= :d0 AND ClassTime <= :late ORDER BY ClassTime DESC LIMIT 1",
         {{":d0", d0}, {":late", late}}},
        {"UPDATE DayCost SET money = 1 WHERE DayDate >= :d0 AND DayDate < :d1", {{":d0", d0}, {":d1", d1}}},
    };
}

Bare fromQuery(const QString& sql, const Params& params)
{
    Bare b{sql.toStdString(), {}};
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QVariant& v = it.value();
        const QString t = v.typeId() == QMetaType::QDate ? toDbText(v.toDate()) : v.toString();
        b.values.push_back({":" + it.key().toStdString(), t.toStdString()});
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    useOffscreen();
    QApplication app(argc, argv);
    Args args;
    args.runs = 10;
    if (!parseArgs(app.arguments(), args, "usage: bench_daily [--shop PATH] [--runs N]"))
        return 2;
    const int runs = args.runs;
    requireShop(args.shop);
    makeWorkingCopy(args.shop, tempCopyPath());

    QuietPrompts prompts;
    Prompts::setHandler(&prompts);
    {
        TCustomerData data(g_work);
        Database& db = data.dADOConnection1();
        sqlite3* raw = db.handle();
        // A shop made before the index on the open loans existed gets it here, on the copy.
        const auto made = timeOnce([&] {
            db.execScript(
                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_Rent_Back_open ON Rent_Back (Guest_CODE, IDate) "
                               "WHERE flgRet = 0"));
        });
        std::printf("index on the open loans ready in %.0f ms\n", made);
        const QDate last = dbDate(db.scalar(QStringLiteral("SELECT MAX(CostDate) FROM GuestCost")));
        Clock::set(QDateTime(last, QTime(20, 0)));
        std::printf("%lld journal rows, %lld loans (%lld open); the clock on %s; %d timed runs, medians\n\n",
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM GuestCost")).toLongLong(),
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back")).toLongLong(),
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE flgRet = 0")).toLongLong(),
                    text(last).c_str(), runs);

        const std::vector<Bare> day = dayStatements(last);
        measure(
            "RecomputeDay", runs, 20, [&] { DailyIncome::RecomputeDay(db, last); },
            [&] {
                for (const Bare& b : day)
                    runBare(raw, b);
            });
        const QDate month = last.addMonths(-1);
        std::vector<std::vector<Bare>> days;
        for (int n = 1; n <= month.daysInMonth(); ++n)
            days.push_back(dayStatements(QDate(month.year(), month.month(), n)));
        measure(
            "a past month recomputed (" + std::to_string(month.daysInMonth()) + " days)", std::max(1, runs / 3), 1500,
            [&] { DailyIncome::RecomputeMonth(db, month); },
            [&] {
                for (const auto& d : days)
                    for (const Bare& b : d)
                        runBare(raw, b);
            });

        const Bare dayList{"SELECT rowid FROM DayCost ORDER BY DayDate, rowid", {}};
        measure(
            "daily income window shown, today recomputed", runs, 300,
            [&] {
                auto* w = new TF31_DayCost;
                w->show();
                QCoreApplication::processEvents();
                delete w;
            },
            [&] {
                runBare(raw, dayList);
                for (const Bare& b : day)
                    runBare(raw, b);
            });

        const Bare journal{"SELECT rowid FROM GuestCost ORDER BY CostDate, rowid", {}};
        measure(
            "journal window on every row, on the newest", runs, 500,
            [&] {
                auto* w = new TF61_GuestCostRec;
                if (w->qryGuestCost->recNo() != w->qryGuestCost->recordCount())
                    fail("the journal is not on its newest row");
                delete w;
            },
            [&] { runBare(raw, journal); });

        const SpendingRanking::Query rank = SpendingRanking::statement(
            SpendingRanking::Measure::Points, SpendingRanking::Field::Name, QString(), false, last.addDays(-30), last);
        const Bare rankBare = fromQuery(rank.sql, rank.params);
        measure(
            "30-day spending ranking", runs, 300,
            [&] {
                Dataset d(db);
                d.setSql(rank.sql);
                for (auto it = rank.params.cbegin(); it != rank.params.cend(); ++it)
                    d.setParam(it.key(), it.value());
                d.open();
            },
            [&] { runBare(raw, rankBare); });

        const UnreturnedSearch::Query open = UnreturnedSearch::starting();
        const Bare openBare = fromQuery(open.sql, open.params);
        measure(
            "  (its rows read into a dataset alone)", runs, 150,
            [&] {
                Dataset d(db);
                d.setSql(open.sql);
                d.open();
            },
            [&] { runBare(raw, openBare); });
        measure(
            "unreturned list opened, grouped", runs, 150,
            [&] {
                auto* w = new TF22_FindRBook;
                if (w->dxDBGrid1->datasetModel()->groupCount() == 0)
                    fail("no groups in the unreturned list");
                delete w;
            },
            [&] { runBare(raw, openBare); });

        std::printf("\n%-54s %9s %9s %9s %9s %7s %9s\n", "operation (medians)", "ours ms", "(cpu)", "bare ms", "(cpu)",
                    "ratio", "target");
        for (const Line& l : g_lines)
            std::printf("%-54s %9.1f %9.1f %9.1f %9.1f %7.1f %7.0f ms %s\n", l.name.c_str(), l.ours, l.oursCpu, l.bare,
                        l.bareCpu, ratio(l.ours, l.bare), l.target, l.ours <= l.target ? "ok" : "OVER");

        std::printf("\nplans:\n");
        for (const Bare& b : day) {
            std::printf("    %s\n", b.sql.substr(0, 110).c_str());
            printPlan(raw, b.sql, "        plan: ");
        }
        for (const Bare* b : {&dayList, &journal, &rankBare, &openBare}) {
            std::printf("    %s\n", b->sql.substr(0, 110).c_str());
            printPlan(raw, b->sql, "        plan: ");
        }
    }
    Prompts::setHandler(nullptr);
    removeWorkingCopy();
    return 0;
}
