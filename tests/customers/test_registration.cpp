// The customer registration window: the defaults of a new row, the save-and-next key
// with its messages, the codes it refuses, edit mode, the address copy, the shop's own
// account, closing, the advanced settings key and the desk's refresh after a save.
#include "customers/GuestRules.h"
#include "customers/Payments.h"
#include "customers/UF01_1GuestSet2.h"
#include "customers/UF01_NewGuest.h"
#include "desk/UF00_Main.h"
#include "framework/DBControls.h"
#include "framework/DBNavigator.h"
#include "support/TestShop.h"
#include "support/TransactionWatch.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Delivers pending DeferredDelete events, so windows released with deleteLater are really gone
// before the next check reads the window pointers.
void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Puts the focus in the field and replaces its text by typing, as the clerk does.
void typeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    // Focus can arrive through the event loop, so this waits for it instead of assuming it.
    QTRY_VERIFY(field->hasFocus());
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    // With the text selected, Delete empties a line edit; in other widgets it deletes at the
    // cursor.
    QTest::keyClick(field, Qt::Key_Delete);
    // One key a character, also for characters that no key of a Latin keyboard has.
    for (const QChar c : text) {
        // Key_unknown with the character as the event text makes the widget insert that character,
        // while the window's key handling still sees a normal press and release.
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The column name goes into the SQL through arg and the code is bound; the value comes back as
// text, e.g. Lim_OTH as "5".
QString guestText(TestShop& shop, const QString& code, const QString& column)
{
    return shop.scalar(QStringLiteral("SELECT \"%1\" FROM Guest WHERE GuestCode = :c").arg(column), {{"c", code}})
        .toString();
}

} // namespace

// init gives each test a fresh shop with G001 holding 150; cleanup deletes the desk and the
// registration window and then requires the settings window to be gone too.
class TestRegistration : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newRowDefaults();
    void ageText_data();
    void ageText();
    void f2WithoutCodeShowsBothMessagesAndKeepsTheRow();
    void f2WithCodeSavesAndStartsTheNextRow();
    void refusedCodes_data();
    void refusedCodes();
    void editModeSavesAndConfirms();
    void shopAccountCannotBeReached();
    void addressCopy();
    void enterAndArrowsMoveBetweenFields();
    void arrowsMoveFromEveryBoxKind_data();
    void arrowsMoveFromEveryBoxKind();
    void showsTheRowAsStoredNow_data();
    void showsTheRowAsStoredNow();
    void codeChangeCarriesTheCustomersRows_data();
    void codeChangeCarriesTheCustomersRows();
    void codeOfTheDesksCustomerStays();
    void refusalLeavesTheWindowWhereItSays_data();
    void refusalLeavesTheWindowWhereItSays();
    void closingOnlyHidesAndKeepsThePendingRow();
    void f3SavesThenOpensTheSettings();
    void deskShowsTheSavedChange();

private:
    // OpenForNew can hand back a window that already exists (see the edit and closing tests); if
    // it never becomes active the test only warns and leaves the failure to its own checks.
    TF01_NewGuest* open(QWidget* owner = nullptr)
    {
        TF01_NewGuest* w = TF01_NewGuest::OpenForNew(owner);
        if (!QTest::qWaitForWindowActive(w))
            qWarning("registration not active");
        return w;
    }
    // Finds child widgets by object name; the fields are named after their columns, e.g.
    // "Leave_Mon" or "Birthday".
    QWidget* field(const char* name) const { return F01_NewGuest->findChild<QWidget*>(QString::fromLatin1(name)); }

    // cleanup deletes the windows before it resets the shop.
    std::unique_ptr<TestShop> shop;
};

void TestRegistration::init()
{
    shop = std::make_unique<TestShop>();
    shop->addGuest("G001", "王小明", 150);
}

void TestRegistration::cleanup()
{
    delete F00_Main;
    delete F01_NewGuest;
    runDeferredDeletes();
    // The settings window is a child of the registration window (see f3SavesThenOpensTheSettings),
    // so deleting the registration window takes it along.
    QVERIFY(!F01_NewGuest && !F01_1GuestSet2);
    shop.reset();
}

