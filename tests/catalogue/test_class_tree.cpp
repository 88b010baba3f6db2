// The classification window: numbering of new classes, the cascade of the level lists and
// which grids can be reached, the keys between levels, the class picker's returns and
// the refused delete of a class with sub-classes.
#include "catalogue/UF51_ClassBook.h"
#include "framework/DBGrid.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The tree holds exactly these classes (number and name).
void setClasses(TestShop& shop, const QList<QPair<int, QString>>& classes)
{
    shop.db().exec("DELETE FROM ClassBook");
    for (const auto& [num, name] : classes)
        shop.db().exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (:n, :name)", {{"n", num}, {"name", name}});
}

QList<QPair<int, QString>> numbers(const QList<int>& nums)
{
    QList<QPair<int, QString>> out;
    for (int n : nums)
        out.append({n, QStringLiteral("分類%1").arg(n)});
    return out;
}

// Types into the open cell editor.
void typeInCell(const QString& text)
{
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(editor);
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestClassTree : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newClassNumber_data();
    void newClassNumber();
    void savingANewClassNeedsAName();
    void emptyLevelReachedByMouseNumbersFromItsParent();
    void cascadeAndReach();
    void keysBetweenLevels();
    void picker_data();
    void picker();
    void maintenanceEnterEditsInsteadOfClosing();
    void deleteRefusedWithSubclasses();

private:
    TF51_ClassBook* open()
    {
        TF51_ClassBook* w = ensureSingle(F51_ClassBook, nullptr);
        bringToFront(w);
        if (!QTest::qWaitForWindowActive(w))
            qWarning("class window not active");
        return w;
    }
    // Makes the class the current row of its level, its parents current above it.
    void select(TF51_ClassBook* w, qint64 num)
    {
        QList<qint64> path;
        for (qint64 n = num; n > 0; n /= 100)
            path.prepend(n);
        for (int level = 1; level <= path.size(); ++level) {
            QVERIFY(w->level(level)->locate("ClassNum", path[level - 1]));
            w->focusLevel(level);
        }
    }

    std::unique_ptr<TestShop> shop;
};

void TestClassTree::init()
{
    shop = std::make_unique<TestShop>();
}

void TestClassTree::cleanup()
{
    Tfm_Base::setModalDriver({});
    delete F51_ClassBook;
    runDeferredDeletes();
    QVERIFY(!F51_ClassBook);
    shop.reset();
}

void TestClassTree::newClassNumber_data()
{
    QTest::addColumn<QList<int>>("classes");
    QTest::addColumn<int>("parent");   // 0: the top level
    QTest::addColumn<int>("expected"); // 0: refused
    QTest::newRow("first child of 3") << QList<int>{1, 2, 3} << 3 << 301;
    QTest::newRow("next child of 3") << QList<int>{1, 2, 3, 301} << 3 << 302;
    QTest::newRow("a gap is not filled") << QList<int>{3, 301, 302, 305} << 3 << 306;
    QTest::newRow("first child of 301") << QList<int>{3, 301} << 301 << 30101;
    QTest::newRow("level 4") << QList<int>{3, 301, 30101, 3010105} << 30101 << 3010106;
    QTest::newRow("top level") << QList<int>{1, 2, 7} << 0 << 8;
    QTest::newRow("empty tree") << QList<int>{} << 0 << 1;
    QTest::newRow("a 100th child") << QList<int>{3, 301, 399} << 3 << 0;
    QList<int> full;
    for (int n = 1; n <= 99; ++n)
        full << n;
    QTest::newRow("a 100th top-level class") << full << 0 << 0;
}

void TestClassTree::newClassNumber()
{
    QFETCH(QList<int>, classes);
    QFETCH(int, parent);
    QFETCH(int, expected);
    setClasses(*shop, numbers(classes));
    TF51_ClassBook* w = open();
    int level = 1;
    if (parent) {
        select(w, parent);
        level = w->focusedLevel() + 1;
        w->focusLevel(level);
    }
    const qint64 before = shop->count("ClassBook");
    QTest::keyClick(w, Qt::Key_F2);
    if (expected == 0) {
        QCOMPARE(shop->prompts.last().caption, QString("無法新增"));
        QVERIFY(shop->prompts.last().text.contains("99"));
        QVERIFY(!w->level(level)->isEditing());
        return;
    }
    QCOMPARE(w->level(level)->state(), Dataset::State::Insert);
    QCOMPARE(w->level(level)->integer("ClassNum"), expected);
    QVERIFY(w->grid(level)->isEditingCell()); // the name is typed at once
    typeInCell(QStringLiteral("週刊"));
    QTest::keyClick(w, Qt::Key_F2); // saves it
    QCOMPARE(shop->count("ClassBook"), before + 1);
    QCOMPARE(shop->scalar("SELECT ClassName FROM ClassBook WHERE ClassNum = :n", {{"n", expected}}).toString(),
             QString("週刊"));
    QCOMPARE(w->currentCode(), qint64(expected));
    QVERIFY(shop->prompts.shown().isEmpty());
}

