// The employee editor: a new row's defaults, the checks before a save and their
// order, the confirmation box that the window never clears, the leaving date, the
// delete confirmation and the employee on duty, and the sex picker's own keys.
#include "desk/UF00_Main.h"
#include "framework/DBControls.h"
#include "framework/DBNavigator.h"
#include "staff/UF00_Worker.h"
#include "support/TestShop.h"

#include <QTest>

#include <memory>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // keyClicks takes Latin-1 only; Chinese comes as key events carrying their text, as an input method sends it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestWorkerEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newRowDefaults();
    void saveChecks_data();
    void saveChecks();
    void longTextRefusedWhole();
    void confirmationIsKeptBetweenSaves();
    void resignedStampsTheLeavingDate_data();
    void resignedStampsTheLeavingDate();
    void deleteAsksFirst();
    void employeeOnDutyStays();
    void sexPickerKeepsUpAndDown();

private:
    TF00_Work* open()
    {
        auto* w = openSingle(F00_Work, nullptr);
        if (!QTest::qWaitForWindowActive(w))
            qWarning("editor not active");
        return w;
    }
    // Types a row and presses F2, which saves it before starting the next one.
    void typeRow(TF00_Work* w, const QString& code, const QString& pswd, const QString& confirm)
    {
        typeInto(w->edtCode, code);
        typeInto(w->edtPswd, pswd);
        typeInto(w->edtPwd, confirm);
        QTest::keyClick(w, Qt::Key_F2);
    }
    qint64 workers() { return shop->count("Worker"); }

    std::unique_ptr<TestShop> shop;
};

void TestWorkerEditor::init()
{
    shop = std::make_unique<TestShop>();
}

void TestWorkerEditor::cleanup()
{
    delete F00_Main;
    delete F00_Work;
    runDeferredDeletes();
    shop.reset();
}

void TestWorkerEditor::newRowDefaults()
{
    TF00_Work* w = open();
    Dataset& d = *w->tabWork;
    QCOMPARE(d.state(), Dataset::State::Insert);
    const QDate today = Clock::today();
    QCOMPARE(d.date("SDate"), today);
    QCOMPARE(d.date("Birthday"), today.addDays(-2000));
    QCOMPARE(d.integer("LV"), 20);
    QCOMPARE(d.boolean("flgLV"), false);
    QCOMPARE(d.text("SEX"), QString("n"));
    QVERIFY(d.isNull("LDate") && d.isNull("CODE"));
    QCOMPARE(w->cbSex->currentText(), QString("Unknown (未知)"));
    QVERIFY(!w->cbSex->itemIcon(0).isNull());
    QCOMPARE(w->cbLV->currentText(), QString("員工"));
    QCOMPARE(w->edtPswd->echoMode(), QLineEdit::Password);
    QCOMPARE(w->edtPwd->echoMode(), QLineEdit::Password);
    QCOMPARE(w->panelText(1), QString("新增.../總筆數：1　　"));
    QCOMPARE(QApplication::focusWidget(), w->edtCode);
    QVERIFY(!w->isButtonVisible(w->Action5));
    QCOMPARE(w->Action4->text(), QString("刪除(&D)"));
}

void TestWorkerEditor::saveChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("pswd");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::newRow("both empty with a code") << "W1"
                                            << ""
                                            << ""
                                            << "";
    QTest::newRow("password typed twice") << "W1"
                                          << "Pw"
                                          << "Pw"
                                          << "";
    QTest::newRow("confirmation differs") << "W1"
                                          << "Pw"
                                          << "Px"
                                          << "密碼確認錯誤！";
    QTest::newRow("confirmation in other case") << "W1"
                                                << "Pw"
                                                << "pw"
                                                << "密碼確認錯誤！";
    QTest::newRow("password checked before the code") << ""
                                                      << "Pw"
                                                      << ""
                                                      << "密碼確認錯誤！";
    QTest::newRow("no code") << ""
                             << "Pw"
                             << "Pw"
                             << "請輸入帳號！";
    QTest::newRow("blank code") << "  "
                                << ""
                                << ""
                                << "請輸入帳號！";
    QTest::newRow("code taken, other case") << "a1"
                                            << ""
                                            << ""
                                            << "帳號「a1」已經有員工使用，請換一個帳號！";
    QTest::newRow("code too long") << QString(21, 'x') << ""
                                   << ""
                                   << "帳號不可超過 20 個字！";
}

