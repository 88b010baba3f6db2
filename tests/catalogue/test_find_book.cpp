// The book search: the search by each column with patterns and awkward texts, the
// details and rental history of the current book, hiding and reopening, Home, the
// delete with its warnings, the chart it opens and the hand-over to the desk.
#include "app/RegisterWindows.h"
#include "catalogue/UF11_FindBook.h"
#include "desk/UF00_Main.h"
#include "framework/DBGrid.h"
#include "framework/UF00_FindChose.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList column(const Dataset& d, const QString& field)
{
    QStringList out;
    for (int r = 1; r <= d.recordCount(); ++r)
        out << d.valueAt(r, d.fieldIndex(field)).toString();
    return out;
}

QStringList shown(DBGrid* g, const QString& field)
{
    DatasetModel* m = g->datasetModel();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->displayText(r, m->columnOf(field));
    return out;
}

const QStringList kAll = {"12", "120", "123A", "2120", "B12", "X9"};

} // namespace

class TestFindBook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startingListDetailsAndLook();
    void search_data();
    void search();
    void historyFollowsTheCurrentBook();
    void closingHidesAndReopeningKeepsTheSearch();
    void arrowsAndHomeListingEveryBook();
    void deleteWarnsOnceOrTwice();
    void rentalChartReadsTheCurrentBook();
    void tabOrDoubleClickHandsTheBookToTheDesk();
    void openedFromTheDeskAndTheLauncher();

private:
    TF11_FindBook* open(QWidget* owner = nullptr)
    {
        auto* w = qobject_cast<TF11_FindBook*>(openWindow("TF11_FindBook", owner));
        if (w && !QTest::qWaitForWindowActive(w))
            qWarning("search not active");
        return w;
    }
    void searchFor(TF11_FindBook* w, int field, const QString& text)
    {
        w->dxImageEdit1->setCurrentIndex(field);
        w->dxEdit1->setFocus();
        w->dxEdit1->clear();
        for (const QChar c : text) { // one key a character, Chinese ones too
            QTest::sendKeyEvent(QTest::Press, w->dxEdit1, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w->dxEdit1, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(w->dxEdit1, Qt::Key_Return); // moves on to the button
        QCOMPARE(QApplication::focusWidget(), w->btnOK);
        QTest::keyClick(w->btnOK, Qt::Key_Return);
    }

    std::unique_ptr<TestShop> shop;
};

void TestFindBook::init()
{
    shop = std::make_unique<TestShop>();
    registerWindows();
    Database& db = shop->db();
    shop->addGuest("G001", "王小明");
    shop->addGuest("G002", "李美玲");
    shop->addBook("120", "海賊王", 101);
    shop->addBook("12", "上海灘", 201);
    shop->addBook("B12", "O'Neil's Tales", 201);
    shop->addBook("123A", "100%純愛", 201);
    shop->addBook("2120", "灌籃高手", 101);
    shop->addBook("X9", "x海y", 101);
    db.exec("UPDATE BookDetail SET Author = '尾田', Publish = '東立' WHERE Code = '120'");
    db.exec("UPDATE BookDetail SET Author = '井上', Publish = '尖端' WHERE Code = '2120'");
    db.exec("UPDATE BookDetail SET InBookData = '2026-01-05 00:00:00', Brrow_Total = 7, Spec_Day = 3, New_Day = 2, "
            "Sub_Day = 4, \"Index\" = '精裝', Over_18 = 1, END = 1 WHERE Code = '12'");
}

void TestFindBook::cleanup()
{
    unregisterWindow("TF11_2BookGraph");
    Tfm_Base::setModalDriver(nullptr);
    delete F00_FindChose;
    delete F00_Main;
    delete F11_FindBook;
    runDeferredDeletes();
    QVERIFY(!F11_FindBook);
    shop.reset();
}

void TestFindBook::startingListDetailsAndLook()
{
    TF11_FindBook* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("尋找書本"));
    QCOMPARE(column(*w->qryBook, "Code"), kAll);
    QCOMPARE(w->dxImageEdit1->currentText(), QString("條碼號"));
    QCOMPARE(w->dxDBGrid1->bands(), QStringList({"書本資訊", " ", "金額"}));
    QVERIFY(w->dxDBGrid1->hasFixedFirstBand());
    QVERIFY(!w->dxDBGrid1->isEditable());
    QCOMPARE(w->panelText(1), QString("1/總筆數：6　　"));
    QCOMPARE(QApplication::focusWidget(), w->dxEdit1);
    QCOMPARE(w->Action2->text(), QString("新增(&I)"));
    QCOMPARE(w->Action4->text(), QString("刪除(&D)"));
    QCOMPARE(w->ActionBookGraph->text(), QString("租借分析(&R)"));
    // The letter it shows is its Alt key.
    auto* chartButton = qobject_cast<QAbstractButton*>(w->actionBar()->widgetForAction(w->ActionBookGraph));
    QVERIFY(chartButton);
    QCOMPARE(chartButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));

    // The details follow the current book.
    QCOMPARE(w->findChild<QLineEdit*>("detBrrow_Total")->text(), QString("7"));
    QCOMPARE(w->findChild<QLineEdit*>("detIndex")->text(), QString("精裝"));
    QVERIFY(w->findChild<QCheckBox*>("detOver_18")->isChecked());
    w->qryBook->next();
    QCOMPARE(w->findChild<QLineEdit*>("detBrrow_Total")->text(), QString("0"));
    QVERIFY(!w->findChild<QCheckBox*>("detOver_18")->isChecked());
    QCOMPARE(w->panelText(1), QString("2/總筆數：6　　"));
}

