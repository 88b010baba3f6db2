// Kills at random moments: a child process works the desk (visits with returns,
// fines, renewals, compensations, rentals, readings, cash amounts) and takes
// payments and refunds on a shop file, and is killed with SIGKILL after a seeded
// random time. After each kill the file is opened through the program's start-up
// and must pass the shop check, and every customer's balance must still be their
// starting balance plus their journal.
//
//   app_test_crash                       30 kills, a random seed (printed)
//   app_test_crash --kills 300 --seed 7  more kills, or one run again
#include "core/ShopCheck.h"
#include "customers/Payments.h"
#include "desk/DeskSession.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

int g_kills = 30;
quint32 g_seed = 0;

const QDateTime kStart(QDate(2026, 1, 5), QTime(10, 0));

QString guestCode(int i)
{
    return QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0'));
}
QString bookCode(int i)
{
    return QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
}
constexpr int kGuests = 12;
constexpr int kBooks = 40;

// Answers every question of the desk and the pay rules: the child has no clerk.
class YesToAll : public PromptHandler {
public:
    Answer show(const QString&, const QString&, const QString&, Buttons b) override
    {
        return b == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    QString askPassword(const QString&) override { return Prompts::kCancel; }
    PasswordChange askPasswordChange(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

// The child: works the desk until it is killed. `round` moves its clock past the earlier rounds',
// so loans fall due and fines are charged.
int runChild(const QString& path, quint32 seed, int round)
{
    YesToAll answers;
    Prompts::setHandler(&answers);
    QRandomGenerator rng(seed);
    QDateTime now = kStart.addDays(qint64(round) * 2);
    Clock::set(now);
    TCustomerData data(path);
    TDMMain dm;
    Tcommand cmd;
    DeskSession desk(data.dADOConnection1());
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    auto anyLine = [&] { return desk.lines().size() > 1 ? 1 + int(rng.bounded(quint32(desk.lines().size() - 1))) : 0; };
    auto book = [&] { return bookCode(int(rng.bounded(kBooks))); };
    for (;;) {
        now = now.addSecs(600 + rng.bounded(3 * 3600));
        Clock::set(now);
        const quint32 what = rng.bounded(10);
        const QString guest = guestCode(1 + int(rng.bounded(kGuests)));
        if (what < 6) { // a visit
            desk.SubmitInput(guest);
            for (int steps = 1 + int(rng.bounded(6)); steps > 0; --steps) {
                switch (rng.bounded(8)) {
                case 0:
                case 1:
                case 2:
                    desk.SubmitInput(book()); // a rental, or the return of a book out
                    break;
                case 3:
                    desk.ToggleLine(anyLine());
                    break;
                case 4:
                    desk.Action6(anyLine()); // renew
                    break;
                case 5:
                    if (rng.bounded(3) == 0)
                        desk.Action9(anyLine()); // compensate
                    break;
                case 6: // the customer reads in the shop
                    desk.Action4();
                    desk.SubmitInput(book());
                    desk.Action4();
                    break;
                default:
                    break;
                }
            }
            if (rng.bounded(6) == 0)
                desk.ResetDesk();
            else
                desk.SubmitInput(QString()); // settle
            if (desk.mode() != DeskSession::ModeWaiting)
                desk.ResetDesk();
        } else if (what == 6) { // walk-in reading and a cash amount
            desk.Action4();
            desk.SubmitInput(book());
            desk.Action4();
            desk.SubmitInput(QString::number(10 + rng.bounded(90)));
            desk.ResetDesk();
        } else if (what < 9) { // a payment
            Payments::SetPayCustomer(guest);
            const int paid = 100 * (1 + int(rng.bounded(10)));
            Payments::CommitPayment(paid, paid + paid / 10, Payments::dutyCode());
        } else { // a refund
            Payments::SetPayCustomer(guest);
            Payments::refund(1 + rng.bounded(50), Payments::dutyCode());
        }
    }
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killsLeaveAConsistentShop();
};

void TestCrash::killsLeaveAConsistentShop()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BookDB.mdb"));
    QHash<QString, qint64> start; // every customer's balance before any journal row
    {
        Clock::set(kStart);
        TCustomerData data(path);
        Database& db = data.dADOConnection1();
        Transaction tx(db);
        for (int i = 1; i <= kGuests; ++i) {
            start.insert(guestCode(i), 50 * i);
            db.exec(QStringLiteral("INSERT INTO Guest (GuestCode, Name, SEX, Leave_Mon, Lim_Comic, Lim_Fiction, "
                                   "Lim_Magazine, Lim_CD, Lim_OTH, Lim_New, Come_Date) "
                                   "VALUES (:c, :n, 'n', :b, 5, 5, 5, 5, 5, 5, today())"),
                    {{"c", guestCode(i)}, {"n", QStringLiteral("客%1").arg(i)}, {"b", 50 * i}});
        }
        for (int i = 0; i < kBooks; ++i)
            db.exec(QStringLiteral("INSERT INTO BookDetail (Code, Name, Vol, Class_Num, Money, Number, Cost_New, "
                                   "Cost_Old, Cost_In, Over_New, Over_Old) "
                                   "VALUES (:c, :n, '1', :k, 100, 3, 10, 10, 5, 5, 5)"),
                    {{"c", bookCode(i)}, {"n", QStringLiteral("書%1").arg(i)}, {"k", 1 + i % 5}});
        tx.commit();
        Clock::reset();
    }

    const quint32 seed = g_seed ? g_seed : QRandomGenerator::global()->generate();
    qInfo("seed %u, %d kills", seed, g_kills);
    QRandomGenerator rng(seed);
    qint64 loans = 0, journal = 0;
    for (int k = 0; k < g_kills; ++k) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--child"), path, QString::number(rng.generate()), QString::number(k)});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY2(child.waitForReadyRead(10000), "the child did not start");
        QTest::qSleep(int(5 + rng.bounded(400)));
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(10000));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, "the child ended on its own");

