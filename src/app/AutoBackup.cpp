#include "app/AutoBackup.h"

#include "core/Backups.h"
#include "core/Prompts.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QApplication>
#include <QProgressDialog>
#include <QThread>

AutoBackup::AutoBackup(const QString& shopPath, QObject* parent) : QObject(parent), m_path(shopPath) {}

AutoBackup::~AutoBackup()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool AutoBackup::running() const
{
    return m_thread && !m_thread->isFinished();
}

void AutoBackup::fail(const QString& error)
{
    Prompts::msgBox(QStringLiteral("資料備份沒有完成，程式照常執行：\n%1").arg(error), QStringLiteral("備份資料"),
                    QStringLiteral("Waning"));
}

void AutoBackup::startDaily()
{
    if (m_thread || Backups::hasDaily(Backups::folderFor(m_path), Clock::today()))
        return;
    const QDateTime moment = Clock::now(); // the clock is read on this thread only
    const QString path = m_path;
    m_thread = QThread::create([this, path, moment] {
        try {
            Backups::take(path, Backups::Kind::Daily, QString(), {}, moment);
        } catch (const DbError& e) {
            m_error = e.text();
        } catch (const std::exception& e) {
            m_error = QString::fromUtf8(e.what());
        }
    });
    connect(m_thread, &QThread::finished, this, [this] {
        if (!m_error.isEmpty())
            fail(m_error);
        emit dailyFinished(m_error);
    });
    m_thread->start(QThread::LowPriority);
}

void AutoBackup::waitForDaily()
{
    if (!running())
        return;
    QProgressDialog dlg(QStringLiteral("正在完成今天的資料備份，請稍候…"), QString(), 0, 0);
    dlg.setWindowTitle(Prompts::kAppTitle);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setMinimumDuration(300);
    while (!m_thread->wait(50))
        QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // the finished signal reports a failure
}

void AutoBackup::atClose()
{
    waitForDaily();
    QProgressDialog dlg(QStringLiteral("正在備份資料，請稍候…"), QString(), 0, 1000);
    dlg.setWindowTitle(Prompts::kAppTitle);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setMinimumDuration(300);
    try {
        Backups::take(m_path, Backups::Kind::Closing, QString(), [&](qint64 done, qint64 total) {
            dlg.setValue(total > 0 ? int(done * 1000 / total) : 0);
            QCoreApplication::processEvents();
            return true;
        });
    } catch (const DbError& e) {
        dlg.reset();
        fail(e.text());
    }
}
