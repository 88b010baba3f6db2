// The reservation windows: the list with its customer, filters and status texts, the
// new-reservation window with its pick list, keys and write, the delete confirmation,
// and the list staying unusable while either of them is open.
#include "app/RegisterWindows.h"
#include "desk/DeskSession.h"
#include "desk/UF00_Main.h"
#include "framework/DBGrid.h"
#include "framework/WindowRegistry.h"
#include "reservations/USubbook_Chk_Del.h"
#include "reservations/USubbook_ListSB.h"
#include "reservations/USubbook_New.h"
#include "support/TestShop.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

const QDate kToday(2026, 3, 10);

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList shown(DBGrid* g, const QString& field)
{
    DatasetModel* m = g->datasetModel();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->displayText(r, m->columnOf(field));
    return out;
}

void type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A window owned by an active one counts as active already: wait until it is the one in front.
void activate(QWidget* w)
{
    w->activateWindow();
    if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }))
        qWarning("%s not active", qPrintable(w->objectName()));
}

} // namespace

class TestReservationWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingListFromTheDesk();
    void customerByCodeOrSharedName();
    void dropDownsRefreshAtOnce();
    void fulfilledIsTickedInPlace();
    void newReservationsFromThePickList();
    void refusedWriteKeepsTheWindow();
    void manyBooksAskFirst();
    void keysOfTheNewReservationWindow();
    void deleteAndTheDesksWarning();

private:
    TSubbook_ListSB* open()
    {
        auto* w = qobject_cast<TSubbook_ListSB*>(openWindow("TSubbook_ListSB", nullptr));
        if (w)
            activate(w);
        return w;
    }
    void findCustomer(TSubbook_ListSB* w, const QString& text)
    {
        w->edtGuest->setFocus();
        w->edtGuest->clear();
        type(w->edtGuest, text);
        QTest::keyClick(w->edtGuest, Qt::Key_Return);
    }
    qint64 reserve(const QString& book, const QString& guest, const QVariant& days, bool done = false)
    {
        shop->db().exec("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                        "VALUES (:b, :g, '2026-03-01 00:00:00', :w, :e)",
                        {{"b", book},
                         {"g", guest},
                         {"w", days.isNull() ? QVariant() : QVariant(toDbText(kToday.addDays(days.toInt())))},
                         {"e", done ? 1 : 0}});
        return shop->db().lastInsertId();
    }

    std::unique_ptr<TestShop> shop;
};

void TestReservationWindows::init()
{
    shop = std::make_unique<TestShop>(QDateTime(kToday, QTime(10, 0)));
    registerWindows();
    shop->addGuest("G001", "王小明");
    shop->addGuest("G002", "李美玲");
    shop->addGuest("G003", "王小明");
    shop->db().exec("UPDATE Guest SET TEL = '0911222333' WHERE GuestCode = 'G001'");
    shop->addBook("B1", "海賊王", 101, 10, 5, 2);
    shop->addBook("B2", "火影忍者", 101, 10, 5, 1);
    shop->addBook("B3", "灌籃高手", 101);
    shop->addLoan("G002", "B2", 1, 2);
}

void TestReservationWindows::cleanup()
{
    delete F00_Main;
    delete Subbook_ListSB;
    runDeferredDeletes();
    QVERIFY(!Subbook_ListSB && !Subbook_New && !Subbook_Chk_Del);
    shop.reset();
}