void TestFindBook::search_data()
{
    QTest::addColumn<int>("field"); // 條碼號, 書名, 作者, 出版社
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("code prefix 12") << 0 << "12" << QStringList({"12", "120", "123A"});
    QTest::newRow("code, other case") << 0 << "b1" << QStringList({"B12"});
    QTest::newRow("name begins with 海") << 1 << "海" << QStringList({"120"});
    QTest::newRow("name with 海 anywhere") << 1 << "%海" << QStringList({"12", "120", "X9"});
    QTest::newRow("one character then 海") << 1 << "_海" << QStringList({"12", "X9"});
    QTest::newRow("a percent sign stays a pattern") << 1 << "100%愛" << QStringList({"123A"});
    QTest::newRow("author") << 2 << "井" << QStringList({"2120"});
    QTest::newRow("publisher") << 3 << "東" << QStringList({"120"});
    QTest::newRow("empty text: every book") << 2 << "" << kAll;
    QTest::newRow("a quote") << 1 << "O'N" << QStringList({"B12"});
    QTest::newRow("SQL text") << 1 << "' OR '1'='1" << QStringList();
}

void TestFindBook::search()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    TF11_FindBook* w = open();
    searchFor(w, field, text);
    QVERIFY2(shop->prompts.shown().isEmpty(), qPrintable(shop->prompts.texts().join('|')));
    QCOMPARE(column(*w->qryBook, "Code"), found);
    QCOMPARE(QApplication::focusWidget(), w->dxEdit1);
    QCOMPARE(w->panelText(1),
             found.isEmpty() ? QString("新增.../總筆數：0　　") : QString("1/總筆數：%1　　").arg(found.size()));
    if (found.isEmpty())
        QVERIFY(!w->qryRent->isOpen());
}