void TestRegistration::newRowDefaults()
{
    TF01_NewGuest* w = open();
    QCOMPARE(w->windowTitle(), QString("新增客戶"));
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    const QDate today = Clock::today();
    // 5000 days back is 5000 / 365.25 = 13.7 years, shown as 13.
    QCOMPARE(w->Table1->date("Birthday"), today.addDays(-5000));
    QCOMPARE(w->labAge->text(), QString("13歲"));
    QCOMPARE(w->Table1->date("Come_Date"), today);
    QCOMPARE(w->Table1->text("Class"), QString("1"));
    // Money columns start as integer 0, and each borrowing limit starts at 5.
    for (const char* money : {"Leave_Mon", "Pledge_Mon", "Entrance_fee", "Total_Mon"})
        QCOMPARE(w->Table1->value(money), QVariant(qlonglong(0)));
    for (const char* limit : {"Lim_Comic", "Lim_Fiction", "Lim_Magazine", "Lim_CD", "Lim_OTH", "Lim_New"})
        QCOMPARE(w->Table1->integer(limit), 5);
    QCOMPARE(w->Table1->text("GuestCode"), QString());

    // What the window shows around the row.
    QCOMPARE(w->Action2->iconText(), QString("新增(&I)　　"));
    QCOMPARE(w->panelText(0), QString("自動編號："));
    // The total shown is 1 because Table1 holds only G001; the shop's own account is not in the
    // window's rows.
    QCOMPARE(w->panelText(1), QString("新增.../總筆數：1　　"));
    // The balance field shows the stored 0 formatted as currency.
    QCOMPARE(qobject_cast<QLineEdit*>(field("Leave_Mon"))->text(), QString("NT$0"));
    QCOMPARE(w->grpDetails->title(), QString("Details"));
    QCOMPARE(w->grpSets->title(), QString("Sets"));
    QCOMPARE(QApplication::focusWidget(), w->edtGuestCode);
}

void TestRegistration::ageText_data()
{
    // Age is days divided by 365.25 and cut toward zero: 365 gives 0.999 and so 0, 366 gives 1.002
    // and so 1, 1460 gives 3.997 and so 3, and -400 gives -1.095 and so -1.
    QTest::addColumn<int>("daysOld");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a day short of a year") << 365 << "0歲";
    QTest::newRow("a year and a day") << 366 << "1歲";
    QTest::newRow("quarter days count: 4 years less a day") << 1460 << "3歲";
    QTest::newRow("born in the future, truncated toward zero") << -400 << "-1歲";
}

void TestRegistration::ageText()
{
    QFETCH(int, daysOld);
    QFETCH(QString, shown);
    TF01_NewGuest* w = open();
    // Setting the date box alone updates both the age label and the row's Birthday.
    w->edtBirthday->setDate(Clock::today().addDays(-daysOld));
    QCOMPARE(w->labAge->text(), shown);
    QCOMPARE(w->Table1->date("Birthday"), Clock::today().addDays(-daysOld));
}

void TestRegistration::f2WithoutCodeShowsBothMessagesAndKeepsTheRow()
{
    TF01_NewGuest* w = open();
    typeInto(w->edtName, "陳小華");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    // F2 without a code shows two prompts, in this order: the missing-code message, then the
    // reminder.
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入客戶編號！", "有欄位空白，請填資料！"}));
    QCOMPARE(shop->prompts.shown().at(0).caption, QString("空白的錯誤！"));
    QCOMPARE(shop->prompts.shown().at(1).kind, QString("Waning"));
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QCOMPARE(w->Table1->text("Name"), QString("陳小華"));
    QCOMPARE(shop->count("Guest"), 2); // the shop's own account and G001
}

