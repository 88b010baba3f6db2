#include "db/EngineMessages.h"

#include "db/FieldCaptions.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace EngineMessages {

namespace {

QString quotedCaption(const QString& table, const QString& column)
{
    return QStringLiteral("「%1」").arg(Schema::caption(table, column));
}

// Constraint failures name the column as "Table.Column"; our CHECK constraints are named
// "Table.Column what the column holds".
QString constraintMessage(const QString& engineText)
{
    static const QRegularExpression check(QStringLiteral("^CHECK constraint failed: (\\w+)\\.(\\w+) (.+)$"));
    static const QRegularExpression notNull(QStringLiteral("^NOT NULL constraint failed: (\\w+)\\.(\\w+)"));
    static const QRegularExpression unique(
        QStringLiteral("^(?:UNIQUE|PRIMARY KEY) constraint failed: (\\w+)\\.(\\w+)"));
    QRegularExpressionMatch m = check.match(engineText);
    if (m.hasMatch())
        return quotedCaption(m.captured(1), m.captured(2)) + m.captured(3) + QStringLiteral("，這個值無法存入。");
    m = notNull.match(engineText);
    if (m.hasMatch())
        return quotedCaption(m.captured(1), m.captured(2)) + QStringLiteral("不可空白。");
    m = unique.match(engineText);
    if (m.hasMatch())
        return quotedCaption(m.captured(1), m.captured(2)) + QStringLiteral("已有相同的資料，不可重複。");
    return QStringLiteral("資料不符合資料庫的限制，無法存入。");
}

QString meaning(int rc, const QString& engineText)
{
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return constraintMessage(engineText);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("資料庫檔案正由另一個程式使用中，請稍後再試一次。");
    case SQLITE_FULL:
        return QStringLiteral("磁碟空間已滿，資料無法寫入。");
    case SQLITE_READONLY:
        return QStringLiteral("資料庫檔案是唯讀的，無法寫入。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("沒有使用資料庫檔案的權限。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("無法開啟資料庫檔案（檔案或資料夾不存在，或沒有權限）。");
    case SQLITE_NOTADB:
        return QStringLiteral("這個檔案不是資料庫檔案。");
    case SQLITE_CORRUPT:
        return QStringLiteral("資料庫檔案已損毀。");
    case SQLITE_IOERR:
        return QStringLiteral("讀寫資料庫檔案時發生錯誤。");
    case SQLITE_NOMEM:
        return QStringLiteral("記憶體不足。");
    case SQLITE_TOOBIG:
        return QStringLiteral("資料太長，無法存入。");
    case SQLITE_MISMATCH:
        return QStringLiteral("資料的型態不符，無法存入。");
    default:
        return QStringLiteral("資料庫發生錯誤。");
    }
}

} // namespace

QString describe(int rc, const QString& engineText)
{
    const QString text = meaning(rc, engineText);
    return engineText.isEmpty() ? text : text + QStringLiteral("\n（資料庫訊息：%1）").arg(engineText);
}

bool concernsTheFile(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return true;
    default:
        return false;
    }
}

QString busyQuestion(const QString& path)
{
    return QStringLiteral("資料庫檔案 %1 正由另一個程式使用中。\n"
                          "等它做完後按「確定」再試一次；按「取消」放棄這個動作。")
        .arg(path);
}

} // namespace EngineMessages
