// A shop on a database server as the program meets it at start: the clerk is asked for a password
// that libpq's own means did not give, and before an empty database becomes a shop; and the counter
// is held for this program alone while its connection lives, as a shop file is.
#pragma once

class Database;
class QString;

namespace ServerShop {

// From now on the clerk answers the server's questions in dialogs.
void askTheClerk();

// Holds counter `counter` of the shop of `db` for this program, which the other programs on the
// server then know by that name. False when another program is that counter: the clerk was told.
bool holdForThisCounter(Database& db, const QString& counter);

} // namespace ServerShop
