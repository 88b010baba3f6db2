// Book registration: its fields, the new-row defaults, the rental prices that follow the
// list price, the add key with its messages, and the class picked through the class window.
#include "catalogue/UF02_AddBook.h"

#include "catalogue/BookRules.h"
#include "catalogue/UBookLabels.h"
#include "catalogue/UF51_ClassBook.h"
#include "core/UCustomDB.h"
#include "desk/UF00_Main.h"
#include "db/Schema.h"
#include "framework/BoundForm.h"
#include "framework/DBControls.h"
#include "framework/DBNavigator.h"
#include "framework/ShopApplication.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

TF02_AddBook* F02_AddBook = nullptr;

namespace {

const QString kAddButton = QStringLiteral("新增(&I)");
const QString kModifyButton = QStringLiteral("修改(&M)");

// The desk holds the codes of its lines (the open customer's loans and the visit's rentals) and
// settles them by those codes: a book on one of them keeps its code until the desk is done.
void refuseMovingTheDesksBook(const Dataset& book)
{
    if (!F00_Main || !F00_Main->session().customerOpen())
        return;
    const auto move = BookRules::codeMove(book);
    if (!move)
        return;
    for (const TBook& line : F00_Main->session().lines()) {
        if (line.Code.compare(move->from, Qt::CaseInsensitive) == 0) {
            Tfm_Base::MsgBox(
                QStringLiteral("書本「%1」正在櫃台的租借明細中，請先在櫃台結帳或重設，再修改修碼號！").arg(move->from),
                QStringLiteral("使用中！"), QStringLiteral("Waning"));
            throw Abort();
        }
    }
}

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
        m_defaults.clear();
        for (int f = 0; f < d.fieldCount(); ++f)
            m_defaults << d.value(d.fieldName(f));
    };
    Table1->beforePost = [](Dataset& d) {
        refuseMovingTheDesksBook(d);
        BookRules::checkBeforePost(d);
    };
    Table1->whilePosting = [](Dataset& d) { BookRules::carryCode(d); };
    Table1->beforeDelete = [](Dataset& d) {
        const QString stored = d.database()
                                   .scalar(QStringLiteral("SELECT Code FROM BookDetail WHERE rowid = :rid"),
                                           {{QStringLiteral("rid"), d.rowId()}})
                                   .toString();
        BookRules::confirmDelete(d.database(), stored);
    };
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
    BiDiDBNavigator1->beforeLeavingRow = [this](Dataset&) { dropUntouchedNewRow(); };
    connect(BiDiDBNavigator1, &DBNavigator::clicked, this, [this] { ShowRecordStatus(*Table1, 1); });
    // Esc leaves a new book nobody typed in; one with anything typed stays for F2 or the navigator.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("scEscape"));
    connect(esc, &QShortcut::activated, this, [this] { guarded([this] { dropUntouchedNewRow(); }); });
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
    connect(edtMoney, &DBMoneyEdit::entered, this, [this] {
        m_newOnEntry = Table1->value(QStringLiteral("Cost_New"));
        m_oldOnEntry = Table1->value(QStringLiteral("Cost_Old"));
    });
    connect(edtMoney, &DBMoneyEdit::refused, this, [this] { guarded([this] { restoreRentals(); }); });
    form.date(left, QStringLiteral("進書日："), QStringLiteral("InBookData"));
    form.whole(left, QStringLiteral("套數："), QStringLiteral("Number"));
    form.text(left, QStringLiteral("套號："), QStringLiteral("Num_Num"));

    for (const auto& [field, caption] : BookRules::priceFields()) {
        DBMoneyEdit* box = field == QLatin1String("Money") ? edtMoney : form.money(right, caption + QStringLiteral("："), field);
        box->setLowest(BookRules::kLowestPrice);
    }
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
    // Empty, or a sign alone that starts a number: nothing to derive yet.
    if (typed.trimmed().isEmpty() || typed.trimmed() == QLatin1String("-") || !Table1->isEditing())
        return;
    const std::optional<int> rental = BookRules::rentalFromListPrice(typed);
    if (!rental) {
        // Not a list price (a scanned barcode, a price below 0): the rentals are left as they were.
        restoreRentals();
        return;
    }
    Table1->setValue(QStringLiteral("Cost_New"), *rental);
    Table1->setValue(QStringLiteral("Cost_Old"), *rental);
}

void TF02_AddBook::restoreRentals()
{
    if (!Table1->isEditing() || !m_newOnEntry.isValid())
        return;
    Table1->setValue(QStringLiteral("Cost_New"), m_newOnEntry);
    Table1->setValue(QStringLiteral("Cost_Old"), m_oldOnEntry);
}

bool TF02_AddBook::isUntouchedNewRow() const
{
    if (Table1->state() != Dataset::State::Insert || m_defaults.size() != Table1->fieldCount())
        return false;
    for (int f = 0; f < Table1->fieldCount(); ++f)
        if (Table1->value(Table1->fieldName(f)) != m_defaults.at(f))
            return false;
    return true;
}

void TF02_AddBook::dropUntouchedNewRow()
{
    if (isUntouchedNewRow())
        Table1->cancel();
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
