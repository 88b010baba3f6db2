// bench_backup --shop PATH [--visits N]: on a working copy of a large shop, times desk visits
// (open a customer, rent a book on the shelf, settle) before and while the day's backup runs on its
// own thread, the backup itself, and the check of the shop file.
#include "BenchSupport.h"
#include "core/Backups.h"
#include "core/Prompts.h"
#include "core/ShopCheck.h"
#include "core/UCustomDB.h"
#include "core/UDMMain.h"
#include "core/Ufm_command.h"
#include "db/Clock.h"
#include "db/Schema.h"
#include "desk/DeskSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

struct Figures {
    double median = 0, p95 = 0, max = 0;
    int n = 0;
};

Figures figures(std::vector<double> ms)
{
    Figures f;
    f.n = int(ms.size());
    if (ms.empty())
        return f;
    f.median = median(ms);
    std::sort(ms.begin(), ms.end());
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    f.max = ms.back();
    return f;
}

void print(const char* what, const Figures& f)
{
    std::printf("%-28s %5d visits  median %7.1f ms  p95 %7.1f ms  max %7.1f ms\n", what, f.n, f.median, f.p95, f.max);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Args args;
    args.shop.clear(); // no default: the shop is always named
    int visits = 100;
    const auto visitsOption = [&](const QStringList& a, int& i) {
        if (a[i] != QLatin1String("--visits") || i + 1 >= a.size())
            return false;
        visits = std::max(1, a[++i].toInt());
        return true;
    };
    const char* const usage = "usage: bench_backup --shop PATH [--visits N]";
    if (!parseArgs(app.arguments(), args, usage, visitsOption))
        return 2;
    const QString shop = args.shop;
    if (shop.isEmpty() || !QFileInfo::exists(shop)) {
        std::fprintf(stderr, "%s\n", usage);
        return 2;
    }
    const QString dir = QDir::temp().filePath(QStringLiteral("bench_backup"));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString work = QDir(dir).filePath(QStringLiteral("BookDB.mdb"));
    QElapsedTimer t;
    t.start();
    copyShop(shop, work); // read only: the shop named is never opened for writing
    std::printf("working copy (%.0f MB): %.1f s\n", double(QFileInfo(work).size()) / 1048576.0, t.elapsed() / 1000.0);

    TCustomerData data(work);
    TDMMain dm;
    Tcommand cmd;
    Database& db = data.dADOConnection1();
    DeskSession desk(db);
    std::vector<QString> guests, books;
    {
        Statement g(db,
                    QStringLiteral("SELECT GuestCode FROM Guest WHERE GuestCode <> 'A001' AND IFNULL(IsClose, 0) = 0 "
                                   "AND pwdUse = 0 ORDER BY random() LIMIT 2000"));
        g.bind({});
        while (g.step())
            guests.push_back(g.value(0).toString());
        Statement b(db, QStringLiteral("SELECT Code FROM BookDetail WHERE nullify = 0 AND RetNum < Number "
                                       "ORDER BY random() LIMIT 2000"));
        b.bind({});
        while (b.step())
            books.push_back(b.value(0).toString());
    }
    size_t next = 0;
    auto visit = [&] {
        QElapsedTimer v;
        v.start();
        desk.SubmitInput(guests[next % guests.size()]);
        desk.SubmitInput(books[next % books.size()]);
        desk.SubmitInput(QString());
        if (desk.mode() != DeskSession::ModeWaiting)
            desk.ResetDesk();
        ++next;
        return double(v.nsecsElapsed()) / 1e6;
    };

    std::vector<double> before;
    for (int i = 0; i < visits; ++i)
        before.push_back(visit());
    print("visits, no backup", figures(before));

    std::atomic<bool> done{false};
    double backupSeconds = 0;
    QString error;
    const QDateTime moment = Clock::now();
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> copied{-1}; // when the copy's last page was written, on `clock`
    QThread* thread = QThread::create([&] {
        QElapsedTimer b;
        b.start();
        try {
            Backups::take(work, Backups::Kind::Daily, QString(),
                          [&](qint64 pages, qint64 total) {
                              if (pages == total)
                                  copied = clock.elapsed();
                              return true;
                          },
                          moment);
        } catch (const DbError& e) {
            error = e.text();
        }
        backupSeconds = b.elapsed() / 1000.0;
        done = true;
    });
    thread->start(QThread::LowPriority);
    std::vector<double> during;
    std::vector<std::pair<double, qint64>> when; // duration, start on `clock`
    while (!done) {
        const qint64 start = clock.elapsed();
        during.push_back(visit());
        when.emplace_back(during.back(), start);
    }
    thread->wait();
    delete thread;
    print("visits during the backup", figures(during));
    // Which step of the backup held the desk: the slowest visits, placed against the end of the copy
    // (the copy's snapshot is let go there; the check of the copy follows).
    std::sort(when.begin(), when.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::printf("slowest visits during the backup (start against the end of the copy):");
    for (size_t i = 0; i < std::min<size_t>(5, when.size()); ++i)
        std::printf(" %.0f ms at %+.1f s;", when[i].first, double(when[i].second - copied) / 1000.0);
    std::printf("\n");
    std::printf("backup on its own thread: %.1f s%s\n", backupSeconds,
                error.isEmpty() ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));

    t.restart();
    Backups::take(work, Backups::Kind::Closing);
    std::printf("closing backup, nothing else running: %.1f s\n", t.elapsed() / 1000.0);

    // The copy taken during the visits, opened as the program opens a restored shop: a visit that was
    // at the desk at the moment of the copy left its pending rentals, which the start-up removes.
    const QString takenDuring = Backups::list(Backups::folderFor(work)).back().path;
    t.restart();
    {
        auto copy = Schema::openShop(takenDuring);
        const qint64 pending =
            copy->scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Bstate = 'Ret'")).toLongLong();
        {
            DeskSession start(*copy);
        }
        const ShopCheck::Report r = ShopCheck::run(*copy);
        std::printf("check of the copy taken during the visits, after the start-up (%lld pending rentals of the "
                    "visit at the desk removed): %s, %.1f s\n",
                    pending, r.ok() ? "consistent" : "FAULTS", r.milliseconds / 1000.0);
        if (!r.ok())
            std::fputs(r.text().toUtf8().constData(), stdout);
    }
    QDir(dir).removeRecursively();
    return 0;
}
