// `bookrental --copy SOURCE TARGET`: copies a shop file into an empty database on a server, or a
// server's shop into a new file, without a display, printing its progress. Exit status 0 when
// copied, 2 when nothing was copied.
#pragma once

// True when the arguments ask for a copy; `status` is then the exit status.
bool runCopyCommand(int argc, char** argv, int* status);
