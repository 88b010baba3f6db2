// The customer analysis charts' data: a customer's loans per class at one level of the class
// tree (the pies), and the customer's loans and spending per day (the period analysis).
#pragma once

#include "db/Database.h"

#include <QString>

#include <vector>

namespace GuestCharts {

struct Slice {
    QString className;
    int loans = 0;
};
// The loans of the customer whose book's class number has at least `level` digits and whose
// first `level` digits are the number of a class node, per node name.
std::vector<Slice> classSlices(Database& db, const QString& guestCode, int level);
// The slices of several levels at once, from one pass over the customer's loans: a customer with
// tens of thousands of loans (the shop's own account) is read once rather than once per pie.
std::vector<std::vector<Slice>> classPies(Database& db, const QString& guestCode, const std::vector<int>& levels);

struct LoanDay {
    QString day; // 2004-03-05
    int loans = 0, overdue = 0, inStore = 0;
};
// Per day of lending: the loans, those with an overdue fine, the in-store readings.
std::vector<LoanDay> loansPerDay(Database& db, const QString& guestCode);

struct CostDay {
    QString day;
    qint64 cash = 0;   // cash paid in, refunds counting negative
    qint64 pieces = 0; // the absolute account changes
};
std::vector<CostDay> spendingPerDay(Database& db, const QString& guestCode);

} // namespace GuestCharts