void TestRegistration::f2WithCodeSavesAndStartsTheNextRow()
{
    TF01_NewGuest* w = open();
    typeInto(w->edtGuestCode, "G100");
    typeInto(w->edtName, "陳小華");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    // On failure, lists every prompt that was shown.
    QVERIFY2(shop->prompts.shown().isEmpty(), qPrintable(shop->prompts.texts().join('|')));
    QCOMPARE(guestText(*shop, "G100", "Name"), QString("陳小華"));
    QCOMPARE(guestText(*shop, "G100", "Lim_OTH"), QString("5"));
    // The Birthday default is stored as well; dbDate turns the stored text back into a date.
    QCOMPARE(dbDate(guestText(*shop, "G100", "Birthday")), Clock::today().addDays(-5000));
    // The next new row, with its defaults and the focus back on the code.
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QCOMPARE(w->edtGuestCode->text(), QString());
    QCOMPARE(w->Table1->text("Class"), QString("1"));
    // After a save, F2 starts the next row with its defaults and puts the focus back on the code.
    QCOMPARE(QApplication::focusWidget(), w->edtGuestCode);
}

void TestRegistration::refusedCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reminder"); // "有欄位空白，請填資料！" follows: only when the code is missing
    QTest::newRow("longer than a loan can hold") << "G0123456789"
                                                 << "客戶編號不可超過 10 個字！" << false;
    QTest::newRow("taken") << "G001"
                           << "客戶編號「G001」已經有人使用，請換一個編號！" << false;
    // The check for a code in use ignores case, so g001 is refused because G001 exists.
    QTest::newRow("taken in other case") << "g001"
                                         << "客戶編號「g001」已經有人使用，請換一個編號！" << false;
    QTest::newRow("spaces only") << "   "
                                 << "請輸入客戶編號！" << true;
}

void TestRegistration::refusedCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(bool, reminder);
    TF01_NewGuest* w = open();
    typeInto(w->edtGuestCode, code);
    typeInto(w->edtName, "陳小華");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QStringList shown{message};
    if (reminder)
        shown << "有欄位空白，請填資料！";
    QCOMPARE(shop->prompts.texts(), shown);
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    // A refused code stays in the field and the typed name stays in the row, so the clerk can
    // correct it.
    QCOMPARE(w->edtGuestCode->text(), code);
    QCOMPARE(w->Table1->text("Name"), QString("陳小華"));
    QCOMPARE(shop->count("Guest"), 2);

    // The navigator's save is checked the same way.
    shop->prompts.clear();
    // The navigator's save shows only the code's message: the reminder never follows it, even for
    // a code of spaces only.
    w->BiDiDBNavigator1->click(DBNavigator::Button::Post);
    QCOMPARE(shop->prompts.texts(), QStringList({message}));
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
}

void TestRegistration::editModeSavesAndConfirms()
{
    shop->addGuest("G002", "林美玉");
    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(nullptr, "G002");
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->mode(), TF01_NewGuest::Mode::Edit);
    // In edit mode the action's label changes, and the row is in Edit state instead of Insert.
    QCOMPARE(w->Action2->iconText(), QString("修改(&F)"));
    QCOMPARE(w->Table1->state(), Dataset::State::Edit);
    QCOMPARE(w->edtName->text(), QString("林美玉"));

    typeInto(w->edtName, "林美華");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"資料修改完成！！"}));
    QCOMPARE(shop->prompts.last().caption, QString("完成"));
    QCOMPARE(shop->prompts.last().kind, QString("Inf"));
    QCOMPARE(guestText(*shop, "G002", "Name"), QString("林美華"));
    // After the save the row is back in Browse.
    QCOMPARE(w->Table1->state(), Dataset::State::Browse);

    // F2 again with nothing pending only confirms.
    shop->prompts.clear();
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"資料修改完成！！"}));

    // Opened for a new customer afterwards: new mode again, and F2 saves and starts the next row.
    shop->prompts.clear();
    // OpenForNew hands back the same window and switches it to new mode.
    QCOMPARE(TF01_NewGuest::OpenForNew(nullptr), w);
    QCOMPARE(w->mode(), TF01_NewGuest::Mode::New);
    QCOMPARE(w->Action2->iconText(), QString("新增(&I)　　"));
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    typeInto(w->edtGuestCode, "G003");
    // A code alone is enough to save a new customer; the name is left empty here.
    QTest::keyClick(w->edtGuestCode, Qt::Key_F2);
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(shop->count("Guest", "GuestCode = 'G003'"), 1);
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
}

