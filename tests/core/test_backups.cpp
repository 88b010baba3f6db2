// Copies of the shop: rotation by days and closings, a copy taken while a
// settlement writes, restoring a chosen copy (the current file kept), and the
// program's daily and closing copies.
#include "app/AutoBackup.h"
#include "app/UF90_Backup.h"
#include "app/UF90_Check.h"
#include "app/UF90_Restore.h"
#include "core/Backups.h"
#include "core/ShopCheck.h"
#include "support/TestShop.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

class TestBackups : public QObject {
    Q_OBJECT
private slots:
    void rotationKeepsTheNewestOfEachKind();
    void copyDuringASettlementIsItsSnapshot();
    void restoreOfAChosenCopyKeepsTheCurrentFile();
    void restoreRefusesABrokenCopy();
    void programTakesTheDayAndTheCloseCopies();
    void checkWindowListsTheFindings();
    void backupWindowWritesToTheChosenFolder();
};

namespace {

qint64 balanceIn(const QString& path, const QString& guest)
{
    Database db(path, Database::Open::ReadOnly);
    return db.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = :g"), {{"g", guest}}).toLongLong();
}

// One desk charge as the settlement books it: the customer's balance and the journal row together.
void charge(Database& db, const QString& guest, int amount)
{
    db.exec(QStringLiteral("UPDATE Guest SET Leave_Mon = Leave_Mon - :a WHERE GuestCode = :g"),
            {{"a", amount}, {"g", guest}});
    db.exec(QStringLiteral("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, Tran_CODE, worker, CostDate) "
                           "VALUES (:g, 'TH', 0, :p, '0', '6475', now())"),
            {{"g", guest}, {"p", -amount}});
}

int countOf(const std::vector<Backups::Entry>& all, Backups::Kind kind)
{
    return int(std::count_if(all.begin(), all.end(), [&](const Backups::Entry& e) { return e.kind == kind; }));
}

} // namespace

