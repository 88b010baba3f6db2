// Customers brought in from a sheet: the fields a file may fill, by the captions of customer
// registration and of the customer list, and the checks of registration for each row.
#pragma once

#include "core/DataImport.h"

namespace GuestImport {

const DataImport::Kind& kind();

} // namespace GuestImport
