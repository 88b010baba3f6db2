// The text of printed PDF files, so that a search or a copy finds what was printed.
// Qt's PDF writer maps each glyph back to the lowest code point the font gives it, and the CJK font
// gives one glyph to an ideograph and to the radical that looks like it (日 and ⽇ U+2F47, 民 and
// ⺠ U+2EA0): a reader then finds radicals where ideographs were printed. The file's ToUnicode maps
// are rewritten to name the ideographs.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QPrinter;

namespace PdfText {

// For a font family: each character Qt would name for a glyph it shares with a likelier one, and
// that one (a radical → its ideograph, 〜 → ～, ‒ → –); Kangxi radicals by their compatibility mapping.
const QHash<char16_t, char16_t>& sharedGlyphs(const QString& family);

// The PDF with the ToUnicode maps of its fonts rewritten; the same bytes when there is nothing to
// rewrite or the file is not laid out as Qt writes it.
QByteArray fixed(const QByteArray& pdf);

// Rewrites the file in place; false when it cannot be read or written.
bool fixFile(const QString& path);

// Called once a painter on `printer` has ended: fixes the file when the printer wrote a PDF.
void afterPrint(const QPrinter* printer);

} // namespace PdfText
