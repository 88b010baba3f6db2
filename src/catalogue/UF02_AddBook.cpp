// Book registration: its fields, the new-row defaults, the rental prices that follow the
// list price, the add key with its messages, and the class picked through the class window.
#include "catalogue/UF02_AddBook.h"

#include "catalogue/BookRules.h"
#include "catalogue/UBookLabels.h"
#include "catalogue/UF51_ClassBook.h"
#include "core/UCustomDB.h"
#include "db/Schema.h"
#include "framework/BoundForm.h"
#include "framework/DBControls.h"
#include "framework/DBNavigator.h"
#include "framework/ShopApplication.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

TF02_AddBook* F02_AddBook = nullptr;

namespace {

const QString kAddButton = QStringLiteral("新增(&I)");
const QString kModifyButton = QStringLiteral("修改(&M)");

} // namespace

TF02_AddBook::TF02_AddBook(QWidget* owner) : Tfm_BaseISNAV(owner)
{
    setObjectName(QStringLiteral("F02_AddBook"));
    setWindowTitle(QStringLiteral("新增書本"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    Table1 = new Dataset(db(), this);
    Table1->setObjectName(QStringLiteral("Table1"));
    // In barcode order: the key's index holds the codes and row ids alone, so reading it is
    // quicker than reading the table itself.
    Table1->setTable(QStringLiteral("BookDetail"), QStringLiteral("Code IS NULL OR Code <> :shopRow"),
                     QStringLiteral("Code"));
    Table1->setParam(QStringLiteral("shopRow"), Schema::kShopAccount);
    Table1->afterInsert = [this](Dataset& d) {
        ShowRecordStatus(d, 1);
        BookRules::fillNewRow(d);
    };
    Table1->beforePost = [](Dataset& d) { BookRules::checkBeforePost(d); };
    Table1->afterPost = [this](Dataset& d) { ShowRecordStatus(d, 1); };
    Table1->afterScroll = [this](Dataset& d) { ShowRecordStatus(d, 1); };
    Table1->afterDelete = [this](Dataset& d) { ShowRecordStatus(d, 1); };

    setCaption(Action2, QStringLiteral("新增(&N)"));
    setButtonCaption(Action2, kAddButton);
    setButtonVisible(Action3, false);
    setButtonVisible(Action4, false);
    setButtonVisible(Action5, false);
    Action10 = addBarAction(QStringLiteral("Action10"), QStringLiteral("分類視窗(&W)"), QKeySequence(),
                            [this] { PickClass(); });
    addBarAction(QStringLiteral("ActionLabels"), QStringLiteral("列印標籤(&L)…"), QKeySequence(),
                 [this] { BookLabelPrint::fromRegistration(db(), Table1->text(QStringLiteral("Code")), this); });

    BiDiDBNavigator1->setVisibleButtons(DBNavigator::allButtons());
    connect(BiDiDBNavigator1, &DBNavigator::clicked, this, [this] { ShowRecordStatus(*Table1, 1); });
    buildFields();
    setDataSource(Table1);
    Table1->open();
    setKeyNavigation(KeyNav::Both);
    resize(760, 520);
}

void TF02_AddBook::buildFields()
{
    auto* body = new QWidget(Panel1);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    panelLayout()->addWidget(body, 1);

    BoundForm form(body, Table1);
    edtCode = form.text(left, QStringLiteral("修碼號："), QStringLiteral("Code"));
    edtName = form.text(left, QStringLiteral("書名："), QStringLiteral("Name"));
    form.text(left, QStringLiteral("集數："), QStringLiteral("Vol"));
    form.text(left, QStringLiteral("作者："), QStringLiteral("Author"));

    // The class number with the button that opens the class picker.
    auto* classRow = new QWidget(body);
    auto* classLayout = new QHBoxLayout(classRow);
    classLayout->setContentsMargins(0, 0, 0, 0);
    edtClassNum = new DBIntEdit(classRow);
    edtClassNum->setObjectName(QStringLiteral("Class_Num"));
    btnClass = new QToolButton(classRow);
    btnClass->setObjectName(QStringLiteral("btnClass"));
    btnClass->setText(QStringLiteral("…"));
    btnClass->setFocusPolicy(Qt::NoFocus);
    btnClass->setToolTip(QStringLiteral("分類視窗"));
    classLayout->addWidget(edtClassNum, 1);
    classLayout->addWidget(btnClass);
    form.place(left, QStringLiteral("分類號："), classRow, edtClassNum);
    edtClassNum->bind(Table1, QStringLiteral("Class_Num"));
    connect(btnClass, &QToolButton::clicked, this, [this] { guarded([this] { PickClass(); }); });

    form.text(left, QStringLiteral("出版社："), QStringLiteral("Publish"));
    edtMoney = form.money(left, QStringLiteral("訂價："), QStringLiteral("Money"));
    connect(edtMoney, &QLineEdit::textEdited, this, [this](const QString& t) { guarded([&] { deriveRentals(t); }); });
    form.date(left, QStringLiteral("進書日："), QStringLiteral("InBookData"));
    form.whole(left, QStringLiteral("套數："), QStringLiteral("Number"));
    form.text(left, QStringLiteral("套號："), QStringLiteral("Num_Num"));

    form.money(right, QStringLiteral("新租："), QStringLiteral("Cost_New"));
    form.money(right, QStringLiteral("舊租："), QStringLiteral("Cost_Old"));
    form.money(right, QStringLiteral("店閱："), QStringLiteral("Cost_In"));
    form.money(right, QStringLiteral("新加："), QStringLiteral("Over_New"));
    form.money(right, QStringLiteral("舊加："), QStringLiteral("Over_Old"));
    form.memo(right, QStringLiteral("備註："), QStringLiteral("Index"));
    form.check(right, QStringLiteral("18禁"), QStringLiteral("Over_18"));
    form.check(right, QStringLiteral("最後一集"), QStringLiteral("END"));
    form.check(right, QStringLiteral("報廢"), QStringLiteral("nullify"));
    form.applyTabOrder();
}

TF02_AddBook* TF02_AddBook::OpenForNew(QWidget* owner)
{
    TF02_AddBook* w = ensureSingle(F02_AddBook, owner);
    guarded([w] { w->StartNew(); });
    bringToFront(w);
    w->edtCode->setFocus();
    return w;
}

TF02_AddBook* TF02_AddBook::OpenOnCode(QWidget* owner, const QString& code)
{
    TF02_AddBook* w = ensureSingle(F02_AddBook, owner);
    guarded([w, code] { w->PositionOn(code); });
    bringToFront(w);
    w->edtCode->setFocus();
    return w;
}

void TF02_AddBook::setPositioned(bool on)
{
    m_positioned = on;
    // Opened on a book, the add key saves the correction instead of starting a new book.
    setButtonCaption(Action2, on ? kModifyButton : kAddButton);
}

void TF02_AddBook::StartNew()
{
    setPositioned(false);
    if (Table1->state() != Dataset::State::Insert)
        Table1->append();
}

bool TF02_AddBook::PositionOn(const QString& code)
{
    Table1->cancel();
    setPositioned(true);
    const bool found = !code.isEmpty() && Table1->locate(QStringLiteral("Code"), code);
    ShowRecordStatus(*Table1, 1);
    return found;
}

void TF02_AddBook::deriveRentals(const QString& typed)
{
    const std::optional<int> rental = BookRules::rentalFromListPrice(typed);
    if (!rental || !Table1->isEditing())
        return;
    Table1->setValue(QStringLiteral("Cost_New"), *rental);
    Table1->setValue(QStringLiteral("Cost_Old"), *rental);
}

void TF02_AddBook::Action2Execute()
{
    bool ok = false;
    try {
        if (m_positioned) {
            Table1->post();
            MsgBox(QStringLiteral("資料修改完成！！"), QStringLiteral("完成"), QStringLiteral("Waning"));
            return;
        }
        Table1->append(); // a changed row is saved first, an unchanged one dropped
        ok = true;
    } catch (const Abort&) {
    } catch (const DbError& e) {
        // The engine's refusal is told in the clerk's words before the general message.
        if (e.text().contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive))
            MsgBox(QStringLiteral("修碼號「%1」已經登錄過了！").arg(Table1->text(QStringLiteral("Code"))),
                   QStringLiteral("重複的修碼號"), QStringLiteral("Err"));
        else
            reportError(e.text());
    }
    if (!ok) {
        MsgBox(QStringLiteral("有欄位空白，請填資料！"), QStringLiteral("空白的錯誤！"), QStringLiteral("Waning"));
        return;
    }
    edtCode->setFocus();
}

void TF02_AddBook::PickClass()
{
    const ClassPick pick = TF51_ClassBook::Pick(this);
    if (pick.code == 0)
        return;
    if (Table1->state() != Dataset::State::Insert)
        Table1->edit();
    Table1->setValue(QStringLiteral("Class_Num"), pick.code);
    Table1->setValue(QStringLiteral("Publish"), pick.thirdLevelName);
    Table1->post();
}

void TF02_AddBook::FormClose(CloseAction&)
{
    Table1->cancel();
}
