// The shift close window: the boxes and their checks as the focus leaves them;
// the hand-over itself is ShiftClose::handOver.
#include "staff/UF61_ChgShifts1.h"

#include "core/UCustomDB.h"
#include "core/Ufm_command.h"
#include "db/Clock.h"
#include "desk/UF00_Main.h"
#include "framework/DatasetModel.h"
#include "framework/ShopApplication.h"
#include "staff/UF61_ChgShifts2.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TF61_ChgShifts1* F61_ChgShifts1 = nullptr;

namespace {

const QString kError = QStringLiteral("錯誤！");
const QString kErr = QStringLiteral("Err");

// A box for codes and passwords: no input method composes its keys.
QLineEdit* codeBox(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(name);
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    return e;
}

} // namespace

ShiftClose::Duty TF61_ChgShifts1::currentDuty()
{
    if (F00_Main) {
        const DeskSession& desk = F00_Main->session();
        return {desk.dutyCode(), desk.dutyName(), desk.dutyStart()};
    }
    return ShiftClose::startingDuty(db(), Clock::now());
}

TF61_ChgShifts1::TF61_ChgShifts1(QWidget* owner) : Tfm_BaseIS(owner)
{
    setObjectName(QStringLiteral("F61_ChgShifts1"));
    setWindowTitle(QStringLiteral("結帳交班"));
    // No title bar at all: a window manager shows its own buttons on any title bar it draws,
    // whatever the window asks for. The window's own heading names it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    setCaption(Action2, QStringLiteral("換班(&S)"));
    setButtonVisible(Action3, false);
    setButtonVisible(Action4, false);
    setButtonVisible(Action5, false);
    m_dutyCode = currentDuty().code;
    build();
    guarded([this] { showCashFlow(); });
    setKeyNavigation(KeyNav::Both);
    StatusBar1->setSizeGripEnabled(false);
    adjustSize();
    setFixedSize(sizeHint());
    edtCash[0]->setFocus();
    edtCash[0]->selectAll();
}

