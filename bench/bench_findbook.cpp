// bench_findbook [--shop PATH] [--runs N] [--cache MB]: times the book search and the reservation list on a
// large shop through the windows themselves (offscreen), side by side with the bare SQLite
// statements each step needs, with their query plans.
//
// The windows run on a working copy in the temporary folder; the reservations are topped up
// there to 10,000, so the shop itself stays as generated.
#include "BenchSupport.h"
#include "catalogue/BookSearch.h"
#include "catalogue/UF11_FindBook.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "core/UDMMain.h"
#include "core/Ufm_command.h"
#include "reservations/Reservations.h"
#include "reservations/USubbook_ListSB.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Number of untimed calls `timeRuns` makes before the timed ones, so first-time costs such as cold
// caches stay out of the medians.
constexpr int kWarmUp = 3;
// Default limit for every line. A line passes only when its window median is strictly below its
// target.
constexpr double kTargetMs = 100.0;
constexpr double kListTargetMs = 200.0;
// The reservation count the top-up aims for. The insert below asks for this number minus the
// reservations already present.
constexpr int kReservations = 10000;

using namespace bench;

// The median of `runs` timed calls of `step`, each after an untimed `before`; with `cpu`, also the
// median processor time, which the other programs sharing the machine do not inflate.
double timed(int runs, const std::function<void()>& before, const std::function<void()>& step, double* cpu = nullptr)
{
    // `timeRuns` receives the warm-up count, the run count, the step and the before-hook. Callers
    // pass nullptr for `before` on most lines, so the hook is checked before it is called.
    const Timing t = timeRuns(
        kWarmUp, runs, [&](int) { step(); },
        [&](int) {
            if (before)
                before();
        });
    if (cpu)
        *cpu = t.cpu;
    return t.ms;
}

// The bare side: the statement prepared once, bound, and every row read (columns touched).
struct Bare {
    // A connection the benchmark already holds. `Bare` only borrows it and never closes it.
    sqlite3* db;
    // Runs in order. `binds[k]` holds the text values for `sqls[k]`, bound to parameters 1, 2, …
    // by position, so both vectors need the same length.
    std::vector<std::string> sqls;
    std::vector<std::vector<std::string>> binds;
    // Running sum of the byte counts of every column read. Keeping the total in a member gives
    // each column read an observable result.
    long long sink = 0;

    // Each call prepares and finalizes every statement again, so preparation is part of the bare
    // timing. `limitRows` caps only the first statement, and 0 means no cap. For example, with 64
    // the first statement contributes 64 counted rows and later statements are read to the end.
    void run(size_t limitRows = 0)
    {
        for (size_t k = 0; k < sqls.size(); ++k) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(db, sqls[k].c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
                fail(std::string("prepare: ") + sqlite3_errmsg(db) + "\n  " + sqls[k]);
            for (size_t i = 0; i < binds[k].size(); ++i)
                sqlite3_bind_text(s, int(i) + 1, binds[k][i].c_str(), -1, SQLITE_TRANSIENT);
            size_t n = 0;
            // `sqlite3_step` is evaluated first, so the loop ends as soon as the rows run out. The
            // cap is checked only after a row has been stepped.
            while (sqlite3_step(s) == SQLITE_ROW && (limitRows == 0 || k > 0 || n < limitRows)) {
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    sink += sqlite3_column_bytes(s, c);
                ++n;
            }
            sqlite3_finalize(s);
        }
    }
};

// One row of the report: window and bare medians in milliseconds, their processor times, the
// limit, and the statements whose plans are printed under it.
struct Line {
    explicit Line(std::string n) : name(std::move(n)) {}
    std::string name;
    double window = 0, bare = 0, windowCpu = 0, bareCpu = 0, target = kTargetMs;
    std::vector<std::string> sqls;
};

} // namespace

