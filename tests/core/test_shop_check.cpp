// The check of a shop file: each kind of fault in a small shop that has it, the
// balances listed for information only, files it cannot check, and the exit
// status of `bookrental --check`.
#include "app/CheckCommand.h"
#include "core/ShopCheck.h"
#include "support/TestShop.h"

#include <sqlite3.h>

#include <QFile>
#include <QTest>

class TestShopCheck : public QObject {
    Q_OBJECT
private slots:
    void findsEachFault_data();
    void findsEachFault();
    void findsABrokenIndex();
    void cannotCheck_data();
    void cannotCheck();
    void commandLineStatus();
    void stopsWhenAsked();
};

namespace {

// A consistent shop: a customer whose balance is their journal, a book out on a settled loan
// with its charge journaled, a returned loan, a cash amount row and a walk-in reading.
void fillConsistent(TestShop& s)
{
    s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 90);
    s.addBook(QStringLiteral("B1"), QStringLiteral("書一"), 1);
    s.addBook(QStringLiteral("B2"), QStringLiteral("書二"), 2);
    const qint64 id = s.addLoan(QStringLiteral("G1"), QStringLiteral("b1"), 1, 1); // barcode case differs
    auto journal = [&](const QString& guest, const QString& mode, const QString& tran, int piece) {
        s.db().exec(QStringLiteral("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, Tran_CODE, worker, CostDate) "
                                   "VALUES (:g, :m, 0, :p, :t, '6475', now())"),
                    {{"g", guest}, {"m", mode}, {"p", piece}, {"t", tran}});
    };
    journal(QStringLiteral("G1"), QStringLiteral("I"), QStringLiteral("0"), 100);
    journal(QStringLiteral("G1"), QStringLiteral("DR"), QString::number(id), -10);
    s.db().exec(
        QStringLiteral("INSERT INTO Rent_Back (Guest_CODE, Book_Code, RDate, BDate, New, piece, flgRet, InStudy, "
                       "Bstate) VALUES ('G1', 'B2', now(), now(), '否', 10, 1, 0, 'BCK')"));
    s.db().exec(QStringLiteral("INSERT INTO Rent_Back (Book_Code, Vol, RDate, BDate, New, piece, flgRet, InStudy) "
                               "VALUES ('金額', '0', now(), now(), '否', 50, 1, 1)"));
    s.db().exec(
        QStringLiteral("INSERT INTO Rent_Back (Guest_CODE, Book_Code, RDate, BDate, New, piece, flgRet, InStudy, "
                       "Bstate) VALUES ('A001', 'B2', now(), now(), '否', 10, 1, 1, 'IN')"));
    journal(QStringLiteral("A001"), QStringLiteral("IN"), QString::number(s.db().lastInsertId()), -10);
}

const ShopCheck::Finding* findingOf(const ShopCheck::Report& r, const QString& title)
{
    for (const ShopCheck::Finding& f : r.findings)
        if (f.title == title)
            return &f;
    return nullptr;
}

} // namespace

void TestShopCheck::findsEachFault_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("title"); // empty: nothing is found
    QTest::addColumn<bool>("isFault");
    QTest::addColumn<QString>("row");

    QTest::newRow("consistent") << QString() << QString() << false << QString();
    QTest::newRow("copies on loan too high")
        << "UPDATE BookDetail SET RetNum = 3 WHERE Code = 'B1'"
        << "書的出借本數與未還的借閱不符" << true << "書 B1：出借本數 3，未還的借閱 1 筆";
    QTest::newRow("copies on loan with no loan")
        << "UPDATE BookDetail SET RetNum = 1 WHERE Code = 'B2'"
        << "書的出借本數與未還的借閱不符" << true << "書 B2：出借本數 1，未還的借閱 0 筆";
    QTest::newRow("loan of an unknown customer") << "UPDATE Rent_Back SET Guest_CODE = 'NOBODY' WHERE Bstate = 'BCK'"
                                                 << "借閱記錄的客戶不存在" << true << "借閱 2：客戶 NOBODY";
    QTest::newRow("loan of an unknown book") << "UPDATE Rent_Back SET Book_Code = 'GONE' WHERE Bstate = 'BCK'"
                                             << "借閱記錄的書不存在" << true << "借閱 2：書 GONE";
    QTest::newRow("journal of an unknown customer")
        << "INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, Tran_CODE, worker, CostDate) "
           "VALUES ('NOBODY', 'I', 0, 0, '0', '6475', now())"
        << "帳目的客戶不存在" << true << "帳目 4（I）：客戶 NOBODY";
    QTest::newRow("desk charge without its loan")
        << "DELETE FROM Rent_Back WHERE idno = 1; UPDATE BookDetail SET RetNum = 0 WHERE Code = 'B1'"
        << "櫃台帳目的借閱記錄不存在" << true << "帳目 2（DR，客戶 G1）：借閱 1";
    QTest::newRow("desk charge naming no loan")
        << "UPDATE GuestCost SET Tran_CODE = 'x' WHERE Mode = 'IN'"
        << "櫃台帳目的借閱記錄不存在" << true << "帳目 3（IN，客戶 A001）：借閱 x";
    QTest::newRow("pending rental of a killed program, for information")
        << "INSERT INTO Rent_Back (Guest_CODE, Book_Code, RDate, New, piece, flgRet, InStudy, Bstate) "
           "VALUES ('G1', 'B2', now(), '否', 10, 0, 0, 'Ret')"
        << "未結帳的租書（下次啟動時清除）" << false << "借閱 5：客戶 G1，書 B2";
    QTest::newRow("balance typed in, for information")
        << "UPDATE Guest SET Leave_Mon = 500 WHERE GuestCode = 'G1'"
        << "客戶的現存金額與帳目合計不同" << false << "客戶 G1：現存 500，帳目合計 90";
}