void TestWorkerEditor::saveChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, pswd);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    shop->db().exec("INSERT INTO Worker (CODE, Name) VALUES ('A1', '林小美')");
    TF00_Work* w = open();
    typeRow(w, code, pswd, confirm);
    if (message.isEmpty()) {
        QVERIFY(shop->prompts.shown().isEmpty());
        QCOMPARE(workers(), 3);
        QCOMPARE(shop->scalar("SELECT PSWD FROM Worker WHERE CODE = 'W1'").toString(), pswd);
        QCOMPARE(w->tabWork->state(), Dataset::State::Insert); // the next new row
        return;
    }
    QCOMPARE(shop->prompts.texts(), QStringList{message});
    QCOMPARE(shop->prompts.last().caption, QString("錯誤"));
    QCOMPARE(shop->prompts.last().kind, QString("Err"));
    QCOMPARE(workers(), 2);
    QCOMPARE(w->tabWork->state(), Dataset::State::Insert);
    QCOMPARE(w->edtCode->text(), code);
    QCOMPARE(w->edtPwd->text(), confirm);

    // The navigator's save runs the same checks.
    shop->prompts.clear();
    w->BiDiDBNavigator1->click(DBNavigator::Button::Post);
    QCOMPARE(shop->prompts.texts(), QStringList{message});
    QCOMPARE(workers(), 2);
}

void TestWorkerEditor::longTextRefusedWhole()
{
    TF00_Work* w = open();
    auto* name = w->findChild<QLineEdit*>("Name");
    QVERIFY(name);
    const QString typed = QString(300, QChar(0x738B)); // 王 × 300
    typeInto(name, typed);
    QCOMPARE(name->text(), typed); // nothing cut while typing
    typeRow(w, "W1", "", "");
    QCOMPARE(shop->prompts.texts(), QStringList{QStringLiteral("「姓名」最多 255 個字，現在有 300 個字！")});
    QCOMPARE(workers(), 1);
    QCOMPARE(w->tabWork->state(), Dataset::State::Insert);
    QCOMPARE(name->text(), typed);
}

void TestWorkerEditor::confirmationIsKeptBetweenSaves()
{
    TF00_Work* w = open();
    typeRow(w, "W1", "p", "p");
    QCOMPARE(workers(), 2);
    QCOMPARE(w->edtPwd->text(), QString("p"));

    // The next employee has another password: the box still holds the first one.
    typeInto(w->edtCode, "W2");
    typeInto(w->edtPswd, "q");
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList{"密碼確認錯誤！"});
    QCOMPARE(workers(), 2);
    w->tabWork->cancel();

    // Changing only the name of W1 still needs the confirmation to match W1's password.
    QVERIFY(w->tabWork->locate("CODE", "W1"));
    QTest::keyClick(w, Qt::Key_F3);
    w->tabWork->setValue("Name", QStringLiteral("王大明"));
    w->edtPwd->clear();
    shop->prompts.clear();
    w->BiDiDBNavigator1->click(DBNavigator::Button::Post);
    QCOMPARE(shop->prompts.texts(), QStringList{"密碼確認錯誤！"});
    w->edtPwd->setText("p");
    w->BiDiDBNavigator1->click(DBNavigator::Button::Post);
    QCOMPARE(shop->scalar("SELECT Name FROM Worker WHERE CODE = 'W1'").toString(), QStringLiteral("王大明"));
}

void TestWorkerEditor::resignedStampsTheLeavingDate_data()
{
    QTest::addColumn<QDate>("before");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QDate>("after"); // the clock stands at 2026-03-10
    const QDate old(2025, 12, 31);
    QTest::newRow("ticked without a date") << QDate() << true << QDate(2026, 3, 10);
    QTest::newRow("ticked with a date") << old << true << old;
    QTest::newRow("unticked") << old << false << old;
    QTest::newRow("unticked without a date") << QDate() << false << QDate();
}

