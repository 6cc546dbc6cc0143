#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Bytes from files and pages that are UTF-8 today and were a single-byte code page once.
namespace Utf8Text {

// The text when the bytes are valid UTF-8 (a sequence cut off at the end is not), else
// nothing.
std::optional<QString> decode(QByteArrayView bytes);

// UTF-8 when valid, else one character per byte (Latin-1), so nothing is ever lost.
QString decodeOrLatin1(QByteArrayView bytes);

} // namespace Utf8Text