int main(int argc, char** argv)
{
    useOffscreen();
    QApplication app(argc, argv);
    Args args;
    int cacheMb = 0; // 0: the engine's own page cache, as the program has it
    // Extra option handler for `parseArgs`. It returns false for anything that is not `--cache`
    // followed by a value, and it consumes the value by advancing `i`. Negative or non-numeric
    // sizes become 0, which leaves the page cache as it is.
    const auto cacheOption = [&](const QStringList& a, int& i) {
        if (a[i] != QLatin1String("--cache") || i + 1 >= a.size())
            return false;
        cacheMb = std::max(0, a[++i].toInt());
        return true;
    };
    // Exit code 2 means the arguments were not understood.
    if (!parseArgs(app.arguments(), args,
                   "usage: bench_findbook [--shop PATH] [--runs N] [--cache MB]\n"
                   "  --cache: give the connection a page cache of that size (what-if)",
                   cacheOption))
        return 2;
    const int runs = args.runs;
    const QString shopPath = args.shop;
    requireShop(shopPath);
    // Everything below runs on this copy, including the inserted reservations.
    makeWorkingCopy(shopPath, tempCopyPath());

    QuietPrompts quiet;
    // The windows' prompts go to `quiet` for the whole run.
    Prompts::setHandler(&quiet);
    // This block ends before `removeWorkingCopy`, so the connection objects and windows are
    // destroyed before their copy is deleted.
    std::vector<Line> lines;
    {
        TCustomerData data(g_work);
        TDMMain dm;
        Tcommand cmd;
        Database& db = data.dADOConnection1();
        sqlite3* h = db.handle();
        if (cacheMb > 0)
            db.execScript(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheMb * 1024));
        // Read back for the report. A negative value is KiB and a positive one is pages.
        const long long cacheKb = db.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();

        // The most rented book, a code prefix and a title prefix that find a few hundred books.
        const QString busy = db.scalar(QStringLiteral("SELECT R.Book_Code FROM Rent_Back R JOIN BookDetail B ON "
                                                      "B.Code = R.Book_Code GROUP BY R.Book_Code "
                                                      "ORDER BY COUNT(*) DESC LIMIT 1"))
                                 .toString();
        const int busyLoans =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Book_Code = :c"), {{"c", busy}}).toInt();
        // Drops the last three characters of the busy book's code. A 10-character code therefore
        // gives a 7-character prefix that still contains that book.
        const QString codePrefix = busy.left(busy.size() - 3);
        const QString title =
            db.scalar(QStringLiteral("SELECT Name FROM BookDetail WHERE Code = :c"), {{"c", busy}}).toString().left(2);
        // Reservations up to 10,000, a few of them twice.
        db.exec(
            QStringLiteral("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                           "SELECT B.Code, G.GuestCode, today(), adddays(today(), (B.rowid % 15) - 7), B.rowid % 3 = 0 "
                           "FROM (SELECT rowid, Code FROM BookDetail ORDER BY random() LIMIT :n) B "
                           "JOIN (SELECT rowid AS r, GuestCode FROM Guest) G ON G.r = 2 + (B.rowid % 5000)"),
            {{"n", kReservations - db.scalar(QStringLiteral("SELECT COUNT(*) FROM SubBook")).toInt()}});
        // Counted after the top-up. The reservation list's row count is compared against this.
        const int reservations = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SubBook")).toInt();

        // Deleted before the reservation list is built, so the two windows never run side by side.
        auto* w = new TF11_FindBook;
        w->show();
        auto search = [&](int field, const QString& text) {
            // Index 0 searches the code and index 1 the title, matching the columns given to
            // `prefixLine` below.
            w->dxImageEdit1->setCurrentIndex(field);
            w->dxEdit1->setText(text);
            w->Search();
            // Lets the queued grid updates and painting run inside the timed step.
            QCoreApplication::processEvents();
        };
        const std::string listAll = "SELECT rowid FROM BookDetail ORDER BY Code";
        // The bare first listing mirrors three steps: every rowid in code order, the first 64 rows
        // fetched by rowid, and one history query.
        const std::string byRowid = "SELECT rowid, * FROM BookDetail WHERE rowid IN (SELECT rowid FROM BookDetail "
                                    "ORDER BY Code LIMIT 64)";
        const std::string history =
            utf8(BookSearch::historySql()).replace(utf8(BookSearch::historySql()).find(":code"), 5, "?1");
        {
            Line l("first listing (all books by code)");
            l.window = timed(
                runs, nullptr, [&] { search(0, QString()); }, &l.windowCpu);
            // The history statement is bound to the literal text "?".
            Bare b{h, {listAll, byRowid, history}, {{}, {}, {"?"}}};
            l.bare = timed(
                runs, nullptr, [&] { b.run(); }, &l.bareCpu);
            l.sqls = {listAll};
            lines.push_back(l);
        }
        // Times one search through the window. The bare counterpart is a `LIKE` on the given
        // column with the text plus "%", ordered the way `BookSearch` orders that field, followed
        // by the busy book's history.
        auto prefixLine = [&](const std::string& name, int field, const QString& text, const char* column) {
            Line l(name);
            l.window = timed(
                runs, nullptr, [&] { search(field, text); }, &l.windowCpu);
            const std::string sql = std::string("SELECT rowid FROM BookDetail WHERE ") + column + " LIKE ?1 ORDER BY " +
                                    utf8(BookSearch::search(BookSearch::Field(field), text).orderBy);
            Bare b{h, {sql, history}, {{utf8(text) + "%"}, {utf8(busy)}}};
            l.bare = timed(
                runs, nullptr, [&] { b.run(); }, &l.bareCpu);
            l.sqls = {sql};
            lines.push_back(l);
            // Reports the count of books the window found with the last search.
            std::printf("  %s: %d books\n", name.c_str(), w->qryBook->recordCount());
        };
        prefixLine("code prefix \"" + utf8(codePrefix) + "\"", 0, codePrefix, "Code");
        prefixLine("title prefix \"" + utf8(title) + "\"", 1, title, "Name");
        // The leading "%" turns the pattern into "%xx%", which matches the title text anywhere.
        prefixLine("title anywhere \"%" + utf8(title) + "\"", 1, QStringLiteral("%") + title, "Name");
        {
            // Finds the busy book's 1-based row in its prefix search so that moving onto it loads
            // its history.
            search(0, codePrefix);
            const int from = 1;
            int to = 0;
            for (int r = 1; r <= w->qryBook->recordCount() && !to; ++r)
                if (w->qryBook->valueAt(r, w->qryBook->fieldIndex("Code")).toString() == busy)
                    to = r;
            // Fails when the book is missing (`to` stays 0) or sits on row 1, where moving to it
            // from row 1 would not change the row.
            if (to <= from)
                fail("the busy book is not in its own prefix search");
            Line l("move to a book with " + std::to_string(busyLoans) + " loans");
            // The before-hook moves back to row 1 untimed, so every timed step is a real move. No
            // cpu pointer is passed, so this line's window cpu stays 0.
            l.window = timed(
                runs, [&] { w->qryBook->moveTo(from); },
                [&] {
                    w->qryBook->moveTo(to);
                    QCoreApplication::processEvents();
                });
            // Checked after timing, so it confirms the history grid was filled by the last move.
            if (w->qryRent->recordCount() == 0)
                fail("no history shown");
            Bare b{h, {history}, {{utf8(busy)}}};
            l.bare = timed(
                runs, nullptr, [&] { b.run(); }, &l.bareCpu);
            l.sqls = {history};
            lines.push_back(l);
        }
        delete w;

        auto* list = new TSubbook_ListSB;
        list->show();
        list->cboShow->setCurrentIndex(1); // every reservation
        {
            // This filter is used only to print the rowid statement and its plan for the list.
            const Reservations::ListFilter f =
                Reservations::listFilter(QString(), false, Reservations::Show::All, Reservations::kAnyTime, QDate());
            Line l("reservation list, " + std::to_string(reservations) + " reservations");
            l.target = kListTargetMs;
            l.window = timed(
                runs, nullptr,
                [&] {
                    list->RefreshList();
                    QCoreApplication::processEvents();
                },
                &l.windowCpu);
            // A row-count mismatch is only reported; it does not stop the run.
            if (list->qrySubBook->recordCount() != reservations)
                std::printf("  (the list shows %d: some reservations name a book or customer no longer there)\n",
                            list->qrySubBook->recordCount());
            // Bare: the joined list with its grouped count, in the list's order, as one statement.
            const std::string bareSql =
                "SELECT S.\"NO\", S.SubDate, S.SubDate2, S.SubEnd, G.Name, B.Name, B.Vol, B.Number - B.RetNum, "
                "(SELECT COUNT(*) FROM SubBook D WHERE D.BookCode = S.BookCode AND D.GuestCode = S.GuestCode) "
                "FROM SubBook S JOIN BookDetail B ON B.Code = S.BookCode JOIN Guest G ON G.GuestCode = S.GuestCode "
                "ORDER BY S.SubDate2 DESC, S.SubEnd DESC, G.Name";
            Bare b{h, {bareSql}, {{}}};
            l.bare = timed(
                runs, nullptr, [&] { b.run(); }, &l.bareCpu);
            std::string rowids = "SELECT rowid FROM SubBook WHERE " + utf8(f.where) + " ORDER BY " + utf8(f.orderBy);
            // `:from` and `:to` become plain `?` so `printPlan` can prepare the statement. Only
            // the first occurrence of each is replaced.
            for (const char* p : {":from", ":to"})
                rowids.replace(rowids.find(p), std::string(p).size(), "?");
            l.sqls = {rowids, bareSql};
            lines.push_back(l);
        }
        delete list;

        std::printf("\n租書系統 book search and reservation benchmark: %s\n", utf8(shopPath).c_str());
        // A negative cache setting is shown in MB by dividing the KiB by 1024.
        std::printf("%d timed runs per operation after %d warm-up runs; medians; window = the window's own step "
                    "(statements, grid reset, painting); page cache %s\n\n",
                    runs, kWarmUp,
                    cacheKb < 0 ? (std::to_string(-cacheKb / 1024) + " MB").c_str()
                                : (std::to_string(cacheKb) + " pages").c_str());
        std::printf("%-44s %11s %10s %8s %9s %9s %8s\n", "operation", "window (ms)", "bare (ms)", "ratio", "cpu win",
                    "cpu bare", "target");
        bool missed = false;
        for (const Line& l : lines) {
            const bool ok = l.window < l.target;
            missed = missed || !ok;
            // The ratio column compares the window median with the bare median.
            std::printf("%-44s %11.2f %10.2f %7.2f× %9.2f %9.2f %5.0f ms %s\n", l.name.c_str(), l.window, l.bare,
                        ratio(l.window, l.bare), l.windowCpu, l.bareCpu, l.target, ok ? "ok" : "MISSED");
            for (const std::string& s : l.sqls) {
                std::printf("      %s\n", s.c_str());
                printPlan(h, s, "        plan: ");
            }
        }
        // Missed targets only print a note; the exit code stays 0.
        if (missed)
            std::printf("\nsome targets were missed.\n");
    }
    // Runs after the block above has closed everything that used the working copy.
    removeWorkingCopy();
    return 0;
}