void TestFindBook::historyFollowsTheCurrentBook()
{
    shop->addLoan("G001", "120", 10, -7, 10, "BCK");
    shop->db().exec("UPDATE Rent_Back SET BDate = '2026-03-03 12:00:00', flgRet = 1, OverMoney = 15");
    shop->addLoan("G002", "120", 5, -2, 10, "RetB");
    shop->addLoan("G001", "120", 2, 1, 10, "con1");
    shop->addLoan("G001", "120", 0, 0, 5, "IN");
    shop->addLoan("GONE", "120", 1, 1, 10, "Ret"); // its customer no longer exists
    shop->addLoan("G002", "2120", 3, 1, 10, "RetB");

    TF11_FindBook* w = open();
    QCOMPARE(w->currentCode(), QString("12"));
    QVERIFY(w->qryRent->isOpen());
    QCOMPARE(w->qryRent->recordCount(), 0); // never rented

    w->qryBook->next();
    QCOMPARE(w->currentCode(), QString("120"));
    QCOMPARE(shown(w->dxDBGrid2, "Bstate"), QStringList({"內閱", "續租", "未還", "以還"})); // newest first
    QCOMPARE(shown(w->dxDBGrid2, "Name"), QStringList({"王小明", "王小明", "李美玲", "王小明"}));
    QCOMPARE(shown(w->dxDBGrid2, "BDate").last(), QString("2026/03/03"));
    QCOMPARE(shown(w->dxDBGrid2, "OverMoney").last(), QString("15"));
    DatasetModel* m = w->dxDBGrid2->datasetModel();
    const int state = m->columnOf("Bstate");
    QCOMPARE(m->data(m->index(2, state), Qt::ForegroundRole).value<QColor>(), QColor(0xE0, 0, 0));
    QVERIFY(!m->data(m->index(1, state), Qt::ForegroundRole).isValid());

    w->qryBook->moveTo(4);
    QCOMPARE(column(*w->qryRent, "Guest_CODE"), QStringList({"G002"}));
}

void TestFindBook::closingHidesAndReopeningKeepsTheSearch()
{
    auto* owner = new QWidget;
    TF11_FindBook* w = open(owner);
    searchFor(w, 1, "%海");
    w->qryBook->moveTo(2);
    QTest::keyClick(w->dxEdit1, Qt::Key_F12);
    QVERIFY(!w->isVisible());
    runDeferredDeletes();
    QCOMPARE(F11_FindBook, w);                                                        // hidden, not destroyed
    shop->db().exec("UPDATE BookDetail SET Name = '海賊王 新版' WHERE Code = '120'"); // changed elsewhere

    QCOMPARE(open(owner), w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->dxEdit1->text(), QString("%海"));
    QCOMPARE(w->dxImageEdit1->currentText(), QString("書名"));
    QCOMPARE(column(*w->qryBook, "Code"), QStringList({"12", "120", "X9"}));
    QCOMPARE(w->currentCode(), QString("120"));
    QCOMPARE(w->qryBook->text("Name"), QString("海賊王 新版"));

    delete owner; // goes with its owner, and the next opening builds a new one
    QVERIFY(!F11_FindBook);
    w = open();
    QCOMPARE(w->dxEdit1->text(), QString());
    QCOMPARE(w->qryBook->recordCount(), 6);
}

void TestFindBook::arrowsAndHomeListingEveryBook()
{
    TF11_FindBook* w = open();
    // The arrows walk the search bar and on into the list.
    QTest::keyClick(w->dxEdit1, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->btnOK);
    QTest::keyClick(w->btnOK, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->dxDBGrid1);
    searchFor(w, 0, "12");
    w->dxDBGrid1->setFocus();
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Insert);
    QCOMPARE(QApplication::focusWidget(), w->dxEdit1);
    QCOMPARE(w->dxEdit1->text(), QString());
    QCOMPARE(column(*w->qryBook, "Code"), kAll);
}

