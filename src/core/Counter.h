// The counter this program works as. Its name goes with the pending rentals, the journal rows,
// the loans it closes and the hand-overs it writes. On a shop that several counters work at once
// (a server), the pending rentals, the on-duty employee, the shift and its drawer are each
// counter's own; a shop file has one counter at a time, so they stay the shop's.
#pragma once

#include <QString>
#include <QVariantMap>

namespace Counter {

// This computer's name: the counter's name when none is given.
QString defaultName();
// What is wrong with a counter's name (empty, too long, control characters); empty when it is good.
QString nameError(const QString& name);
inline constexpr int kMaxName = 50; // the size of the Counter columns

void set(const QString& name, bool shared);
QString name();
bool shared();

// " AND <column> = :Counter" on a shared shop, nothing on a file: what keeps a statement to this
// counter's rows. The parameter comes with params().
QString only(const QString& column);
// `p` with :Counter, this counter's name.
QVariantMap params(QVariantMap p = {});

} // namespace Counter