void TestReservationWindows::openingListFromTheDesk()
{
    reserve("B1", "G001", 2);
    reserve("B2", "G002", QVariant()); // no desired day
    reserve("B3", "G003", 1, true);
    auto* desk = new TF00_Main;
    desk->show();
    activate(desk);
    desk->Action8->trigger();
    TSubbook_ListSB* w = Subbook_ListSB;
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->parentWidget(), desk);
    QCOMPARE(w->windowTitle(), QString("預約系統"));
    QCOMPARE(w->panelText(0), QString("尚未取得客戶代號，無法辦理新增預約作業"));
    QCOMPARE(w->panelText(1), QString("搜尋所有客戶 / 尚未出借的預約 / 日期範圍無限制"));
    QCOMPARE(shown(w->dxDBGrid1, "B_Name"), QStringList({"海賊王", "火影忍者"}));
    QCOMPARE(shown(w->dxDBGrid1, "State"), QStringList({"有現書", "無現書"}));
    QCOMPARE(shown(w->dxDBGrid1, "Book_Num"), QStringList({"2", "0"}));
    QCOMPARE(shown(w->dxDBGrid1, "G_Name"), QStringList({"王小明", "李美玲"}));
    QCOMPARE(shown(w->dxDBGrid1, "SubDate2").first(), QString("2026/03/12"));
    QVERIFY(!w->Action2->isEnabled());
    QVERIFY(w->Action3->isEnabled());
    QCOMPARE(w->Action2->text(), QString("新增預約"));
    QCOMPARE(w->Action3->text(), QString("刪除預約"));
    QVERIFY(!w->isButtonVisible(w->Action4) && !w->isButtonVisible(w->ActionMenu));

    // Any refresh drops the reservation without a desired day.
    w->btnFind->click();
    QCOMPARE(shown(w->dxDBGrid1, "B_Name"), QStringList({"海賊王"}));
    QCOMPARE(w->panelText(1), QString("搜尋所有客戶 / 尚未出借資料 / 日期範圍無限制"));

    QTest::keyClick(w->edtGuest, Qt::Key_F12); // the list is destroyed on close
    runDeferredDeletes();
    QVERIFY(!Subbook_ListSB);
}

void TestReservationWindows::customerByCodeOrSharedName()
{
    reserve("B1", "G001", 1);
    reserve("B2", "G002", 1);
    reserve("B3", "G003", 2);
    TSubbook_ListSB* w = open();

    findCustomer(w, "g002");
    QCOMPARE(shown(w->dxDBGrid1, "G_Name"), QStringList({"李美玲"}));
    QVERIFY(w->Action2->isEnabled());
    QCOMPARE(w->panelText(0), QString("取得客戶代碼=G002 / 姓名=李美玲 / 電話="));
    QCOMPARE(w->panelText(1), QString("客戶名稱=g002 / 尚未出借資料 / 日期範圍無限制"));

    // A shared name lists both customers; new reservations go to the first registered.
    findCustomer(w, "王小明");
    QCOMPARE(shown(w->dxDBGrid1, "B_Name"), QStringList({"灌籃高手", "海賊王"}));
    QCOMPARE(w->chosenCustomer().code, QString("G001"));
    QTest::keyClick(w->edtGuest, Qt::Key_F2);
    QVERIFY(Subbook_New && Subbook_New->isVisible());
    QCOMPARE(Subbook_New->edtGuestCode->text(), QString("G001"));
    QCOMPARE(Subbook_New->edtGuestTel->text(), QString("0911222333"));
    Subbook_New->close();

    // Neither a code nor a name: nothing listed, nothing to add or delete.
    activate(w);
    findCustomer(w, "nobody");
    QCOMPARE(w->qrySubBook->recordCount(), 0);
    QVERIFY(!w->Action2->isEnabled());
    QVERIFY(!w->Action3->isEnabled());
    QCOMPARE(w->panelText(0), QString("尚未取得客戶代號，無法辦理新增預約作業"));

    // Down goes to the list, Up on its first row comes back.
    findCustomer(w, "");
    QTest::keyClick(w->edtGuest, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->dxDBGrid1);
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Down);
    QCOMPARE(w->qrySubBook->recNo(), 2);
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Up);
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), w->edtGuest);
}

void TestReservationWindows::dropDownsRefreshAtOnce()
{
    reserve("B1", "G001", 1);
    reserve("B2", "G001", 5);
    reserve("B3", "G001", 0, true);
    TSubbook_ListSB* w = open();
    w->cboTime->setCurrentIndex(2); // 前後三天內要出借
    QCOMPARE(shown(w->dxDBGrid1, "B_Name"), QStringList({"海賊王"}));
    QCOMPARE(w->panelText(1), QString("搜尋所有客戶 / 尚未出借資料 / 從 2026/03/07 到 2026/03/13 止"));
    w->cboShow->setCurrentIndex(1); // 全部的預約資料
    QCOMPARE(shown(w->dxDBGrid1, "B_Name"), QStringList({"海賊王", "灌籃高手"}));
    QCOMPARE(w->panelText(1), QString("搜尋所有客戶 / 全部預約資料 / 從 2026/03/07 到 2026/03/13 止"));
}