void TestWorkerEditor::resignedStampsTheLeavingDate()
{
    QFETCH(QDate, before);
    QFETCH(bool, tick);
    QFETCH(QDate, after);
    shop->db().exec("INSERT INTO Worker (CODE, flgLV, LDate) VALUES ('W1', :f, :l)",
                    {{"f", !tick}, {"l", before.isValid() ? QVariant(before) : QVariant()}});
    TF00_Work* w = open();
    w->tabWork->cancel();
    QVERIFY(w->tabWork->locate("CODE", "W1"));
    w->chkLeft->click(); // from a browsed row: the box puts it into edit
    QCOMPARE(w->tabWork->boolean("flgLV"), tick);
    QCOMPARE(w->tabWork->date("LDate"), after);
    QCOMPARE(w->edtLDate->date(), after.isValid() ? after : w->edtLDate->minimumDate());
    w->tabWork->post();
    QCOMPARE(dbDate(shop->scalar("SELECT LDate FROM Worker WHERE CODE = 'W1'")), after);
}

void TestWorkerEditor::deleteAsksFirst()
{
    shop->db().exec("INSERT INTO Worker (CODE, Name) VALUES ('W1', '林小美')");
    TF00_Work* w = open();
    w->tabWork->cancel();
    QVERIFY(w->tabWork->locate("CODE", "W1"));

    shop->prompts.setNextAnswer(Answer::Cancel);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(shop->prompts.last().caption, QString("刪除"));
    QCOMPARE(shop->prompts.last().kind, QString("Waning"));
    QVERIFY(shop->prompts.last().text.contains(QStringLiteral("林小美")));
    QCOMPARE(workers(), 2);

    shop->prompts.setNextAnswer(Answer::Ok);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(workers(), 1);
    QCOMPARE(w->panelText(1), QString("1/總筆數：1　　"));
}

void TestWorkerEditor::employeeOnDutyStays()
{
    shop->db().exec("INSERT INTO Worker (CODE, Name) VALUES ('A1', '林小美')");
    auto desk = std::make_unique<TF00_Main>();
    desk->SetOnDuty("A1", QStringLiteral("林小美"), Clock::now());
    TF00_Work* w = open();
    w->tabWork->cancel();
    QVERIFY(w->tabWork->locate("CODE", "A1"));

    shop->prompts.setNextAnswer(Answer::Ok);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(shop->prompts.last().text, QStringLiteral("「A1」正在值班，不可刪除！"));
    QCOMPARE(workers(), 2);

    // Its code is what the desk stamps: it stays too.
    QTest::keyClick(w, Qt::Key_F3);
    w->tabWork->setValue("CODE", "A2");
    w->BiDiDBNavigator1->click(DBNavigator::Button::Post);
    QCOMPARE(shop->prompts.last().text, QStringLiteral("「A1」正在值班，不可變更帳號！"));
    QCOMPARE(shop->count("Worker", "CODE = 'A1'"), 1);

    // The shop's default employee is off duty now.
    w->tabWork->cancel();
    QVERIFY(w->tabWork->locate("CODE", Schema::kDefaultWorkerCode));
    shop->prompts.setNextAnswer(Answer::Ok);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(workers(), 1);
    delete F00_Work;
    desk.reset();
}

void TestWorkerEditor::sexPickerKeepsUpAndDown()
{
    TF00_Work* w = open();
    w->cbSex->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->cbSex);
    QTest::keyClick(w->cbSex, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->cbSex);
    QCOMPARE(w->tabWork->text("SEX"), QStringLiteral("男"));
    QTest::keyClick(w->cbSex, Qt::Key_Down);
    QCOMPARE(w->tabWork->text("SEX"), QStringLiteral("女"));
    QTest::keyClick(w->cbSex, Qt::Key_Up);
    QCOMPARE(w->tabWork->text("SEX"), QStringLiteral("男"));
    QTest::keyClick(w->cbSex, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != w->cbSex);
    // Elsewhere the arrows still move between the fields.
    w->edtCode->setFocus();
    QTest::keyClick(w->edtCode, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->edtPswd);
}

QTEST_MAIN(TestWorkerEditor)
#include "test_worker_editor.moc"
