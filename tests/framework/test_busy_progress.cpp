// The progress dialog of a program busy for over a second: shown on the engine's beats after the
// first second, gone when the program waits again; a window's own progress is left as it is.
#include "db/SlowWork.h"
#include "framework/BusyProgress.h"
#include "framework/UFDlg_ProcBar.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

class TestBusyProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { BusyProgress::install(); }
    void shownAfterASecondAndGoneWhenIdle_data();
    void shownAfterASecondAndGoneWhenIdle();
};

void TestBusyProgress::shownAfterASecondAndGoneWhenIdle_data()
{
    QTest::addColumn<bool>("ownProgress"); // the busy window shows its own progress at 30
    QTest::newRow("a long statement") << false;
    QTest::newRow("a window with its own progress") << true;
}

void TestBusyProgress::shownAfterASecondAndGoneWhenIdle()
{
    QFETCH(bool, ownProgress);
    bool shownEarly = true;
    int position = -1;
    // One command of the event loop that beats for 1.3 s, as a long statement does.
    QTimer::singleShot(0, [&] {
        if (ownProgress)
            TFDlg_ProcBar::showProgress(30);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 800)
            SlowWork::beat();
        shownEarly = FDlg_ProcBar && FDlg_ProcBar->position() != 30;
        while (clock.elapsed() < 1300)
            SlowWork::beat();
        position = FDlg_ProcBar && FDlg_ProcBar->isVisible() ? FDlg_ProcBar->position() : -1;
    });
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(!shownEarly);
    if (ownProgress) {
        QCOMPARE(position, 30);
        QVERIFY(FDlg_ProcBar); // still the window's own, until the window is done with it
        FDlg_ProcBar->close();
    } else {
        QVERIFY2(position >= 10 && position < 95, qPrintable(QString::number(position)));
        QVERIFY(!FDlg_ProcBar); // closed once the program waited again
    }
}

QTEST_MAIN(TestBusyProgress)
#include "test_busy_progress.moc"
