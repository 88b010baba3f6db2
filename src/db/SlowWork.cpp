#include "db/SlowWork.h"

#include <sqlite3.h>

namespace SlowWork {

namespace {

std::function<void()>& theBeat()
{
    static std::function<void()> beat;
    return beat;
}

} // namespace

void setBeat(std::function<void()> beat)
{
    theBeat() = std::move(beat);
}

void beat()
{
    if (const auto& b = theBeat())
        b();
}

void listen(sqlite3* db)
{
    // Some 10,000 engine steps: a fraction of a millisecond, so that a short statement never beats.
    sqlite3_progress_handler(
        db, 10000,
        [](void*) {
            beat();
            return 0;
        },
        nullptr);
}

} // namespace SlowWork
