#include "app/ImportCommand.h"

#include "app/CommandLine.h"
#include "app/ShopLock.h"
#include "catalogue/BookImport.h"
#include "core/DataImport.h"
#include "customers/GuestImport.h"
#include "db/PgConnection.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <cstring>

namespace {

using CommandLine::say;

int run(const QString& what, const QString& file, const QString& shop)
{
    const DataImport::Kind* kind = what == QLatin1String("books")       ? &BookImport::kind()
                                   : what == QLatin1String("customers") ? &GuestImport::kind()
                                                                        : nullptr;
    if (!kind) {
        say(stderr, QStringLiteral("用法：bookrental --import books|customers 檔案 店的資料檔"));
        return 2;
    }
    Sheet sheet;
    QString error;
    if (!SheetFile::read(file, &sheet, &error)) {
        say(stderr, error);
        return 2;
    }
    const bool onServer = Pg::isServerUri(shop); // a server takes several programs at once
    if (!onServer && !QFileInfo::exists(shop)) {
        say(stderr, QStringLiteral("找不到資料檔「%1」。").arg(shop));
        return 2;
    }
    // One program per shop file: while the desk has the shop open, the import refuses and says who has it.
    ShopLock lock(onServer ? QString() : shop);
    if (const ShopLock::Result locked = onServer ? ShopLock::Result::Locked : lock.tryLock();
        locked != ShopLock::Result::Locked) {
        say(stderr, lock.message());
        return 2;
    }
    try {
        std::unique_ptr<Database> db = Schema::openShop(shop);
        const DataImport::Mapping mapping = DataImport::rememberedOrMatched(*kind, sheet.header);
        if (const QString problem = DataImport::mappingProblem(*kind, mapping); !problem.isEmpty()) {
            say(stderr, problem);
            return 2;
        }
        for (int c = 0; c < sheet.header.size(); ++c)
            if (mapping.value(c, -1) < 0 && sheet.header[c] != DataImport::kLineCaption
                && sheet.header[c] != DataImport::kReasonCaption)
                say(stdout, QStringLiteral("不匯入的欄位：「%1」").arg(sheet.header[c]));
        const DataImport::Checked checked = DataImport::check(*db, *kind, sheet, mapping);
        if (!checked.refused.isEmpty()) {
            for (const DataImport::Refused& r : checked.refused)
                say(stdout, QStringLiteral("第 %1 行：%2").arg(r.line).arg(r.reason));
            say(stdout, QStringLiteral("共 %1 筆，%2 筆可以匯入，%3 筆不能匯入；沒有寫入任何資料。")
                            .arg(sheet.rows.size())
                            .arg(checked.rows.size())
                            .arg(checked.refused.size()));
            return 1;
        }
        // Without anyone to ask, rows that exist take the file's values.
        const DataImport::Outcome out = DataImport::write(*db, *kind, checked, DataImport::Existing::Update);
        say(stdout, QStringLiteral("共 %1 筆%2：新增 %3 筆，更新 %4 筆，%5 筆已經相同。")
                        .arg(sheet.rows.size())
                        .arg(kind->title)
                        .arg(out.added)
                        .arg(out.updated)
                        .arg(out.unchanged));
        return 0;
    } catch (const DbError& e) {
        say(stderr, e.text());
        return 2;
    }
}

} // namespace

bool runImportCommand(int argc, char** argv, int* status)
{
    if (argc < 2 || std::strcmp(argv[1], "--import") != 0)
        return false;
    if (argc != 5) {
        say(stderr, QStringLiteral("用法：bookrental --import books|customers 檔案 店的資料檔"));
        *status = 2;
        return true;
    }
    std::optional<QCoreApplication> app; // a test calls it inside its own
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    *status = run(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    return true;
}
