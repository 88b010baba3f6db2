// The reservation delete confirmation.
#include "reservations/USubbook_Chk_Del.h"

#include "core/UCustomDB.h"
#include "framework/DBGrid.h"
#include "framework/ShopApplication.h"
#include "reservations/Reservations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSubbook_Chk_Del* Subbook_Chk_Del = nullptr;

TSubbook_Chk_Del::TSubbook_Chk_Del(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("Subbook_Chk_Del"));
    setWindowTitle(QStringLiteral("預約系統_刪除資料確認"));

    qryDel = new Dataset(db(), this);
    qryDel->setObjectName(QStringLiteral("qryDel"));

    auto* col = new QVBoxLayout(surface());
    auto* head = new QLabel(QStringLiteral("注意"), surface());
    QFont big = head->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    head->setFont(big);
    head->setStyleSheet(QStringLiteral("color: #C00000;"));
    col->addWidget(head);
    col->addWidget(new QLabel(QStringLiteral("這個動作將會永遠清除這筆資料，並且無法恢復"), surface()));
    col->addWidget(new QLabel(QStringLiteral("您確定要執行？"), surface()));

    dxDBGrid1 = new DBGrid(surface());
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setEditable(false);
    dxDBGrid1->setRowSelect(true);
    dxDBGrid1->setSortable(false);
    dxDBGrid1->addColumn(QStringLiteral("NO"), QStringLiteral("預約代碼")).width(70);
    dxDBGrid1->addColumn(QStringLiteral("G_Name"), QStringLiteral("預約客戶")).width(100);
    dxDBGrid1->addColumn(QStringLiteral("B_Name"), QStringLiteral("預約書名")).width(180);
    dxDBGrid1->addColumn(QStringLiteral("SubEnd"), QStringLiteral("結束")).check().width(40);
    dxDBGrid1->setDataset(qryDel);
    dxDBGrid1->setMaximumHeight(90);
    col->addWidget(dxDBGrid1);

    auto* buttons = new QHBoxLayout;
    btnYes = new QPushButton(QStringLiteral("確定 [Y]"), surface());
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo = new QPushButton(QStringLiteral("取消 [N]"), surface());
    btnNo->setObjectName(QStringLiteral("btnNo"));
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    col->addLayout(buttons);

    createAction(QStringLiteral("ActionYes"), btnYes->text(), Qt::Key_Y, [this] { Confirm(); });
    createAction(QStringLiteral("ActionNo"), btnNo->text(), Qt::Key_N, [this] { close(); });
    connect(btnYes, &QPushButton::clicked, this, [this] { guarded([this] { Confirm(); }); });
    connect(btnNo, &QPushButton::clicked, this, [this] { close(); });
    resize(460, 240);
}

void TSubbook_Chk_Del::start(qint64 no)
{
    m_no = no;
    qryDel->setSql(Reservations::oneSql());
    qryDel->clearParams();
    qryDel->setParam(QStringLiteral("no"), no);
    qryDel->open();
    btnNo->setFocus(); // a stray Enter keeps the reservation
}

void TSubbook_Chk_Del::Confirm()
{
    if (!Reservations::remove(db(), m_no))
        Prompts::msgBox(QStringLiteral("這筆預約資料已經不存在！"), QStringLiteral("刪除"), QStringLiteral("Inf"));
    emit deleted();
    close();
}

void TSubbook_Chk_Del::FormClose(CloseAction& action)
{
    action = CloseAction::Hide;
}
