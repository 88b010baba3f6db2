#include "app/UF90_Backup.h"

#include "core/Backups.h"
#include "core/UCustomDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TF90_Backup* F90_Backup = nullptr;

TF90_Backup::TF90_Backup(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("F90_Backup"));
    setWindowTitle(QStringLiteral("備份資料"));
    auto* layout = new QVBoxLayout(surface());
    auto* hint = new QLabel(QStringLiteral("備份到這個資料夾（可選擇隨身碟）："), surface());
    edtFolder = new QLineEdit(QDir::toNativeSeparators(Backups::folderFor(db().path())), surface());
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    btnBrowse = new QPushButton(QStringLiteral("選擇資料夾(&F)…"), surface());
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtFolder, 1);
    folderRow->addWidget(btnBrowse);
    barProgress = new QProgressBar(surface());
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setRange(0, 1000);
    barProgress->setValue(0);
    btnBackup = new QPushButton(QStringLiteral("開始備份(&S)"), surface());
    btnBackup->setObjectName(QStringLiteral("btnBackup"));
    btnClose = new QPushButton(QStringLiteral("關閉(&C)"), surface());
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBackup);
    buttons->addWidget(btnClose);
    layout->addWidget(hint);
    layout->addLayout(folderRow);
    layout->addWidget(barProgress);
    layout->addLayout(buttons);
    resize(560, 160);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(this, QStringLiteral("選擇備份資料夾"), edtFolder->text());
        if (!dir.isEmpty())
            edtFolder->setText(QDir::toNativeSeparators(dir));
    });
    connect(btnBackup, &QPushButton::clicked, this, [this] { BackupNow(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { exitWindow(); });
}

QString TF90_Backup::BackupNow()
{
    const QString folder = edtFolder->text().trimmed();
    if (folder.isEmpty()) {
        MsgBox(QStringLiteral("請輸入備份資料夾。"), QStringLiteral("備份資料"), QStringLiteral("Waning"));
        return {};
    }
    btnBackup->setEnabled(false);
    QString path;
    try {
        path = Backups::take(db().path(), Backups::Kind::Manual, QDir::fromNativeSeparators(folder),
                             [this](qint64 done, qint64 total) {
                                 // A server's dump tells no figures: the bar only moves.
                                 barProgress->setMaximum(total > 0 ? 1000 : 0);
                                 barProgress->setValue(total > 0 ? int(done * 1000 / total) : 0);
                                 QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                 return true;
                             });
    } catch (const DbError& e) {
        btnBackup->setEnabled(true);
        barProgress->setMaximum(1000);
        barProgress->setValue(0);
        MsgBox(e.text(), QStringLiteral("備份資料"), QStringLiteral("Err"));
        return {};
    }
    btnBackup->setEnabled(true);
    barProgress->setMaximum(1000);
    barProgress->setValue(1000);
    MsgBox(QStringLiteral("已備份到：\n%1").arg(QDir::toNativeSeparators(path)), QStringLiteral("備份資料"),
           QStringLiteral("Inf"));
    return path;
}