void TestBackups::rotationKeepsTheNewestOfEachKind()
{
    TestShop s;
    const QString folder = Backups::folderFor(s.path());
    const QDate first(2026, 1, 1);
    Clock::set(first.addDays(-1), QTime(9, 0));
    Backups::take(s.path(), Backups::Kind::Manual);
    for (int day = 0; day < 33; ++day) {
        Clock::set(first.addDays(day), QTime(9, 0));
        QVERIFY(!Backups::hasDaily(s.path(), Clock::today()));
        Backups::take(s.path(), Backups::Kind::Daily);
        QVERIFY(Backups::hasDaily(s.path(), Clock::today()));
        Clock::set(first.addDays(day), QTime(21, 0));
        Backups::take(s.path(), Backups::Kind::Closing);
        Backups::take(s.path(), Backups::Kind::Closing); // two closings in one second: both kept
    }
    const auto all = Backups::list(folder);
    QCOMPARE(countOf(all, Backups::Kind::Daily), Backups::kKeepDaily);
    QCOMPARE(countOf(all, Backups::Kind::Closing), Backups::kKeepClosing);
    QCOMPARE(countOf(all, Backups::Kind::Manual), 1); // never rotated
    QCOMPARE(all.front().moment, QDateTime(first.addDays(32), QTime(21, 0)));
    QVERIFY(all.front().path.endsWith(QStringLiteral("_close_2.mdb")));
    QVERIFY(Backups::hasDaily(s.path(), first.addDays(3)));
    QVERIFY(!Backups::hasDaily(s.path(), first.addDays(2)));
    // Files of other names in the folder are neither listed nor removed.
    QFile other(QDir(folder).filePath(QStringLiteral("notes.mdb")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // Another shop's copies in the same folder are its own: not this shop's day, never rotated by it.
    const QString otherShop = QFileInfo(s.path()).absoluteDir().filePath(QStringLiteral("othershop.mdb"));
    QFile otherCopy(QDir(folder).filePath(QStringLiteral("othershop_2025-12-01_090000_daily.mdb")));
    QVERIFY(otherCopy.open(QIODevice::WriteOnly));
    otherCopy.close();
    QVERIFY(Backups::hasDaily(otherShop, QDate(2025, 12, 1)));
    QVERIFY(!Backups::hasDaily(s.path(), QDate(2025, 12, 1)));
    Backups::rotate(s.path(), folder, Backups::Kind::Daily, 0);
    QCOMPARE(countOf(Backups::list(folder), Backups::Kind::Daily), 1);
    QVERIFY(other.exists());
    QVERIFY(otherCopy.exists());
}

void TestBackups::copyDuringASettlementIsItsSnapshot()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("甲"), 0);
    // Enough rows for a copy of many steps.
    Transaction fill(s.db());
    for (int i = 0; i < 400; ++i)
        s.addBook(QStringLiteral("B%1").arg(i), QStringLiteral("一本相當長的書名以便占滿頁面 %1").arg(i), 1);
    fill.commit();

    const QString dest = QDir(Backups::folderFor(s.path())).filePath(QStringLiteral("during.mdb"));
    QDir().mkpath(Backups::folderFor(s.path()));
    int steps = 0;
    std::unique_ptr<Transaction> settlement;
    Backups::copy(
        s.path(), dest,
        [&](qint64 done, qint64 total) {
            ++steps;
            if (steps == 1) { // the settlement begins while the copy runs ...
                settlement = std::make_unique<Transaction>(s.db());
                charge(s.db(), QStringLiteral("G1"), 30);
            } else if (steps == 3) { // ... and commits before it ends
                charge(s.db(), QStringLiteral("G1"), 20);
                settlement->commit();
            } else if (steps == 5) {
                charge(s.db(), QStringLiteral("G1"), 7); // a write on its own
            }
            return done <= total;
        },
        2);
    QVERIFY(steps > 5);
    QCOMPARE(balanceIn(s.path(), QStringLiteral("G1")), -57);
    // The copy is the shop as it stood when the copy began: consistent, none of the charges.
    const ShopCheck::Report r = ShopCheck::checkFile(dest);
    QVERIFY2(r.ok() && r.findings.empty(), qPrintable(r.text()));
    QCOMPARE(balanceIn(dest, QStringLiteral("G1")), 0);
    QCOMPARE(Backups::summarize(dest).books, 400);
    QVERIFY(!QFile::exists(dest + QStringLiteral(".part")));
    QVERIFY(!QFile::exists(dest + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(dest + QStringLiteral("-shm")));
}

void TestBackups::restoreOfAChosenCopyKeepsTheCurrentFile()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("甲"), 0);
    Clock::set(QDate(2026, 3, 8), QTime(9, 0));
    charge(s.db(), QStringLiteral("G1"), 10);
    Backups::take(s.path(), Backups::Kind::Daily); // -10
    Clock::set(QDate(2026, 3, 9), QTime(9, 0));
    charge(s.db(), QStringLiteral("G1"), 10);
    Backups::take(s.path(), Backups::Kind::Daily); // -20
    Clock::set(QDate(2026, 3, 10), QTime(9, 0));
    charge(s.db(), QStringLiteral("G1"), 10); // now -30
    // Another shop's copy in the same folder is not offered for this one.
    const QString folder = Backups::folderFor(s.path());
    QVERIFY(QFile::copy(Backups::list(folder).front().path, QDir(folder).filePath("othershop_2026-03-09_100000_daily.mdb")));

    TF90_Restore w;
    QCOMPARE(w.grdBackups->rowCount(), 2);
    QCOMPARE(w.grdBackups->item(0, 0)->text(), QStringLiteral("2026-03-09 09:00:00"));
    QCOMPARE(w.grdBackups->item(0, 1)->text(), QStringLiteral("每日"));
    QCOMPARE(w.grdBackups->item(0, 3)->text(), QStringLiteral("1"));
    QVERIFY(w.grdBackups->item(0, 6)->text().contains(QStringLiteral("G1")));

    w.grdBackups->selectRow(1); // the older one
    s.prompts.setNextAnswer(Answer::No);
    QVERIFY(!w.RestoreCurrent());
    QCOMPARE(s.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = 'G1'")).toLongLong(), -30);

    s.prompts.setNextAnswer(Answer::Yes);
    QVERIFY(w.RestoreCurrent());
    // The shop's own connection reads the restored content at once.
    QCOMPARE(s.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = 'G1'")).toLongLong(), -10);
    QCOMPARE(s.count(QStringLiteral("GuestCost")), 1);
    QCOMPARE(s.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QVERIFY(s.prompts.last().text.contains(QStringLiteral("請再啟動一次")));
    const auto all = Backups::list(Backups::folderFor(s.path()));
    QCOMPARE(countOf(all, Backups::Kind::BeforeRestore), 1);
    QCOMPARE(balanceIn(all.front().path, QStringLiteral("G1")), -30); // what was current is kept
    QVERIFY(s.prompts.drained());
}

void TestBackups::restoreRefusesABrokenCopy()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("甲"), 5);
    const QString copy = Backups::take(s.path(), Backups::Kind::Manual);
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(4096); // the whole second page
        f.write(QByteArray(4096, '\x5a'));
    }
    s.db().exec(QStringLiteral("UPDATE Guest SET Leave_Mon = 99 WHERE GuestCode = 'G1'"));
    try {
        Backups::restore(s.db(), copy);
        QFAIL("a broken copy was restored");
    } catch (const DbError& e) {
        QVERIFY(e.text().contains(QStringLiteral("不能還原")));
    }
    QCOMPARE(s.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = 'G1'")).toLongLong(), 99);
    QCOMPARE(countOf(Backups::list(Backups::folderFor(s.path())), Backups::Kind::BeforeRestore), 0);
    // Nor while a transaction is open.
    Transaction tx(s.db());
    QVERIFY_THROWS_EXCEPTION(DbError, Backups::restore(s.db(), Backups::take(s.path(), Backups::Kind::Manual)));
}

