// bench_backoffice [--shop PATH] [--runs N]: opens the back-office windows on a large shop as the
// clerk does (built, shown and drawn) and times each from its start to the drawn list, processor
// time beside the wall clock, with the bare statements of what it shows beside it; searches the
// period ranking again with its reads kept; and reads the resident size after each window was
// opened once, while it is open and after it closed.
//
// The windows work on a working copy of the shop (in the temporary folder); the shop stays as it is.
#include "BenchSupport.h"
#include "core/UCustomDB.h"
#include "core/UDMMain.h"
#include "customers/SpendingRanking.h"
#include "customers/UF22_FindRBook.h"
#include "customers/UF36_GuestTop.h"
#include "customers/UF61_GuestCostRec.h"
#include "customers/UnreturnedSearch.h"
#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "reservations/Reservations.h"
#include "reservations/USubbook_ListSB.h"
#include "stats/GuestCharts.h"
#include "stats/TimeRankRules.h"
#include "stats/UF41_GuestGraph.h"
#include "stats/UTimeRank.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bench;

int g_runs = 7;

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Every pending event (painting, deferred deletes, the memory given back after a close) is done.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A statement on the C API with its named values bound, every column of every row read.
long bare(sqlite3* db, const QString& sql, const Params& params = {})
{
    sqlite3_stmt* s = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK)
        fail(std::string("prepare: ") + sqlite3_errmsg(db) + "\n  " + text.toStdString());
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const int i = sqlite3_bind_parameter_index(s, (QStringLiteral(":") + it.key()).toUtf8().constData());
        if (i <= 0)
            continue;
        const QVariant& v = it.value();
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(s, i, v.toLongLong());
        else if (v.typeId() == QMetaType::QDate)
            sqlite3_bind_text(s, i, toDbText(v.toDate()).toUtf8().constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(s, i, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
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

struct Result {
    std::string name;
    Timing ours;
    double bareCpu = 0;
    std::string bareWhat;
    double target = 0;
};
std::vector<Result> g_results;

void report(const std::string& name, const Timing& ours, double bareCpu, const std::string& bareWhat, double target)
{
    g_results.push_back({name, ours, bareCpu, bareWhat, target});
    std::printf("  %-44s cpu %7.1f ms  wall %7.1f ms", name.c_str(), ours.cpu, ours.ms);
    if (bareCpu > 0)
        std::printf("  | %-34s %7.1f ms  ratio %.2f", bareWhat.c_str(), bareCpu, ratio(ours.cpu, bareCpu));
    std::printf("\n");
    std::fflush(stdout);
}

double bareCpu(const std::function<void()>& f)
{
    return timeRuns(1, g_runs, [&](int) { f(); }).cpu;
}

// Opens a window, shows it and lets it draw; the window is deleted afterwards unless kept.
template <typename W> Timing openWindow(const std::function<void(W*)>& check = {})
{
    return timeRuns(1, g_runs, [&](int) {
        auto* w = new W;
        w->show();
        QCoreApplication::processEvents();
        if (check)
            check(w);
        delete w;
        settle();
    });
}

} // namespace

int main(int argc, char** argv)
{
    useOffscreen();
    QApplication app(argc, argv);
    Args args;
    args.runs = g_runs;
    if (!parseArgs(app.arguments(), args, "usage: bench_backoffice [--shop PATH] [--runs N]"))
        return 2;
    g_runs = args.runs;
    requireShop(args.shop);
    makeWorkingCopy(args.shop, tempCopyPath());

    QuietPrompts prompts;
    Prompts::setHandler(&prompts);
    {
        TCustomerData data(g_work);
        TDMMain dm;
        Database& db = data.dADOConnection1();
        sqlite3* raw = db.handle();
        const QDate last = dbDate(db.scalar(QStringLiteral("SELECT MAX(CostDate) FROM GuestCost")));
        Clock::set(QDateTime(last, QTime(20, 0)));
        // The reservation list is measured on 10,000 pending reservations: the copy gets what it lacks.
        const qint64 lacking =
            10000 - db.scalar(QStringLiteral("SELECT COUNT(*) FROM SubBook WHERE SubEnd = 0")).toLongLong();
        if (lacking > 0)
            db.exec(QStringLiteral("WITH RECURSIVE i(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM i WHERE x < :k) "
                                   "INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                                   "SELECT (SELECT Code FROM BookDetail WHERE rowid = 1 + (x * 7919) % :books), "
                                   "(SELECT GuestCode FROM Guest WHERE rowid = 1 + (x * 104729) % :guests), "
                                   "date(:today, '-' || (x % 20) || ' days') || ' 00:00:00', "
                                   "date(:today, '+' || (x % 30) || ' days') || ' 00:00:00', 0 FROM i"),
                    {{QStringLiteral("k"), lacking},
                     {QStringLiteral("books"), db.scalar(QStringLiteral("SELECT MAX(rowid) FROM BookDetail"))},
                     {QStringLiteral("guests"), db.scalar(QStringLiteral("SELECT MAX(rowid) FROM Guest"))},
                     {QStringLiteral("today"), last.toString(Qt::ISODate)}});
        std::printf("bench_backoffice: %lld loans (%lld open), %lld journal rows, %lld reservations (%lld pending); "
                    "today %s; medians of %d runs after one; processor time first (the machine may be shared)\n\n",
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back")).toLongLong(),
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE flgRet = 0")).toLongLong(),
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM GuestCost")).toLongLong(),
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM SubBook")).toLongLong(),
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM SubBook WHERE SubEnd = 0")).toLongLong(),
                    qPrintable(last.toString(Qt::ISODate)), g_runs);
        settle();
        const double rssStart = rssMb();

        // --- resident size: every window opened once, and closed ------------------------------------
        std::printf("resident size: %.1f MB with the shop open\n", rssStart);
        double peakOpen = 0;
        const auto once = [&](const char* name, const std::function<QWidget*()>& make) {
            QWidget* w = make();
            w->show();
            settle();
            const double open = rssMb();
            peakOpen = std::max(peakOpen, open);
            w->close();
            delete w;
            settle();
            std::printf("  %-30s open %6.1f MB   closed %6.1f MB\n", name, open, rssMb());
        };
        once("unreturned list", [] { return new TF22_FindRBook; });
        once("money journal", [] { return new TF61_GuestCostRec; });
        once("spending ranking", [] { return new TF36_GuestTop; });
        once("reservation list", [] { return new TSubbook_ListSB; });
        once("customer analysis", [] { return new TF41_GuestGraph; });
        once("period ranking (a month)", [&] {
            auto* w = new TTimeRank;
            w->Search();
            return w;
        });
        const double rssEnd = rssMb();
        std::printf("  largest while a window was open: %.1f MB; after all were opened once and closed: %.1f MB "
                    "(target < 120 MB: %s)\n",
                    peakOpen, rssEnd, std::max(peakOpen, rssEnd) < 120 ? "met" : "NOT met");
        std::printf("\n");

        // --- unreturned-book list ---------------------------------------------------------------
        const UnreturnedSearch::Query open = UnreturnedSearch::starting();
        report("unreturned list, opened grouped and drawn", openWindow<TF22_FindRBook>([](TF22_FindRBook* w) {
                   if (w->dxDBGrid1->datasetModel()->groupCount() == 0)
                       fail("no groups in the unreturned list");
               }),
               bareCpu([&] { bare(raw, open.sql); }), "its statement, every row", 150);
        report("  (count and first screen, bare)",
               timeRuns(1, g_runs,
                        [&](int) {
                            bare(raw, QStringLiteral("SELECT COUNT(*) FROM (") + open.sql + QStringLiteral(")"));
                            bare(raw, open.sql + QStringLiteral(" LIMIT 100"));
                        }),
               0, "", 0);

        // --- money journal ----------------------------------------------------------------------
        report("money journal, every row, on the newest", openWindow<TF61_GuestCostRec>([](TF61_GuestCostRec* w) {
                   if (w->qryGuestCost->recNo() != w->qryGuestCost->recordCount())
                       fail("the journal is not on its newest row");
               }),
               bareCpu([&] {
                   bare(raw, QStringLiteral("SELECT COUNT(*) FROM GuestCost"));
                   bare(raw, QStringLiteral("SELECT * FROM GuestCost ORDER BY CostDate DESC, rowid DESC LIMIT 40"));
               }),
               "count and newest screen", 150);

        // --- spending ranking -------------------------------------------------------------------
        const SpendingRanking::Query rank = SpendingRanking::statement(
            SpendingRanking::Measure::Points, SpendingRanking::Field::Name, QString(), false, last.addDays(-30), last);
        report("spending ranking, 30 days, opened and drawn", openWindow<TF36_GuestTop>(),
               bareCpu([&] { bare(raw, rank.sql, rank.params); }), "its statement", 150);
        {
            const QString joinFirst = QStringLiteral(
                "SELECT SUM(X.piece) AS SUM1, G.* FROM Guest AS G JOIN GuestCost AS X ON X.Guest_CODE = "
                "G.GuestCode WHERE G.GuestCode <> :shop AND X.piece <> 0 AND X.CostDate >= :d0 AND "
                "X.CostDate < :d1 AND G.IsClose = 0 GROUP BY G.GuestCode ORDER BY SUM1 DESC, G.GuestCode");
            report("  (joined first, grouped after, bare)",
                   timeRuns(1, g_runs, [&](int) { bare(raw, joinFirst, rank.params); }), 0, "", 0);
            std::printf("    plan:\n");
            printPlan(raw, utf8(rank.sql), "      ");
        }

        // --- reservation list -------------------------------------------------------------------
        const Reservations::ListFilter pending = Reservations::openingFilter();
        const QString listed = QStringLiteral("SELECT SubBook.*, ") + Reservations::joinedColumns() +
                               QStringLiteral(" FROM SubBook ") + Reservations::joins() + QStringLiteral(" WHERE ") +
                               pending.where + QStringLiteral(" ORDER BY ") + pending.orderBy;
        report("reservation list, opened and drawn", openWindow<TSubbook_ListSB>(),
               bareCpu([&] { bare(raw, listed, pending.params); }), "its rows with their columns", 150);

        // --- customer analysis ------------------------------------------------------------------
        report("customer analysis, opened on its first customer", openWindow<TF41_GuestGraph>(), 0, "", 300);
        {
            const QString first =
                db.scalar(QStringLiteral("SELECT GuestCode FROM Guest ORDER BY rowid LIMIT 1")).toString();
            const qint64 loans = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Guest_CODE = :c"),
                                           {{QStringLiteral("c"), first}})
                                     .toLongLong();
            const double perPie = bareCpu([&] {
                for (int level : {1, 3, 5})
                    GuestCharts::classSlices(db, first, level);
            });
            report("  three pies of " + utf8(first) + " (" + std::to_string(loans) + " loans), one pass",
                   timeRuns(1, g_runs,
                            [&](int) {
                                GuestCharts::classPies(db, first, {1, 3, 5});
                            }),
                   perPie, "a pass per pie", 0);
        }

        // --- period ranking -----------------------------------------------------------------------
        {
            TimeRank::Options o;
            const auto [from, to] = TimeRank::periodDates(TimeRank::Period::Month, true, last);
            TimeRank::Reads kept;
            TimeRank::run(db, o, from, to, &kept);
            report("period ranking, a month, reads kept",
                   timeRuns(1, g_runs, [&](int) { TimeRank::run(db, o, from, to, &kept); }),
                   bareCpu([&] { TimeRank::run(db, o, from, to); }), "reading books and customers", 100);
            const auto [yFrom, yTo] = TimeRank::periodDates(TimeRank::Period::Year, true, last);
            TimeRank::run(db, o, yFrom, yTo, &kept);
            report("period ranking, a year, reads kept",
                   timeRuns(1, g_runs, [&](int) { TimeRank::run(db, o, yFrom, yTo, &kept); }),
                   bareCpu([&] { TimeRank::run(db, o, yFrom, yTo); }), "reading books and customers", 400);
            report("period ranking window, a month searched twice",
                   timeRuns(1, g_runs,
                            [&](int) {
                                auto* w = new TTimeRank;
                                w->show();
                                w->edtDate1->setDate(from);
                                w->edtDate2->setDate(to);
                                w->Search();
                                QCoreApplication::processEvents();
                                w->Search();
                                QCoreApplication::processEvents();
                                delete w;
                                settle();
                            }),
                   0, "", 0);
        }

        std::printf("\n%-46s %8s %8s %8s %7s  %s\n", "window or operation", "cpu ms", "wall ms", "bare ms", "ratio",
                    "target");
        for (const Result& r : g_results) {
            if (r.target <= 0)
                continue;
            std::printf("%-46s %8.1f %8.1f %8.1f %7.2f  %.0f ms %s\n", r.name.c_str(), r.ours.cpu, r.ours.ms, r.bareCpu,
                        ratio(r.ours.cpu, r.bareCpu), r.target, r.ours.cpu <= r.target ? "met" : "NOT met");
        }
    }
    Prompts::setHandler(nullptr);
    removeWorkingCopy();
    return 0;
}