void TestShopCheck::findsEachFault()
{
    QFETCH(QString, fault);
    QFETCH(QString, title);
    QFETCH(bool, isFault);
    QFETCH(QString, row);
    TestShop s;
    fillConsistent(s);
    if (!fault.isEmpty())
        s.db().execScript(fault);
    const ShopCheck::Report r = ShopCheck::checkFile(s.path());
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    if (title.isEmpty()) {
        QVERIFY2(r.findings.empty(), qPrintable(r.text()));
        QVERIFY(r.ok());
        return;
    }
    QCOMPARE(int(r.findings.size()), 1);
    const ShopCheck::Finding* f = findingOf(r, title);
    QVERIFY2(f, qPrintable(r.text()));
    QCOMPARE(f->fault, isFault);
    QCOMPARE(f->count, 1);
    QCOMPARE(f->rows, QStringList{row});
    QCOMPARE(r.ok(), !isFault);
    QVERIFY(r.text().contains(row));
}

void TestShopCheck::findsABrokenIndex()
{
    SKIP_ON_SERVER();
    TestShop s;
    fillConsistent(s);
    // An index whose stored entries no longer match what its definition says.
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open(s.path().toUtf8().constData(), &raw), SQLITE_OK);
    QCOMPARE(sqlite3_exec(raw,
                          "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = 'CREATE INDEX "
                          "ix_GuestCost_guest ON GuestCost (Mode, CostDate)' WHERE name = 'ix_GuestCost_guest';",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(raw);
    const ShopCheck::Report r = ShopCheck::checkFile(s.path());
    const ShopCheck::Finding* f = findingOf(r, QStringLiteral("資料庫完整性檢查"));
    QVERIFY2(f, qPrintable(r.text()));
    QVERIFY(f->fault);
    QVERIFY(f->rows.join(QLatin1Char(' ')).contains(QStringLiteral("ix_GuestCost_guest")));
    QVERIFY(!r.ok());
}

void TestShopCheck::cannotCheck_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a database") << QByteArray(8192, 'x');
}

void TestShopCheck::cannotCheck()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.mdb"));
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const ShopCheck::Report r = ShopCheck::checkFile(path);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(!r.ok());
    QVERIFY(r.text().startsWith(QStringLiteral("無法檢查")));
    QCOMPARE(QFileInfo::exists(path), !content.isEmpty()); // nothing is created
}

void TestShopCheck::commandLineStatus()
{
    TestShop s;
    fillConsistent(s);
    QCOMPARE(runCheckCommand(s.path()), 0);
    s.db().exec(QStringLiteral("UPDATE BookDetail SET RetNum = 7"));
    QCOMPARE(runCheckCommand(s.path()), 1);
    QCOMPARE(runCheckCommand(s.path() + QStringLiteral(".none")), 2);
}

void TestShopCheck::stopsWhenAsked()
{
    SKIP_ON_SERVER();
    TestShop s;
    fillConsistent(s);
    std::atomic<bool> stop{true};
    const ShopCheck::Report r = ShopCheck::checkFile(s.path(), ShopCheck::kRowsListed, &stop);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(!r.ok());
    stop = false;
    QVERIFY(ShopCheck::checkFile(s.path(), ShopCheck::kRowsListed, &stop).ok());
}

QTEST_GUILESS_MAIN(TestShopCheck)
#include "test_shop_check.moc"
