// The caption each column of the shop's tables carries in the windows, so that a
// refused value is told in the clerk's words ("外借次數", not "Guest.RentNo").
#pragma once

#include <QString>

namespace Schema {

// The caption of `table`.`column` (names compared without regard to case), without the
// trailing colon of a form label; the column's own name when no window shows it.
QString caption(const QString& table, const QString& column);

} // namespace Schema
