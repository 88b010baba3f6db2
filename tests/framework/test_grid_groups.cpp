// Rows grouped by a column in the data grid: the group rows and their order, opening
// and closing groups, sorting within groups, the grouping panel and the model tester.
#include "framework/DBGrid.h"
#include "framework/GridGroupPanel.h"
#include "support/TestShop.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

namespace {

// What each model row shows: "[text of the group row]" without its open or closed mark, or the row's n.
QStringList rows(DBGrid& grid)
{
    DatasetModel* m = grid.datasetModel();
    QStringList out;
    for (int row = 0; row < m->rowCount(); ++row)
        out << (m->isGroupRow(row) ? "[" + m->displayText(row, m->groupTextColumn()).mid(2) + "]"
                                   : m->displayText(row, m->columnOf("n")));
    return out;
}

struct Fixture {
    explicit Fixture(TestShop& shop, bool fixedBand = false) : ds(shop.db())
    {
        // Two groups interleaved, as a statement ordered by another column gives them.
        shop.db().execScript("CREATE TABLE t (k TEXT, n INTEGER, w TEXT);"
                             "INSERT INTO t VALUES ('b', 1, 'x'), ('a', 2, 'y'), ('B', 3, 'x'), ('a', 4, 'z'),"
                             " ('c', 5, 'x');");
        ds.setSql("SELECT * FROM t ORDER BY n");
        ds.open();
        grid.addColumn("k", "類").band("甲");
        grid.addColumn("n", "號").band(fixedBand ? "乙" : "甲");
        grid.addColumn("w").band("乙");
        grid.setFixedFirstBand(fixedBand);
        grid.setDataset(&ds);
        grid.setGroupPanelVisible(true);
        grid.resize(500, 400);
        grid.show();
    }
    Dataset ds;
    DBGrid grid;
};

} // namespace

class TestGridGroups : public QObject {
    Q_OBJECT
private slots:
    void groupsKeepTheOrderWithin();
    void keysOpenAndCloseGroups();
    void aMoveIntoAClosedGroupOpensIt();
    void headerClickSortsWithinGroups();
    void panelTakesADroppedHeaderAndItsChipUngroups();
    void groupTextStartsAfterTheFixedBand();
    void aLongListGroupsOnItsGroupingColumnAlone();
};

