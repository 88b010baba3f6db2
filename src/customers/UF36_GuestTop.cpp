// The customer spending ranking window.
#include "customers/UF36_GuestTop.h"

#include "core/UCustomDB.h"
#include "customers/GuestRules.h"
#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "framework/ShopApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include "framework/DateBox.h"
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TF36_GuestTop* F36_GuestTop = nullptr;

namespace {

const QColor kTint(0xFF, 0xFF, 0xE1);

} // namespace

TF36_GuestTop::TF36_GuestTop(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F36_GuestTop"));
    setWindowTitle(QStringLiteral("客戶花費統計"));
    for (QAction* a : {Action2, Action3, Action4, Action5})
        setButtonVisible(a, false);

    qryTop = new Dataset(db(), this);
    qryTop->setObjectName(QStringLiteral("qryTop"));
    qryTop->afterScroll = [this](Dataset& d) { ShowRecordStatus(d, 1); };

    buildBar();
    buildList();
    setDataSource(qryTop);

    // The last 30 days, today included; the one ranking runs once both dates are set.
    const QDate today = Clock::today();
    dxDateEdit1->setDate(today.addDays(-30));
    dxDateEdit2->setDate(today);
    connect(dxDateEdit1, &QDateEdit::dateChanged, this, [this] { guarded([this] { RunRanking(); }); });
    connect(dxDateEdit2, &QDateEdit::dateChanged, this, [this] { guarded([this] { RunRanking(); }); });
    connect(dxImageEdit1, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { RunRanking(); }); });
    RunRanking();
    dxEdit1->setFocus();
    resize(1000, 600);
}

void TF36_GuestTop::buildBar()
{
    auto* bar = new QWidget(Panel1);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    dxDateEdit1 = new DateBox(QStringLiteral("開始日期"), bar);
    dxDateEdit1->setObjectName(QStringLiteral("dxDateEdit1"));
    dxDateEdit2 = new DateBox(QStringLiteral("結束日期"), bar);
    dxDateEdit2->setObjectName(QStringLiteral("dxDateEdit2"));
    for (QDateEdit* e : {dxDateEdit1, dxDateEdit2}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(kShownDateFormat);
    }
    dxImageEdit1 = new QComboBox(bar);
    dxImageEdit1->setObjectName(QStringLiteral("dxImageEdit1"));
    using M = SpendingRanking::Measure;
    for (M m : {M::Points, M::Rentals, M::Fines, M::Unreturned, M::PaidIn})
        dxImageEdit1->addItem(SpendingRanking::measureText(m), int(m));
    dxImageEdit2 = new QComboBox(bar);
    dxImageEdit2->setObjectName(QStringLiteral("dxImageEdit2"));
    using F = SpendingRanking::Field;
    const std::pair<const char*, F> fields[] = {
        {"姓名", F::Name}, {"代碼", F::Code}, {"身分証字號", F::IdNumber}, {"電話", F::Phone}};
    for (const auto& [text, field] : fields)
        dxImageEdit2->addItem(QString::fromUtf8(text), int(field));
    dxEdit1 = new QLineEdit(bar);
    dxEdit1->setObjectName(QStringLiteral("dxEdit1"));
    btnEntScan = new QPushButton(QStringLiteral("OK"), bar);
    btnEntScan->setObjectName(QStringLiteral("btnEntScan"));
    chkClose = new QCheckBox(QStringLiteral("尋找關閉的帳號"), bar);
    chkClose->setObjectName(QStringLiteral("chkClose"));

    auto* period = new QHBoxLayout;
    period->addWidget(dxDateEdit1);
    period->addWidget(new QLabel(QStringLiteral("～"), bar));
    period->addWidget(dxDateEdit2);
    period->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("期間："), bar), 0, 0);
    grid->addLayout(period, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("查詢類別："), bar), 0, 2);
    grid->addWidget(dxImageEdit1, 0, 3);
    grid->addWidget(chkClose, 0, 4, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("尋找欄位："), bar), 1, 0);
    grid->addWidget(dxImageEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("值："), bar), 1, 2);
    grid->addWidget(dxEdit1, 1, 3, 1, 2);
    grid->addWidget(btnEntScan, 1, 5);
    grid->setColumnStretch(3, 1);
    panelLayout()->insertWidget(1, bar);

    dxEdit1->installEventFilter(this);
    connect(btnEntScan, &QPushButton::clicked, this, [this] { guarded([this] { RunRanking(); }); });
}

