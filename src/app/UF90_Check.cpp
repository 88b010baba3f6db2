#include "app/UF90_Check.h"

#include "core/ShopCheck.h"
#include "core/UCustomDB.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

TF90_Check* F90_Check = nullptr;

TF90_Check::TF90_Check(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("F90_Check"));
    setWindowTitle(QStringLiteral("檢查資料"));
    auto* layout = new QVBoxLayout(surface());
    labResult = new QLabel(QStringLiteral("檢查資料庫的完整性、書的出借本數、借閱與帳目的對應，以及客戶的現存金額。"
                                          "檢查只讀取資料，不做任何修改。"),
                           surface());
    labResult->setObjectName(QStringLiteral("labResult"));
    labResult->setWordWrap(true);
    memFindings = new QPlainTextEdit(surface());
    memFindings->setObjectName(QStringLiteral("memFindings"));
    memFindings->setReadOnly(true);
    memFindings->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnCheck = new QPushButton(QStringLiteral("開始檢查(&S)"), surface());
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    btnClose = new QPushButton(QStringLiteral("關閉(&C)"), surface());
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCheck);
    buttons->addWidget(btnClose);
    layout->addWidget(labResult);
    layout->addWidget(memFindings, 1);
    layout->addLayout(buttons);
    resize(720, 480);
    connect(btnCheck, &QPushButton::clicked, this, [this] { RunCheck(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { exitWindow(); });
}

void TF90_Check::RunCheck()
{
    if (m_thread)
        return;
    labResult->setText(QStringLiteral("檢查中，請稍候…（大型的資料庫要幾分鐘；這期間櫃台照常可用）"));
    memFindings->clear();
    btnCheck->setEnabled(false);
    // Its own connection on its own thread: the desk goes on while a large file is read.
    const QString path = db().path();
    auto report = std::make_shared<ShopCheck::Report>();
    m_stop = false;
    m_thread = QThread::create(
        [this, path, report] { *report = ShopCheck::checkFile(path, ShopCheck::kRowsListed, &m_stop); });
    m_thread->setParent(this);
    connect(m_thread, &QThread::finished, this, [this, report] {
        m_thread->deleteLater();
        m_thread = nullptr;
        btnCheck->setEnabled(true);
        const QString seconds = QString::number(double(report->milliseconds) / 1000.0, 'f', 1);
        if (!report->error.isEmpty())
            labResult->setText(QStringLiteral("無法檢查。"));
        else if (report->ok())
            labResult->setText(QStringLiteral("資料一致（%1 秒）。").arg(seconds));
        else
            labResult->setText(
                QStringLiteral("發現 %1 類錯誤（%2 秒）。每一筆都列在下面；檢查不做修改，請自行決定如何處理。")
                    .arg(report->faults())
                    .arg(seconds));
        memFindings->setPlainText(report->text());
        emit checked();
    });
    m_thread->start(QThread::LowPriority);
}

TF90_Check::~TF90_Check()
{
    if (m_thread) {
        m_stop = true; // a long check of a large file ends at once with the window
        m_thread->wait();
    }
}
