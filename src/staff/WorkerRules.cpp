// Employee defaults and checks.
#include "staff/WorkerRules.h"

#include "core/Prompts.h"
#include "db/Clock.h"
#include "db/FieldCaptions.h"
#include "db/Schema.h"

namespace WorkerRules {

namespace {

void refuse(const QString& text)
{
    Prompts::msgBox(text, QStringLiteral("錯誤"), QStringLiteral("Err"));
    throw Abort();
}

bool sameCode(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void fillNewRow(Dataset& worker)
{
    const QDate today = Clock::today();
    worker.setValue(QStringLiteral("SDate"), today);
    worker.setValue(QStringLiteral("Birthday"), today.addDays(-2000));
    worker.setValue(QStringLiteral("LV"), 20);
    worker.setValue(QStringLiteral("flgLV"), false);
    worker.setValue(QStringLiteral("SEX"), QStringLiteral("n"));
}

void checkBeforePost(Dataset& worker, const QString& confirmation, const QString& dutyCode)
{
    if (worker.text(QStringLiteral("PSWD")) != confirmation)
        refuse(QStringLiteral("密碼確認錯誤！"));
    const QString code = worker.text(QStringLiteral("CODE"));
    if (code.trimmed().isEmpty())
        refuse(QStringLiteral("請輸入帳號！"));
    if (code.size() > kMaxCodeLength)
        refuse(QStringLiteral("帳號不可超過 %1 個字！").arg(kMaxCodeLength));
    // A text longer than its column is refused whole, never cut.
    if (const Schema::Table* t = Schema::table(QStringLiteral("Worker"))) {
        for (const Schema::Column& c : t->columns) {
            const qsizetype length = worker.text(c.name).size();
            if (c.type == Schema::Type::Text && length > c.size)
                refuse(QStringLiteral("「%1」最多 %2 個字，現在有 %3 個字！")
                           .arg(Schema::caption(QStringLiteral("Worker"), c.name))
                           .arg(c.size)
                           .arg(length));
        }
    }
    Database& db = worker.database();
    const qint64 rowId = worker.rowId();
    // The table keeps codes unique without regard to case; say so plainly instead of the engine's text.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Worker WHERE CODE = :code AND rowid <> :rid"),
                  {{QStringLiteral("code"), code}, {QStringLiteral("rid"), rowId}})
            .toLongLong() > 0)
        refuse(QStringLiteral("帳號「%1」已經有員工使用，請換一個帳號！").arg(code));
    if (worker.state() == Dataset::State::Edit) {
        const QString stored =
            db.scalar(QStringLiteral("SELECT CODE FROM Worker WHERE rowid = :rid"), {{QStringLiteral("rid"), rowId}})
                .toString();
        // The desk stamps the on-duty code on every journal row: it must stay the code of an employee.
        if (sameCode(stored, dutyCode) && !sameCode(code, stored))
            refuse(QStringLiteral("「%1」正在值班，不可變更帳號！").arg(stored));
    }
}

void stampLeaving(Dataset& worker)
{
    if (!worker.isEditing() || !worker.boolean(QStringLiteral("flgLV")))
        return;
    if (worker.isNull(QStringLiteral("LDate")))
        worker.setValue(QStringLiteral("LDate"), Clock::today());
}

void checkDelete(const Dataset& worker, const QString& dutyCode)
{
    const QString code = worker.text(QStringLiteral("CODE"));
    if (worker.state() != Dataset::State::Insert && sameCode(code, dutyCode))
        refuse(QStringLiteral("「%1」正在值班，不可刪除！").arg(code));
}

} // namespace WorkerRules
