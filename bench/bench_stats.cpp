// bench_stats [--shop PATH] [--runs N]: times the statistics on a large shop (the period
// ranking of a month and of a year, the employee listing of 30 days, the turnover chart by day)
// through the program's rules, beside bare SQLite statements that give the same result, and shows
// the query plans. The period ranking counts in the program, timed as the window's searches after
// its first (the customers and books kept); beside it stands the fastest single statement form
// measured for the same ranking, so a ratio under 1 says the program beats every one. The shop is
// only read.
#include "BenchSupport.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "staff/WorkFeatRules.h"
#include "stats/BookRentals.h"
#include "stats/GuestCharts.h"
#include "stats/TimeRankRules.h"
#include "stats/Turnover.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bench;

int g_runs = 5;

// Median processor time of the runs after one warm-up run, in milliseconds: the machine the
// benchmark runs on may be shared, and the wall-clock time then counts the others' work too.
// `rows` takes the row count of the last run, `wall` the median wall-clock time.
double timeMs(const std::function<long()>& run, long* rows = nullptr, double* wall = nullptr)
{
    long n = 0;
    const Timing t = timeRuns(1, g_runs, [&](int) { n = run(); });
    if (rows)
        *rows = n;
    if (wall)
        *wall = t.ms;
    return t.cpu;
}

// Runs a statement straight on the C API with its parameters bound by name, reading every
// column of every row; returns the row count.
long bare(sqlite3* db, const QString& sql, const Params& params)
{
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK)
        fail(std::string("prepare: ") + sqlite3_errmsg(db));
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int i = sqlite3_bind_parameter_index(s, (QStringLiteral(":") + it.key()).toUtf8().constData());
        if (i <= 0)
            continue;
        if (it.value().typeId() == QMetaType::Int || it.value().typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(s, i, it.value().toLongLong());
        else
            sqlite3_bind_text(s, i, it.value().toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    long rows = 0;
    long long sink = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++rows;
        for (int c = 0, n = sqlite3_column_count(s); c < n; ++c)
            sink += sqlite3_column_bytes(s, c);
    }
    sqlite3_finalize(s);
    return rows + (sink < 0 ? 1 : 0);
}

void line(const char* what, double ours, double wall, long rows, double bareMs, const char* bareWhat, double target)
{
    std::printf("  %-26s %7.1f ms (wall %7.1f) %6ld rows", what, ours, wall, rows);
    if (bareMs > 0)
        std::printf(" | %-24s %7.1f ms  ratio %.2f", bareWhat, bareMs, ratio(ours, bareMs));
    std::printf("  (target %.0f ms: %s)\n", target, ours <= target ? "met" : "NOT met");
}

