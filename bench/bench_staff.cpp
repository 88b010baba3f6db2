// bench_staff [--shop PATH] [--runs N]: times the shift hand-over and the shift record listing on
// a large shop, side by side with the bare SQLite statements they need, with their query plans.
//
// The hand-over sums the newest 500 journal rows' period (and the loans in it) and writes its
// record; the listing opens on 5,000 records (the working copy is topped up to that many). Both
// run on a working copy of the shop, so the shop itself stays as generated.
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "core/UDMMain.h"
#include "core/Ufm_command.h"
#include "db/Database.h"
#include "staff/ShiftClose.h"
#include "staff/UF73_ChgShiftRec.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clk = std::chrono::steady_clock;
constexpr int kWarmUp = 3;
constexpr int kListingRows = 5000;
constexpr int kShiftJournalRows = 500;

QString g_work;

void removeWorkingCopy()
{
    for (const char* suffix : {"", "-wal", "-shm"})
        if (!g_work.isEmpty())
            QFile::remove(g_work + QLatin1String(suffix));
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_staff: %s\n", what.c_str());
    removeWorkingCopy();
    std::exit(1);
}

double msSince(Clk::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clk::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `what` kWarmUp + runs times and returns the median of the timed runs.
double timed(int runs, const std::function<void()>& what)
{
    std::vector<double> ms;
    for (int i = 0; i < kWarmUp + runs; ++i) {
        const Clk::time_point t0 = Clk::now();
        what();
        if (i >= kWarmUp)
            ms.push_back(msSince(t0));
    }
    return median(ms);
}

void copyShop(const QString& from, const QString& to)
{
    removeWorkingCopy();
    sqlite3 *src = nullptr, *dst = nullptr;
    if (sqlite3_open_v2(from.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("cannot open " + from.toStdString());
    if (sqlite3_open_v2(to.toUtf8().constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail("cannot make " + to.toStdString());
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b || sqlite3_backup_step(b, -1) != SQLITE_DONE)
        fail(std::string("copying the shop failed: ") + sqlite3_errmsg(dst));
    sqlite3_backup_finish(b);
    sqlite3_exec(dst, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_close(dst);
    sqlite3_close(src);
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
    void plans() const
    {
        sqlite3_stmt* s = nullptr;
        const std::string eqp = "EXPLAIN QUERY PLAN " + m_sql;
        if (sqlite3_prepare_v2(m_db, eqp.c_str(), -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                std::printf("    plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
        sqlite3_finalize(s);
    }
    long long sink = 0;

private:
    sqlite3* m_db;
    std::string m_sql;
    sqlite3_stmt* m_s = nullptr;
};

class QuietPrompts : public PromptHandler {
public:
    Answer show(const QString& kind, const QString& text, const QString& caption, Buttons) override
    {
        fail(QStringLiteral("unexpected message [%1] %2: %3").arg(kind, caption, text).toStdString());
    }
    QString askPassword(const QString&) override { return Prompts::kCancel; }
    PasswordChange askPasswordChange(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString shopPath = QStringLiteral("/work/large/large.mdb");
    int runs = 30;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--shop") && i + 1 < args.size())
            shopPath = args[++i];
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size() && args[i + 1].toInt() > 0)
            runs = args[++i].toInt();
        else {
            std::fprintf(stderr, "usage: bench_staff [--shop PATH] [--runs N]\n");
            return 2;
        }
    }
    if (!QFileInfo::exists(shopPath))
        fail("no shop at " + shopPath.toStdString() + " (make one with: demoshop --large PATH)");
    const QFileInfo info(shopPath);
    g_work = QFileInfo(QStringLiteral("build-bench-staff-copy.mdb")).absoluteFilePath();
    std::printf("copying %s to %s...\n", info.absoluteFilePath().toUtf8().constData(), g_work.toUtf8().constData());
    std::fflush(stdout);
    copyShop(shopPath, g_work);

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
