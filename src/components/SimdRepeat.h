#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <type_traits>

// A byte or UTF-16 unit known only at run time, in every lane of a vector. Built through a
// 32-bit pattern: from _mm_set1_epi8/epi16 GCC stores the narrow value to the stack and
// reads it back four bytes wide, a failed store forward that stalled every call of the
// short text searches (a find over a million list items makes a million calls).
template<typename Char>
inline __m128i repeatedInLanes(Char c)
{
    static_assert(sizeof(Char) == 1 || sizeof(Char) == 2);
    constexpr uint32_t kRepeat = sizeof(Char) == 1 ? 0x01010101u : 0x00010001u;
    return _mm_set1_epi32(int(uint32_t(std::make_unsigned_t<Char>(c)) * kRepeat));
}
#endif
