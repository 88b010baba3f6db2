#include "app/CheckCommand.h"

#include "core/ShopCheck.h"

#include <cstdio>

int runCheckCommand(const QString& path)
{
    const ShopCheck::Report report = ShopCheck::checkFile(path, 1000);
    std::fputs(report.text().toUtf8().constData(), stdout);
    if (report.error.isEmpty())
        std::printf("（%.1f 秒）\n", double(report.milliseconds) / 1000.0);
    std::fflush(stdout);
    return !report.error.isEmpty() ? 2 : report.ok() ? 0 : 1;
}
