// Book registration: the defaults of a new book, the rental prices that follow the list
// price, the add key and its messages, values a column cannot hold, prices below 0, a new
// book nobody typed in, a changed code carried to the loans and reservations, the delete
// questions, the opening on a code and the class picked through the class window.
#include "catalogue/UF02_AddBook.h"
#include "catalogue/UF51_ClassBook.h"
#include "desk/UF00_Main.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/DBNavigator.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts the focus in the field and replaces its text by typing, as the clerk does.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestAddBook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newRowDefaults();
    void rentalFollowsListPrice_data();
    void rentalFollowsListPrice();
    void f2WithoutCodeShowsBothMessages();
    void f2SavesAndStartsTheNextBook();
    void valuesTheColumnCannotHold_data();
    void valuesTheColumnCannotHold();
    void refusedPricesLeaveTheRentals_data();
    void refusedPricesLeaveTheRentals();
    void untouchedNewRowIsDropped();
    void changedCodeTakesLoansAndReservations();
    void deleteAsksAgainWithTheCounts();
    void openingOnACode();
    void classPick();

private:
    TF02_AddBook* openForNew()
    {
        TF02_AddBook* w = TF02_AddBook::OpenForNew(nullptr);
        if (!QTest::qWaitForWindowActive(w))
            qWarning("registration not active");
        return w;
    }
    QLineEdit* edit(const char* field) const { return F02_AddBook->findChild<QLineEdit*>(QString::fromLatin1(field)); }

    std::unique_ptr<TestShop> shop;
};

void TestAddBook::init()
{
    shop = std::make_unique<TestShop>();
    shop->addBook("B001", "海賊王", 101);
    shop->addBook("abc-9", "灌籃高手", 101);
}

void TestAddBook::cleanup()
{
    Tfm_Base::setModalDriver({});
    delete F02_AddBook;
    delete F00_Main;
    runDeferredDeletes();
    QVERIFY(!F02_AddBook && !F51_ClassBook);
    shop.reset();
}

void TestAddBook::newRowDefaults()
{
    TF02_AddBook* w = openForNew();
    QCOMPARE(w->windowTitle(), QString("新增書本"));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    Dataset* t = w->Table1;
    QCOMPARE(t->state(), Dataset::State::Insert);
    const QList<QPair<const char*, QVariant>> defaults = {
        {"Over_18", 0},   {"END", 0},       {"Money", 0},    {"Vol", "0"},    {"Number", 1},
        {"Num_Num", "0"}, {"Class_Num", 1}, {"Cost_New", 0}, {"Cost_Old", 0}, {"Cost_In", 5},
        {"Over_New", 5},  {"Over_Old", 2},  {"nullify", 0}};
    for (const auto& [field, value] : defaults)
        QCOMPARE(t->value(field).toString(), value.toString());
    QCOMPARE(t->text("InBookData"), QString("2026-03-10 00:00:00"));
    QVERIFY(t->isNull("Code") && t->isNull("Name"));
    QCOMPARE(t->recordCount(), 2); // the shop's own row is never shown
    QCOMPARE(w->panelText(1), QString("新增.../總筆數：2　　"));
    QCOMPARE(w->Action2->text(), QString("新增(&N)"));
    QCOMPARE(w->Action2->iconText(), QString("新增(&I)"));
    QCOMPARE(w->Action10->text(), QString("分類視窗(&W)"));
    QCOMPARE(QApplication::focusWidget(), w->edtCode);
}

void TestAddBook::rentalFollowsListPrice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rental");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("9") << "9" << 0;
    QTest::newRow("10") << "10" << 1;
    QTest::newRow("85") << "85" << 8;
    QTest::newRow("99") << "99" << 9;
    QTest::newRow("100") << "100" << 10;
    QTest::newRow("cleared: the rentals stay") << "" << 7;
}

void TestAddBook::rentalFollowsListPrice()
{
    QFETCH(QString, typed);
    QFETCH(int, rental);
    TF02_AddBook* w = openForNew();
    typeInto(edit("Cost_New"), "7");
    typeInto(edit("Cost_Old"), "7");
    typeInto(w->edtMoney, typed);
    QCOMPARE(w->Table1->integer("Cost_New"), rental);
    QCOMPARE(w->Table1->integer("Cost_Old"), rental);
    QCOMPARE(w->Table1->integer("Cost_In"), 5); // never derived
    // Typed after the list price, a rental stays as typed.
    typeInto(edit("Cost_New"), "30");
    QCOMPARE(w->Table1->integer("Cost_New"), 30);
}

