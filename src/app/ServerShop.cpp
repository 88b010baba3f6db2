#include "app/ServerShop.h"

#include "core/Prompts.h"
#include "db/Database.h"
#include "db/PgConnection.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QThread>

#include <cstdio>

namespace ServerShop {

void askTheClerk()
{
    Pg::Questions questions;
    questions.password = [](const QString& shown, bool wrong) -> std::optional<QString> {
        QInputDialog dlg;
        dlg.setObjectName(QStringLiteral("dlgServerPassword"));
        dlg.setWindowTitle(QStringLiteral("資料庫密碼"));
        // The label names its box's shortcut: a "&" of the URI is shown as it is.
        dlg.setLabelText((wrong ? QStringLiteral("密碼錯誤，請再輸入一次。\n") : QString()) +
                         QStringLiteral("請輸入資料庫伺服器的密碼：\n%1").arg(QString(shown).replace(u'&', QStringLiteral("&&"))));
        dlg.setTextEchoMode(QLineEdit::Password);
        dlg.setOkButtonText(QStringLiteral("確定"));
        dlg.setCancelButtonText(QStringLiteral("取消"));
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.textValue();
    };
    questions.makeShop = [](const QString& shown) {
        return Prompts::confirm(QStringLiteral("資料庫 %1 是空的。\n要在這個資料庫建立新的商店資料嗎？").arg(shown),
                                Prompts::kAppTitle, Buttons::YesNo) == Answer::Yes;
    };
    Pg::setQuestions(questions);
}

namespace {
// The key of a counter's lock: the same in every program (FNV-1a of its name), apart from the
// customers' marks (their locks have two keys).
qint64 counterKey(const QString& counter)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : (QStringLiteral("bookrental counter ") + counter).toUtf8()) {
        h ^= quint8(c);
        h *= 1099511628211ull;
    }
    return qint64(h);
}
} // namespace

bool holdForThisCounter(Database& db, const QString& counter)
{
    // A second program as the same counter would remove the first one's pending rentals and share its shift.
    try {
        db.setProgramName(counter);
    } catch (const DbError&) {
    }
    const qint64 key = counterKey(counter);
    bool held = false;
    // A program that has just ended lets go a moment later: a restart at once waits for that.
    for (int tries = 0; !held && tries < 20; ++tries) {
        if (tries > 0)
            QThread::msleep(100);
        try {
            held = db.server()->holdLock(key);
        } catch (const DbError&) {
            break;
        }
    }
    if (held)
        return true;
    const QString text =
        QStringLiteral("櫃台「%1」已經有一個租書系統在使用這家店的資料：\n%2\n"
                       "同一個櫃台一次只能由一個程式使用；請先關閉另一個程式，或用 --counter 指定另一個櫃台名稱。")
            .arg(counter, db.path());
    std::fprintf(stderr, "%s\n", qPrintable(text));
    Prompts::msgBox(text, Prompts::kAppTitle, QStringLiteral("Err"));
    return false;
}

} // namespace ServerShop
