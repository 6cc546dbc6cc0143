/*
 * Single-pass helpers for short UTF-16 texts. One is a case-sensitive containment test handed to
 * CharSearch. The other copies a text with a-z upper-cased and reports whether every unit is below
 * U+0080.
 */
#include "websearch/ShortText.h"

#include "components/CharSearch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ShortText {

bool contains(QStringView text, QStringView needle)
{
    const qsizetype size = needle.size();
    if (size == 0)
        return true;
    return CharSearch::contains(text.utf16(), text.size(), needle.utf16(), size);
}

bool upperAscii(QStringView text, char16_t *out)
{
    const char16_t *from = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    // The OR of every unit read. Since 0x80 is a single bit and higher units set a higher bit, the
    // final "any < 0x80" holds only when no unit reached U+0080.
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
    // The vector loop ORs into seen instead of any. Here any becomes 0x80 when some lane had a bit
    // from 0x80 up, so the tail loop and the last test see that too.
    const __m128i high = _mm_and_si128(seen, _mm_set1_epi16(short(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF)
        any = 0x80;
#endif
    for (; i < size; ++i) {
        const char16_t c = from[i];
        any |= c;
        // char16_t(c - 'a') wraps for units below 'a', so only 'a'..'z' give less than 26. For 'q'
        // it gives 16 and the unit becomes 'Q'. For '@' it wraps to 0xFFDF, and '@' stays as it
        // is.
        out[i] = char16_t(c - (char16_t(c - u'a') < 26 ? 32 : 0));
    }
    return any < 0x80;
}

} // namespace ShortText
