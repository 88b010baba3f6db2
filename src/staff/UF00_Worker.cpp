// The employee editor: its fields, the save checks with the password typed twice,
// the leaving date stamped by the resigned box, and the delete confirmation.
#include "staff/UF00_Worker.h"

#include "core/UCustomDB.h"
#include "framework/BoundForm.h"
#include "framework/DBControls.h"
#include "framework/DBNavigator.h"
#include "framework/ShopApplication.h"
#include "staff/UF61_ChgShifts1.h"
#include "staff/WorkerRules.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

TF00_Work* F00_Work = nullptr;

namespace {

// The pictures of the sex picker: a coloured disc with a sign.
QIcon sexPicture(const QColor& colour, const QString& sign)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(1, 1, 14, 14);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, sign);
    return QIcon(pm);
}

} // namespace

TF00_Work::TF00_Work(QWidget* owner) : Tfm_BaseISNAV(owner)
{
    setObjectName(QStringLiteral("F00_Work"));
    setWindowTitle(QStringLiteral("員工資料"));

    tabWork = new Dataset(db(), this);
    tabWork->setObjectName(QStringLiteral("tabWork"));
    tabWork->setTable(QStringLiteral("Worker"));
    const auto showStatus = [this](Dataset& d) { ShowRecordStatus(d, 1); };
    tabWork->afterOpen = showStatus;
    tabWork->afterScroll = showStatus;
    tabWork->afterPost = showStatus;
    tabWork->afterDelete = showStatus;
    tabWork->afterInsert = [this](Dataset& d) {
        WorkerRules::fillNewRow(d);
        ShowRecordStatus(d, 1);
    };
    tabWork->beforePost = [this](Dataset& d) {
        WorkerRules::checkBeforePost(d, edtPwd->text(), TF61_ChgShifts1::currentDuty().code);
    };
    tabWork->beforeDelete = [](Dataset& d) { WorkerRules::checkDelete(d, TF61_ChgShifts1::currentDuty().code); };

    setCaption(Action2, QStringLiteral("新增(&I)"));
    setCaption(Action3, QStringLiteral("修改(&M)"));
    setCaption(Action4, QStringLiteral("刪除(&D)"));
    setButtonVisible(Action5, false);

    BiDiDBNavigator1->setVisibleButtons(DBNavigator::allButtons());
    buildFields();
    setDataSource(tabWork);
    tabWork->open();
    tabWork->append();
    setKeyNavigation(KeyNav::Both);
    resize(720, 480);
    edtCode->setFocus();
}

void TF00_Work::buildFields()
{
    auto* body = new QWidget(Panel1);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    panelLayout()->addWidget(body, 1);

    BoundForm form(body, tabWork);
    edtCode = form.text(left, QStringLiteral("帳號"), QStringLiteral("CODE"));
    edtPswd = form.text(left, QStringLiteral("密碼"), QStringLiteral("PSWD"));
    edtPswd->setMasked(true);
    edtPwd = new QLineEdit(body);
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    edtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*" as in the password box
    form.place(left, QStringLiteral("確認密碼："), edtPwd);
    form.text(left, QStringLiteral("姓名"), QStringLiteral("Name"));
    DBEdit* idno = form.text(left, QStringLiteral("身份證字號"), QStringLiteral("IDNO"));
    setInputMethodOff(idno);
    cbSex = form.choice(
        left, QStringLiteral("性別"), QStringLiteral("SEX"),
        {{QStringLiteral("n"), QStringLiteral("Unknown (未知)"), sexPicture(Qt::gray, QStringLiteral("?"))},
         {QStringLiteral("男"), QStringLiteral("男"), sexPicture(QColor(0x2B, 0x6C, 0xC4), QStringLiteral("M"))},
         {QStringLiteral("女"), QStringLiteral("女"), sexPicture(QColor(0xD0, 0x40, 0x80), QStringLiteral("F"))}});
    form.text(left, QStringLiteral("電話"), QStringLiteral("Tel"));
    form.text(left, QStringLiteral("手機"), QStringLiteral("Tel2"));
    form.date(left, QStringLiteral("生日"), QStringLiteral("Birthday"));
    form.text(left, QStringLiteral("地址"), QStringLiteral("Add"));

    form.text(right, QStringLiteral("E-MAIL"), QStringLiteral("email"));
    form.text(right, QStringLiteral("學校"), QStringLiteral("School"));
    form.text(right, QStringLiteral("班級"), QStringLiteral("Class"));
    form.date(right, QStringLiteral("入職日"), QStringLiteral("SDate"));
    edtLDate = form.date(right, QStringLiteral("離職日"), QStringLiteral("LDate"));
    cbLV =
        form.choice(right, QStringLiteral("權限"), QStringLiteral("LV"),
                    {{10, QStringLiteral("管理者")}, {20, QStringLiteral("員工")}, {30, QStringLiteral("一般使用者")}});
    chkLeft = form.check(right, QStringLiteral("已離職"), QStringLiteral("flgLV"));
    // The box has written the flag by now (its own handler was connected first).
    connect(chkLeft, &QCheckBox::clicked, this, [this] { guarded([this] { WorkerRules::stampLeaving(*tabWork); }); });
    form.memo(right, QStringLiteral("備註"), QStringLiteral("PS"));
    form.applyTabOrder();
    // A box takes the whole text typed or pasted; a save refuses what its column cannot hold.
    for (DBEdit* e : body->findChildren<DBEdit*>())
        e->setMaxLength(32767);
}

void TF00_Work::Action2Execute()
{
    tabWork->append(); // saves the row being entered or edited first
    edtCode->setFocus();
}

void TF00_Work::Action3Execute()
{
    if (!tabWork->isEditing() && !tabWork->isEmpty())
        tabWork->edit();
    edtCode->setFocus();
}

void TF00_Work::Action4Execute()
{
    if (tabWork->isEmpty() && tabWork->state() != Dataset::State::Insert)
        return;
    const QString name = tabWork->text(QStringLiteral("Name"));
    const QString who = name.isEmpty() ? tabWork->text(QStringLiteral("CODE")) : name;
    if (Prompts::confirm(QStringLiteral("確定要刪除員工「%1」的資料嗎？").arg(who), QStringLiteral("刪除"),
                         Buttons::OkCancel) != Answer::Ok)
        return;
    tabWork->remove();
}

void TF00_Work::ActionMenuExecute()
{
    edtCode->setFocus();
}

bool TF00_Work::eventFilter(QObject* watched, QEvent* event)
{
    // Up and Down choose in the sex picker instead of moving between the fields.
    if (watched == cbSex && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return QMainWindow::eventFilter(watched, event);
    }
    return Tfm_BaseISNAV::eventFilter(watched, event);
}
