#include "app/ShopLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A byte the engine never locks: its own locks on the shop file are the first 512 bytes from
// 1 GiB (pending, reserved, shared), and its other locks are on the index file beside it. The lock
// is an open-file-description lock: it belongs to this one descriptor, so the engine closing its
// own descriptors of the file never drops it (a classic process-wide record lock would be dropped
// by any close of the file in this process), and it never meets the engine's process-wide locks.
constexpr off_t kLockByte = 0x40000000 + 0x400;

const char* const kMagic = "bookrental lock";

QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("（不明）");
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString thisHost()
{
    return QSysInfo::machineHostName();
}

QString idOf(const struct stat& st)
{
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

const QString kNothingChanged = QStringLiteral("這個程式將結束，資料檔沒有任何變動。");

} // namespace

ShopLock::ShopLock(const QString& shopPath) : m_shop(QFileInfo(shopPath).absoluteFilePath()) {}

ShopLock::~ShopLock()
{
    unlock();
}

QString ShopLock::lockPath() const
{
    if (!m_lockFile.isEmpty())
        return m_lockFile;
    const QString real = QFileInfo(m_shop).canonicalFilePath();
    return (real.isEmpty() ? m_shop : real) + QStringLiteral(".lock");
}

QString ShopLock::identity() const
{
    struct stat st {};
    if (m_fd >= 0 ? ::fstat(m_fd, &st) != 0 : ::stat(QFile::encodeName(m_shop).constData(), &st) != 0)
        return {};
    return idOf(st);
}

ShopLock::Result ShopLock::refuse(Result result, const QString& message)
{
    m_message = message;
    if (m_fd >= 0) {
        // Only while the lock is held is the file surely not in another program's hands.
        if (m_created && result != Result::InUse)
            ::unlink(QFile::encodeName(m_shop).constData());
        ::close(m_fd); // before the engine has opened the file: no engine lock to lose
        m_fd = -1;
    }
    m_created = false;
    return result;
}