void TestAddBook::f2WithoutCodeShowsBothMessages()
{
    TF02_AddBook* w = openForNew();
    QTest::keyClick(w->edtCode, Qt::Key_F2); // nobody typed: the defaults still count as changes
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入條碼號！！", "有欄位空白，請填資料！"}));
    QCOMPARE(shop->prompts.shown().at(0).caption, QString("空白！"));
    QCOMPARE(shop->prompts.shown().at(1).caption, QString("空白的錯誤！"));
    QCOMPARE(shop->prompts.shown().at(1).kind, QString("Waning"));
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QCOMPARE(shop->count("BookDetail"), 2);

    shop->prompts.clear();
    typeInto(w->edtCode, "B100");
    QTest::keyClick(w->edtCode, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入書名！！", "有欄位空白，請填資料！"}));
    QCOMPARE(w->Table1->text("Code"), QString("B100"));
}

void TestAddBook::f2SavesAndStartsTheNextBook()
{
    TF02_AddBook* w = openForNew();
    typeInto(w->edtCode, "B100");
    typeInto(w->edtName, "七龍珠");
    typeInto(w->edtMoney, "120");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(shop->scalar("SELECT Cost_New || '/' || Cost_Old || '/' || Money || '/' || InBookData FROM BookDetail "
                          "WHERE Code = 'B100'")
                 .toString(),
             QString("12/12/120/2026-03-10 00:00:00"));
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QCOMPARE(w->Table1->integer("Money"), 0);
    QCOMPARE(QApplication::focusWidget(), w->edtCode);

    // A code already in the catalogue: told in words, nothing written.
    typeInto(w->edtCode, "b001");
    typeInto(w->edtName, "重複");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"修碼號「b001」已經登錄過了！", "有欄位空白，請填資料！"}));
    QCOMPARE(shop->count("BookDetail"), 3);
}

void TestAddBook::valuesTheColumnCannotHold_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("a 31-character code") << "Code" << QString(31, 'X') << "「修碼號」最多 30 個字，現在有 31 個字！";
    QTest::newRow("a list price above 32767") << "Money"
                                              << "40000"
                                              << "「訂價」必須是 -32768 至 32767 的整數！";
    QTest::newRow("a 6-character volume") << "Vol"
                                          << "123456"
                                          << "「集數」最多 5 個字，現在有 6 個字！";
}

void TestAddBook::valuesTheColumnCannotHold()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TF02_AddBook* w = openForNew();
    typeInto(w->edtCode, "B200");
    typeInto(w->edtName, "書");
    w->Table1->setValue(field, typed); // what a box that cuts nothing would hold
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts().value(0), message);
    QCOMPARE(w->Table1->text(field), typed); // nothing cut
    QCOMPARE(shop->count("BookDetail"), 2);
}

void TestAddBook::refusedPricesLeaveTheRentals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString range = QStringLiteral("必須是 0 至 32767 的整數，請重新輸入。");
    QTest::newRow("a barcode scanned into the list price") << "Money" << "100009789861" << "「訂價」" + range;
    QTest::newRow("a list price below 0") << "Money" << "-50" << "「訂價」" + range;
    QTest::newRow("a new rental below 0") << "Cost_New" << "-1" << "「新租」" + range;
    QTest::newRow("an overdue charge below 0") << "Over_Old" << "-2" << "「舊加」" + range;
}

void TestAddBook::refusedPricesLeaveTheRentals()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TF02_AddBook* w = openForNew();
    typeInto(w->edtCode, "B300");
    typeInto(w->edtName, "書");
    typeInto(edit("Cost_New"), "7");
    typeInto(edit("Cost_Old"), "7");
    QLineEdit* box = edit(field.toLatin1().constData());
    const qint64 held = w->Table1->integer(field);
    typeInto(box, typed);
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_COMPARE(shop->prompts.texts(), QStringList({message}));
    QCOMPARE(w->Table1->integer(field), held);
    // The rentals are what they were before the refused typing, and so is what F2 saves.
    QCOMPARE(w->Table1->integer("Cost_New"), 7);
    QCOMPARE(w->Table1->integer("Cost_Old"), 7);
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QCOMPARE(shop->scalar("SELECT Money || '/' || Cost_New || '/' || Cost_Old || '/' || Over_Old FROM BookDetail "
                          "WHERE Code = 'B300'")
                 .toString(),
             QString("0/7/7/2"));
}

