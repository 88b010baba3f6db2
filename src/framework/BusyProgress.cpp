#include "framework/BusyProgress.h"

#include "db/SlowWork.h"
#include "framework/UFDlg_ProcBar.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QThread>

namespace BusyProgress {

namespace {

QElapsedTimer g_busy;    // since the main thread last took up its events
qint64 g_lastShown = -1; // when the bar last moved, on that clock
bool g_ours = false;     // the dialog on screen is this one's

// The program is inside a statement here, where no event may be taken up: another window's
// handler could run a statement of its own on the same connection. So the dialog is laid out and
// painted at once, as if the window system had already told it that it shows (until it does, the
// picture is lost, and the next beat paints it again).
void drawNow(TFDlg_ProcBar& dialog)
{
    dialog.setAttribute(Qt::WA_Mapped);
    if (dialog.layout())
        dialog.layout()->activate();
    dialog.repaint();
}

void beat()
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return; // a copy or a check on a thread of its own
    const qint64 busy = g_busy.elapsed();
    if (busy < 1000 || (g_lastShown >= 0 && busy - g_lastShown < 100))
        return;
    if (!g_ours && FDlg_ProcBar)
        return; // the window shows its own progress
    g_lastShown = busy;
    g_ours = true;
    // From 10 at one second on towards 95, never reaching the end while the work goes on.
    const int percent = int(95 - 85 * 1000 / busy);
    TFDlg_ProcBar::showProgress(quint8(percent));
    if (FDlg_ProcBar)
        drawNow(*FDlg_ProcBar);
}

void idle()
{
    g_lastShown = -1;
    if (!g_ours)
        return;
    g_ours = false;
    if (FDlg_ProcBar)
        FDlg_ProcBar->close();
}

} // namespace

void install()
{
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    QObject::connect(events, &QAbstractEventDispatcher::awake, [] { g_busy.restart(); });
    QObject::connect(events, &QAbstractEventDispatcher::aboutToBlock, &idle);
    g_busy.start();
    SlowWork::setBeat(&beat);
}

} // namespace BusyProgress
