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
#include "staff/UF61_ChgShifts1.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TF61_ChgShifts2* F61_ChgShifts2 = nullptr;

namespace {

const char* const kCountFields[] = {"TwoThousand", "Thousand", "FiveHundred", "Hundred", "FiveTen", "Ten", "One"};

QLabel* valueLabel(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QString shownMoment(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy/MM/dd HH:mm")) : QString(); // fits the sheet's box
}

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

    auto* who = new QGroupBox(QStringLiteral("交班"), surface());
    auto* whoForm = new QFormLayout(who);
    labWorkOver = valueLabel(who, QStringLiteral("labWorkOver"));
    labWorkTake = valueLabel(who, QStringLiteral("labWorkTake"));
    labStart = valueLabel(who, QStringLiteral("labStart"));
    labEnd = valueLabel(who, QStringLiteral("labEnd"));
    whoForm->addRow(QStringLiteral("交班員工："), labWorkOver);
    whoForm->addRow(QStringLiteral("接班員工："), labWorkTake);
    whoForm->addRow(QStringLiteral("上班時間："), labStart);
    whoForm->addRow(QStringLiteral("交班時間："), labEnd);

    auto* drawer = new QGroupBox(QStringLiteral("現金對帳"), surface());
    auto* drawerForm = new QFormLayout(drawer);
    const std::vector<ShiftClose::CashLine> lines = ShiftClose::cashLines({});
    for (size_t i = 0; i < lines.size(); ++i) {
        labCash.push_back(valueLabel(drawer, QStringLiteral("labCash%1").arg(i)));
        drawerForm->addRow(lines[i].caption + QStringLiteral("："), labCash.back());
    }
    labCount = valueLabel(drawer, QStringLiteral("labCount"));
    labDiff = valueLabel(drawer, QStringLiteral("labDiff"));
    drawerForm->addRow(QStringLiteral("點收現金："), labCount);
    drawerForm->addRow(QStringLiteral("差額："), labDiff);

    auto* head = new QHBoxLayout;
    head->addWidget(who);
    head->addWidget(drawer);
    body->addLayout(head);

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
        previewFormPrint(sheet(), {windowTitle().trimmed(), QStringLiteral("結帳交班金額表"), Clock::now()}, this);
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
        labTotal->setText(TF61_ChgShifts1::money(ShiftClose::cashTotal(counts)));
        showDrawer();
    });
}

void TF61_ChgShifts2::showDrawer()
{
    for (QLabel* l : labCash)
        l->clear();
    for (QLabel* l : {labWorkOver, labWorkTake, labStart, labEnd, labCount, labDiff})
        l->clear();
    labDiff->setStyleSheet(QString());
    if (tabWorkClass->isEmpty())
        return;
    const auto person = [this](const QString& field) {
        const QString code = tabWorkClass->text(field);
        const QString name =
            db().scalar(QStringLiteral("SELECT Name FROM Worker WHERE CODE = :c"), {{QStringLiteral("c"), code}})
                .toString();
        return name.isEmpty() ? code : QStringLiteral("%1（%2）").arg(name, code);
    };
    labWorkOver->setText(person(QStringLiteral("WorkOver")));
    labWorkTake->setText(person(QStringLiteral("WorkTake")));
    const QDateTime start = tabWorkClass->dateTime(QStringLiteral("ShiftStart"));
    const QDateTime end = tabWorkClass->dateTime(QStringLiteral("ClassTime"));
    labStart->setText(shownMoment(start));
    labEnd->setText(shownMoment(end));
    labCount->setText(labTotal->text());
    // A record written before the drawer was kept has no period start and no expected cash.
    if (!start.isValid() || tabWorkClass->isNull(QStringLiteral("ExpectMoney")))
        return;
    ShiftClose::CashFlow flow = ShiftClose::cashFlow(db(), start, end);
    const std::vector<ShiftClose::CashLine> lines = ShiftClose::cashLines(flow);
    for (size_t i = 0; i + 1 < lines.size() && i < labCash.size(); ++i)
        labCash[i]->setText(TF61_ChgShifts1::money(lines[i].value));
    // What the hand-over recorded, not a figure computed again now.
    labCash.back()->setText(TF61_ChgShifts1::money(tabWorkClass->integer(QStringLiteral("ExpectMoney"))));
    const qint64 difference = tabWorkClass->integer(QStringLiteral("DiffMoney"));
    labDiff->setText(
        (ShiftClose::differenceCaption(difference) + QLatin1Char(' ') + TF61_ChgShifts1::money(std::abs(difference)))
            .trimmed());
    if (difference != 0)
        labDiff->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
}

QList<FormSection> TF61_ChgShifts2::sheet() const
{
    QList<FormSection> sections = formSections(surface());
    const QString line(12, QChar(0xFF3F)); // a fullwidth low line to sign on
    sections << FormSection{QStringLiteral("簽名"),
                            {{QStringLiteral("交班員工"), line}, {QStringLiteral("接班員工"), line}}};
    return sections;
}

void TF61_ChgShifts2::showEvent(QShowEvent* event)
{
    Tfm_Base::showEvent(event);
    btnOK->setFocus();
}
