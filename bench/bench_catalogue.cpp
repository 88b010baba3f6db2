// bench_catalogue [--shop PATH] [--runs N]: times the catalogue's windows and re-pricing on the
// large shop, side by side with the bare SQLite statements each one needs: opening book
// registration, positioning it on a code, opening the class picker, and re-pricing every book
// by 50 price tiers (with the statement's query plan and how often the progress display moved).
//
// Everything runs on a working copy of the shop (re-pricing writes), removed at the end.
#include "catalogue/BookPricing.h"
#include "catalogue/UF02_AddBook.h"
#include "catalogue/UF51_ClassBook.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

QString g_work;

void removeWorkingCopy()
{
    for (const char* suffix : {"", "-wal", "-shm"})
        if (!g_work.isEmpty())
            QFile::remove(g_work + QLatin1String(suffix));
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_catalogue: %s\n", what.c_str());
    removeWorkingCopy();
    std::exit(1);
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

class SilentPrompts : public PromptHandler {
public:
    Answer show(const QString& kind, const QString& text, const QString& caption, Buttons) override
    {
        std::fprintf(stderr, "unexpected message [%s] %s: %s\n", kind.toStdString().c_str(),
                     caption.toStdString().c_str(), text.toStdString().c_str());
        return Answer::Ok;
    }
    QString askPassword(const QString&) override { return Prompts::kCancel; }
    PasswordChange askPasswordChange(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

// Elapsed and processor time: on a busy machine the elapsed time says more about the other
// processes than about the statement.
struct Timing {
    double ms = 0, cpu = 0;
};

double cpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// Median milliseconds of `runs` timed runs after two warm-up runs; `run` gets the run's number.
Timing median(int runs, const std::function<void(int)>& run)
{
    for (int i = 0; i < 2; ++i)
        run(i);
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = cpuMs();
        t.start();
        run(i);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - c0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms[ms.size() / 2], cpu[cpu.size() / 2]};
}

// Steps a statement to its end, reading the first column of every row.
long long drain(sqlite3* db, const char* sql, const std::vector<std::string>& texts = {})
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        fail(std::string("prepare: ") + sqlite3_errmsg(db));
    for (size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(s, int(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    long long sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        sum += sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return sum;
}

void printPlan(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* s = nullptr;
    const QByteArray eqp = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    if (sqlite3_prepare_v2(db, eqp.constData(), -1, &s, nullptr) != SQLITE_OK) {
        std::printf("    (no plan: %s)\n", sqlite3_errmsg(db));
        return;
    }
    while (sqlite3_step(s) == SQLITE_ROW)
        std::printf("    %s\n", reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
}

void line(const char* what, const Timing& program, const Timing& bare)
{
    std::printf("%-40s %10.2f ms (%8.2f) %10.2f ms (%8.2f) %8.2fx\n", what, program.ms, program.cpu, bare.ms, bare.cpu,
                bare.ms > 0 ? program.ms / bare.ms : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString shopPath = QStringLiteral("/work/large/large.mdb");
    int runs = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--shop") && i + 1 < args.size())
            shopPath = args[++i];
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else {
            std::fprintf(stderr, "usage: bench_catalogue [--shop PATH] [--runs N]\n");
            return 2;
        }
    }
    if (!QFileInfo::exists(shopPath))
        fail("no shop at " + shopPath.toStdString() + " (make it with bench_desk or demoshop)");
    g_work = QStringLiteral("/tmp/bench_catalogue-%1.mdb").arg(QCoreApplication::applicationPid());
    std::printf("copying %s to %s...\n", shopPath.toStdString().c_str(), g_work.toStdString().c_str());
    std::fflush(stdout);
    copyShop(shopPath, g_work);

    SilentPrompts prompts;
    Prompts::setHandler(&prompts);
    {
        TCustomerData data(g_work);
        Database& db = data.dADOConnection1();
        sqlite3* raw = db.handle();
        std::printf("books: %lld, classes: %lld\n\n", db.scalar("SELECT COUNT(*) FROM BookDetail").toLongLong(),
                    db.scalar("SELECT COUNT(*) FROM ClassBook").toLongLong());
        std::printf("%-40s %24s %24s %9s\n", "operation (median; processor time)", "program", "bare SQLite", "ratio");

        // Opening book registration: the window reads the row ids of every book but the shop's own.
        const Timing openProgram = median(runs, [](int) {
            TF02_AddBook* w = TF02_AddBook::OpenForNew(nullptr);
            delete w;
        });
        const Timing openBare = median(runs, [raw](int) {
            drain(raw, "SELECT rowid FROM BookDetail WHERE Code IS NULL OR Code <> 'A001' ORDER BY Code");
        });
        line("open book registration", openProgram, openBare);

        // Positioning on a code (any letter case), as the book search's modify does.
        std::vector<std::string> codes;
        {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(raw, "SELECT Code FROM BookDetail ORDER BY random() LIMIT 64", -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW)
                codes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
        }
        TF02_AddBook* w = TF02_AddBook::OpenForNew(nullptr);
        const Timing posProgram = median(runs, [&](int i) {
            if (!w->PositionOn(QString::fromStdString(codes[size_t(i) % codes.size()]).toLower()))
                fail("a code was not found");
        });
        delete w;
        const Timing posBare = median(runs, [&](int i) {
            drain(raw, "SELECT rowid FROM BookDetail WHERE Code = ?", {codes[size_t(i) % codes.size()]});
        });
        line("position book registration on a code", posProgram, posBare);

        // The class picker: a fresh window reading level 1 and the cascade below its first class.
        const Timing pickProgram = median(runs, [](int) {
            TF51_ClassBook* tree = ensureSingle(F51_ClassBook, nullptr);
            if (tree->currentCode() == 0)
                fail("the picker has no class");
            delete tree;
        });
        const Timing pickBare = median(runs, [raw](int) {
            const long long first =
                drain(raw, "SELECT ClassNum FROM ClassBook WHERE ClassNum <= 99 ORDER BY ClassNum LIMIT 1");
            drain(raw, "SELECT * FROM ClassBook WHERE ClassNum <= 99 ORDER BY ClassNum");
            long long parent = first;
            for (int level = 2; level <= 4 && parent; ++level) {
                const std::string lo = std::to_string(parent * 100), hi = std::to_string(parent * 100 + 99);
                drain(raw, "SELECT * FROM ClassBook WHERE ClassNum >= ? AND ClassNum <= ? ORDER BY ClassNum", {lo, hi});
                parent = drain(raw,
                               "SELECT ClassNum FROM ClassBook WHERE ClassNum >= ? AND ClassNum <= ? "
                               "ORDER BY ClassNum LIMIT 1",
                               {lo, hi});
            }
        });
        line("open the class picker", pickProgram, pickBare);

        // Re-pricing by 50 tiers: every class in two bands of list price, topped up to 50 with
        // narrower bands of the top-level classes (overlapping, so the winner rule has work).
        db.exec(QStringLiteral("DELETE FROM BookCost"));
        db.exec(QStringLiteral(
            "INSERT INTO BookCost (ClassCode, ClassName, ChaStatr, ChaEnd, RetCostNew, RetCostOld, RetinCost, "
            "OverCostNew, OverCostOld) SELECT ClassNum, ClassName, b.lo, b.hi, b.lo / 20 + 5, b.lo / 20 + 4, 5, 5, 3 "
            "FROM (SELECT * FROM ClassBook ORDER BY ClassNum LIMIT 25), "
            "(SELECT 0 AS lo, 150 AS hi UNION ALL SELECT 151, 32767) AS b"));
        for (int k = 0; db.scalar(QStringLiteral("SELECT COUNT(*) FROM BookCost")).toInt() < 50; ++k)
            db.exec(QStringLiteral("INSERT INTO BookCost (ClassCode, ClassName, ChaStatr, ChaEnd, RetCostNew, "
                                   "RetCostOld, RetinCost, OverCostNew, OverCostOld) "
                                   "VALUES (:c, 'x', :lo, :lo + 49, 9, 8, 5, 5, 3)"),
                    {{QStringLiteral("c"), k % 5 + 1}, {QStringLiteral("lo"), (k / 5) * 50}});
        const qint64 tiers = db.scalar(QStringLiteral("SELECT COUNT(*) FROM BookCost")).toLongLong();
        const int repriceRuns = std::min(runs, 3);
        int ticks = 0, books = 0;
        const Timing allProgram = median(repriceRuns, [&](int) {
            books = BookPricing::repriceAll(db, [&ticks] {
                ++ticks;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        });
        const QByteArray sql = BookPricing::repriceSql(false).toUtf8();
        const Timing allBare = median(repriceRuns, [&](int) {
            sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
            if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                fail(std::string("re-pricing: ") + sqlite3_errmsg(raw));
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        });
        // The floor: rewriting one price of every book, with no tier to look up.
        const Timing floorBare = median(repriceRuns, [&](int) {
            sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "UPDATE BookDetail SET Cost_New = Cost_New + 0", nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        });
        char label[64];
        std::snprintf(label, sizeof label, "re-price all books by %lld tiers", tiers);
        line(label, allProgram, allBare);
        line("  (floor: rewrite one price of every book)", allProgram, floorBare);
        std::printf("    %d books re-priced; the progress display moved %d times in %d runs\n", books, ticks,
                    repriceRuns + 2);
        std::printf("  plan of the re-pricing statement:\n");
        printPlan(raw, QString::fromUtf8(sql));
    }
    Prompts::setHandler(nullptr);
    removeWorkingCopy();
    return 0;
}