void TestRegistration::shopAccountCannotBeReached()
{
    TF01_NewGuest* w = open();
    // Only G001 is in the dataset; rows are numbered from 1 here, so row 1 is G001.
    QCOMPARE(w->Table1->recordCount(), 1);
    QCOMPARE(w->Table1->valueAt(1, w->Table1->fieldIndex("GuestCode")).toString(), QString("G001"));

    for (const char* code : {"A001", "NOBODY"}) {
        shop->prompts.clear();
        // A001 is handled like a code that has no row: the same error, the window stays in new
        // mode, and A001 is not loaded.
        w->OpenForEdit(code);
        QCOMPARE(shop->prompts.texts(), QStringList({"資料錯誤，請刪除此筆資料，重新輸入"}));
        QCOMPARE(shop->prompts.last().caption, QString("錯誤"));
        QCOMPARE(w->mode(), TF01_NewGuest::Mode::New);
        QCOMPARE(w->Action2->iconText(), QString("新增(&I)　　"));
        QVERIFY(w->Table1->text("GuestCode") != "A001");
    }
}

void TestRegistration::addressCopy()
{
    shop->db().exec("UPDATE Guest SET ADDR2 = '舊址' WHERE GuestCode = 'G001'");
    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(nullptr, "G001");
    QVERIFY(QTest::qWaitForWindowActive(w));

    // Leaving an empty address leaves the registered address alone.
    w->edtAddr->setFocus();
    // Leaving the address field empty does not copy anything over the stored second address.
    QTest::keyClick(w->edtAddr, Qt::Key_Tab);
    QCOMPARE(w->Table1->text("ADDR2"), QString("舊址"));

    typeInto(w->edtAddr, "台北市中山路1號");
    // Leaving a filled address copies it into the second address and moves the focus there.
    QTest::keyClick(w->edtAddr, Qt::Key_Tab);
    QCOMPARE(w->edtAddr2->text(), QString("台北市中山路1號"));
    QCOMPARE(QApplication::focusWidget(), w->edtAddr2);
    QTest::keyClick(w->edtAddr2, Qt::Key_F2);
    QCOMPARE(guestText(*shop, "G001", "ADDR2"), QString("台北市中山路1號"));
}

void TestRegistration::enterAndArrowsMoveBetweenFields()
{
    TF01_NewGuest* w = open();
    // Return moves forward like Tab, and Down and Up move between fields.
    QTest::keyClick(w->edtGuestCode, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->edtName);
    QTest::keyClick(w->edtName, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->cbSex);
    QTest::keyClick(w->cbSex, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), w->edtName);
    // Insert (Home) goes back to the code from anywhere.
    QTest::keyClick(w->edtName, Qt::Key_Insert);
    QCOMPARE(QApplication::focusWidget(), w->edtGuestCode);
}

void TestRegistration::closingOnlyHidesAndKeepsThePendingRow()
{
    TF01_NewGuest* w = open();
    typeInto(w->edtName, "陳小華");
    // F12 only hides the window: after the deferred deletes it still exists, and the global
    // pointer still points at it.
    QTest::keyClick(w->edtName, Qt::Key_F12);
    runDeferredDeletes();
    QCOMPARE(F01_NewGuest, w);
    QVERIFY(!w->isVisible());

    // Opened again for a new customer: the row typed before is still there, without a message.
    QCOMPARE(open(), w);
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(w->Table1->state(), Dataset::State::Insert);
    QCOMPARE(w->edtName->text(), QString("陳小華"));

    // Asked to edit a customer instead, a row that has no code (and can never be saved) gives way.
    w->OpenForEdit("G001");
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(w->Table1->state(), Dataset::State::Edit);
    QCOMPARE(w->edtName->text(), QString("王小明"));
    QCOMPARE(shop->count("Guest"), 2);
}