void TF36_GuestTop::buildList()
{
    DBGrid* g = dxDBGrid1;
    g->setEditable(false);
    g->setRowSelect(true);
    g->setFixedFirstBand(true);
    g->setFitWidth(false);
    const QString fixed = QStringLiteral(" ");
    const QString basic = QStringLiteral("基本資料");
    const QString other = QStringLiteral("Other");
    g->addColumn(QStringLiteral("GuestCode"), QStringLiteral("代碼")).band(fixed);
    g->addColumn(QStringLiteral("Name"), QStringLiteral("姓名")).band(fixed).tint(kTint);
    g->addColumn(QStringLiteral("SUM1")).band(basic).number().tint(kTint);
    ValueItems sexes;
    for (const auto& [value, text] : GuestRules::sexTexts())
        sexes.append({value, text});
    g->addColumn(QStringLiteral("SEX"), QStringLiteral("性別")).band(basic).lookup(sexes).width(96);
    g->addColumn(QStringLiteral("TEL")).band(basic);
    g->addColumn(QStringLiteral("TEL2")).band(basic);
    g->addColumn(QStringLiteral("ID_number"), QStringLiteral("身分証字號")).band(basic);
    g->addColumn(QStringLiteral("Leave_Mon"), QStringLiteral("現存")).band(basic).money();
    g->addColumn(QStringLiteral("Pledge_Mon"), QStringLiteral("押金")).band(basic).money();
    g->addColumn(QStringLiteral("Email")).band(basic);
    g->addColumn(QStringLiteral("Birthday"), QStringLiteral("生日")).band(basic).date();
    g->addColumn(QStringLiteral("ADDR"), QStringLiteral("住址")).band(basic);
    g->addColumn(QStringLiteral("ADDR2"), QStringLiteral("戶藉住址")).band(basic);
    g->addColumn(QStringLiteral("VIP_number"), QStringLiteral("VIP卡號")).band(other);
    g->addColumn(QStringLiteral("Total_Mon"), QStringLiteral("繳款累計")).band(other).money();
    g->addColumn(QStringLiteral("Pay_Num"), QStringLiteral("繳款次數")).band(other);
    g->addColumn(QStringLiteral("Last_Mon"), QStringLiteral("最後繳款日")).band(other).date();
    g->addColumn(QStringLiteral("Last_Rent"), QStringLiteral("最近租借日")).band(other).date();
    g->addColumn(QStringLiteral("Come_Date"), QStringLiteral("建檔日")).band(other).date();
    g->addColumn(QStringLiteral("Over_Date"), QStringLiteral("到期日")).band(other).date();
    g->addColumn(QStringLiteral("Papers"), QStringLiteral("證件")).band(other);
    g->addColumn(QStringLiteral("ID_Save"), QStringLiteral("證件儲位")).band(other);
    g->addColumn(QStringLiteral("IsClose"), QStringLiteral("關閉")).band(other).check();
    g->addColumn(QStringLiteral("PS")).band(other);
}

SpendingRanking::Measure TF36_GuestTop::chosenMeasure() const
{
    return SpendingRanking::Measure(dxImageEdit1->currentData().toInt());
}

SpendingRanking::Field TF36_GuestTop::chosenField() const
{
    return SpendingRanking::Field(dxImageEdit2->currentData().toInt());
}

void TF36_GuestTop::RunRanking()
{
    const SpendingRanking::Measure m = chosenMeasure();
    const SpendingRanking::Query q = SpendingRanking::statement(
        m, chosenField(), dxEdit1->text(), chkClose->isChecked(), dxDateEdit1->date(), dxDateEdit2->date());
    dxDBGrid1->column(QStringLiteral("SUM1"))->caption(SpendingRanking::measureCaption(m));
    qryTop->setSql(q.sql);
    qryTop->clearParams();
    for (auto it = q.params.cbegin(); it != q.params.cend(); ++it)
        qryTop->setParam(it.key(), it.value());
    try {
        qryTop->open();
    } catch (...) {
        // A refused statement leaves the grid empty; the error box says why.
        ShowRecordStatus(*qryTop, 1);
        throw;
    }
    dxEdit1->selectAll();
}

bool TF36_GuestTop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dxEdit1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                guarded([this] { RunRanking(); });
            return true;
        }
    }
    return Tfm_BaseISNAVGrid::eventFilter(watched, event);
}
