// The program's command line: what each argument list asks for, and the real
// program answering --help, --version, an unknown option and --check without a
// display and without leaving any file behind.
#include "app/CommandLine.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using CommandLine::Action;

namespace {

QString program()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bookrental"));
}

struct Run {
    int status;
    QString out, err;
};

// Starts the program in `cwd` with every display variable removed, so a passing answer shows the
// command needs no display. Waits at most 60 seconds for it to finish.
Run run(const QStringList& args, const QString& cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // none of these needs a display
    p.setProcessEnvironment(env);
    p.start(program(), args);
    // Closing stdin gives the program end of input at once, so a read from it cannot hold the run
    // until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("timed out")};
    // A crash maps to -2, so it can never match an expected status of 0 or 2. Both output streams
    // are decoded as UTF-8 because the expected texts are Chinese.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Lists every entry, hidden ones included, sorted by name. Any leftover lock, journal, side file
// or backup folder therefore breaks the comparison with the expected list.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void answersWithoutAFile_data();
    void answersWithoutAFile();
    void checkLeavesNothingBeside();
};

// Each row gives the arguments after the program name, the expected action, the shop path and the
// counter. In refused rows the shop is whatever was set before parsing stopped. For example, "two
// files" keeps a.mdb, while "an empty counter" keeps BookDB.mdb even though a.mdb follows.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("counter");
    const QString byDefault = QStringLiteral("BookDB.mdb");
    QTest::newRow("nothing") << QStringList{} << int(Action::Run) << byDefault << "";
    QTest::newRow("a shop file") << QStringList{"店.mdb"} << int(Action::Run) << "店.mdb" << "";
    QTest::newRow("check, default file") << QStringList{"--check"} << int(Action::Check) << byDefault << "";
    QTest::newRow("check a file") << QStringList{"--check", "a.mdb"} << int(Action::Check) << "a.mdb" << "";
    QTest::newRow("file before check") << QStringList{"a.mdb", "--check"} << int(Action::Check) << "a.mdb" << "";
    QTest::newRow("help") << QStringList{"--help"} << int(Action::Help) << byDefault << "";
    QTest::newRow("help, short") << QStringList{"-h"} << int(Action::Help) << byDefault << "";
    QTest::newRow("help wins over a file") << QStringList{"a.mdb", "--help"} << int(Action::Help) << "a.mdb" << "";
    QTest::newRow("version") << QStringList{"--version"} << int(Action::Version) << byDefault << "";
    QTest::newRow("a file named like an option") << QStringList{"--", "-x.mdb"} << int(Action::Run) << "-x.mdb" << "";
    // Qt's options that take a value consume the next argument, so "offscreen" is not counted as a
    // second file. Without that value, the "-platform" row below is refused.
    QTest::newRow("Qt's own options pass") << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "a.mdb"}
                                           << int(Action::Run) << "a.mdb" << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << int(Action::Refuse) << byDefault << "";
    QTest::newRow("unknown short option") << QStringList{"-x"} << int(Action::Refuse) << byDefault << "";
    QTest::newRow("two files") << QStringList{"a.mdb", "b.mdb"} << int(Action::Refuse) << "a.mdb" << "";
    QTest::newRow("an empty name") << QStringList{""} << int(Action::Refuse) << byDefault << "";
    QTest::newRow("a counter") << QStringList{"--counter", "二號櫃", "a.mdb"} << int(Action::Run) << "a.mdb"
                               << "二號櫃";
    QTest::newRow("a counter, one word") << QStringList{"--counter=前台"} << int(Action::Run) << byDefault << "前台";
    QTest::newRow("a counter without its name") << QStringList{"--counter"} << int(Action::Refuse) << byDefault << "";
    QTest::newRow("an empty counter") << QStringList{"--counter=", "a.mdb"} << int(Action::Refuse) << byDefault << "";
    // A name of 51 characters is refused. Its expected counter is filled in, but `parse()`
    // compares counters only on rows that are not refused.
    QTest::newRow("a counter too long") << QStringList{"--counter", QString(51, u'櫃')} << int(Action::Refuse)
                                        << byDefault << QString(51, u'櫃');
    QTest::newRow("Qt option without its value") << QStringList{"-platform"} << int(Action::Refuse) << byDefault << "";
}

// Adds "bookrental" as the first argument, the way a real command line arrives. The error text
// must be empty exactly when the action is not Refuse.
void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QString, shop);
    QFETCH(QString, counter);
    const CommandLine::Options o = CommandLine::parse(QStringList{QStringLiteral("bookrental")} + args);
    QCOMPARE(int(o.action), action);
    QCOMPARE(o.shopPath, shop);
    if (action != int(Action::Refuse))
        QCOMPARE(o.counter, counter);
    QCOMPARE(o.error.isEmpty(), action != int(Action::Refuse));
}

void TestCommandLine::answersWithoutAFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Expected texts are matched with `contains`, so an empty expectation such as "" for stderr
    // accepts any output. Unknown options must exit with status 2 and write their complaint and
    // the usage text to stderr.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "bookrental --check [資料檔]" << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "租書系統 1." << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "" << "不認得的選項：--frobnicate\n用法：";
    QTest::newRow("unknown option and a file") << QStringList{"-q", "店.mdb"} << 2 << "" << "不認得的選項：-q";
}

void TestCommandLine::answersWithoutAFile()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // A missing build fails here with the path it looked for, rather than as a confusing status
    // mismatch.
    QVERIFY2(QFileInfo::exists(program()), qPrintable(program()));
    QTemporaryDir cwd;
    const Run r = run(args, cwd.path());
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(out), qPrintable(r.out));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(filesIn(cwd.path()), QStringList{}); // no shop, no lock, no backups
}

// A shop holding one unsettled rental is copied into an empty folder. The --check run must report
// the rental as information, exit 0, and leave only the shop file there.
void TestCommandLine::checkLeavesNothingBeside()
{
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("BookDB.mdb"));
    {
        // A program killed mid-visit: a rental scanned and written, never settled.
        TestShop s;
        s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 100);
        s.addBook(QStringLiteral("B1"), QStringLiteral("書一"), 1);
        s.db().exec(QStringLiteral("INSERT INTO Rent_Back (Guest_CODE, Book_Code, RDate, New, piece, flgRet, "
                                   "InStudy, Bstate) VALUES ('G1', 'B1', now(), '否', 10, 0, 0, 'Ret')"));
        // Truncating the write-ahead log moves every row into the main file. Without it, the
        // rental could stay in the log, which `QFile::copy` does not take along.
        s.db().execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        QVERIFY(QFile::copy(s.path(), shop));
    }
    // Proves the folder held only the shop before the check, so any later extra file came from the
    // check itself.
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("BookDB.mdb")});
    const Run r = run({QStringLiteral("--check"), shop}, dir.path());
    QVERIFY2(r.status == 0, qPrintable(r.out + r.err)); // information is not a fault
    // The unsettled rental must appear in the output as a reference line with a count of 1.
    QVERIFY2(r.out.contains(QStringLiteral("【參考】未結帳的租書（下次啟動時清除）：1 筆")), qPrintable(r.out));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("BookDB.mdb")});
}

// Runs without a GUI application object, because none of these tests opens a window.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
