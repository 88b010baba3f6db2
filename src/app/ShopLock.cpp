#include "app/ShopLock.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString absolute(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}
} // namespace

ShopLock::ShopLock(const QString& shopPath)
    : m_shop(absolute(shopPath)), m_path(m_shop + QStringLiteral(".lock")), m_lock(m_path)
{
    // The lock is held for as long as the program runs: it is never stale by age, only when
    // the program that wrote it no longer runs.
    m_lock.setStaleLockTime(0);
}

ShopLock::Result ShopLock::tryLock()
{
    if (m_lock.tryLock(200))
        return Result::Locked;
    return m_lock.error() == QLockFile::LockFailedError ? Result::InUse : Result::Failed;
}

QString ShopLock::message(Result result) const
{
    switch (result) {
    case Result::Locked:
        return QString();
    case Result::InUse:
        return QStringLiteral("這個資料檔已經有另一個租書系統在使用：\n%1\n\n"
                              "同一個資料檔一次只能由一個程式使用，請回到已開啟的租書系統。這個程式將結束，"
                              "資料檔沒有任何變動。")
            .arg(m_shop);
    case Result::Failed:
        break;
    }
    return QStringLiteral(
               "無法在資料檔旁建立鎖定檔：\n%1\n\n請確認這個資料夾可以寫入。這個程式將結束，資料檔沒有任何變動。")
        .arg(m_path);
}