ShopLock::Result ShopLock::tryLock(const AskTakeOver& ask)
{
    if (m_fd >= 0)
        return Result::Locked;
    m_message.clear();
    m_lockFile.clear();
    const QByteArray name = QFile::encodeName(m_shop);
    struct stat st {};
    const bool exists = ::stat(name.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return refuse(Result::Failed, QStringLiteral("%1 不是資料檔（它是資料夾或特殊檔案）。\n\n請指定租書系統的資料檔。")
                                          .arg(native(m_shop)) +
                                          kNothingChanged);
    // The engine writes its log and index files beside the file itself, and the lock file goes there too.
    const QString real = exists ? QFileInfo(m_shop).canonicalFilePath() : m_shop;
    const QString folder = QFileInfo(real).absolutePath();
    if (!QFileInfo(folder).isDir())
        return refuse(Result::Failed,
                      QStringLiteral("資料檔的資料夾 %1 不存在。\n\n請指定一個存在的資料夾裡的資料檔。").arg(native(folder)) +
                          kNothingChanged);
    const QString folderReadOnly =
        QStringLiteral("資料檔所在的資料夾無法寫入：\n%1\n\n租書系統要在資料檔旁寫入它的記錄檔與鎖定檔。請把資料檔放到可以"
                       "寫入的資料夾，或讓這個資料夾可以寫入，再啟動租書系統。")
            .arg(native(folder)) +
        kNothingChanged;
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return refuse(Result::ReadOnly, folderReadOnly);
    const QString fileReadOnly =
        QStringLiteral("資料檔是唯讀的：\n%1\n\n租書系統每一次借書、還書、結帳都要寫入資料檔。請把這個檔案改成可以寫入"
                       "（檔案的「內容」→「權限」，或執行 chmod u+w），或把它複製到可以寫入的地方，再啟動租書系統。")
            .arg(native(m_shop)) +
        kNothingChanged;
    // A file nobody may write was made read-only on purpose, even where this user could write it anyway.
    if (exists && (st.st_mode & 0222) == 0)
        return refuse(Result::ReadOnly, fileReadOnly);

    if (!exists) {
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        m_created = m_fd >= 0;
    }
    if (m_fd < 0)
        m_fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS)
            return refuse(Result::ReadOnly, exists ? fileReadOnly : folderReadOnly);
        return refuse(Result::Failed, QStringLiteral("無法開啟資料檔 %1：%2\n\n")
                                              .arg(native(m_shop), QString::fromLocal8Bit(std::strerror(err))) +
                                          kNothingChanged);
    }
    m_lockFile = QFileInfo(m_shop).canonicalFilePath() + QStringLiteral(".lock");

    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockByte;
    fl.l_len = 1;
    if (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        if (err != EAGAIN && err != EACCES)
            return refuse(Result::Failed,
                          QStringLiteral("無法鎖定資料檔 %1：%2\n\n這個磁碟可能不支援檔案鎖定；請把資料檔放在本機的磁碟上。")
                                  .arg(native(m_shop), QString::fromLocal8Bit(std::strerror(err))) +
                              kNothingChanged);
        Holder h;
        // From another computer the identity differs (it is the file as that computer sees it).
        const bool known = readHolder(lockPath(), &h) && (h.host != thisHost() || h.id == identity());
        QString text;
        if (known) {
            text = QStringLiteral("這個資料檔正由另一個租書系統使用：\n%1\n\n使用的電腦：%2\n程式編號：%3\n開始使用：%4\n")
                       .arg(native(m_shop),
                            h.host == thisHost() ? QStringLiteral("%1（就是這部電腦）").arg(h.host) : h.host)
                       .arg(h.pid)
                       .arg(timeText(h.since));
            if (QFileInfo(h.path).canonicalFilePath() != QFileInfo(m_shop).canonicalFilePath())
                text += QStringLiteral("它開啟的名稱：%1\n").arg(native(h.path));
            text += QStringLiteral("\n同一個資料檔一次只能由一個租書系統使用。請到那個租書系統繼續工作；要改在這裡使用，"
                                   "請先把那個租書系統關閉，再啟動這個程式。");
        } else {
            text = QStringLiteral("這個資料檔正由另一個程式使用：\n%1\n\n它沒有留下是哪一部電腦、哪一個程式（它可能經由另一個"
                                  "名稱或連結開啟這個檔案）。同一個資料檔一次只能由一個程式使用：請先關閉正在使用它的租書"
                                  "系統或其他程式，再啟動這個程式。")
                       .arg(native(m_shop));
        }
        return refuse(Result::InUse, text + kNothingChanged);
    }

    // The lock is ours: whoever the lock file names no longer works the file, unless it is another
    // computer whose lock may not reach this one.
    const QFileInfo lockInfo(m_lockFile);
    if (lockInfo.exists() && !lockInfo.isFile())
        return refuse(Result::Failed,
                      QStringLiteral("資料檔旁的 %1 不是租書系統的鎖定檔（它是資料夾或特殊檔案），但租書系統要用這個名稱"
                                     "記下誰在使用資料檔。\n\n請把它移走或改名，再啟動租書系統。")
                              .arg(native(m_lockFile)) +
                          kNothingChanged);
    Holder last;
    if (readHolder(m_lockFile, &last) && !last.host.isEmpty() && last.host != thisHost()) {
        const QString question =
            QStringLiteral("資料檔 %1 的鎖定檔記著另一部電腦在使用它：\n電腦：%2\n程式編號：%3\n開始使用：%4\n\n"
                           "從這部電腦看不出那個租書系統是否還在執行（它可能當機或被關機了）。如果它還在使用這個資料檔，"
                           "兩部電腦同時寫入會損壞資料。\n\n確定那部電腦上的租書系統已經關閉，要改由這部電腦使用嗎？")
                .arg(native(m_shop), last.host)
                .arg(last.pid)
                .arg(timeText(last.since));
        if (!ask || !ask(question))
            return refuse(Result::Declined,
                          QStringLiteral("沒有改由這部電腦使用資料檔 %1。\n\n請先到電腦 %2 關閉租書系統，再啟動這個程式。")
                                  .arg(native(m_shop), last.host) +
                              kNothingChanged);
    }
    if (!writeHolder())
        return refuse(Result::Failed,
                      QStringLiteral("無法在資料檔旁寫入鎖定檔：\n%1\n\n請確認這個資料夾可以寫入，再啟動租書系統。")
                              .arg(native(m_lockFile)) +
                          kNothingChanged);
    return Result::Locked;
}

bool ShopLock::writeHolder()
{
    // A lock file left behind may be read-only; the folder decides whether it can be replaced.
    QFile::remove(m_lockFile);
    QSaveFile f(m_lockFile);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("%1\nhost=%2\npid=%3\nsince=%4\nfile=%5\nid=%6\n")
                             .arg(QLatin1String(kMagic), thisHost())
                             .arg(QCoreApplication::applicationPid())
                             .arg(QDateTime::currentDateTime().toString(Qt::ISODate), m_shop, identity());
    f.write(text.toUtf8());
    return f.commit();
}

bool ShopLock::readHolder(const QString& lockPath, Holder* holder)
{
    QFile f(lockPath);
    if (!QFileInfo(lockPath).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(f.read(4096)).split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.front() != QLatin1String(kMagic))
        return false;
    Holder h;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QStringView key = QStringView(line).left(eq);
        const QString value = line.mid(eq + 1);
        if (key == u"host")
            h.host = value;
        else if (key == u"pid")
            h.pid = value.toLongLong();
        else if (key == u"since")
            h.since = QDateTime::fromString(value, Qt::ISODate);
        else if (key == u"file")
            h.path = value;
        else if (key == u"id")
            h.id = value;
    }
    *holder = h;
    return true;
}

void ShopLock::unlock()
{
    if (m_fd < 0)
        return;
    // The lock file is removed while the lock is still held, so it is never a later holder's.
    Holder h;
    if (readHolder(m_lockFile, &h) && h.host == thisHost() && h.pid == QCoreApplication::applicationPid())
        QFile::remove(m_lockFile);
    ::close(m_fd);
    m_fd = -1;
    m_created = false;
}