void TestReservationWindows::fulfilledIsTickedInPlace()
{
    const qint64 first = reserve("B1", "G001", 2);
    reserve("B2", "G001", 1);
    TSubbook_ListSB* w = open();
    w->dxDBGrid1->setFocus();
    w->dxDBGrid1->setCurrentField("SubEnd");
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Space);
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Down); // moving on saves the tick
    QCOMPARE(shop->count("SubBook", "\"NO\" = :n AND SubEnd = 1", {{"n", first}}), 1);
    QCOMPARE(shown(w->dxDBGrid1, "State"), QStringList({"有現書", "無現書"})); // still listed until a refresh

    // A tick not yet saved is saved when the window closes.
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Space);
    QTest::keyClick(w->dxDBGrid1, Qt::Key_F12);
    QCOMPARE(shop->count("SubBook", "SubEnd = 1"), 2);
}

void TestReservationWindows::newReservationsFromThePickList()
{
    reserve("B1", "G002", 3);
    TSubbook_ListSB* w = open();
    findCustomer(w, "G001");
    QTest::keyClick(w->edtGuest, Qt::Key_F2);
    TSubbook_New* n = Subbook_New;
    QVERIFY(n && n->isVisible());
    activate(n);
    QCOMPARE(n->windowTitle(), QString("預約系統_新增資料"));
    QVERIFY(!w->isUsable());
    QVERIFY(!w->Panel1->isEnabled());
    QVERIFY(!w->Action2->isEnabled() && !w->Action3->isEnabled());
    QCOMPARE(n->edtSubDate->text(), QString("2026/03/10"));
    QCOMPARE(n->edtSubDate2->text(), QString("2026/03/16"));
    QCOMPARE(QApplication::focusWidget(), n->dxEdit1);
    QCOMPARE(n->qryBook->recordCount(), 3);
    QCOMPARE(shown(n->dxDBGrid1, "B_Number"), QStringList({"2", "0", "1"}));

    // Space adds the current book, once.
    n->dxDBGrid1->setFocus();
    QTest::keyClick(n->dxDBGrid1, Qt::Key_Space);
    QTest::keyClick(n->dxDBGrid1, Qt::Key_Space);
    QCOMPARE(n->pickList().codes(), QStringList({"B1"}));
    QCOMPARE(n->lstPick->item(0)->text(), QString("B1          海賊王 1"));
    // F9 replaces the list by the whole search result; a search narrows it first.
    type(n->dxEdit1, "B3");
    QTest::keyClick(n->dxEdit1, Qt::Key_Return);
    QTest::keyClick(n->dxEdit1, Qt::Key_F9);
    QCOMPARE(n->pickList().codes(), QStringList({"B3"}));
    n->dxEdit1->clear();
    QTest::keyClick(n->dxEdit1, Qt::Key_Return);
    QTest::keyClick(n->dxEdit1, Qt::Key_F9);
    QCOMPARE(n->pickList().codes(), QStringList({"B1", "B2", "B3"}));
    // Space in the pick list removes the selected entry; without one nothing happens.
    n->lstPick->setFocus();
    n->lstPick->clearSelection();
    QTest::keyClick(n->lstPick, Qt::Key_Space);
    QCOMPARE(n->pickList().size(), 3);
    n->lstPick->setCurrentRow(1);
    QTest::keyClick(n->lstPick, Qt::Key_Space);
    QCOMPARE(n->pickList().codes(), QStringList({"B1", "B3"}));

    n->edtSubDate2->setText("2026/03/20");
    QTest::keyClick(n->lstPick, Qt::Key_F11);
    QVERIFY(!n->isVisible());
    QVERIFY(w->isUsable() && w->Panel1->isEnabled());
    QCOMPARE(shop->count("SubBook", "GuestCode = 'G001' AND SubDate = '2026-03-10 00:00:00' AND "
                                    "SubDate2 = '2026-03-20 00:00:00' AND SubEnd = 0"),
             2);
    QCOMPARE(shown(w->dxDBGrid1, "B_Name"), QStringList({"海賊王", "灌籃高手"}));

    // The next showing starts afresh; cancelling writes nothing.
    activate(w);
    QTest::keyClick(w->edtGuest, Qt::Key_F2);
    QCOMPARE(Subbook_New, n);
    activate(n);
    QVERIFY(n->pickList().isEmpty() && n->lstPick->count() == 0);
    QCOMPARE(n->edtSubDate2->text(), QString("2026/03/16"));
    n->dxDBGrid1->setFocus();
    QTest::keyClick(n->dxDBGrid1, Qt::Key_Space);
    QTest::keyClick(n->dxDBGrid1, Qt::Key_F12);
    QVERIFY(!n->isVisible());
    QVERIFY(w->isUsable());
    QCOMPARE(shop->count("SubBook"), 3);
}