// The ranking as its loans are naturally written: every loan joined to its book, class and
// customer first, then grouped; the rank cut left to the caller.
QString joinFirst(bool byClass)
{
    return QStringLiteral("SELECT C.ClassName AS Class_Name, B.Code AS Book_Code, B.Name AS Book_Name, "
                          "B.Vol AS Book_Vol, B.Over_18 AS Book_Over_18, COUNT(*) AS \"Count\" "
                          "FROM Rent_Back AS R JOIN BookDetail AS B ON R.Book_Code = B.Code "
                          "JOIN ClassBook AS C ON B.Class_Num = C.ClassNum JOIN Guest AS G ON R.Guest_CODE = "
                          "G.GuestCode WHERE R.RDate >= :Date1 AND R.RDate < :Date2 AND B.Over_18 = 0 "
                          "GROUP BY B.Code, C.ClassName, B.Name, B.Vol, B.Over_18 ORDER BY ") +
           (byClass ? QStringLiteral("C.ClassName, ") : QString()) + QStringLiteral("COUNT(*) DESC, B.Vol");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Args args;
    args.runs = g_runs;
    if (!parseArgs(app.arguments(), args, "usage: bench_stats [--shop PATH] [--runs N]"))
        return 2;
    g_runs = args.runs;
    const QString shop = args.shop;
    requireShop(shop);

    Database db(shop);
    sqlite3* h = db.handle();

    const QDate last = dbDate(db.scalar(QStringLiteral("SELECT MAX(RDate) FROM Rent_Back")));
    Clock::set(last, QTime(20, 0)); // the shop's last day stands for today
    std::printf("bench_stats: %s, %lld loans, %lld journal rows, %lld days; today %s; median of %d runs\n",
                qPrintable(shop), db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM GuestCost")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM DayCost")).toLongLong(),
                qPrintable(last.toString(Qt::ISODate)), g_runs);
    // What the index that serves the period's loans costs (dbstat is there in Debian's SQLite).
    const QVariant indexBytes =
        db.scalar(QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name = 'ix_Rent_Back_RDate_codes'"));
    std::printf("  index on Rent_Back(RDate, Book_Code, Guest_CODE): %.1f MB\n", indexBytes.toDouble() / 1e6);

    using namespace TimeRank;
    struct Case {
        const char* name;
        TimeRank::Period period;
        Options options;
        double target;
    };
    Options titles;
    titles.volumesApart = false;
    Options ages;
    ages.byAge = true;
    const Case cases[] = {{"ranking, month, default", Period::Month, Options{}, 100},
                          {"ranking, year, default", Period::Year, Options{}, 400},
                          {"ranking, year, titles", Period::Year, titles, 400},
                          {"ranking, year, age bands", Period::Year, ages, 400}};
    std::printf("\nPeriod ranking (the previous month and year of the shop's last day)\n");
    for (const Case& c : cases) {
        const auto [from, to] = periodDates(c.period, true, last);
        const QString sql = statement(c.options);
        const Params p = params(c.options, from, to);
        long rows = 0;
        double wall = 0;
        // As the window searches: the customers and books read at its first search are kept while
        // the file is unchanged (the warm-up run reads them); the first search is shown apart.
        TimeRank::Reads kept;
        const double ours = timeMs([&] { return long(run(db, c.options, from, to, &kept).size()); }, &rows, &wall);
        const double first = timeMs([&] { return long(run(db, c.options, from, to).size()); });
        // The bare column is the fastest single statement measured for the same ranking: the ranking
        // as one statement, and (for the default ranking) the join of every loan first, grouped after,
        // which leaves only the cut to the first rows of each class undone. A ratio under 1 says the
        // program's count beats every statement form.
        double best = timeMs([&] { return bare(h, sql, p); });
        const char* bestWhat = "one statement, bare";
        if (!c.options.byAge && c.options.volumesApart) {
            const double naive = timeMs([&] { return bare(h, joinFirst(true), p); });
            std::printf("  %-26s statement forms: as one statement %.1f ms, join first and group after %.1f ms\n",
                        "", best, naive);
            if (naive < best) {
                best = naive;
                bestWhat = "join first, bare";
            }
        }
        line(c.name, ours, wall, rows, best, bestWhat, c.target);
        std::printf("  %-26s the first search, reading the customers and books too: %.1f ms\n", "", first);
        if (run(db, c.options, from, to) != runStatement(db, c.options, from, to))
            fail(std::string("the program's ranking differs from the statement's: ") + c.name);
        if (c.period == Period::Year && c.options.volumesApart && !c.options.byAge) {
            std::printf("    plans of the program's reads (customers, loans, classes, books):\n");
            for (const QString& read : readStatements(c.options))
                printPlan(h, utf8(read), "      ");
            std::printf("    plan of the same ranking as one statement:\n");
            printPlan(h, utf8(sql), "      ");
        }
    }

    std::printf("\nEmployee listing, 30 days\n");
    {
        const QDate from = last.addDays(-30);
        long rows = 0;
        double wall = 0;
        const double ours = timeMs([&] { return long(WorkFeat::listing(db, from, last).size()); }, &rows, &wall);
        const double same =
            timeMs([&] { return bare(h, WorkFeat::listingStatement(), WorkFeat::listingParams(from, last)); });
        line("listing", ours, wall, rows, same, "same statement, bare", 200);
        std::printf("    plan:\n");
        printPlan(h, utf8(WorkFeat::listingStatement()), "      ");
    }

    std::printf("\nTurnover chart\n");
    for (auto g : {Turnover::Grouping::Day, Turnover::Grouping::Month, Turnover::Grouping::Year}) {
        long rows = 0;
        double wall = 0;
        const double ours = timeMs([&] { return long(Turnover::load(db, g).size()); }, &rows, &wall);
        const double same = timeMs([&] { return bare(h, Turnover::statement(g), {}); });
        const char* name = g == Turnover::Grouping::Day     ? "turnover by day"
                           : g == Turnover::Grouping::Month ? "turnover by month"
                                                            : "turnover by year";
        line(name, ours, wall, rows, same, "same statement, bare", 300);
    }
    std::printf("    plan (by day):\n");
    printPlan(h, utf8(Turnover::statement(Turnover::Grouping::Day)), "      ");

    std::printf("\nCustomer analysis and per-book chart (the customer and the book with the most loans)\n");
    {
        const QString guest = db.scalar(QStringLiteral("SELECT Guest_CODE FROM Rent_Back WHERE Guest_CODE <> 'A001' "
                                                       "GROUP BY Guest_CODE ORDER BY COUNT(*) DESC LIMIT 1"))
                                  .toString();
        const QString book = db.scalar(QStringLiteral("SELECT Book_Code FROM Rent_Back GROUP BY Book_Code "
                                                      "ORDER BY COUNT(*) DESC LIMIT 1"))
                                 .toString();
        const qint64 guestLoans =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Guest_CODE = :c"), {{"c", guest}})
                .toLongLong();
        const qint64 bookLoans =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Book_Code = :c"), {{"c", book}})
                .toLongLong();
        std::printf("  customer %s: %lld loans; book %s: %lld loans\n", qPrintable(guest), guestLoans, qPrintable(book),
                    bookLoans);
        long rows = 0;
        double wall = 0;
        const double perPie = timeMs([&] {
            long n = 0;
            for (int level : {1, 3, 5})
                n += long(GuestCharts::classSlices(db, guest, level).size());
            return n;
        });
        double ms = timeMs(
            [&] {
                long n = 0;
                for (const auto& pie : GuestCharts::classPies(db, guest, {1, 3, 5}))
                    n += long(pie.size());
                return n;
            },
            &rows, &wall);
        line("three class pies, one pass", ms, wall, rows, perPie, "a pass per pie", 300);
        ms = timeMs(
            [&] {
                return long(GuestCharts::loansPerDay(db, guest).size() + GuestCharts::spendingPerDay(db, guest).size());
            },
            &rows, &wall);
        line("customer's period analysis", ms, wall, rows, 0, "", 100);
        for (auto g : {BookRentals::Grouping::Day, BookRentals::Grouping::Month, BookRentals::Grouping::Year}) {
            ms = timeMs([&] { return long(BookRentals::load(db, book, g).size()); }, &rows, &wall);
            line(g == BookRentals::Grouping::Day     ? "book by day"
                 : g == BookRentals::Grouping::Month ? "book by month"
                                                     : "book by year",
                 ms, wall, rows, 0, "", 100);
        }
    }

    return 0;
}
