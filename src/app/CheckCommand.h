// `bookrental --check [FILE]`: checks a shop file without a display and prints
// the findings; exit status 0 when all holds, 1 with faults, 2 when the file
// could not be checked.
#pragma once

// True when the arguments ask for the check; `status` is then the exit status.
bool runCheckCommand(int argc, char** argv, int* status);
