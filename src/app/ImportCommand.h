// `bookrental --import books|customers FILE SHOP`: brings books or customers in from a CSV or
// .xlsx file without a display, all rows or none, and prints the counts and the refused rows.
// Exit status 0 when every row was accepted, 1 when rows were refused (nothing is written),
// 2 when the file or the shop could not be used.
#pragma once

// True when the arguments ask for an import; `status` is then the exit status.
bool runImportCommand(int argc, char** argv, int* status);
