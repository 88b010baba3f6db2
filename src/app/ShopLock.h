// One shop file is worked by one program at a time: the program holds a lock
// file beside the shop file while it runs, and a second start on the same file
// is refused before it reads or writes anything. A lock left by a program that
// ended without releasing it (a crash, a power cut) is taken over.
#pragma once

#include <QLockFile>
#include <QString>

class ShopLock {
public:
    enum class Result { Locked, InUse, Failed };

    explicit ShopLock(const QString& shopPath);

    Result tryLock();
    QString lockPath() const { return m_path; }
    QString shopPath() const { return m_shop; }
    // What the clerk is told when the lock was not taken, naming the shop file.
    QString message(Result result) const;

private:
    QString m_shop, m_path;
    QLockFile m_lock;
};