void TestAddBook::untouchedNewRowIsDropped()
{
    TF02_AddBook* w = openForNew();
    // The navigator leaves a new book nobody typed in without a word.
    w->BiDiDBNavigator1->click(DBNavigator::Button::First);
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(w->Table1->state(), Dataset::State::Browse);
    QCOMPARE(w->Table1->recNo(), 1);
    // So does Esc.
    TF02_AddBook::OpenForNew(nullptr);
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QTest::keyClick(w->edtCode, Qt::Key_Escape);
    QCOMPARE(w->Table1->state(), Dataset::State::Browse);
    QVERIFY(shop->prompts.shown().isEmpty());
    // Anything typed keeps the row: the move is refused with the check's message.
    TF02_AddBook::OpenForNew(nullptr);
    typeInto(w->edtName, "半途");
    QTest::keyClick(w->edtName, Qt::Key_Escape);
    w->BiDiDBNavigator1->click(DBNavigator::Button::Next);
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入條碼號！！"}));
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QCOMPARE(w->Table1->text("Name"), QString("半途"));
    QCOMPARE(shop->count("BookDetail"), 2);
}

void TestAddBook::changedCodeTakesLoansAndReservations()
{
    shop->addGuest("G1", "王小明");
    shop->addLoan("G1", "B001", 3, 4);
    shop->addLoan("G1", "B001", 30, -20, 10, "BCK");
    shop->db().exec("UPDATE Rent_Back SET flgRet = 1 WHERE Bstate = 'BCK'");
    for (int i = 0; i < 2; ++i)
        shop->db().exec("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                        "VALUES ('B001', 'G1', '2026-03-01 00:00:00', '2026-03-12 00:00:00', 0)");
    const auto under = [&](const char* code) {
        const Params p{{"c", QString::fromLatin1(code)}};
        return QStringLiteral("%1/%2").arg(shop->count("Rent_Back", "Book_Code = :c", p)).arg(
            shop->count("SubBook", "BookCode = :c", p));
    };
    TF02_AddBook* w = TF02_AddBook::OpenOnCode(nullptr, "B001");
    QVERIFY(QTest::qWaitForWindowActive(w));
    typeInto(w->edtCode, "B009");

    shop->prompts.setNextAnswer(Answer::Cancel);
    QTest::keyClick(w->edtCode, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts().value(0),
             QString("修碼號由「B001」改為「B009」，這本書的 2 筆租借記錄（其中 1 筆尚未歸還）與 2 筆預約"
                     "也會一起改成新的修碼號。\n確定要修改嗎？"));
    QCOMPARE(under("B001"), QString("2/2"));
    QCOMPARE(shop->count("BookDetail", "Code = 'B001'"), 1);

    // While the desk lists the book on its open customer's lines, the code stays.
    auto* desk = new TF00_Main;
    QVERIFY(desk->session().OpenCustomerByCode("G1"));
    shop->prompts.clear();
    QTest::keyClick(w->edtCode, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts().value(0),
             QString("書本「B001」正在櫃台的租借明細中，請先在櫃台結帳或重設，再修改修碼號！"));
    QCOMPARE(under("B001"), QString("2/2"));
    delete desk;

    // A rental of a visit the desk has not settled keeps the code where it is.
    const qint64 open = shop->addLoan("G1", "B001", 0, 7, 10, "Ret");
    shop->prompts.clear();
    QTest::keyClick(w->edtCode, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts().value(0),
             QString("書本「B001」正在櫃台租借中尚未結帳，請先在櫃台結帳或重設，再修改修碼號！"));
    QCOMPARE(under("B001"), QString("3/2"));
    shop->db().exec("DELETE FROM Rent_Back WHERE idno = :id", {{"id", open}});

    shop->prompts.clear();
    shop->prompts.setNextAnswer(Answer::Ok);
    QTest::keyClick(w->edtCode, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts().last(), QString("資料修改完成！！"));
    QCOMPARE(under("B001"), QString("0/0"));
    QCOMPARE(under("B009"), QString("2/2"));

    // A change of letter case alone moves them without asking.
    typeInto(w->edtCode, "b009");
    shop->prompts.clear();
    QTest::keyClick(w->edtCode, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"資料修改完成！！"}));
    QCOMPARE(under("b009"), QString("2/2"));
}