void TestClassTree::savingANewClassNeedsAName()
{
    TF51_ClassBook* w = open();
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(w->level(1)->integer("ClassNum"), 6); // the shop starts with 1 to 5
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入名稱！"}));
    QCOMPARE(shop->prompts.last().caption, QString("空白的錯誤"));
    QCOMPARE(w->level(1)->state(), Dataset::State::Insert);
    QCOMPARE(shop->count("ClassBook"), 5);
    QTRY_VERIFY(w->grid(1)->isEditingCell()); // the name is typed again at once

    // Blanks only are no name either.
    shop->prompts.clear();
    typeInCell(QStringLiteral("   "));
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList({"請輸入名稱！"}));
    QCOMPARE(shop->count("ClassBook"), 5);
    QTRY_VERIFY(w->grid(1)->isEditingCell());
    typeInCell(QStringLiteral("童書"));
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(shop->scalar("SELECT ClassName FROM ClassBook WHERE ClassNum = 6").toString(), QString("童書"));
}

void TestClassTree::emptyLevelReachedByMouseNumbersFromItsParent()
{
    setClasses(*shop, numbers({3, 301, 302}));
    TF51_ClassBook* w = open();
    w->level(2)->moveTo(2); // 302, without children, while level 1 keeps the focus
    QCOMPARE(w->currentCode(), qint64(3));
    QTest::mouseClick(w->grid(3)->viewport(), Qt::LeftButton);
    QCOMPARE(w->focusedLevel(), 3);
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(w->level(3)->integer("ClassNum"), 30201); // not 301, which the current code 3 would give
}

void TestClassTree::cascadeAndReach()
{
    setClasses(*shop, numbers({1, 3, 101, 102, 10101, 10102, 1010101}));
    TF51_ClassBook* w = open();
    // Opening: level 1 at its first class, the others its first descendants.
    QCOMPARE(w->currentCode(), qint64(1));
    QCOMPARE(w->labCode->text(), QString("1"));
    QCOMPARE(w->level(2)->recordCount(), 2);
    QCOMPARE(w->level(3)->recordCount(), 2);
    QCOMPARE(w->level(4)->recordCount(), 1);
    QCOMPARE(w->grid(2)->datasetModel()->displayText(1, 0), QString("02")); // 102 shows its own two digits
    QVERIFY(w->grid(3)->isEnabled() && w->grid(4)->isEnabled());

    // Class 102 has no children: levels 3 and 4 empty, level 4 out of reach.
    w->focusLevel(2);
    w->level(2)->moveTo(2);
    QCOMPARE(w->currentCode(), qint64(102));
    QVERIFY(!w->level(3)->isOpen() || w->level(3)->isEmpty());
    QVERIFY(w->grid(3)->isEnabled());
    QVERIFY(!w->grid(4)->isEnabled());

    // Class 3 has no children at all: neither level 3 nor level 4 can be reached.
    w->focusLevel(1);
    w->level(1)->moveTo(2);
    QCOMPARE(w->currentCode(), qint64(3));
    QVERIFY(w->level(2)->isEmpty());
    QVERIFY(!w->grid(3)->isEnabled());
    QVERIFY(!w->grid(4)->isEnabled());
    // Into the empty level 2: the current code stays the parent's, so a pick there gives 3.
    w->focusLevel(2);
    QCOMPARE(w->currentCode(), qint64(3));
}

void TestClassTree::keysBetweenLevels()
{
    setClasses(*shop, numbers({1, 3, 101, 10101}));
    TF51_ClassBook* w = open();
    const auto press = [&](Qt::Key key) { QTest::keyClick(w->grid(w->focusedLevel()), key); };
    press(Qt::Key_Right);
    QCOMPARE(w->focusedLevel(), 2);
    QCOMPARE(w->currentCode(), qint64(101));
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    QCOMPARE(w->focusedLevel(), 4); // level 3 has a row, so Right goes on into the empty level 4
    QCOMPARE(w->currentCode(), qint64(10101));
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    QCOMPARE(w->focusedLevel(), 1);
    QCOMPARE(w->currentCode(), qint64(1));
    // Class 3: level 2 is empty, so Right stops there.
    press(Qt::Key_Down);
    QCOMPARE(w->currentCode(), qint64(3));
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    QCOMPARE(w->focusedLevel(), 2);
    // Home goes back to the first top-level class.
    QTest::keyClick(w, Qt::Key_Insert);
    QCOMPARE(w->focusedLevel(), 1);
    QCOMPARE(w->currentCode(), qint64(1));
}