void TestReservationWindows::refusedWriteKeepsTheWindow()
{
    TSubbook_ListSB* w = open();
    findCustomer(w, "G001");
    QTest::keyClick(w->edtGuest, Qt::Key_F2);
    TSubbook_New* n = Subbook_New;
    activate(n);
    n->dxDBGrid1->setFocus();
    QTest::keyClick(n->dxDBGrid1, Qt::Key_Space);
    n->edtSubDate2->setText("2026/02/30");
    n->btnWrite->click();
    QCOMPARE(shop->prompts.last().text, QString("欲借日期不是正確的日期，請重新輸入！"));
    QVERIFY(n->isVisible());
    QVERIFY(!w->isUsable());
    QCOMPARE(n->pickList().size(), 1);
    QCOMPARE(shop->count("SubBook"), 0);
    n->btnCancel->click();
    QVERIFY(w->isUsable());
}

void TestReservationWindows::manyBooksAskFirst()
{
    for (int i = 0; i < 98; ++i) // 101 books in all
        shop->addBook(QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), "漫畫", 101);
    TSubbook_ListSB* w = open();
    findCustomer(w, "G001");
    QTest::keyClick(w->edtGuest, Qt::Key_F2);
    TSubbook_New* n = Subbook_New;
    activate(n);

    // A whole search result of more than 100 books is taken only after a question with the count.
    shop->prompts.setNextAnswer(Answer::No);
    QTest::keyClick(n->dxEdit1, Qt::Key_F9);
    QCOMPARE(shop->prompts.texts(), QStringList({"搜尋結果共有 101 本書，確定要全部加入預約清單嗎？"}));
    QVERIFY(n->pickList().isEmpty());
    shop->prompts.setNextAnswer(Answer::Yes);
    QTest::keyClick(n->dxEdit1, Qt::Key_F9);
    QCOMPARE(n->pickList().size(), 101);
    QCOMPARE(n->lstPick->count(), 101);

    // Writing more than 20 asks too, naming the customer.
    shop->prompts.clear();
    shop->prompts.setNextAnswer(Answer::No);
    QTest::keyClick(n->dxEdit1, Qt::Key_F11);
    QCOMPARE(shop->prompts.texts(), QStringList({"確定要為客戶「王小明」寫入 101 筆預約嗎？"}));
    QVERIFY(n->isVisible());
    QCOMPARE(shop->count("SubBook"), 0);
    shop->prompts.setNextAnswer(Answer::Yes);
    QTest::keyClick(n->dxEdit1, Qt::Key_F11);
    QCOMPARE(shop->count("SubBook", "GuestCode = 'G001'"), 101);
    QVERIFY(!n->isVisible());

    // 20 books or fewer are written without a question.
    activate(w);
    QTest::keyClick(w->edtGuest, Qt::Key_F2);
    activate(n);
    type(n->dxEdit1, "B");
    QTest::keyClick(n->dxEdit1, Qt::Key_Return);
    shop->prompts.clear();
    QTest::keyClick(n->dxEdit1, Qt::Key_F9);
    QTest::keyClick(n->dxEdit1, Qt::Key_F11);
    QVERIFY(shop->prompts.shown().isEmpty());
    QCOMPARE(shop->count("SubBook"), 104);
}

