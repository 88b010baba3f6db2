// The program's own backups: the day's copy at the first start of a day, taken on
// its own thread while the clerk works, and a copy at every close, which the close
// waits for with a progress dialog. A copy that fails says so once; the program goes on.
#pragma once

#include <QObject>
#include <QString>

class QThread;

class AutoBackup : public QObject {
    Q_OBJECT
public:
    explicit AutoBackup(const QString& shopPath, QObject* parent = nullptr);
    ~AutoBackup() override;

    // Starts the day's copy unless the backups folder holds one of today.
    void startDaily();
    // Waits for a running copy, then takes the closing copy.
    void atClose();
    bool running() const;

signals:
    void dailyFinished(const QString& error);

private:
    void waitForDaily();
    static void fail(const QString& error);

    QString m_path;
    QThread* m_thread = nullptr;
    QString m_error; // written by the thread, read once it has finished
};