void TestRegistration::f3SavesThenOpensTheSettings()
{
    TF01_NewGuest* w = open();
    // Unlike F2, F3 without a code shows only the missing-code message, not the reminder.
    QTest::keyClick(w->edtName, Qt::Key_F3); // no code yet: refused, nothing opens
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入客戶編號！"}));
    QVERIFY(!F01_1GuestSet2);

    shop->prompts.clear();
    typeInto(w->edtGuestCode, "G200");
    typeInto(w->edtName, "周杰");
    QTest::keyClick(w->edtName, Qt::Key_F3);
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(guestText(*shop, "G200", "Name"), QString("周杰"));
    QVERIFY(F01_1GuestSet2);
    // The settings window is made a child of the registration window, carries the customer's name
    // as its title label, and fills its GuestCode field from the row just saved.
    QCOMPARE(F01_1GuestSet2->parentWidget(), w);
    QCOMPARE(F01_1GuestSet2->windowTitle(), QString("進階設定"));
    QCOMPARE(F01_1GuestSet2->labTitle->text(), QString("周杰"));
    QCOMPARE(F01_1GuestSet2->findChild<QLineEdit*>("GuestCode")->text(), QString("G200"));
}

void TestRegistration::deskShowsTheSavedChange()
{
    auto* desk = new TF00_Main;
    desk->show();
    desk->edtName->setText("G001");
    // The desk loads G001 from the code typed in its name box, so the registration save below has
    // a session to update.
    desk->btnOK->click();
    QVERIFY(desk->session().customerOpen());

    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(desk, "G001");
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(w->parentWidget(), desk);
    typeInto(w->edtName, "王大明");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    // Saving from a window owned by the desk updates the desk's session and its label with the new
    // name.
    QCOMPARE(desk->session().guest().Name, QString("王大明"));
    QVERIFY(desk->LMDLabelFill1->text().contains("王大明"));

    // A save through the settings window refreshes it too.
    QTest::keyClick(w->edtName, Qt::Key_F3);
    QVERIFY(F01_1GuestSet2);
    QVERIFY(QTest::qWaitForWindowActive(F01_1GuestSet2));
    auto* limit = F01_1GuestSet2->findChild<QLineEdit*>("Lim_Comic");
    typeInto(limit, "9");
    // Closing the settings window saves the new limit, and the desk's session then shows it as the
    // qint16 value 9.
    F01_1GuestSet2->Action12_Close->trigger();
    runDeferredDeletes();
    QVERIFY(!F01_1GuestSet2);
    QCOMPARE(desk->session().guest().Lim_Comic, qint16(9));
}

void TestRegistration::arrowsMoveFromEveryBoxKind_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // Rows give object names: the arrow or Enter key on the field named in "from" must put the
    // focus on the one named in "to".
    QTest::newRow("date box, Down") << "Birthday" << int(Qt::Key_Down) << "Email";
    QTest::newRow("date box, Up") << "Birthday" << int(Qt::Key_Up) << "ADDR2";
    QTest::newRow("money box, Down") << "Leave_Mon" << int(Qt::Key_Down) << "Pledge_Mon";
    QTest::newRow("check box, Up") << "IsClose" << int(Qt::Key_Up) << "ID_Save";
    QTest::newRow("check box, Enter") << "IsClose" << int(Qt::Key_Return) << "PS";
    QTest::newRow("memo, Up from its first line") << "PS" << int(Qt::Key_Up) << "IsClose";
}

void TestRegistration::arrowsMoveFromEveryBoxKind()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(nullptr, "G001");
    QVERIFY(QTest::qWaitForWindowActive(w));
    // A snapshot of every field's value, so that a key which moves the focus can be shown to have
    // changed nothing, e.g. not stepped the date or the money.
    QVariantList before;
    for (int i = 0; i < w->Table1->fieldCount(); ++i)
        before << w->Table1->value(w->Table1->fieldName(i));

    QWidget* start = field(from.toLatin1());
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    // The key is stored as an int in the data table and cast back to Qt::Key here.
    QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    for (int i = 0; i < w->Table1->fieldCount(); ++i) // the key changed no value on its way
        QCOMPARE(w->Table1->value(w->Table1->fieldName(i)), before.at(i));
}

