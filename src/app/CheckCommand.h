// `bookrental --check [FILE]`: checks a shop file without a display and prints
// the findings; exit status 0 when all holds, 1 with faults, 2 when the file
// could not be checked.
#pragma once

#include <QString>

// Checks the file and prints the report; returns the exit status.
int runCheckCommand(const QString& path);
