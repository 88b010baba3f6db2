// The progress dialog around a long piece of work.
#include "framework/WorkProgress.h"

#include "framework/UFDlg_ProcBar.h"

#include <algorithm>

WorkProgress::WorkProgress(bool shown, quint8 start) : m_shown(shown)
{
    if (m_shown)
        TFDlg_ProcBar::showProgress(std::min<quint8>(start, 99));
}

WorkProgress::~WorkProgress()
{
    // Done: the dialog goes without the pause of a plain 100, the window's result is waited for.
    if (m_shown && FDlg_ProcBar)
        FDlg_ProcBar->close();
}

void WorkProgress::step(quint8 percent)
{
    if (m_shown)
        TFDlg_ProcBar::showProgress(std::min<quint8>(percent, 99));
}