void TestRegistration::showsTheRowAsStoredNow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("opened for edit again") << "reopened";
    QTest::newRow("in front again during an edit") << "activated";
    QTest::newRow("moved back to with the navigator") << "navigated";
}

// A payment from another window while the registration holds the customer: the window shows
// the new balance, and a save of the clerk's own change leaves it as it is.
void TestRegistration::showsTheRowAsStoredNow()
{
    QFETCH(QString, how);
    shop->addGuest("G002", "林美玉");
    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(nullptr, "G001");
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* balance = qobject_cast<QLineEdit*>(field("Leave_Mon"));
    // Balance before the payment: 150. After it: 150 + 1100 = 1250, shown as "NT$1,250".
    QCOMPARE(balance->text(), QString("NT$150"));
    // A second window takes the focus, so bringing the registration back later is a real
    // activation.
    QWidget other;
    if (how == "activated")
        typeInto(w->edtName, "王大明");
    if (how == "navigated") {
        // The F2 here runs with nothing typed; Next then moves to G002, and Prior later comes back
        // to G001, which must re-read the row.
        QTest::keyClick(w->edtName, Qt::Key_F2);
        w->BiDiDBNavigator1->click(DBNavigator::Button::Next);
        QCOMPARE(w->edtName->text(), QString("林美玉"));
    }
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), other.windowHandle());

    Payments::SetPayCustomer("G001");
    QCOMPARE(Payments::CommitPayment(1000, 1100, "W01"), Payments::Result::Booked);

    if (how == "reopened")
        TF01_NewGuest::OpenForEdit(nullptr, "G001");
    if (how == "activated")
        w->activateWindow();
    if (how == "navigated")
        w->BiDiDBNavigator1->click(DBNavigator::Button::Prior);
    QTRY_COMPARE(balance->text(), QString("NT$1,250"));
    if (how == "activated")
        QCOMPARE(w->edtName->text(), QString("王大明"));
    w->activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), w->windowHandle());

    typeInto(w->edtName, "王大明");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QCOMPARE(guestText(*shop, "G001", "Name"), QString("王大明"));
    // Saving the name keeps the paid balance of 1250 and Pay_Num 1 instead of writing back the 150
    // the window showed first.
    QCOMPARE(guestText(*shop, "G001", "Leave_Mon").toDouble(), 1250.0);
    QCOMPARE(guestText(*shop, "G001", "Pay_Num"), QString("1"));
}

void TestRegistration::codeChangeCarriesTheCustomersRows_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // With -1 no question is expected and no answer is set up; failing names the SQL statement
    // that the engine is made to fail.
    QTest::addColumn<int>("answer"); // -1: nothing asked
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("saved");
    // The counts in the question, 2, 3 and 1, are G001's rows set up below in Rent_Back, GuestCost
    // and SubBook.
    const QString question = "客戶編號由「G001」改為「G009」，這位客戶的 2 筆租借記錄、3 筆交易明細與 1 筆預約"
                             "也會一起改成新的編號。\n確定要修改嗎？";
    const QString done = "資料修改完成！！";
    const int ok = int(Answer::Ok), cancel = int(Answer::Cancel);
    QTest::newRow("confirmed") << "G001"
                               << "G009" << ok << "" << QStringList{question, done} << true;
    QTest::newRow("not confirmed: the edit stays") << "G001"
                                                   << "G009" << cancel << "" << QStringList{question} << false;
    QTest::newRow("a code in use") << "G001"
                                   << "G002" << -1 << "" << QStringList{"客戶編號「G002」已經有人使用，請換一個編號！"}
                                   << false;
    // A change of case alone is not refused as a code in use; it moves the rows without asking.
    QTest::newRow("a change of case moves without asking") << "G001"
                                                           << "g001" << -1 << "" << QStringList{done} << true;
    // G003 has no rows to move, so nothing is asked.
    QTest::newRow("nothing to move") << "G003"
                                     << "G009" << -1 << "" << QStringList{done} << true;
    QTest::newRow("the engine fails on the last move")
        << "G001"
        << "G009" << ok << "UPDATE SubBook" << QStringList{question, "有欄位空白，請填資料！"} << false;
}

