// The hand-over summary: bound read-only boxes over one WorkClass row.
#include "staff/UF61_ChgShifts2.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "framework/BoundForm.h"
#include "framework/DBControls.h"
#include "framework/FormPrint.h"
#include "framework/ShopApplication.h"
#include "staff/ShiftClose.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TF61_ChgShifts2* F61_ChgShifts2 = nullptr;

namespace {

const char* const kCountFields[] = {"TwoThousand", "Thousand", "FiveHundred", "Hundred", "FiveTen", "Ten", "One"};

} // namespace

TF61_ChgShifts2::TF61_ChgShifts2(QWidget* owner, qint64 no) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("F61_ChgShifts2"));
    setWindowTitle(QStringLiteral("交班表"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    tabWorkClass = new Dataset(db(), this);
    tabWorkClass->setObjectName(QStringLiteral("tabWorkClass"));
    tabWorkClass->setReadOnly(true);
    build();
    showRecord(no);
}

TF61_ChgShifts2* TF61_ChgShifts2::ShowRecord(QWidget* owner, qint64 no)
{
    const bool wasOpen = F61_ChgShifts2 != nullptr;
    TF61_ChgShifts2* w = ensureSingle(F61_ChgShifts2, owner, no);
    if (wasOpen)
        w->showRecord(no);
    bringToFront(w);
    w->btnOK->setFocus();
    return w;
}

void TF61_ChgShifts2::build()
{
    auto* body = new QVBoxLayout(surface());
    auto* title = new QLabel(QStringLiteral("結帳交班金額表"), surface());
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    body->addWidget(title);

    auto* groups = new QHBoxLayout;
    body->addLayout(groups);
    auto* cash = new QGroupBox(QStringLiteral("櫃檯台金額"), surface());
    auto* taken = new QGroupBox(QStringLiteral("現金收"), surface());
    auto* books = new QGroupBox(QStringLiteral("數量"), surface());
    auto* cashForm = new QFormLayout(cash);
    auto* takenForm = new QFormLayout(taken);
    auto* booksForm = new QFormLayout(books);
    groups->addWidget(cash);
    groups->addWidget(taken);
    groups->addWidget(books);

    BoundForm form(surface(), tabWorkClass);
    for (int i = 0; i < 7; ++i)
        form.whole(cashForm, ShiftClose::countCaption(i), QString::fromLatin1(kCountFields[i]))
            ->setAlignment(Qt::AlignRight);
    labTotal = new QLabel(QStringLiteral("0"), cash);
    labTotal->setObjectName(QStringLiteral("labTotal"));
    labTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labTotal->setFrameShape(QFrame::Panel);
    labTotal->setFrameShadow(QFrame::Sunken);
    cashForm->addRow(QStringLiteral("總計："), labTotal);

    form.money(takenForm, QStringLiteral("預繳金："), QStringLiteral("GetMoney"))->setAlignment(Qt::AlignRight);
    form.money(takenForm, QStringLiteral("租金："), QStringLiteral("RetMoney"))->setAlignment(Qt::AlignRight);
    form.money(takenForm, QStringLiteral("內閱："), QStringLiteral("RetInMoney"))->setAlignment(Qt::AlignRight);
    form.money(takenForm, QStringLiteral("逾期金："), QStringLiteral("fineMoney"))->setAlignment(Qt::AlignRight);
    form.money(takenForm, QStringLiteral("賠償："), QStringLiteral("indemnify"))->setAlignment(Qt::AlignRight);

    form.whole(booksForm, QStringLiteral("借書："), QStringLiteral("RetBook"))->setAlignment(Qt::AlignRight);
    form.whole(booksForm, QStringLiteral("還書："), QStringLiteral("BacBook"))->setAlignment(Qt::AlignRight);
    form.whole(booksForm, QStringLiteral("內閱："), QStringLiteral("RetInBook"))->setAlignment(Qt::AlignRight);
    form.whole(booksForm, QStringLiteral("來客："), QStringLiteral("PeopNum"))->setAlignment(Qt::AlignRight);

    btnOK = new QPushButton(QStringLiteral("確定(&O)"), surface());
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { exitWindow(); });
    // The summary on paper for the owner: the figures as shown, without the buttons.
    btnPrint = new QPushButton(QStringLiteral("列印(&P)"), surface());
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        previewFormPrint(surface(), {windowTitle().trimmed(), QStringLiteral("結帳交班金額表"), Clock::now()}, this);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnPrint);
    buttons->addStretch();
    body->addLayout(buttons);
}

void TF61_ChgShifts2::showRecord(qint64 no)
{
    guarded([this, no] {
        tabWorkClass->close();
        if (no > 0)
            tabWorkClass->setTable(QStringLiteral("WorkClass"), QStringLiteral("NO = :no"));
        else
            tabWorkClass->setTable(QStringLiteral("WorkClass"));
        tabWorkClass->clearParams();
        if (no > 0)
            tabWorkClass->setParam(QStringLiteral("no"), no);
        tabWorkClass->open();
        tabWorkClass->last();
        ShiftClose::Counts counts{};
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] = tabWorkClass->isEmpty() ? 0 : tabWorkClass->integer(QString::fromLatin1(kCountFields[i]));
        labTotal->setText(QString::number(ShiftClose::cashTotal(counts)));
    });
}

void TF61_ChgShifts2::showEvent(QShowEvent* event)
{
    Tfm_Base::showEvent(event);
    btnOK->setFocus();
}
