// A shop on a database server as the program meets it at start: the clerk is asked for a password
// that libpq's own means did not give, and before an empty database becomes a shop; and the shop is
// held for this program alone while its connection lives, as a shop file is.
#pragma once

class Database;

namespace ServerShop {

// From now on the clerk answers the server's questions in dialogs.
void askTheClerk();

// Holds the shop of `db` for this program. False when another program has it: the clerk was told.
bool holdForThisProgram(Database& db);

} // namespace ServerShop
