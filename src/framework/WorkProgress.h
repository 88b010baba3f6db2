// The progress dialog around one piece of work that may take more than a second (a chart of
// every book, a ranking of many years): shown at the start, advanced by the steps, gone at the end.
#pragma once

#include <QtGlobal>

class WorkProgress {
public:
    // Shows the progress dialog at `start` per cent, at once.
    explicit WorkProgress(bool shown = true, quint8 start = 10);
    // Closes the dialog, also when the work failed.
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Moves the bar on (below 100: the dialog closes only when the work is done).
    void step(quint8 percent);

private:
    bool m_shown;
};