void TF61_ChgShifts1::build()
{
    auto* body = new QVBoxLayout(surface());
    auto* title = new QLabel(QStringLiteral("結帳交班"), surface());
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    body->addWidget(title);

    auto* cash = new QGridLayout;
    static const char* const names[] = {"edt2000", "edt1000", "edt500", "edt100", "edt50", "edt10", "edt1"};
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int i = 0; i < 7; ++i) {
        QLineEdit* e = new QLineEdit(QStringLiteral("0"), surface());
        e->setObjectName(QString::fromLatin1(names[i]));
        e->setAlignment(Qt::AlignRight);
        e->setValidator(digits); // every key but a digit or Backspace is dropped
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        edtCash[size_t(i)] = e;
        cash->addWidget(new QLabel(ShiftClose::countCaption(i), surface()), i, 0, Qt::AlignRight);
        cash->addWidget(e, i, 1);
    }
    labTotal = new QLabel(QStringLiteral("0"), surface());
    labTotal->setObjectName(QStringLiteral("labTotal"));
    labTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labTotal->setFrameShape(QFrame::Panel);
    labTotal->setFrameShadow(QFrame::Sunken);
    cash->addWidget(new QLabel(QStringLiteral("總計："), surface()), 7, 0, Qt::AlignRight);
    cash->addWidget(labTotal, 7, 1);

    // Beside the count, what the drawer should hold.
    auto* drawer = new QGroupBox(QStringLiteral("應有現金"), surface());
    auto* drawerGrid = new QGridLayout(drawer);
    const std::vector<ShiftClose::CashLine> lines = ShiftClose::cashLines({});
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* value = new QLabel(QStringLiteral("0"), drawer);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(QStringLiteral("labCash%1").arg(i));
        drawerGrid->addWidget(new QLabel(lines[i].caption + QStringLiteral("："), drawer), int(i), 0, Qt::AlignRight);
        drawerGrid->addWidget(value, int(i), 1);
        labCash.push_back(value);
    }
    labExpected = labCash.back();
    labExpected->setObjectName(QStringLiteral("labExpected"));
    labExpected->setFrameShape(QFrame::Panel);
    labExpected->setFrameShadow(QFrame::Sunken);
    labDiff = new QLabel(drawer);
    labDiff->setObjectName(QStringLiteral("labDiff"));
    labDiff->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    drawerGrid->addWidget(new QLabel(QStringLiteral("差額："), drawer), int(lines.size()), 0, Qt::AlignRight);
    drawerGrid->addWidget(labDiff, int(lines.size()), 1);
    drawerGrid->setRowStretch(int(lines.size()) + 1, 1);

    auto* top = new QHBoxLayout;
    top->addLayout(cash);
    top->addWidget(drawer);
    body->addLayout(top);

    auto* over = new QGroupBox(QStringLiteral("交班員工"), surface());
    auto* overGrid = new QGridLayout(over);
    edtWorkOver = codeBox(QStringLiteral("edtWorkOver"), over);
    edtWorkOver->setText(m_dutyCode);
    overGrid->addWidget(new QLabel(QStringLiteral("代號："), over), 0, 0);
    overGrid->addWidget(edtWorkOver, 0, 1);
    body->addWidget(over);

    auto* take = new QGroupBox(QStringLiteral("接班員工"), surface());
    auto* takeGrid = new QGridLayout(take);
    edtWorkTake = codeBox(QStringLiteral("edtWorkTake"), take);
    edtPassword = codeBox(QStringLiteral("edtPassword"), take);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // one "*" per character
    takeGrid->addWidget(new QLabel(QStringLiteral("代號："), take), 0, 0);
    takeGrid->addWidget(edtWorkTake, 0, 1);
    takeGrid->addWidget(new QLabel(QStringLiteral("密碼："), take), 1, 0);
    takeGrid->addWidget(edtPassword, 1, 1);
    body->addWidget(take);

    btnChange = new QPushButton(QStringLiteral("換班(&S)"), surface());
    btnChange->setObjectName(QStringLiteral("btnChange"));
    btnChange->setAutoDefault(true); // Enter on the button runs it too
    connect(btnChange, &QPushButton::clicked, this, [this] { guarded([this] { ChangeShift(); }); });
    body->addWidget(btnChange);

    QWidget* order[] = {edtCash[0], edtCash[1],  edtCash[2],  edtCash[3],  edtCash[4], edtCash[5],
                        edtCash[6], edtWorkOver, edtWorkTake, edtPassword, btnChange};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TF61_ChgShifts1::Action2Execute()
{
    ChangeShift();
}

// Key navigation has this window filter every event of the application, focus changes included.
bool TF61_ChgShifts1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or a menu taking the focus for a moment is not leaving the box, nor is a
        // box that had the focus only until a check took it back.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_pullingBack) {
            for (int i = 0; i < 7; ++i)
                if (watched == edtCash[size_t(i)])
                    guarded([this, i] { leaveCash(i); });
            if (watched == edtWorkOver)
                guarded([this] { leaveWorkOver(); });
            else if (watched == edtWorkTake)
                guarded([this] { leaveWorkTake(); });
            else if (watched == edtPassword)
                guarded([this] { leavePassword(); });
        }
    }
    return Tfm_BaseIS::eventFilter(watched, event);
}

void TF61_ChgShifts1::selectBox(QLineEdit* box, bool refocus)
{
    // Once the focus has moved on: the box would lose the selection with the focus.
    QTimer::singleShot(0, box, [this, box, refocus] {
        if (refocus) {
            m_pullingBack = true;
            box->setFocus();
            m_pullingBack = false;
        }
        box->selectAll();
    });
}

QString TF61_ChgShifts1::money(qint64 amount)
{
    return formatNumber(double(amount), QStringLiteral("NT$,0;-NT$,0"));
}

void TF61_ChgShifts1::showCashFlow()
{
    m_flow = ShiftClose::cashFlow(db(), currentDuty().start, Clock::now());
    const std::vector<ShiftClose::CashLine> lines = ShiftClose::cashLines(m_flow);
    for (size_t i = 0; i < lines.size() && i < labCash.size(); ++i)
        labCash[i]->setText(money(lines[i].value));
    showTotal();
}

