// The pay-and-refund window: a read-only grid of the schemes; Enter or a double
// click pays a row, F3 a typed amount, F4 refunds.
#include "customers/UF03_PayRtMoney.h"

#include "core/UCustomDB.h"
#include "customers/Payments.h"
#include "customers/UF03_PayKeyIn.h"
#include "customers/UF03_ReturnMoney.h"
#include "customers/UF83_advancePay.h"
#include "db/Dataset.h"
#include "framework/DBGrid.h"
#include "framework/DBNavigator.h"
#include "framework/HomeField.h"
#include "framework/ShopApplication.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

TF03_PayRtMoney* F03_PayRtMoney = nullptr;

TF03_PayRtMoney::TF03_PayRtMoney(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F03_PayRtMoney"));
    setWindowTitle(QStringLiteral("繳退款"));
    // Not a tool window: through one of those the desk's menu-bar Alt letters would still act.
    setWindowFlag(Qt::Dialog, true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(800, 320);

    setCaption(Action2, QStringLiteral("新增(&N)"));
    setCaption(Action3, QStringLiteral("自行輸入金額(&K)"));
    setCaption(Action4, QStringLiteral("退款(&R)"));

    labPayCustomer = new QLabel(Panel1);
    labPayCustomer->setObjectName(QStringLiteral("labPayCustomer"));
    QFont big = labPayCustomer->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    labPayCustomer->setFont(big);
    panelLayout()->insertWidget(0, labPayCustomer);

    qryPayMoney = new Dataset(db(), this);
    qryPayMoney->setObjectName(QStringLiteral("qryPayMoney"));
    qryPayMoney->setTable(QStringLiteral("PayMoney"), QString(), QStringLiteral("NO"));
    qryPayMoney->setReadOnly(true);
    setUpSchemeGrid(*qryPayMoney, *dxDBGrid1);
    dxDBGrid1->setEditable(false);
    dxDBGrid1->setRowSelect(true);
    BiDiDBNavigator1->hide();
    qryPayMoney->afterScroll = [this](Dataset& d) { ShowRecordStatus(d, 1); };
    qryPayMoney->open();
    setDataSource(qryPayMoney);
    ShowRecordStatus(*qryPayMoney, 1);

    showPayCustomer();
    HomeField::closeOnEscape(this);

    connect(dxDBGrid1, &DBGrid::rowActivated, this, [this](int recNo) { guarded([&] { payRow(recNo); }); });
}

void TF03_PayRtMoney::showPayCustomer()
{
    const QString code = Payments::GetPayCustomer();
    const QString name =
        db().scalar(QStringLiteral("SELECT Name FROM Guest WHERE GuestCode = :c"), {{"c", code}}).toString();
    const QString who = QStringLiteral("繳款客戶：") + code + QStringLiteral("　") + name;
    setPanelText(0, who);
    labPayCustomer->setText(who);
}

bool TF03_PayRtMoney::stillTheDesksCustomer()
{
    if (Payments::payingForTheDesk())
        return true;
    MsgBox(QStringLiteral("櫃台已不是客戶 %1 了，這筆沒有記錄。\n請在櫃台開啟客戶後再按 F7。")
               .arg(Payments::GetPayCustomer()),
           QStringLiteral("繳退款"), QStringLiteral("Waning"));
    exitWindow();
    return false;
}

// The desk stores the paying customer and then brings the window to the front, also when it
// is already open for another customer: the status line follows each time.
void TF03_PayRtMoney::showEvent(QShowEvent* event)
{
    Tfm_BaseISNAVGrid::showEvent(event);
    guarded([this] { showPayCustomer(); });
}

void TF03_PayRtMoney::changeEvent(QEvent* event)
{
    Tfm_BaseISNAVGrid::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([this] { showPayCustomer(); });
}

void TF03_PayRtMoney::SetPayCustomer(const QString& code)
{
    Payments::SetPayCustomer(code);
}

QString TF03_PayRtMoney::GetPayCustomer()
{
    return Payments::GetPayCustomer();
}

bool TF03_PayRtMoney::CommitPayment(qint64 paid, qint64 credited)
{
    if (!stillTheDesksCustomer())
        return false;
    if (Payments::CommitPayment(paid, credited, Payments::dutyCode()) != Payments::Result::Booked)
        return false;
    finishBooking();
    return true;
}

void TF03_PayRtMoney::payRow(int recNo)
{
    qryPayMoney->moveTo(recNo);
    if (qryPayMoney->isNull(QStringLiteral("PayMoney")) || qryPayMoney->isNull(QStringLiteral("IntoMoney"))) {
        MsgBox(QStringLiteral("這個方案的預繳金額或產生點數是空白的，不能繳款！\n請先在「預繳金額設定」補上。"),
               QStringLiteral("空白的錯誤！"), QStringLiteral("Waning"));
        return;
    }
    CommitPayment(qryPayMoney->integer(QStringLiteral("PayMoney")), qryPayMoney->integer(QStringLiteral("IntoMoney")));
}

void TF03_PayRtMoney::finishBooking()
{
    Payments::reopenDeskCustomer();
    exitWindow();
}

void TF03_PayRtMoney::Action3Execute()
{
    const bool fresh = !F03_PayKeyIn;
    TF03_PayKeyIn* dlg = openSingle(F03_PayKeyIn, this);
    if (fresh)
        connect(dlg, &TF03_PayKeyIn::confirmed, this,
                [this](qint64 paid, qint64 credited) { guarded([&] { CommitPayment(paid, credited); }); });
}

void TF03_PayRtMoney::Action4Execute()
{
    if (!stillTheDesksCustomer())
        return;
    TF03_ReturnMoney* dlg = ensureSingle(F03_ReturnMoney, this);
    if (dlg->showModal() == TF03_ReturnMoney::kHandled)
        finishBooking();
}