void TestFindBook::deleteWarnsOnceOrTwice()
{
    shop->addLoan("G001", "120", 2, 1);
    shop->addLoan("G002", "120", 2, 1);
    shop->db().exec("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2) "
                    "VALUES ('120', 'G001', '2026-03-10 00:00:00', '2026-03-12 00:00:00')");
    TF11_FindBook* w = open();

    // A book nothing names: one warning.
    shop->prompts.setNextAnswer(Answer::Cancel);
    QTest::keyClick(w->dxEdit1, Qt::Key_F4);
    QCOMPARE(shop->count("BookDetail", "Code = '12'"), 1);
    shop->prompts.setNextAnswer(Answer::Ok);
    QTest::keyClick(w->dxEdit1, Qt::Key_F4);
    QCOMPARE(shop->prompts.texts(), QStringList({"確定要刪除此書資料！", "確定要刪除此書資料！"}));
    QCOMPARE(shop->prompts.last().caption, QString("刪除"));
    QCOMPARE(shop->count("BookDetail", "Code = '12'"), 0);
    QCOMPARE(w->currentCode(), QString("120")); // the neighbour
    QCOMPARE(w->qryRent->recordCount(), 2);

    // Loans and reservations still name this one: a second warning says how many.
    shop->prompts.clear();
    shop->prompts.setNextAnswer(Answer::Ok);
    shop->prompts.setNextAnswer(Answer::Cancel);
    QTest::keyClick(w->dxEdit1, Qt::Key_F4);
    QCOMPARE(shop->prompts.shown().size(), 2);
    QVERIFY2(shop->prompts.last().text.contains("2 筆未還的租借") && shop->prompts.last().text.contains("1 筆預約"),
             qPrintable(shop->prompts.last().text));
    QCOMPARE(shop->count("BookDetail", "Code = '120'"), 1);

    shop->prompts.setNextAnswer(Answer::Ok);
    shop->prompts.setNextAnswer(Answer::Ok);
    QTest::keyClick(w->dxEdit1, Qt::Key_F4);
    QCOMPARE(shop->count("BookDetail", "Code = '120'"), 0);
    QCOMPARE(shop->count("Rent_Back", "Book_Code = '120'"), 2); // the loans stay
    QCOMPARE(w->qryBook->recordCount(), 4);
    QVERIFY(shop->prompts.drained());
}

void TestFindBook::rentalChartReadsTheCurrentBook()
{
    TF11_FindBook* w = open();
    unregisterWindow("TF11_2BookGraph");
    w->ActionBookGraph->trigger(); // no chart: nothing happens
    QVERIFY(shop->prompts.shown().isEmpty());

    static Tfm_BaseIS* chart = nullptr;
    registerWindow("TF11_2BookGraph", [](QWidget* o) { return openSingle(chart, o); });
    QString readCode;
    Tfm_Base::setModalDriver([&](Tfm_Base* shownModally) {
        QCOMPARE(shownModally, chart);
        readCode = F11_FindBook->currentCode();
    });
    w->qryBook->moveTo(3);
    w->ActionBookGraph->trigger();
    QVERIFY(chart);
    QCOMPARE(chart->parentWidget(), w);
    QCOMPARE(readCode, QString("123A"));
    delete chart;
}

void TestFindBook::tabOrDoubleClickHandsTheBookToTheDesk()
{
    shop->addLoan("G002", "2120", 3, 1);
    auto* desk = new TF00_Main;
    desk->show();
    TF11_FindBook* w = open(desk);
    w->qryBook->moveTo(4);
    w->dxDBGrid1->setFocus();
    QTest::keyClick(w->dxDBGrid1, Qt::Key_Tab);
    QVERIFY(!w->isVisible());
    QVERIFY(desk->session().customerOpen()); // the desk found who has the book
    QCOMPARE(desk->session().guest().GuestCode, QString("G002"));
    QCOMPARE(F11_FindBook, w);

    shop->prompts.setNextAnswer(Answer::Yes); // the return marked on the desk is dropped
    desk->btnReset->click();
    w = open(desk);
    QCOMPARE(w->currentCode(), QString("2120")); // where it was
    QTableView* view = w->dxDBGrid1;
    const QModelIndex cell = view->model()->index(3, 5);
    view->scrollTo(cell);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QVERIFY(!w->isVisible());
    QCOMPARE(desk->session().guest().GuestCode, QString("G002"));
}

void TestFindBook::openedFromTheDeskAndTheLauncher()
{
    auto* desk = new TF00_Main;
    desk->show();
    QVERIFY(QTest::qWaitForWindowActive(desk));
    desk->Action10->trigger();
    QVERIFY(F11_FindBook && F11_FindBook->isVisible());
    QCOMPARE(F11_FindBook->parentWidget(), desk);
    delete F11_FindBook;

    auto* launcher = qobject_cast<TF00_FindChose*>(openWindow("TF00_FindChose", desk));
    QVERIFY(launcher);
    launcher->lstBox->setCurrentRow(0);
    launcher->OpenChosen();
    QVERIFY(F11_FindBook && F11_FindBook->isVisible());
    QCOMPARE(F11_FindBook->parentWidget(), launcher);
}

QTEST_MAIN(TestFindBook)
#include "test_find_book.moc"