void TestRegistration::codeChangeCarriesTheCustomersRows()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, answer);
    QFETCH(QString, failing);
    QFETCH(QStringList, shown);
    QFETCH(bool, saved);
    shop->addGuest("G002", "林美玉");
    shop->addGuest("G003", "周杰");
    shop->addBook("B1", "灌籃高手", 103);
    // G001 gets two loans and G002 one; the three GuestCost rows and the SubBook row below are set
    // up the same way.
    for (const char* guest : {"G001", "G001", "G002"})
        shop->addLoan(guest, "B1", 3, 4);
    for (const char* guest : {"G001", "G001", "G001", "G002"})
        shop->db().exec("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece) VALUES (:g, 'I', 100, 100)",
                        {{"g", guest}});
    shop->db().exec("INSERT INTO SubBook (BookCode, GuestCode, SubEnd) VALUES ('B1', 'G001', 0)");
    // Counts rows in Rent_Back, GuestCost and SubBook, in that order, with COLLATE BINARY so that
    // G001 and g001 are counted apart.
    auto rowsOf = [&](const QString& code) {
        const Params p{{"c", code}};
        return QList<qint64>{shop->count("Rent_Back", "Guest_CODE = :c COLLATE BINARY", p),
                             shop->count("GuestCost", "Guest_CODE = :c COLLATE BINARY", p),
                             shop->count("SubBook", "GuestCode = :c COLLATE BINARY", p)};
    };
    const QList<qint64> moving = rowsOf(from);
    const QList<qint64> none{0, 0, 0};

    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(nullptr, from);
    QVERIFY(QTest::qWaitForWindowActive(w));
    TransactionWatch watch(shop->prompts, shop->db());
    typeInto(w->edtGuestCode, to);
    if (answer >= 0)
        shop->prompts.setNextAnswer(Answer(answer));
    if (!failing.isEmpty())
        shop->db().failNextStatementContaining(failing);
    QTest::keyClick(w->edtGuestCode, Qt::Key_F2);

    QCOMPARE(shop->prompts.texts(), shown);
    QVERIFY(shop->prompts.drained());
    QCOMPARE(watch.shownInTransaction(), 0);
    QVERIFY(!shop->db().inTransaction());
    // A save moves every row to the new code; a failed save or a refusal leaves the rows and the
    // stored code alone, while the window stays in Edit with the typed code.
    if (saved) {
        QCOMPARE(shop->count("Guest", "GuestCode = :c COLLATE BINARY", {{"c", to}}), 1);
        QCOMPARE(rowsOf(to), moving);
        QCOMPARE(rowsOf(from), none);
    } else {
        QCOMPARE(shop->count("Guest", "GuestCode = :c COLLATE BINARY", {{"c", from}}), 1);
        QCOMPARE(rowsOf(from), moving);
        QCOMPARE(w->Table1->state(), Dataset::State::Edit);
        QCOMPARE(w->edtGuestCode->text(), to);
    }
    // G002's one loan, one cost row and no SubBook rows stay untouched in every case.
    QCOMPARE(rowsOf("G002"), (QList<qint64>{1, 1, 0}));
}

