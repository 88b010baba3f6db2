// The program's own backups: the day's copy at the first start of a day, taken on
// its own thread while the clerk works, and a copy at every close of a shop file,
// which the close waits for with a progress dialog. Each copy is checked once written;
// a damaged one is told at once with what to do. A copy that fails says so once; the
// program goes on.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QThread;

class AutoBackup : public QObject {
    Q_OBJECT
public:
    explicit AutoBackup(const QString& shopPath, QObject* parent = nullptr);
    ~AutoBackup() override;

    // Starts the day's copy unless the backups folder holds one of today.
    void startDaily();
    // Waits for a running copy, then takes the closing copy (of a shop file).
    void atClose();
    bool running() const;

signals:
    void dailyFinished(const QString& error);

private:
    enum class Outcome { Done, Failed, Corrupt };
    void start(bool daily);
    void wait(const QString& label, bool showPages);
    void report(bool daily);

    QString m_path;
    QThread* m_thread = nullptr;
    // Written by the thread, read once it has finished (the pages also while it runs).
    Outcome m_outcome = Outcome::Done;
    QString m_error, m_aside;
    std::atomic<qint64> m_done{0}, m_total{0};
};
