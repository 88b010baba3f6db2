// bench_catalogue [--shop PATH] [--runs N]: times the catalogue's windows and re-pricing on the
// large shop, side by side with the bare SQLite statements each one needs: opening book
// registration, positioning it on a code, opening the class picker, and re-pricing every book
// by 50 price tiers (with the statement's query plan and how often the progress display moved).
//
// Everything runs on a working copy of the shop (re-pricing writes), removed at the end.
#include "BenchSupport.h"
#include "catalogue/BookPricing.h"
#include "catalogue/UF02_AddBook.h"
#include "catalogue/UF51_ClassBook.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"

#include <QApplication>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr int kWarmUp = 2;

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

void line(const char* what, const Timing& program, const Timing& bare)
{
    std::printf("%-40s %10.2f ms (%8.2f) %10.2f ms (%8.2f) %8.2fx\n", what, program.ms, program.cpu, bare.ms, bare.cpu,
                ratio(program.ms, bare.ms));
}

} // namespace

int main(int argc, char** argv)
{
    useOffscreen();
    QApplication app(argc, argv);
    Args args;
    if (!parseArgs(app.arguments(), args, "usage: bench_catalogue [--shop PATH] [--runs N]"))
        return 2;
    const int runs = args.runs;
    requireShop(args.shop);
    makeWorkingCopy(args.shop, tempCopyPath());

    QuietPrompts prompts(false);
    Prompts::setHandler(&prompts);
    {
        TCustomerData data(g_work);
        Database& db = data.dADOConnection1();
        sqlite3* raw = db.handle();
        std::printf("books: %lld, classes: %lld\n\n", db.scalar("SELECT COUNT(*) FROM BookDetail").toLongLong(),
                    db.scalar("SELECT COUNT(*) FROM ClassBook").toLongLong());
        std::printf("%-40s %24s %24s %9s\n", "operation (median; processor time)", "program", "bare SQLite", "ratio");

        // Opening book registration: the window reads the row ids of every book but the shop's own.
        const Timing openProgram = timeRuns(kWarmUp, runs, [](int) {
            TF02_AddBook* w = TF02_AddBook::OpenForNew(nullptr);
            delete w;
        });
        const Timing openBare = timeRuns(kWarmUp, runs, [raw](int) {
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
        const Timing posProgram = timeRuns(kWarmUp, runs, [&](int i) {
            if (!w->PositionOn(QString::fromStdString(codes[size_t(i) % codes.size()]).toLower()))
                fail("a code was not found");
        });
        delete w;
        const Timing posBare = timeRuns(kWarmUp, runs, [&](int i) {
            drain(raw, "SELECT rowid FROM BookDetail WHERE Code = ?", {codes[size_t(i) % codes.size()]});
        });
        line("position book registration on a code", posProgram, posBare);

        // The class picker: a fresh window reading level 1 and the cascade below its first class.
        const Timing pickProgram = timeRuns(kWarmUp, runs, [](int) {
            TF51_ClassBook* tree = ensureSingle(F51_ClassBook, nullptr);
            if (tree->currentCode() == 0)
                fail("the picker has no class");
            delete tree;
        });
        const Timing pickBare = timeRuns(kWarmUp, runs, [raw](int) {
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
        const Timing allProgram = timeRuns(kWarmUp, repriceRuns, [&](int) {
            books = BookPricing::repriceAll(db, [&ticks] {
                ++ticks;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        });
        const QByteArray sql = BookPricing::repriceSql(false).toUtf8();
        const Timing allBare = timeRuns(kWarmUp, repriceRuns, [&](int) {
            sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
            if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                fail(std::string("re-pricing: ") + sqlite3_errmsg(raw));
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        });
        // The floor: rewriting one price of every book, with no tier to look up.
        const Timing floorBare = timeRuns(kWarmUp, repriceRuns, [&](int) {
            sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "UPDATE BookDetail SET Cost_New = Cost_New + 0", nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        });
        char label[64];
        std::snprintf(label, sizeof label, "re-price all books by %lld tiers", tiers);
        line(label, allProgram, allBare);
        line("  (floor: rewrite one price of every book)", allProgram, floorBare);
        std::printf("    %d books re-priced; the progress display moved %d times in %d runs\n", books, ticks,
                    repriceRuns + kWarmUp);
        std::printf("  plan of the re-pricing statement:\n");
        printPlan(raw, sql.toStdString(), "    ");
    }
    Prompts::setHandler(nullptr);
    removeWorkingCopy();
    return 0;
}