void TestBackups::programTakesTheDayAndTheCloseCopies()
{
    TestShop s;
    const QString folder = Backups::folderFor(s.path());
    {
        AutoBackup a(s.path());
        QSignalSpy done(&a, &AutoBackup::dailyFinished);
        a.startDaily();
        QVERIFY(done.wait(10000));
        QCOMPARE(done.front().front().toString(), QString());
        a.atClose();
    }
    {
        AutoBackup again(s.path()); // a second start the same day
        again.startDaily();
        QVERIFY(!again.running());
        again.atClose();
    }
    const auto all = Backups::list(folder);
    QCOMPARE(countOf(all, Backups::Kind::Daily), 1);
    QCOMPARE(countOf(all, Backups::Kind::Closing), 2);
    QVERIFY(s.prompts.shown().isEmpty());

    // A folder that cannot be made: said once, and the close goes on.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutoBackup blocked(s.path());
    blocked.atClose();
    QCOMPARE(s.prompts.shown().size(), 1);
    QVERIFY(s.prompts.last().text.contains(QStringLiteral("備份沒有完成")));
}

void TestBackups::checkWindowListsTheFindings()
{
    TestShop s;
    s.addBook(QStringLiteral("B1"), QStringLiteral("書一"), 1);
    s.db().exec(QStringLiteral("UPDATE BookDetail SET RetNum = 2"));
    TF90_Check w;
    QSignalSpy done(&w, &TF90_Check::checked);
    w.btnCheck->click();
    QVERIFY(done.wait(10000));
    QVERIFY(w.memFindings->toPlainText().contains(QStringLiteral("書 B1：出借本數 2，未還的借閱 0 筆")));
    QVERIFY(w.labResult->text().startsWith(QStringLiteral("發現 1 類錯誤")));
    QVERIFY(w.btnCheck->isEnabled());
}

void TestBackups::backupWindowWritesToTheChosenFolder()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("甲"), 5);
    QTemporaryDir stick;
    TF90_Backup w;
    QCOMPARE(QDir::fromNativeSeparators(w.edtFolder->text()), Backups::folderFor(s.path()));
    w.edtFolder->setText(stick.filePath(QStringLiteral("店")));
    const QString path = w.BackupNow();
    QVERIFY(path.startsWith(stick.filePath(QStringLiteral("店/BookDB_2026-03-10_100000_manual"))));
    QCOMPARE(Backups::summarize(path).customers, 1);
    QCOMPARE(s.prompts.last().kind, QStringLiteral("Inf"));
    // A folder that cannot be made: a clear message, no file.
    w.edtFolder->setText(s.path() + QStringLiteral("/x"));
    QVERIFY(w.BackupNow().isEmpty());
    QCOMPARE(s.prompts.last().kind, QStringLiteral("Err"));
    QVERIFY(s.prompts.last().text.contains(QStringLiteral("無法建立備份資料夾")));
}

QTEST_MAIN(TestBackups)
#include "test_backups.moc"
