// The money journal listing.
#include "customers/UF61_GuestCostRec.h"

#include "core/UCustomDB.h"
#include "framework/DBGrid.h"
#include "framework/ShopApplication.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>

TF61_GuestCostRec* F61_GuestCostRec = nullptr;

namespace {

const QColor kRed(0xE0, 0x00, 0x00);

} // namespace

TF61_GuestCostRec::TF61_GuestCostRec(QWidget* owner)
    : Tfm_BaseISNAVGrid(owner), m_guests(db(), QStringLiteral("SELECT Name FROM Guest WHERE GuestCode = :code")),
      m_workers(db(), QStringLiteral("SELECT Name FROM Worker WHERE CODE = :code"))
{
    setObjectName(QStringLiteral("F61_GuestCostRec"));
    setWindowTitle(QStringLiteral("客戶交易明細"));
    for (QAction* a : {Action2, Action3, Action4, Action5})
        setButtonVisible(a, false);

    qryGuestCost = new Dataset(db(), this);
    qryGuestCost->setObjectName(QStringLiteral("qryGuestCost"));
    qryGuestCost->setReadOnly(true);
    qryGuestCost->addCalcField(QStringLiteral("GuestName"));
    qryGuestCost->addCalcField(QStringLiteral("WorkerName"));
    qryGuestCost->onCalcField = [this](const Dataset& d, int recNo, const QString& field) -> QVariant {
        const bool guest = field.compare(QLatin1String("GuestName"), Qt::CaseInsensitive) == 0;
        const QString code =
            d.valueAt(recNo, d.fieldIndex(guest ? QStringLiteral("Guest_CODE") : QStringLiteral("worker"))).toString();
        return guest ? m_guests.name(code) : m_workers.name(code);
    };
    qryGuestCost->afterScroll = [this](Dataset& d) { ShowRecordStatus(d, 1); };

    ValueItems modes;
    for (const MoneyJournal::ModeText& m : MoneyJournal::modeTexts())
        modes.append({m.code, m.text});
    DBGrid* g = dxDBGrid1;
    g->setEditable(false);
    g->setRowSelect(true);
    g->addColumn(QStringLiteral("CostDate"), QStringLiteral("日期")).date(QStringLiteral("yyyy/MM/dd HH:mm")).width(130);
    g->addColumn(QStringLiteral("GuestName"), QStringLiteral("姓名"));
    g->addColumn(QStringLiteral("Mode"), QStringLiteral("模式")).lookup(modes);
    g->addColumn(QStringLiteral("Cost"), QStringLiteral("金額")).number();
    g->addColumn(QStringLiteral("piece"), QStringLiteral("點數")).number();
    g->addColumn(QStringLiteral("WorkerName"), QStringLiteral("員工"));
    g->addColumn(QStringLiteral("Counter"), QStringLiteral("櫃台"));
    g->addColumn(QStringLiteral("NO"), QStringLiteral("ＮO")).hide();
    g->addColumn(QStringLiteral("Guest_CODE")).hide();
    g->addColumn(QStringLiteral("Tran_CODE"), QStringLiteral("交易代碼")).hide();
    g->addColumn(QStringLiteral("worker"), QStringLiteral("執班員工")).hide();
    g->onCellText([this](int recNo, const QString& field) {
        if (recNo > 0 && field.compare(QLatin1String("Mode"), Qt::CaseInsensitive) == 0 &&
            qryGuestCost->valueAt(recNo, qryGuestCost->fieldIndex(field))
                    .toString()
                    .compare(QLatin1String("OV"), Qt::CaseInsensitive) == 0)
            return kRed;
        return QColor();
    });
    setDataSource(qryGuestCost);
    resize(820, 560);

    // Where several counters work the shop, the rows of one of them.
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("櫃台(&T)："), this);
    cboCounter = new QComboBox(this);
    cboCounter->setObjectName(QStringLiteral("cboCounter"));
    label->setBuddy(cboCounter);
    cboCounter->addItem(QStringLiteral("全部櫃台"));
    cboCounter->addItems(MoneyJournal::counters(db()));
    row->addWidget(label);
    row->addWidget(cboCounter);
    row->addStretch(1);
    panelLayout()->insertLayout(0, row);
    connect(cboCounter, &QComboBox::activated, this, [this] { guarded([this] { ShowDay(m_day); }); });

    ShowDay(QDate());
    qryGuestCost->last();
}

TF61_GuestCostRec* TF61_GuestCostRec::ensure(QWidget* owner)
{
    return ensureSingle(F61_GuestCostRec, owner);
}

void TF61_GuestCostRec::hideEvent(QHideEvent* event)
{
    Tfm_BaseISNAVGrid::hideEvent(event);
    if (event->spontaneous() || !qryGuestCost->isOpen())
        return;
    m_keptRecNo = qryGuestCost->recNo();
    qryGuestCost->close();
    m_guests.clear();
    m_workers.clear();
}

void TF61_GuestCostRec::showEvent(QShowEvent* event)
{
    if (!qryGuestCost->isOpen()) {
        const int kept = m_keptRecNo;
        guarded([this, kept] {
            ShowDay(m_day);
            if (kept > 0)
                qryGuestCost->moveTo(kept);
        });
    }
    Tfm_BaseISNAVGrid::showEvent(event);
}

bool TF61_GuestCostRec::ShowDay(const QDate& day)
{
    m_day = day;
    m_keptRecNo = 0;
    m_guests.clear();
    m_workers.clear();
    // The caption and the status line say which day is listed, so one day is never taken for all.
    const QString shown = day.toString(QStringLiteral("yyyy/MM/dd"));
    setWindowTitle(day.isValid() ? QStringLiteral("客戶交易明細（%1）").arg(shown) : QStringLiteral("客戶交易明細"));
    const QString counter = cboCounter && cboCounter->currentIndex() > 0 ? cboCounter->currentText() : QString();
    setPanelText(0, (day.isValid() ? QStringLiteral("只列出 %1 的交易").arg(shown) : QStringLiteral("列出全部的交易")) +
                        (counter.isEmpty() ? QString() : QStringLiteral("（櫃台 %1）").arg(counter)));
    try {
        MoneyJournal::openDay(*qryGuestCost, day, counter);
    } catch (...) {
        ShowRecordStatus(*qryGuestCost, 1);
        throw;
    }
    return !qryGuestCost->isEmpty();
}
