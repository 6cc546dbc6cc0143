#pragma once

#include <QtAlgorithms>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Case-sensitive search of a needle in a text, one byte or one UTF-16 unit a character, for
// the list texts and the link classification: both ask it millions of times of short
// texts, so it is one pass with no allocation.
namespace CharSearch {

#if defined(__SSE2__)
// A byte or UTF-16 unit known only at run time, in every lane of a vector. Built through a
// 32-bit pattern: from _mm_set1_epi8/epi16 GCC stores the narrow value to the stack and
// reads it back four bytes wide, a failed store forward that stalled every call (a find
// over a million list items makes a million calls).
template<typename Char>
inline __m128i repeatedInLanes(Char c)
{
    static_assert(sizeof(Char) == 1 || sizeof(Char) == 2);
    constexpr uint32_t kRepeat = sizeof(Char) == 1 ? 0x01010101u : 0x00010001u;
    return _mm_set1_epi32(int(uint32_t(std::make_unsigned_t<Char>(c)) * kRepeat));
}
#endif

// Whether `chars` holds `needle` (two characters or more). Candidates are the positions
// holding the needle's first character with its last character at the right distance;
// only they get the full comparison. On x86-64 16 (bytes) or 8 (UTF-16) positions are
// tested per step, which keeps a search through a million items to a few milliseconds
// whatever the needle's length (a skip table gains little on the short needles users type).
template<typename Char>
inline bool containsByEnds(const Char *chars, qsizetype size, const Char *needle,
                           qsizetype needleSize)
{
    const qsizetype span = needleSize - 1;
    const qsizetype starts = size - span;
    const Char first = needle[0];
    const Char last = needle[span];
    const Char *middle = needle + 1;
    const size_t middleBytes = size_t(span - 1) * sizeof(Char);
    qsizetype at = 0;
#if defined(__SSE2__)
    constexpr qsizetype kLanes = 16 / qsizetype(sizeof(Char));
    const __m128i firsts = repeatedInLanes(first);
    const __m128i lasts = repeatedInLanes(last);
    // Tests kLanes positions from `from` on.
    const auto holdsFrom = [&](qsizetype from) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + from));
        const __m128i tails
            = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + from + span));
        __m128i hits;
        if constexpr (sizeof(Char) == 1)
            hits = _mm_and_si128(_mm_cmpeq_epi8(heads, firsts), _mm_cmpeq_epi8(tails, lasts));
        else
            hits = _mm_and_si128(_mm_cmpeq_epi16(heads, firsts), _mm_cmpeq_epi16(tails, lasts));
        // One mask bit per byte: sizeof(Char) bits per lane.
        uint mask = uint(_mm_movemask_epi8(hits));
        while (mask != 0) {
            const qsizetype lane = qCountTrailingZeroBits(mask) / qsizetype(sizeof(Char));
            if (std::memcmp(chars + from + lane + 1, middle, middleBytes) == 0)
                return true;
            mask &= mask - 1;
            if constexpr (sizeof(Char) == 2)
                mask &= mask - 1;
        }
        return false;
    };
    for (; at + kLanes <= starts; at += kLanes) {
        if (holdsFrom(at))
            return true;
    }
    // The rest as one more step that overlaps the last (testing a position twice does no
    // harm), not one position at a time: for a short needle in a list text that was most
    // of the work.
    if (at < starts && starts >= kLanes)
        return holdsFrom(starts - kLanes);
#endif
    for (; at < starts; ++at) {
        if (chars[at] == first && chars[at + span] == last
            && std::memcmp(chars + at + 1, middle, middleBytes) == 0)
            return true;
    }
    return false;
}

// Whether `chars` holds `needle` (one character or more).
template<typename Char>
inline bool contains(const Char *chars, qsizetype size, const Char *needle, qsizetype needleSize)
{
    if (needleSize == 1)
        return std::find(chars, chars + size, needle[0]) != chars + size;
    return size >= needleSize && containsByEnds(chars, size, needle, needleSize);
}

} // namespace CharSearch
