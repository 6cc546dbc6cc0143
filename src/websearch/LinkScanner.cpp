#include "websearch/LinkScanner.h"

#include "components/Utf8Text.h"

#include <QtAlgorithms>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline char lower(char c)
{
    return char(c | 0x20);
}

bool isHref(const char *at)
{
    return lower(at[0]) == 'h' && lower(at[1]) == 'r' && lower(at[2]) == 'e' && lower(at[3]) == 'f';
}

// First "HREF" in any letter case at or after `at`, or -1. Pages are mostly text without
// one, so 16 bytes a step are tested for an "h" (c | 0x20 is 'h' only for 'h' and 'H').
qsizetype findHref(const char *data, qsizetype size, qsizetype at)
{
    if (at < 0)
        at = 0;
#if defined(__SSE2__)
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i h = _mm_set1_epi8('h');
    for (; at + 16 <= size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        uint mask = uint(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, caseBit), h)));
        while (mask != 0) {
            const qsizetype i = at + qCountTrailingZeroBits(mask);
            if (i + 4 <= size && isHref(data + i))
                return i;
            mask &= mask - 1;
        }
    }
#endif
    for (qsizetype i = at; i + 4 <= size; ++i) {
        if (isHref(data + i))
            return i;
    }
    return -1;
}

bool isAscii(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    unsigned char high = 0;
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16)
        seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i)));
    high = _mm_movemask_epi8(seen) != 0 ? 0x80 : 0;
#endif
    for (; i < size; ++i)
        high |= static_cast<unsigned char>(data[i]);
    return high < 0x80;
}

// Puts the bytes into `out` as text, UTF-8 when valid, else byte for byte. Link and anchor
// texts are nearly always ASCII, which both readings turn into the same characters: those
// are widened into the memory `out` already has, so a scan that hands out its texts and
// gets them back allocates nothing per anchor.
void decodeInto(QByteArrayView bytes, QString &out)
{
    if (!isAscii(bytes)) {
        out = Utf8Text::decodeOrLatin1(bytes);
        return;
    }
    const char *from = bytes.data();
    const qsizetype size = bytes.size();
    if (out.size() != size)
        out.resize(size);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i + 8), _mm_unpackhi_epi8(chunk, zero));
    }
#endif
    for (; i < size; ++i)
        to[i] = char16_t(static_cast<unsigned char>(from[i]));
}

// First "</A>" in any letter case at or after `at`, or -1.
qsizetype findEndAnchor(const char *data, qsizetype size, qsizetype at)
{
    while (at + 4 <= size) {
        const void *open = std::memchr(data + at, '<', size_t(size - at - 3));
        if (!open)
            return -1;
        const qsizetype i = static_cast<const char *>(open) - data;
        if (data[i + 1] == '/' && lower(data[i + 2]) == 'a' && data[i + 3] == '>')
            return i;
        at = i + 1;
    }
    return -1;
}

qsizetype findByte(const char *data, qsizetype size, qsizetype at, char byte)
{
    if (at >= size)
        return -1;
    const void *hit = std::memchr(data + at, byte, size_t(size - at));
    return hit ? static_cast<const char *>(hit) - data : -1;
}

qsizetype needleLength(int needle)
{
    return needle == 0 || needle == 3 ? 4 : 1;
}

} // namespace

void LinkScanner::reset()
{
    m_buffer.clear();
    m_pos = 0;
    m_bytesRead = 0;
    m_skipEquals = -1;
    for (Finder &finder : m_finders)
        finder = Finder();
}

void LinkScanner::append(QByteArrayView piece)
{
    m_buffer.append(piece);
}

qsizetype LinkScanner::search(Needle needle, qsizetype start) const
{
    const char *data = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    switch (needle) {
    case Needle::Href:
        return findHref(data, size, start);
    case Needle::Equals:
        return findByte(data, size, start, '=');
    case Needle::Greater:
        return findByte(data, size, start, '>');
    case Needle::EndAnchor:
        return findEndAnchor(data, size, start);
    }
    return -1;
}

qsizetype LinkScanner::find(Needle needle, qsizetype start)
{
    Finder &f = m_finders[int(needle)];
    if (start >= f.from && f.hit >= start)
        return f.hit;
    qsizetype from = start;
    // Nothing was found up to `searched` last time: only the new bytes (and the few
    // before them that could begin a match) need reading.
    if (start >= f.from && f.hit < 0)
        from = std::max(start, f.searched - needleLength(int(needle)) + 1);
    f.from = start;
    f.hit = search(needle, from);
    f.searched = m_buffer.size();
    const qsizetype readTo = f.hit >= 0 ? f.hit + needleLength(int(needle)) : m_buffer.size();
    m_bytesRead += std::max<qsizetype>(0, readTo - from);
    return f.hit;
}

bool LinkScanner::nextAnchor(Anchor &anchor)
{
    const qsizetype href = find(Needle::Href, m_pos);
    if (href < 0)
        return false;
    m_pos = href;
    const qsizetype equals = find(Needle::Equals, href + 4);
    if (equals < 0)
        return false;
    qsizetype linkStart = m_skipEquals == equals ? m_skipEnd : equals + 1;
    const char *data = m_buffer.constData();
    const qsizetype skipFrom = linkStart;
    while (linkStart < m_buffer.size() && (data[linkStart] == '"' || data[linkStart] == ' '))
        ++linkStart;
    m_bytesRead += linkStart - skipFrom;
    m_skipEquals = equals;
    m_skipEnd = linkStart;
    const qsizetype greater = find(Needle::Greater, linkStart);
    if (greater < 0)
        return false;
    const qsizetype end = find(Needle::EndAnchor, greater + 1);
    if (end < 0)
        return false;
    anchor.equals = equals;
    anchor.linkStart = linkStart;
    anchor.linkEnd = greater;
    anchor.textEnd = end;
    return true;
}

void LinkScanner::emitAnchor(const Anchor &anchor)
{
    const char *data = m_buffer.constData();
    qsizetype first = anchor.linkStart;
    qsizetype last = anchor.linkEnd; // one past the end
    const QByteArrayView raw(data + first, last - first);
    if (raw.contains(' ') || raw.contains('"')) {
        while (last > first && (data[last - 1] == ' ' || data[last - 1] == '"'))
            --last;
    }
    while (first < last && (data[first] == '"' || data[first] == '\''))
        ++first;
    while (last > first && (data[last - 1] == '"' || data[last - 1] == '\''))
        --last;
    decodeInto(QByteArrayView(data + first, last - first), m_link);

    const qsizetype textStart = anchor.linkEnd + 1;
    const qsizetype textSize = std::min(anchor.textEnd - textStart, kMaxText);
    decodeInto(QByteArrayView(data + textStart, textSize), m_text);
}

void LinkScanner::compact()
{
    // Dropping the scanned text costs a copy of the rest; do it once the scanned part
    // outweighs the rest, so every byte is moved a bounded number of times.
    if (m_pos < 64 * 1024 || m_pos < m_buffer.size() / 2)
        return;
    const qsizetype shift = m_pos;
    m_buffer.remove(0, shift);
    m_pos = 0;
    if (m_skipEquals >= shift) {
        m_skipEquals -= shift;
        m_skipEnd -= shift;
    } else {
        m_skipEquals = -1;
    }
    for (Finder &f : m_finders) {
        if (f.from < shift || (f.hit >= 0 && f.hit < shift)) {
            f = Finder(); // what it knew lies in the dropped text: search afresh
            continue;
        }
        f.from -= shift;
        f.hit = f.hit >= 0 ? f.hit - shift : -1;
        f.searched -= shift;
    }
}