void TestAddBook::deleteAsksAgainWithTheCounts()
{
    shop->addGuest("G1", "王小明");
    shop->addLoan("G1", "B001", 3, 4);
    shop->db().exec("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                    "VALUES ('B001', 'G1', '2026-03-01 00:00:00', '2026-03-12 00:00:00', 0)");
    TF02_AddBook* w = TF02_AddBook::OpenOnCode(nullptr, "B001");
    const QStringList asked = {"確定要刪除此筆記錄嗎？",
                               "此書還有 1 筆未還的租借、1 筆預約，刪除後這些資料將找不到此書。\n確定仍要刪除？"};
    shop->prompts.setNextAnswer(Answer::Yes);
    shop->prompts.setNextAnswer(Answer::Cancel);
    w->BiDiDBNavigator1->click(DBNavigator::Button::Delete);
    QCOMPARE(shop->prompts.texts(), asked);
    QCOMPARE(shop->count("BookDetail", "Code = 'B001'"), 1);

    shop->prompts.clear();
    shop->prompts.setNextAnswer(Answer::Yes);
    shop->prompts.setNextAnswer(Answer::Ok);
    w->BiDiDBNavigator1->click(DBNavigator::Button::Delete);
    QCOMPARE(shop->prompts.texts(), asked);
    QCOMPARE(shop->count("BookDetail", "Code = 'B001'"), 0);

    // A book nothing names goes after the one question.
    shop->prompts.clear();
    shop->prompts.setNextAnswer(Answer::Yes);
    w->BiDiDBNavigator1->click(DBNavigator::Button::Delete);
    QCOMPARE(shop->prompts.texts(), QStringList({"確定要刪除此筆記錄嗎？"}));
    QCOMPARE(shop->count("BookDetail"), 0);
}

void TestAddBook::openingOnACode()
{
    TF02_AddBook* w = openForNew();
    typeInto(w->edtName, "未存");
    QCOMPARE(TF02_AddBook::OpenOnCode(nullptr, "ABC-9"), w);
    QCOMPARE(w->Table1->state(), Dataset::State::Browse); // the unsaved new book is dropped
    QCOMPARE(w->Table1->text("Code"), QString("abc-9"));
    QCOMPARE(w->Action2->iconText(), QString("修改(&M)"));
    QCOMPARE(shop->count("BookDetail"), 2);

    // No such book, and the shop's own row: it stays where it was.
    for (const char* code : {"B0", "a001"}) {
        TF02_AddBook::OpenOnCode(nullptr, code);
        QCOMPARE(w->Table1->text("Code"), QString("abc-9"));
    }

    // Opened on a book, F2 saves the correction.
    typeInto(w->edtName, "灌籃高手 完全版");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"資料修改完成！！"}));
    QCOMPARE(shop->scalar("SELECT Name FROM BookDetail WHERE Code = 'abc-9'").toString(), QString("灌籃高手 完全版"));

    // A later opening for entry starts a new book again.
    TF02_AddBook::OpenForNew(nullptr);
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QCOMPARE(w->Action2->iconText(), QString("新增(&I)"));
}

void TestAddBook::classPick()
{
    shop->db().exec("DELETE FROM ClassBook");
    for (const auto& [num, name] : QList<QPair<int, QString>>{{3, "雜誌"}, {301, "週刊"}, {30101, "商業週刊"}})
        shop->db().exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (:n, :m)", {{"n", num}, {"m", name}});
    QList<int> keys;
    Tfm_Base::setModalDriver([&keys](Tfm_Base* w) {
        auto* tree = static_cast<TF51_ClassBook*>(w);
        QTRY_COMPARE(QApplication::activeWindow(), tree);
        for (int key : keys) {
            QTest::keyClick(tree->grid(tree->focusedLevel()), Qt::Key(key));
        }
    });
    TF02_AddBook* w = openForNew();

    keys = {Qt::Key_Right, Qt::Key_F12}; // closed with F12: nothing changes
    w->PickClass();
    QCOMPARE(w->Table1->integer("Class_Num"), 1);
    QVERIFY(shop->prompts.shown().isEmpty());

    keys = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}; // into the empty level 4: 30101
    w->btnClass->click();
    QCOMPARE(w->Table1->integer("Class_Num"), 30101);
    QCOMPARE(w->Table1->text("Publish"), QString("商業週刊"));
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入條碼號！！"})); // the row is saved at once
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);

    shop->prompts.clear();
    TF02_AddBook::OpenOnCode(nullptr, "B001");
    keys = {Qt::Key_Right, Qt::Key_Return};
    w->Action10->trigger();
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(shop->scalar("SELECT Class_Num || '/' || Publish FROM BookDetail WHERE Code = 'B001'").toString(),
             QString("301/商業週刊"));
}

QTEST_MAIN(TestAddBook)
#include "test_add_book.moc"
