#include "components/Utf8Text.h"

namespace Utf8Text {

std::optional<QString> decode(QByteArrayView bytes)
{
    // A sequence cut off at the end is invalid too: nothing waits for its rest.
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

QString decodeOrLatin1(QByteArrayView bytes)
{
    std::optional<QString> text = decode(bytes);
    return text ? std::move(*text) : QString::fromLatin1(bytes);
}

} // namespace Utf8Text
