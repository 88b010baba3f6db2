#include "app/CheckCommand.h"

#include "core/ShopCheck.h"

#include <QString>

#include <cstdio>
#include <cstring>

bool runCheckCommand(int argc, char** argv, int* status)
{
    if (argc < 2 || std::strcmp(argv[1], "--check") != 0)
        return false;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("BookDB.mdb");
    const ShopCheck::Report report = ShopCheck::checkFile(path, 1000);
    std::fputs(report.text().toUtf8().constData(), stdout);
    if (report.error.isEmpty())
        std::printf("（%.1f 秒）\n", double(report.milliseconds) / 1000.0);
    std::fflush(stdout);
    *status = !report.error.isEmpty() ? 2 : report.ok() ? 0 : 1;
    return true;
}
