// One shop file is worked by one program at a time, whatever name reaches it (a
// relative or absolute path, a symbolic or hard link, a bind mount): the program
// holds a write lock on one byte of the shop file itself, which the kernel ties to
// the file, not to its name, and lets go when the program ends in any way. A lock
// file beside the shop names the holder (computer, process, since when) so that a
// refused start can tell the clerk who has the file.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class ShopLock {
public:
    enum class Result {
        Locked,   // this program works the file
        InUse,    // another program holds it
        ReadOnly, // the file or its folder cannot be written
        Declined, // the clerk would not take over from another computer
        Failed    // the file or the lock file cannot be used
    };

    // Who holds (or last held) the file, as its lock file tells.
    struct Holder {
        QString host;
        qint64 pid = 0;
        QDateTime since;
        QString path; // the name it opened the file by
        QString id;   // the file's identity (device:inode)
    };

    explicit ShopLock(const QString& shopPath);
    // Lets go of the lock. The lock's descriptor must be closed only after the engine has closed
    // the shop: closing any descriptor of a file drops every record lock the process holds on it,
    // the engine's among them.
    ~ShopLock();
    ShopLock(const ShopLock&) = delete;
    ShopLock& operator=(const ShopLock&) = delete;

    // Asked when the lock file names another computer whose program cannot be seen from here:
    // true takes the file over.
    using AskTakeOver = std::function<bool(const QString& question)>;

    // Opens the shop file (creating an empty one when it is missing) and takes the lock. Nothing
    // is left behind when it is not taken.
    Result tryLock(const AskTakeOver& ask = {});
    void unlock();

    QString shopPath() const { return m_shop; }
    // True when the shop file was missing and the lock made it (empty).
    bool created() const { return m_created; }
    // The lock file beside the shop file (beside the file itself when reached by a symbolic link).
    QString lockPath() const;
    // What the clerk is told when the lock was not taken.
    QString message() const { return m_message; }

    static bool readHolder(const QString& lockPath, Holder* holder);

private:
    Result refuse(Result result, const QString& message);
    QString identity() const;
    bool writeHolder();

    QString m_shop;  // absolute, as given
    QString m_lockFile;
    int m_fd = -1;
    bool m_created = false; // this start made the (empty) shop file
    QString m_message;
};
