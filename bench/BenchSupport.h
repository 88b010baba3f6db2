// What every benchmark needs around its measurements: its options, a working copy of the shop that
// is removed on every way out, timing with medians and processor time, query plans, and prompts
// that must not appear.
#pragma once

#include "core/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clk = std::chrono::steady_clock;

inline std::string utf8(const QString& s)
{
    return s.toStdString();
}

inline QString g_work; // the working copy of the shop, removed by fail() and at the end

inline void removeWorkingCopy()
{
    if (g_work.isEmpty())
        return;
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(g_work + QLatin1String(suffix));
}

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    removeWorkingCopy();
    std::exit(1);
}

// Windows are shown on the offscreen platform unless another one is asked for.
inline void useOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

struct Args {
    QString shop = QStringLiteral("/work/large/large.mdb");
    int runs = 20;
};

// An option of one benchmark alone: it gets the arguments and the option's index, moves the index
// past the option's value and says whether it knew the option.
using ExtraOption = std::function<bool(const QStringList& args, int& i)>;

// Reads --shop PATH, --runs N and the benchmark's own options into `a`; on anything else prints
// `usage` and returns false.
inline bool parseArgs(const QStringList& args, Args& a, const std::string& usage, const ExtraOption& extra = {})
{
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--shop") && hasValue) {
            a.shop = args[++i];
        } else if (args[i] == QLatin1String("--runs") && hasValue) {
            a.runs = std::max(1, args[++i].toInt());
        } else if (!extra || !extra(args, i)) {
            std::fprintf(stderr, "%s\n", usage.c_str());
            return false;
        }
    }
    return true;
}

inline void requireShop(const QString& shop)
{
    if (!QFileInfo::exists(shop))
        fail("no shop at " + utf8(shop) + " (make one with: demoshop --large PATH)");
}

// A working file in the temporary folder, named after the benchmark and the process.
inline QString tempCopyPath()
{
    return QDir::temp().filePath(QStringLiteral("%1-%2.mdb")
                                     .arg(QString::fromLocal8Bit(program_invocation_short_name))
                                     .arg(QCoreApplication::applicationPid()));
}

// Copies the shop page by page (its write-ahead log included) into `to`, left in WAL mode.
inline void copyShop(const QString& from, const QString& to)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    sqlite3 *src = nullptr, *dst = nullptr;
    if (sqlite3_open_v2(from.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("cannot open " + utf8(from) + ": " + sqlite3_errmsg(src));
    if (sqlite3_open_v2(to.toUtf8().constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        fail("cannot make " + utf8(to) + ": " + sqlite3_errmsg(dst));
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b || sqlite3_backup_step(b, -1) != SQLITE_DONE)
        fail(std::string("copying the shop failed: ") + sqlite3_errmsg(dst));
    sqlite3_backup_finish(b);
    if (sqlite3_exec(dst, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(std::string("the working copy refused WAL: ") + sqlite3_errmsg(dst));
    sqlite3_close(dst);
    sqlite3_close(src);
}

// Makes `work` the working copy of `shop`, saying so first: the copy of a large shop takes a while.
inline void makeWorkingCopy(const QString& shop, const QString& work)
{
    g_work = work;
    std::printf("copying %s to %s...\n", utf8(QFileInfo(shop).absoluteFilePath()).c_str(), utf8(work).c_str());
    std::fflush(stdout);
    copyShop(shop, work);
}

inline double msSince(Clk::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clk::now() - t0).count();
}

// Processor time of the process: on a shared machine the elapsed time also counts the others' work.
inline double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Timing {
    double ms = 0, cpu = 0; // medians of elapsed and processor time
};

// Runs `step` warmUp times untimed, then `runs` times timed; `before` (untimed) precedes every
// call. Both get the run's number, counted from 0 for the warm-up runs and again for the timed ones.
inline Timing timeRuns(int warmUp, int runs, const std::function<void(int)>& step,
                       const std::function<void(int)>& before = {})
{
    for (int i = 0; i < warmUp; ++i) {
        if (before)
            before(i);
        step(i);
    }
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before(i);
        const double c0 = cpuMs();
        const Clk::time_point t0 = Clk::now();
        step(i);
        ms.push_back(msSince(t0));
        cpu.push_back(cpuMs() - c0);
    }
    return {median(ms), median(cpu)};
}

// ours / bare, or 0 when there is no bare time to compare with.
inline double ratio(double ours, double bare)
{
    return bare > 0 ? ours / bare : 0.0;
}

// The query plan of `sql`, one line per step, each after `indent` (steps inside steps further in).
inline void printPlan(sqlite3* db, const std::string& sql, const char* indent)
{
    sqlite3_stmt* s = nullptr;
    const std::string eqp = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db, eqp.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        std::printf("%s(no plan: %s)\n", indent, sqlite3_errmsg(db));
        sqlite3_finalize(s);
        return;
    }
    while (sqlite3_step(s) == SQLITE_ROW)
        std::printf("%s%s%s\n", indent, sqlite3_column_int(s, 1) ? "  " : "",
                    reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    sqlite3_finalize(s);
}

// A benchmark expects no message box: each one is reported, and with `fatal` ends the run.
class QuietPrompts : public PromptHandler {
public:
    explicit QuietPrompts(bool fatal = true) : m_fatal(fatal) {}
    Answer show(const QString& kind, const QString& text, const QString& caption, Buttons) override
    {
        const std::string what = utf8(QStringLiteral("unexpected message [%1] %2: %3").arg(kind, caption, text));
        if (m_fatal)
            fail(what);
        std::fprintf(stderr, "%s\n", what.c_str());
        return Answer::Ok;
    }
    QString askPassword(const QString&) override { return Prompts::kCancel; }
    PasswordChange askPasswordChange(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }

private:
    bool m_fatal;
};

} // namespace bench
