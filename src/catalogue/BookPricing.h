// Re-pricing books from the price tiers, and the checks of the tier and loan-period rows.
//
// A tier covers the books whose list price lies in its band (both ends included) and whose
// class number, written in decimal, begins with the tier's class code (no code: every book).
// Written-off books and the shop's own row are re-priced like any other.
#pragma once

#include "db/Dataset.h"

#include <QSet>

#include <functional>

namespace BookPricing {

// Called now and then while a re-pricing runs (about every 50 ms), so a window can keep its
// progress display moving; it must not use the database.
using Tick = std::function<void()>;

// Writes the chosen tier's five prices into every book it covers, in one statement of one
// transaction; returns how many books were re-priced.
int repriceByTier(Database& db, qint64 tierNo, const Tick& tick = {});
// The same for every tier. A book that several tiers cover takes the tier with the longest
// class code, and among those the lowest NO.
int repriceAll(Database& db, const Tick& tick = {});

// The text of the statement, for the benchmark (tierNo bound as :ANO when `single`).
QString repriceSql(bool single);

// Before a tier is saved: the five prices are written into 16-bit columns of the books, so a
// price they cannot hold is refused there, naming the column (Abort after the message).
void checkTierBeforePost(Dataset& tier);
// Before a loan-period rule is saved: a name longer than its column holds is refused.
void checkRuleBeforePost(Dataset& rule);

// A band or rule to be marked: its start lies above its end.
bool isInverted(const QVariant& start, const QVariant& end);

// The loan-period rules (NO) whose band of book counts overlaps another rule of the same class.
QSet<qint64> overlappingRules(Database& db);

} // namespace BookPricing
