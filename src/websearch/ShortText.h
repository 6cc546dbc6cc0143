#pragma once

#include <QStringView>

// The character work of the link classification on short texts (links and anchor texts,
// tens of characters): the classification asks a dozen questions of every link, so each
// one is a single pass, eight UTF-16 units a step where the processor has SSE2.
namespace ShortText {

// Whether `text` holds `needle`, letter case counting (an empty needle is always held).
bool contains(QStringView text, QStringView needle);

// Writes `text` into `out` (room for text.size() units) with a-z upper-cased and every
// other unit unchanged; false when the text has a unit from U+0080 on, whose upper case
// only the Unicode tables know.
bool upperAscii(QStringView text, char16_t *out);

} // namespace ShortText
