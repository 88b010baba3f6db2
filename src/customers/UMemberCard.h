// The member card of a customer: the shop's title, the customer's name and the customer code
// as a barcode, on a card-sized page or a sheet of labels, through the print preview.
#pragma once

#include "core/Labels.h"

class QWidget;

namespace MemberCard {

Label card(const QString& code, const QString& name);
void preview(const QString& code, const QString& name, QWidget* parent);

} // namespace MemberCard
