#include "websearch/ShortText.h"

#include "components/SimdRepeat.h"

#include <QtAlgorithms>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ShortText {

bool contains(QStringView text, QStringView needle)
{
    const qsizetype size = needle.size();
    if (size == 0)
        return true;
    if (size > text.size())
        return false;
    const char16_t *hay = text.utf16();
    const char16_t *word = needle.utf16();
    // Candidates hold the needle's first unit with its last one at the right distance;
    // only they are compared in full.
    const qsizetype span = size - 1;
    const qsizetype starts = text.size() - span;
    const size_t middleBytes = span > 1 ? size_t(span - 1) * sizeof(char16_t) : 0;
    const auto middleEqual = [&](qsizetype at) {
        return middleBytes == 0 || std::memcmp(hay + at + 1, word + 1, middleBytes) == 0;
    };
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i firsts = repeatedInLanes(word[0]);
    const __m128i lasts = repeatedInLanes(word[span]);
    for (; at + 8 <= starts; at += 8) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + at + span));
        uint mask = uint(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts))));
        while (mask != 0) {
            if (middleEqual(at + qCountTrailingZeroBits(mask) / 2))
                return true;
            mask &= mask - 1; // two mask bits a unit
            mask &= mask - 1;
        }
    }
#endif
    for (; at < starts; ++at) {
        if (hay[at] == word[0] && hay[at + span] == word[span] && middleEqual(at))
            return true;
    }
    return false;
}

bool upperAscii(QStringView text, char16_t *out)
{
    const char16_t *from = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    char16_t any = 0;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi16(short(u'a'));
    const __m128i twentyFive = _mm_set1_epi16(25);
    const __m128i caseBit = _mm_set1_epi16(32);
    const __m128i zero = _mm_setzero_si128();
    __m128i seen = zero;
    for (; i + 8 <= size; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        seen = _mm_or_si128(seen, c);
        // c - 'a' <= 25, unsigned: a lower-case letter.
        const __m128i lower = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, a), twentyFive), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_sub_epi16(c, _mm_and_si128(lower, caseBit)));
    }
    const __m128i high = _mm_and_si128(seen, _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF)
        any = 0x80;
#endif
    for (; i < size; ++i) {
        const char16_t c = from[i];
        any |= c;
        out[i] = char16_t(c - (char16_t(c - u'a') < 26 ? 32 : 0));
    }
    return any < 0x80;
}

} // namespace ShortText