void TF61_ChgShifts1::showTotal()
{
    ShiftClose::Counts counts{};
    for (size_t i = 0; i < 7; ++i)
        counts[i] = ShiftClose::readCount(int(i), edtCash[i]->text()).value;
    const qint64 total = ShiftClose::cashTotal(counts);
    labTotal->setText(money(total));
    const qint64 difference = total - m_flow.expected();
    labDiff->setText((ShiftClose::differenceCaption(difference) + QLatin1Char(' ') + money(std::abs(difference))).trimmed());
    labDiff->setStyleSheet(difference != 0 ? QStringLiteral("color: red; font-weight: bold;") : QString());
}

void TF61_ChgShifts1::leaveCash(int index)
{
    QLineEdit* box = edtCash[size_t(index)];
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
    showTotal();
    const ShiftClose::CountRead read = ShiftClose::readCount(index, box->text());
    if (!read.error.isEmpty()) {
        MsgBox(read.error, kError, kErr);
        selectBox(box, true);
    }
}

void TF61_ChgShifts1::leaveWorkOver()
{
    const QString code = edtWorkOver->text();
    if (code == m_dutyCode || code == m_acceptedOver)
        return;
    if (!command->KeyExists(QStringLiteral("Worker"), QStringLiteral("CODE"), code)) {
        MsgBox(QStringLiteral("查無此員工代號"), QStringLiteral("查無資料"), kErr);
        selectBox(edtWorkOver, true);
        return;
    }
    if (Prompts::confirm(QStringLiteral("與原本員工代號不符\n\r你確定要變更嗎？"), QStringLiteral("變更代號!"),
                         Buttons::OkCancel) == Answer::Ok) {
        m_acceptedOver = code;
        return;
    }
    edtWorkOver->setText(m_dutyCode);
    selectBox(edtWorkOver, true);
}

void TF61_ChgShifts1::leaveWorkTake()
{
    if (command->KeyExists(QStringLiteral("Worker"), QStringLiteral("CODE"), edtWorkTake->text()))
        return;
    MsgBox(QStringLiteral("查無此員工代號"), QStringLiteral("查無資料"), kErr);
    selectBox(edtWorkTake, true);
}

void TF61_ChgShifts1::leavePassword()
{
    bool found = false;
    try {
        found = ShiftClose::takerName(db(), edtWorkTake->text(), edtPassword->text()).has_value();
    } catch (const DbError&) {
        MsgBox(QStringLiteral("SQL語法錯誤！\r請連絡工程人員"), kError, kErr);
        return;
    }
    if (!found) {
        MsgBox(QStringLiteral("密碼錯誤！"), kError, kErr);
        edtPassword->clear();
        selectBox(edtPassword, true);
    }
}

bool TF61_ChgShifts1::ChangeShift()
{
    ShiftClose::HandOver h;
    for (size_t i = 0; i < 7; ++i) {
        const ShiftClose::CountRead read = ShiftClose::readCount(int(i), edtCash[i]->text());
        if (!read.error.isEmpty()) {
            MsgBox(read.error, kError, kErr);
            selectBox(edtCash[i], true);
            return false;
        }
        h.counts[i] = read.value;
    }
    const ShiftClose::Duty duty = currentDuty();
    h.overCode = edtWorkOver->text();
    h.takeCode = edtWorkTake->text();
    h.password = edtPassword->text();
    h.shiftStart = duty.start;
    h.moment = Clock::now();
    const ShiftClose::Outcome done = ShiftClose::handOver(db(), h);
    if (!done.ok) {
        MsgBox(done.error, kError, kErr);
        return false;
    }
    // The record is committed: only now does the desk change hands.
    if (F00_Main)
        F00_Main->SetOnDuty(done.next.code, done.next.name, done.next.start);
    TF61_ChgShifts2::ShowRecord(parentWidget(), done.no);
    exitWindow();
    return true;
}
