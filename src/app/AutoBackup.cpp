#include "app/AutoBackup.h"

#include "core/Backups.h"
#include "core/Prompts.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/PgConnection.h"

#include <QApplication>
#include <QDir>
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

void AutoBackup::start(bool daily)
{
    const QDateTime moment = Clock::now(); // the clock is read on this thread only
    const QString path = m_path;
    m_outcome = Outcome::Done;
    m_error.clear();
    m_aside.clear();
    m_done = 0;
    m_total = 0;
    delete m_thread;
    m_thread = QThread::create([this, path, moment, daily] {
        try {
            Backups::take(path, daily ? Backups::Kind::Daily : Backups::Kind::Closing, QString(),
                          [this](qint64 done, qint64 total) {
                              m_done = done;
                              m_total = total;
                              return true;
                          },
                          moment);
        } catch (const Backups::CorruptCopy& e) {
            m_outcome = Outcome::Corrupt;
            m_error = e.text();
            m_aside = e.path();
        } catch (const DbError& e) {
            m_outcome = Outcome::Failed;
            m_error = e.text();
        } catch (const std::exception& e) {
            m_outcome = Outcome::Failed;
            m_error = QString::fromUtf8(e.what());
        }
    });
    if (daily)
        connect(m_thread, &QThread::finished, this, [this] {
            report(true);
            emit dailyFinished(m_error);
        });
    m_thread->start(QThread::LowPriority);
}

void AutoBackup::report(bool daily)
{
    const QString caption = QStringLiteral("備份資料");
    switch (m_outcome) {
    case Outcome::Done:
        return;
    case Outcome::Failed:
        Prompts::msgBox(daily ? QStringLiteral("今天的資料備份沒有完成，程式照常執行：\n%1").arg(m_error)
                              : QStringLiteral("關閉時的資料備份沒有完成，資料檔本身沒有變動：\n%1\n\n"
                                               "下次關閉時會再備份一次；也可以在「書店作業」→「備份資料」自己備份。")
                                    .arg(m_error),
                        caption, QStringLiteral("Waning"));
        return;
    case Outcome::Corrupt:
        Prompts::msgBox(
            QStringLiteral("%1的自動備份沒有通過資料庫的檢查：資料檔本身可能已經損壞。\n\n"
                           "這份備份另存為：\n%2\n它不列入備份的輪替，較早的備份都保留著。\n\n"
                           "請%3到「書店作業」→「檢查資料」檢查資料檔；若發現錯誤，請到「書店作業」→「還原備份」"
                           "還原最近一份正常的備份。\n\n%4")
                .arg(daily ? QStringLiteral("今天") : QStringLiteral("關閉時"), QDir::toNativeSeparators(m_aside),
                     daily ? QStringLiteral("馬上") : QStringLiteral("下次啟動後馬上"), m_error),
            caption, QStringLiteral("Err"));
        return;
    }
}

void AutoBackup::startDaily()
{
    if (m_thread || Backups::hasDaily(m_path, Clock::today()))
        return;
    start(true);
}

void AutoBackup::wait(const QString& label, bool showPages)
{
    if (!running())
        return;
    QProgressDialog dlg(label, QString(), 0, showPages ? 1000 : 0);
    dlg.setWindowTitle(Prompts::kAppTitle);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setMinimumDuration(300);
    while (!m_thread->wait(50)) {
        const qint64 total = m_total;
        if (showPages && total > 0)
            dlg.setValue(int(m_done * 1000 / total));
        QCoreApplication::processEvents();
    }
    dlg.reset();
    QCoreApplication::processEvents(); // the finished signal reports the day's copy
}

void AutoBackup::atClose()
{
    wait(QStringLiteral("正在完成今天的資料備份，請稍候…"), false);
    // A server keeps its shop whole when a program ends, and the dump of a large shop takes minutes:
    // there the day's copy is the copy.
    if (Pg::isServerUri(m_path))
        return;
    // The copy and its check run on their own thread; the close waits for both with the dialog drawn.
    start(false);
    wait(QStringLiteral("正在備份資料，請稍候…"), true);
    report(false);
}