void TestReservationWindows::keysOfTheNewReservationWindow()
{
    TSubbook_ListSB* w = open();
    findCustomer(w, "G001");
    QTest::keyClick(w->edtGuest, Qt::Key_F2);
    TSubbook_New* n = Subbook_New;
    activate(n);
    auto focus = [] { return QApplication::focusWidget(); };
    QTest::keyClick(n->dxEdit1, Qt::Key_Down);
    QCOMPARE(focus(), n->dxDBGrid1);
    QTest::keyClick(n->dxDBGrid1, Qt::Key_Up); // on the first row
    QCOMPARE(focus(), n->dxEdit1);
    QTest::keyClick(n->dxEdit1, Qt::Key_F9);
    n->dxDBGrid1->setFocus();
    QTest::keyClick(n->dxDBGrid1, Qt::Key_End);
    QCOMPARE(focus(), n->lstPick);
    QTest::keyClick(n->lstPick, Qt::Key_Home);
    QCOMPARE(focus(), n->dxDBGrid1);
    n->qryBook->last();
    QTest::keyClick(n->dxDBGrid1, Qt::Key_Down); // on the last row: to the pick list's first entry
    QCOMPARE(focus(), n->lstPick);
    QCOMPARE(n->lstPick->currentRow(), 0);
    QTest::keyClick(n->lstPick, Qt::Key_Up); // on the first entry: back to the books, selection cleared
    QCOMPARE(focus(), n->dxDBGrid1);
    QVERIFY(n->lstPick->selectedItems().isEmpty());
    n->lstPick->setFocus();
    n->lstPick->setCurrentRow(2);
    QTest::keyClick(n->lstPick, Qt::Key_Down); // on the last entry
    QCOMPARE(focus(), n->edtSubDate2);
    QTest::keyClick(n->edtSubDate2, Qt::Key_Up);
    QCOMPARE(focus(), n->lstPick);
    QTest::keyClick(n->lstPick, Qt::Key_F10);
    QVERIFY(n->pickList().isEmpty());
    QTest::keyClick(n->lstPick, Qt::Key_Up); // an empty pick list: any Up goes back
    QCOMPARE(focus(), n->dxDBGrid1);
    n->close();
}

void TestReservationWindows::deleteAndTheDesksWarning()
{
    const qint64 a = reserve("B1", "G001", 1);
    const qint64 b = reserve("B1", "G002", 2);
    DeskSession desk(shop->db());
    TSubbook_ListSB* w = open();
    QCOMPARE(w->qrySubBook->value("NO").toLongLong(), b);

    QTest::keyClick(w->edtGuest, Qt::Key_F3);
    TSubbook_Chk_Del* d = Subbook_Chk_Del;
    QVERIFY(d && d->isVisible());
    activate(d);
    QCOMPARE(d->windowTitle(), QString("預約系統_刪除資料確認"));
    QVERIFY(!w->isUsable());
    QCOMPARE(shown(d->dxDBGrid1, "NO"), QStringList({QString::number(b)}));
    QCOMPARE(shown(d->dxDBGrid1, "G_Name"), QStringList({"李美玲"}));
    QCOMPARE(shown(d->dxDBGrid1, "B_Name"), QStringList({"海賊王"}));
    QTest::keyClick(d->btnNo, Qt::Key_N);
    QVERIFY(!d->isVisible());
    QVERIFY(w->isUsable());
    QCOMPARE(shop->count("SubBook"), 2);

    activate(w);
    QTest::keyClick(w->edtGuest, Qt::Key_F3);
    activate(d);
    QTest::keyClick(d->btnNo, Qt::Key_Y);
    QCOMPARE(shop->count("SubBook"), 1);
    QVERIFY(desk.HasReservation("B1")); // another reservation of the book remains
    QCOMPARE(w->qrySubBook->recordCount(), 1);
    QVERIFY(w->isUsable());

    activate(w);
    QCOMPARE(w->qrySubBook->value("NO").toLongLong(), a);
    QTest::keyClick(w->edtGuest, Qt::Key_F3);
    activate(d);
    d->btnYes->click();
    QVERIFY(!desk.HasReservation("B1"));
    QCOMPARE(w->qrySubBook->recordCount(), 0);
    QVERIFY(!w->Action3->isEnabled());
}

QTEST_MAIN(TestReservationWindows)
#include "test_reservation_windows.moc"
