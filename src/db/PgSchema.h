// The shop's tables on a PostgreSQL server: the same tables, columns, refusals and indexes as the
// file's, in the server's types, with the functions the program's statements call.
#pragma once

#include <QStringList>

class Database;

namespace PgSchema {

// The CREATE statements of the server's tables, indexes and functions.
QString ddl();
// True when the server's database holds no table at all (a new shop can be made in it).
bool isEmpty(Database& db);
// Creates every table, index and function in an empty database (with no starter rows).
void create(Database& db);
// Empty when the database holds every table and column of ours; otherwise what is missing.
QStringList missing(Database& db);
// Brings a database made by an earlier version up to date: columns, indexes, functions.
void upgrade(Database& db);

} // namespace PgSchema