void TestRegistration::codeOfTheDesksCustomerStays()
{
    auto* desk = new TF00_Main;
    desk->show();
    desk->edtName->setText("G001");
    desk->btnOK->click();
    QVERIFY(desk->session().customerOpen());

    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(desk, "G001");
    QVERIFY(QTest::qWaitForWindowActive(w));
    typeInto(w->edtGuestCode, "G009");
    QTest::keyClick(w->edtGuestCode, Qt::Key_F2);
    // While the desk has G001 open, a code change is refused and the stored row keeps its code.
    QCOMPARE(shop->prompts.texts(), QStringList{"客戶「G001」正在櫃台使用中，請先在櫃台結帳或重設，再修改客戶編號！"});
    QCOMPARE(shop->count("Guest", "GuestCode = 'G001'"), 1);
    QCOMPARE(w->Table1->state(), Dataset::State::Edit);

    // Once the desk is done with the customer, the change goes through.
    desk->btnReset->click();
    shop->prompts.clear();
    // The typed G009 is still pending, so once the desk is reset, F2 alone saves it; G001 has no
    // rows here, so nothing is asked.
    QTest::keyClick(w->edtGuestCode, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList{"資料修改完成！！"});
    QCOMPARE(shop->count("Guest", "GuestCode = 'G009'"), 1);
}

void TestRegistration::refusalLeavesTheWindowWhereItSays_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("newMode");
    // Each route must end in the mode the row says: "missing" and "navigatorInsert" in new mode on
    // an empty row, "refusedEdit" in edit mode with the message.
    QTest::newRow("edit-open of a code that is not there") << "missing"
                                                           << "資料錯誤，請刪除此筆資料，重新輸入" << true;
    QTest::newRow("new-open while the edit in hand is refused")
        << "refusedEdit"
        << "客戶編號「G001」已經有人使用，請換一個編號！" << false;
    QTest::newRow("the navigator's new row in edit mode") << "navigatorInsert"
                                                          << "" << true;
}

// The window is on a fresh new row in new mode, or on the customer it edits in edit mode; in new
// mode F2 registers a new customer and never saves into another one.
void TestRegistration::refusalLeavesTheWindowWhereItSays()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    QFETCH(bool, newMode);
    shop->addGuest("G002", "林美玉");
    TF01_NewGuest* w = TF01_NewGuest::OpenForEdit(nullptr, "G001");
    QVERIFY(QTest::qWaitForWindowActive(w));
    if (how == "missing") {
        // The first F2 saves the unchanged edit, and its confirmation is cleared before the
        // edit-open of a code that has no row.
        QTest::keyClick(w->edtName, Qt::Key_F2);
        shop->prompts.clear();
        TF01_NewGuest::OpenForEdit(nullptr, "NOBODY");
    } else if (how == "refusedEdit") {
        // With G002 open for edit and G001 typed as its code, asking for a new row first tries the
        // pending save; that save is refused, and the window stays on the edit.
        TF01_NewGuest::OpenForEdit(nullptr, "G002");
        typeInto(w->edtGuestCode, "G001");
        TF01_NewGuest::OpenForNew(nullptr);
    } else {
        // The navigator's Insert switches an edit-mode window to new mode without any prompt.
        w->BiDiDBNavigator1->click(DBNavigator::Button::Insert);
    }
    QCOMPARE(shop->prompts.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(w->mode() == TF01_NewGuest::Mode::New, newMode);
    QCOMPARE(w->Table1->state(), newMode ? Dataset::State::Insert : Dataset::State::Edit);
    QCOMPARE(w->Action2->iconText(), newMode ? QString("新增(&I)　　") : QString("修改(&F)"));
    if (!newMode)
        return;
    QCOMPARE(w->edtName->text(), QString());

    shop->prompts.clear();
    typeInto(w->edtGuestCode, "G300");
    typeInto(w->edtName, "新客人");
    QTest::keyClick(w->edtName, Qt::Key_F2);
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(guestText(*shop, "G300", "Name"), QString("新客人"));
    // Registering G300 leaves both earlier customers' names as they were stored.
    QCOMPARE(guestText(*shop, "G001", "Name"), QString("王小明"));
    QCOMPARE(guestText(*shop, "G002", "Name"), QString("林美玉"));
}

QTEST_MAIN(TestRegistration)
#include "test_registration.moc"
