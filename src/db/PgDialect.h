// The program writes its statements once, in the shop file's dialect; on a PostgreSQL server each
// text is rewritten here before it is prepared, so the differences between the two engines live
// in this one place (with the functions the server database gets in PgSchema):
// - :Name parameters become $1, $2 … (a name used twice is one parameter);
// - table, column and alias names are quoted in the case they are declared in, so the server's
//   result columns carry the same names as the file's (the server folds bare names to lower case);
// - SQLite's scalar min()/max() of two or more values become least()/greatest(), ifnull()
//   becomes coalesce(), "==" becomes "=", COLLATE NOCASE goes (text compares without regard to
//   case on the server through its column type), BEGIN IMMEDIATE becomes BEGIN.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace PgDialect {

struct Translated {
    QByteArray text;   // the server's statement, UTF-8
    QStringList names; // the parameter names, lower case, in the order of $1, $2 …
};

Translated translate(const QString& sql);

// The name as the shop's tables declare it ("guest_code" → "Guest_CODE"); empty when it is none of theirs.
QString declaredName(const QString& name);

} // namespace PgDialect
