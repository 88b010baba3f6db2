// The customer ranking over a period by one of five measures, optionally narrowed by
// a search on one customer field; never the shop's own account.
#pragma once

#include "db/Database.h"

#include <QDate>

namespace SpendingRanking {

enum class Measure { Points, Rentals, Fines, Unreturned, PaidIn };
enum class Field { Name, Code, IdNumber, Phone };

// What the choice shows for the measure, and the caption of its column.
QString measureText(Measure m);
QString measureCaption(Measure m);

struct Query {
    QString sql;
    Params params;
};

// SUM1 (the measure) and the customer's columns, largest first. The period runs from the first
// day's midnight to the midnight after the last day. A value narrows by the field: the telephone
// or mobile number starts with it ("電話"), the other fields contain it; a quote, "%" or "_" in it
// matches itself. Closed accounts only when asked.
Query statement(Measure m, Field f, const QString& value, bool includeClosed, const QDate& from, const QDate& to);

} // namespace SpendingRanking
