#include "app/CopyCommand.h"

#include "app/CommandLine.h"
#include "app/ShopLock.h"
#include "core/ShopCopy.h"
#include "db/Database.h"
#include "db/PgConnection.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstring>
#include <optional>

using CommandLine::say;

bool runCopyCommand(int argc, char** argv, int* status)
{
    if (argc < 2 || std::strcmp(argv[1], "--copy") != 0)
        return false;
    if (argc != 4) {
        say(stderr, QStringLiteral("用法：bookrental --copy 來源 目的（資料檔或 postgresql:// 開頭的伺服器位址）"));
        *status = 2;
        return true;
    }
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString target = QString::fromLocal8Bit(argv[3]);
    // A shop file the desk has open is copied only when it is not being worked.
    std::optional<ShopLock> lock;
    if (!Pg::isServerUri(source)) {
        lock.emplace(source);
        if (lock->tryLock() != ShopLock::Result::Locked) {
            say(stderr, lock->message());
            *status = 2;
            return true;
        }
    }
    QElapsedTimer clock;
    clock.start();
    int shown = -1;
    try {
        ShopCopy::copy(source, target, [&](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent != shown) {
                shown = percent;
                std::fprintf(stderr, "\r複製中… %d%%（%lld / %lld 筆）", percent, static_cast<long long>(done),
                             static_cast<long long>(total));
                std::fflush(stderr);
            }
        });
    } catch (const DbError& e) {
        if (shown >= 0)
            std::fputs("\n", stderr);
        say(stderr, QStringLiteral("複製失敗，目的地沒有寫入任何資料：\n%1").arg(e.text()));
        *status = 2;
        return true;
    }
    if (shown >= 0)
        std::fputs("\n", stderr);
    say(stdout, QStringLiteral("已複製到 %1（%2 秒）。")
                    .arg(Pg::isServerUri(target) ? Pg::shownUri(target) : target)
                    .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    *status = 0;
    return true;
}