void TestClassTree::picker_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("thirdName");
    QTest::newRow("Enter at once") << QList<int>{Qt::Key_Return} << qint64(3) << "雜誌週刊";
    QTest::newRow("after moving right") << QList<int>{Qt::Key_Right, Qt::Key_Return} << qint64(301) << "雜誌週刊";
    QTest::newRow("a level-4 class: its level-3 parent's name")
        << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << qint64(3010101) << "雜誌週刊";
    QTest::newRow("a level-3 class: its own name")
        << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return} << qint64(30102) << "雜誌月刊";
    QTest::newRow("F12 chooses nothing") << QList<int>{Qt::Key_Right, Qt::Key_F12} << qint64(0) << "雜誌週刊";
    QTest::newRow("no third level") << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Return} << qint64(302) << "";
    QTest::newRow("Enter in an empty level: its parent")
        << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Right, Qt::Key_Return} << qint64(302) << "";
}

void TestClassTree::picker()
{
    QFETCH(QList<int>, keys);
    QFETCH(qint64, code);
    QFETCH(QString, thirdName);
    setClasses(*shop,
               {{3, "雜誌"}, {301, "週刊"}, {302, "月刊"}, {30101, "雜誌週刊"}, {30102, "雜誌月刊"}, {3010101, "A"}});
    Tfm_Base::setModalDriver([&](Tfm_Base* w) {
        auto* tree = qobject_cast<TF51_ClassBook*>(w);
        QVERIFY(tree && tree->isPicker());
        QVERIFY(QTest::qWaitForWindowActive(tree));
        for (int key : keys) {
            if (key == Qt::Key_F12)
                QTest::keyClick(tree, Qt::Key(key));
            else
                QTest::keyClick(tree->grid(tree->focusedLevel()), Qt::Key(key));
        }
        QVERIFY(!tree->isVisible());
    });
    const ClassPick pick = TF51_ClassBook::Pick(nullptr);
    QCOMPARE(pick.code, code);
    QCOMPARE(pick.thirdLevelName, thirdName);
}

void TestClassTree::maintenanceEnterEditsInsteadOfClosing()
{
    Tfm_Base::setModalDriver(
        [](Tfm_Base* w) { QTest::keyClick(static_cast<TF51_ClassBook*>(w)->grid(1), Qt::Key_Return); });
    QCOMPARE(TF51_ClassBook::Pick(nullptr).code, qint64(1));
    runDeferredDeletes();
    QVERIFY(!F51_ClassBook); // each opening is a fresh window

    TF51_ClassBook* w = open();
    QVERIFY(!w->isPicker());
    QTest::keyClick(w->grid(1), Qt::Key_Return);
    QVERIFY(w->isVisible());
    QCOMPARE(w->level(1)->state(), Dataset::State::Edit);
    QVERIFY(w->grid(1)->isEditingCell());
}

void TestClassTree::deleteRefusedWithSubclasses()
{
    setClasses(*shop, numbers({3, 301, 30101, 302}));
    TF51_ClassBook* w = open();
    QTest::keyClick(w, Qt::Key_F4); // class 3 holds 301, 30101 and 302
    QCOMPARE(shop->prompts.last().caption, QString("無法刪除"));
    QVERIFY(shop->prompts.last().text.contains("3 個子分類"));
    QCOMPARE(shop->count("ClassBook"), 4);

    select(w, 302); // no sub-classes: asked, and deleted on Yes only
    shop->prompts.clear();
    shop->prompts.setNextAnswer(Answer::No);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(shop->prompts.texts(), QStringList({"確定要刪除此筆記錄嗎？"}));
    QCOMPARE(shop->prompts.last().kind, QString("Inf"));
    QCOMPARE(shop->count("ClassBook"), 4);
    shop->prompts.setNextAnswer(Answer::Yes);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(shop->count("ClassBook", "ClassNum = 302"), 0);
    QCOMPARE(shop->count("ClassBook"), 3);
}

QTEST_MAIN(TestClassTree)
#include "test_class_tree.moc"