void TestGridGroups::groupsKeepTheOrderWithin()
{
    TestShop shop;
    Fixture f(shop);
    QAbstractItemModelTester tester(f.grid.datasetModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.grid.groupBy("k");
    // Text is grouped without regard to case; rows keep the statement's order within a group.
    QCOMPARE(rows(f.grid),
             QStringList({"[類：a（2 筆）]", "2", "4", "[類：b（2 筆）]", "1", "3", "[類：c（1 筆）]", "5"}));
    DatasetModel* m = f.grid.datasetModel();
    QCOMPARE(m->recNoOfRow(0), 0);
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    QCOMPARE(f.ds.integer("n"), qint64(1)); // the sort kept the current row
    QCOMPARE(m->rowOfRecNo(f.ds.recNo()), 4);

    // A new opening is grouped again, every group open; ungrouped, the rows are as before.
    m->setGroupExpanded(0, false);
    f.ds.refresh();
    QCOMPARE(rows(f.grid).size(), 8);
    f.grid.groupBy(QString());
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(m->rowOfRecNo(3), 2);
}

void TestGridGroups::keysOpenAndCloseGroups()
{
    TestShop shop;
    Fixture f(shop);
    f.grid.groupBy("k");
    f.grid.setFocus();
    DatasetModel* m = f.grid.datasetModel();
    f.grid.setCurrentIndex(m->index(3, 0)); // group b
    QTest::keyClick(&f.grid, Qt::Key_Left);
    QCOMPARE(rows(f.grid), QStringList({"[類：a（2 筆）]", "2", "4", "[類：b（2 筆）]", "[類：c（1 筆）]", "5"}));
    QCOMPARE(f.grid.currentIndex().row(), 3);
    QCOMPARE(m->displayText(3, 0).left(1), QString("►"));
    QTest::keyClick(&f.grid, Qt::Key_Right);
    QCOMPARE(rows(f.grid).size(), 8);
    QTest::keyClick(&f.grid, Qt::Key_Return);
    QCOMPARE(rows(f.grid).size(), 6);
    QTest::keyClick(&f.grid, Qt::Key_Space);
    QCOMPARE(rows(f.grid).size(), 8);
    // Down from a group row reaches its first row and moves the dataset there.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    QCOMPARE(f.ds.integer("n"), qint64(1));
}

void TestGridGroups::aMoveIntoAClosedGroupOpensIt()
{
    TestShop shop;
    Fixture f(shop);
    f.grid.groupBy("k");
    DatasetModel* m = f.grid.datasetModel();
    m->setGroupExpanded(3, false);
    f.ds.moveTo(4); // the row n = 3, inside group b
    QVERIFY(m->isGroupExpanded(3));
    QCOMPARE(f.grid.currentIndex().row(), 5);
}

void TestGridGroups::headerClickSortsWithinGroups()
{
    TestShop shop;
    Fixture f(shop);
    f.grid.groupBy("k");
    f.grid.sortByColumn(1, Qt::DescendingOrder);
    // The group shows the value of its first row.
    QCOMPARE(rows(f.grid),
             QStringList({"[類：a（2 筆）]", "4", "2", "[類：B（2 筆）]", "3", "1", "[類：c（1 筆）]", "5"}));
    QCOMPARE(f.grid.horizontalHeader()->sortIndicatorSection(), 1);
}

void TestGridGroups::panelTakesADroppedHeaderAndItsChipUngroups()
{
    TestShop shop;
    Fixture f(shop);
    GridGroupPanel* panel = f.grid.groupPanel();
    QVERIFY(panel && f.grid.isGroupPanelVisible());
    QVERIFY(panel->geometry().bottom() < f.grid.horizontalHeader()->geometry().top());
    QCOMPARE(panel->shownGroup(), QString());

    QMimeData mime;
    mime.setData(GridGroupPanel::mimeType(), "w");
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &drop);
    QCOMPARE(f.grid.groupField(), QString("w"));
    QCOMPARE(panel->shownGroup(), QString("w"));
    QCOMPARE(rows(f.grid),
             QStringList({"[w：x（3 筆）]", "1", "3", "5", "[w：y（1 筆）]", "2", "[w：z（1 筆）]", "4"}));

    panel->findChild<QToolButton*>("groupChip")->click();
    QCOMPARE(f.grid.groupField(), QString());
    QCOMPARE(f.grid.datasetModel()->rowCount(), 5);
    QCOMPARE(panel->shownGroup(), QString());
}

void TestGridGroups::groupTextStartsAfterTheFixedBand()
{
    TestShop shop;
    Fixture f(shop, true);
    f.grid.groupBy("k");
    DatasetModel* m = f.grid.datasetModel();
    QCOMPARE(m->groupTextColumn(), 1);
    QCOMPARE(m->displayText(0, 0), QString("▼"));
    QCOMPARE(f.grid.columnSpan(0, 1), 2);
    QCOMPARE(f.grid.columnSpan(1, 1), 1);
}

void TestGridGroups::aLongListGroupsOnItsGroupingColumnAlone()
{
    TestShop shop;
    shop.db().execScript("CREATE TABLE L (k TEXT, n INTEGER);"
                         "WITH RECURSIVE i(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM i WHERE x < 2999) "
                         "INSERT INTO L SELECT printf('g%02d', x % 30), x FROM i;");
    Dataset ds(shop.db());
    ds.setSql("SELECT k, n FROM L ORDER BY k, n");
    ds.open();
    DBGrid grid;
    grid.addColumn("k", "類");
    grid.addColumn("n");
    grid.setDataset(&ds);
    grid.resize(500, 400);
    grid.show();
    grid.groupBy("k");
    QCoreApplication::processEvents();
    DatasetModel* m = grid.datasetModel();
    QCOMPARE(m->groupCount(), 30);
    QCOMPARE(m->rowCount(), 3030);
    QCOMPARE(m->displayText(0, m->groupTextColumn()).mid(2), QStringLiteral("類：g00（100 筆）"));
    QCOMPARE(m->displayText(2, m->columnOf("n")), QStringLiteral("30"));
    QVERIFY(!ds.allRowsRead()); // the screen and the groups, not every row

    // The end of the list is read as it is reached.
    ds.last();
    QCoreApplication::processEvents();
    QCOMPARE(m->displayText(m->rowCount() - 1, m->columnOf("n")), QStringLiteral("2999"));
    QCOMPARE(m->displayText(m->rowCount() - 101, m->groupTextColumn()).mid(2), QStringLiteral("類：g29（100 筆）"));
    QVERIFY(ds.allRowsRead());
}

QTEST_MAIN(TestGridGroups)
#include "test_grid_groups.moc"
