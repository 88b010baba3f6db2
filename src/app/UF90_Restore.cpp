#include "app/UF90_Restore.h"

#include "core/Backups.h"
#include "core/UCustomDB.h"
#include "desk/UF00_Main.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QProgressDialog>
#include <QThread>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

TF90_Restore* F90_Restore = nullptr;

namespace {

const QString kCaption = QStringLiteral("還原備份");

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

} // namespace

TF90_Restore::TF90_Restore(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("F90_Restore"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(surface());
    labFolder = new QLabel(surface());
    labFolder->setObjectName(QStringLiteral("labFolder"));
    labFolder->setWordWrap(true);
    grdBackups = new QTableWidget(0, 7, surface());
    grdBackups->setObjectName(QStringLiteral("grdBackups"));
    grdBackups->setHorizontalHeaderLabels({QStringLiteral("日期時間"), QStringLiteral("種類"), QStringLiteral("大小"),
                                           QStringLiteral("客戶"), QStringLiteral("書"), QStringLiteral("出借本數"),
                                           QStringLiteral("最新帳目")});
    grdBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    grdBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBackups->verticalHeader()->hide();
    grdBackups->horizontalHeader()->setStretchLastSection(true);
    btnRestore = new QPushButton(QStringLiteral("還原(&R)"), surface());
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnClose = new QPushButton(QStringLiteral("關閉(&C)"), surface());
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    layout->addWidget(labFolder);
    layout->addWidget(grdBackups, 1);
    layout->addLayout(buttons);
    resize(900, 420);
    connect(btnRestore, &QPushButton::clicked, this, [this] { RestoreCurrent(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { exitWindow(); });
    Reload();
}

void TF90_Restore::Reload()
{
    const QString folder = Backups::folderFor(db().path());
    labFolder->setText(
        QStringLiteral("備份資料夾：%1\n選一份備份後按「還原」；還原前會先檢查備份檔，並把目前的資料另存一份備份。")
            .arg(QDir::toNativeSeparators(folder)));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto entries = Backups::listOf(db().path(), folder);
    grdBackups->setRowCount(int(entries.size()));
    m_paths.clear();
    const QLocale locale;
    int row = 0;
    for (const Backups::Entry& e : entries) {
        const Backups::Summary s = Backups::summarize(e.path);
        const QStringList cells{e.moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                Backups::kindName(e.kind),
                                sizeText(e.size),
                                s.error.isEmpty() ? locale.toString(s.customers) : QStringLiteral("無法讀取"),
                                s.error.isEmpty() ? locale.toString(s.books) : QString(),
                                s.error.isEmpty() ? locale.toString(s.booksOut) : QString(),
                                s.error.isEmpty() ? s.newestJournal : s.error};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c >= 2 && c <= 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdBackups->setItem(row, c, item);
        }
        m_paths << e.path;
        ++row;
    }
    grdBackups->resizeColumnsToContents();
    if (row > 0)
        grdBackups->selectRow(0);
    btnRestore->setEnabled(row > 0);
    QGuiApplication::restoreOverrideCursor();
}

bool TF90_Restore::RestoreCurrent()
{
    const int row = grdBackups->currentRow();
    if (row < 0 || row >= m_paths.size()) {
        MsgBox(QStringLiteral("請先選一份備份。"), kCaption, QStringLiteral("Waning"));
        return false;
    }
    if (F00_Main && F00_Main->session().customerOpen()) {
        MsgBox(QStringLiteral("櫃台還有來客，請先結帳或清除後再還原。"), kCaption, QStringLiteral("Waning"));
        return false;
    }
    const QString path = m_paths.at(row);
    const QString when = grdBackups->item(row, 0)->text();
    if (Prompts::confirm(QStringLiteral("確定要以 %1 的備份還原資料嗎？\n"
                                        "這之後的借閱與帳目都會不見；目前的資料會先另存一份備份。")
                             .arg(when),
                         kCaption, Buttons::YesNo) != Answer::Yes)
        return false;
    if (db().inTransaction()) {
        MsgBox(QStringLiteral("櫃台還有未結帳的來客，請先結帳或清除後再還原。"), kCaption, QStringLiteral("Waning"));
        return false;
    }
    // The check, the copy of the current file and the restore take minutes on a large shop: they run
    // on a thread of their own, on connections of their own, while this one waits with the window drawn.
    const QString shop = db().path();
    QString kept, error;
    QMutex stageMutex;
    QString stage = QStringLiteral("正在還原…");
    std::atomic<qint64> done{0}, total{0};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            kept = Backups::restore(
                shop, path,
                [&](const QString& what) {
                    const QMutexLocker lock(&stageMutex);
                    stage = what;
                    total = 0;
                    done = 0;
                },
                [&](qint64 d, qint64 n) {
                    done = d;
                    total = n;
                    return true;
                });
        } catch (const DbError& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }));
    QProgressDialog dlg(stage, QString(), 0, 0, this);
    dlg.setObjectName(QStringLiteral("dlgRestoring"));
    dlg.setWindowTitle(kCaption);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setMinimumDuration(0);
    dlg.setValue(0);
    worker->start();
    while (!worker->wait(50)) {
        {
            const QMutexLocker lock(&stageMutex);
            if (dlg.labelText() != stage)
                dlg.setLabelText(stage);
        }
        const qint64 n = total;
        dlg.setMaximum(n > 0 ? 1000 : 0);
        if (n > 0)
            dlg.setValue(int(done * 1000 / n));
        QCoreApplication::processEvents();
    }
    dlg.reset();
    if (!error.isEmpty()) {
        MsgBox(error, kCaption, QStringLiteral("Err"));
        Reload();
        return false;
    }
    // The desk and the open windows still hold what they read before: the program ends, and the
    // next start opens every window on the restored shop.
    MsgBox(QStringLiteral("已還原 %1 的備份。\n還原前的資料另存於：\n%2\n\n租書系統現在關閉，請再啟動一次。")
               .arg(when, QDir::toNativeSeparators(kept)),
           kCaption, QStringLiteral("Inf"));
    if (F00_Main)
        QTimer::singleShot(0, F00_Main, [] {
            if (F00_Main)
                F00_Main->close();
        });
    return true;
}
