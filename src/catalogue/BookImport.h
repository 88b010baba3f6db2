// Books brought in from a sheet: the fields a file may fill, by the captions of book
// registration and of the book list, and the checks of book registration for each row.
#pragma once

#include "core/DataImport.h"

namespace BookImport {

const DataImport::Kind& kind();

} // namespace BookImport
