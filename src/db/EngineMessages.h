// What an engine error means for the clerk: a refused value named by its field's
// caption with what the field holds, or what is wrong with the file, in Chinese,
// followed by the engine's own text for the record.
#pragma once

#include <QString>

namespace EngineMessages {

// The message for an engine result code `rc` (extended codes too) with the engine's text.
QString describe(int rc, const QString& engineText);

// True when the error is about the file or the disk (full, read-only, unreadable, damaged, busy),
// not about the statement or its values.
bool concernsTheFile(int rc);

// The question asked when another program keeps the file busy: go on waiting or give up.
QString busyQuestion(const QString& path);

} // namespace EngineMessages