        // The program's start-up on the file, then the check and the ledger.
        PromptRecorder prompts;
        TCustomerData data(path);
        TDMMain dm;
        Tcommand cmd;
        DeskSession desk(data.dADOConnection1());
        Database& db = data.dADOConnection1();
        const ShopCheck::Report r = ShopCheck::run(db);
        QVERIFY2(r.ok(), qPrintable(QStringLiteral("kill %1 (seed %2):\n%3").arg(k).arg(seed).arg(r.text())));
        Statement st(db, QStringLiteral("SELECT g.GuestCode, g.Leave_Mon, (SELECT IFNULL(SUM(c.piece), 0) FROM "
                                        "GuestCost c WHERE c.Guest_CODE = g.GuestCode) FROM Guest g "
                                        "WHERE g.GuestCode <> 'A001'"));
        st.bind({});
        while (st.step()) {
            const QString code = st.value(0).toString();
            QVERIFY2(st.value(1).toLongLong() == start.value(code) + st.value(2).toLongLong(),
                     qPrintable(QStringLiteral("kill %1 (seed %2): %3 holds %4, started with %5, journal %6")
                                    .arg(k)
                                    .arg(seed)
                                    .arg(code, st.value(1).toString())
                                    .arg(start.value(code))
                                    .arg(st.value(2).toString())));
        }
        loans = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back")).toLongLong();
        journal = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GuestCost")).toLongLong();
        if (k == g_kills - 1)
            qInfo(
                "journal rows by kind: %s",
                qPrintable(db.scalar(QStringLiteral("SELECT group_concat(m || ' ' || n, ', ') FROM (SELECT Mode AS m, "
                                                    "COUNT(*) AS n FROM GuestCost GROUP BY Mode)"))
                               .toString()));
    }
    qInfo("%d kills, 0 inconsistent; the file holds %lld loans and %lld journal rows", g_kills, loans, journal);
    QVERIFY(journal > 0);
}

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), quint32(std::strtoul(argv[3], nullptr, 10)),
                        std::atoi(argv[4]));
    }
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--kills") == 0)
            g_kills = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0)
            g_seed = quint32(std::strtoul(argv[++i], nullptr, 10));
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    QCoreApplication app(n, args.data());
    TestCrash t;
    return QTest::qExec(&t, n, args.data());
}

#include "test_crash.moc"
