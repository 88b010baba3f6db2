// The program writes its statements once, in the shop file's dialect; on a PostgreSQL server each
// text is rewritten here before it is prepared, so the differences between the two engines live
// in this one place (with the functions the server database gets in PgSchema):
// - table, column and alias names are quoted in the case they are declared in, so the server's
//   result columns carry the same names as the file's (the server folds bare names to lower case);
// - what the file's dialect says otherwise is said the server's way (see translate()).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace PgDialect {

struct Translated {
    QByteArray text;   // the server's statement, UTF-8
    QStringList names; // the parameter names, lower case, in the order of $1, $2 …
};

// - :Name parameters become $1, $2 …, one for each place a name is used;
// - min()/max() of two or more values become min_of()/max_of() (NULL when a value is), ifnull()
//   coalesce(), "==" "=",
//   "a IS b" IS NOT DISTINCT FROM, GLOB a regular expression, CAST(x AS INTEGER) integer_of(x)
//   (the file's reading of a text as a number), CROSS JOIN … ON an inner join, COLLATE BINARY a
//   cast to text, BEGIN IMMEDIATE plain BEGIN, "WHERE 1" WHERE TRUE;
// - END is a column where it closes no CASE; an unnamed subquery gets a name; a CREATE TABLE gets
//   the row id every table of the file has, and its whole numbers are 64 bits wide;
// - each term of an ORDER BY puts NULL where the file does (first going up, last going down),
//   but for the keys that never hold it.
Translated translate(const QString& sql);

// The name as the shop's tables declare it ("guest_code" → "Guest_CODE"); empty when it is none of theirs.
QString declaredName(const QString& name);

} // namespace PgDialect
