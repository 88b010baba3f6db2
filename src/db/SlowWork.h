// A statement that runs long gives the program a beat every so often (about every tenth of a
// second on a server, every few thousand engine steps on a file), on the thread that runs it, so
// that a window whose statements take long can show that the program is working. The beat is the
// program's own to set; there is none until it does.
#pragma once

#include <functional>

struct sqlite3;

namespace SlowWork {

void setBeat(std::function<void()> beat);
// Called by the engines while a statement runs.
void beat();
// Makes the file's connection beat while its statements run (again, after a window of its own
// listened to it).
void listen(sqlite3* db);

} // namespace SlowWork
