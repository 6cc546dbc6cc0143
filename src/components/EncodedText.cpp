#include "components/EncodedText.h"

#include <zlib.h>

#if defined(__GNUC__) && defined(__x86_64__)
#define HAULWAVE_X86_64 1
#include <immintrin.h>
#endif

#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace EncodedText {

namespace {

using uchar = unsigned char;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (upper(text[i]) != upper(prefix[i]))
            return false;
    }
    return true;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && (isBlank(text[to - 1]) || text[to - 1] == '\r'))
        --to;
    return text.sliced(from, to - from);
}

// ---- Base64 alphabet: value 0..63, kNotBase64 for everything else ----

constexpr uchar kNotBase64 = 0x80;

constexpr std::array<uchar, 256> makeBase64Table()
{
    std::array<uchar, 256> table {};
    for (auto &v : table)
        v = kNotBase64;
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[uchar(alphabet[i])] = uchar(i);
    return table;
}

constexpr std::array<uchar, 256> kBase64 = makeBase64Table();

// ---- uuencode characters: 32..96 stand for six bits ("`" and blank both for 0) ----

constexpr uchar kNotUu = 0x80;

constexpr std::array<uchar, 256> makeUuTable()
{
    std::array<uchar, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 0x20 && c <= 0x60) ? uchar((c - 0x20) & 0x3f) : kNotUu;
    return table;
}

constexpr std::array<uchar, 256> kUu = makeUuTable();

// Puts one group's last `count` characters (2 or 3) out as the bytes they complete.
int flushPartialGroup(quint32 bits, int count, char *out)
{
    if (count == 2) {
        out[0] = char(bits >> 4);
        return 1;
    }
    if (count == 3) {
        out[0] = char(bits >> 10);
        out[1] = char(bits >> 2);
        return 2;
    }
    return 0;
}

// ---- yEnc ----

// What a byte of yEnc data asks for; anything else is data.
enum : uchar { YData = 0, YEscape = 1, YCr = 2, YLf = 3 };

constexpr std::array<uchar, 256> makeYencTable()
{
    std::array<uchar, 256> table {};
    table[uchar('=')] = YEscape;
    table[uchar('\r')] = YCr;
    table[uchar('\n')] = YLf;
    return table;
}

constexpr std::array<uchar, 256> kYenc = makeYencTable();

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

// High bit set in each byte of w equal to b, at least in the lowest such byte (a borrow can
// also mark bytes above a match, never below it: only the lowest mark is used).
inline quint64 bytesEqual(quint64 w, uchar b)
{
    const quint64 x = w ^ (kOnes * b);
    return (x - kOnes) & ~x & kHighs;
}

// Each byte minus 42 modulo 256, eight at once: with the high bit of every byte set first,
// no subtraction borrows from its neighbour.
inline quint64 minus42(quint64 w)
{
    return ((w | kHighs) - kOnes * 42) ^ (~w & kHighs);
}

#ifdef HAULWAVE_X86_64

// Both paths below are picked at run time, so the program runs on any x86-64 and uses
// what the processor has; elsewhere the portable code does all the work.
bool hasSsse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    return yes;
}

bool hasPclmul()
{
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}

// For each mask of eight lanes, the shuffle that packs the lanes whose bit is set to the
// front (0x80 clears the rest).
constexpr std::array<quint64, 256> makeCompactTable()
{
    std::array<quint64, 256> table {};
    for (unsigned mask = 0; mask < 256; ++mask) {
        quint64 shuffle = 0x8080808080808080ULL;
        int n = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if (mask >> lane & 1) {
                shuffle &= ~(0xffULL << (8 * n));
                shuffle |= quint64(lane) << (8 * n);
                ++n;
            }
        }
        table[mask] = shuffle;
    }
    return table;
}

alignas(64) constexpr std::array<quint64, 256> kCompact = makeCompactTable();

// Sixteen bytes at a time: the byte after "=" loses 64 more, "=", CR and LF are dropped and
// the rest packed together. A block holding anything this cannot do — "=" before "=", CR
// or LF, or a line that begins "=y" — ends the run, and the caller takes those bytes one
// by one. p[-1] must be readable and must not be an "=" that was itself escaped.
__attribute__((target("ssse3,popcnt"))) void decodeYencBlocks(
    const uchar *&from, const uchar *end, char *&to)
{
    const uchar *p = from;
    char *o = to;
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i y = _mm_set1_epi8('y');
    const __m128i k42 = _mm_set1_epi8(42);
    const __m128i k64 = _mm_set1_epi8(64);
    const __m128i k8 = _mm_set1_epi8(8);
    const auto load
        = [](const uchar *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    while (end - p >= 18) {
        const __m128i v = load(p);
        const __m128i isLf = _mm_cmpeq_epi8(v, lf);
        const __m128i drop
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, equals), isLf), _mm_cmpeq_epi8(v, cr));
        const __m128i escaped = _mm_cmpeq_epi8(load(p - 1), equals);
        const __m128i keyword = _mm_and_si128(isLf,
            _mm_and_si128(_mm_cmpeq_epi8(load(p + 1), equals), _mm_cmpeq_epi8(load(p + 2), y)));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_and_si128(escaped, drop), keyword)))
            break;
        const __m128i value = _mm_sub_epi8(_mm_sub_epi8(v, k42), _mm_and_si128(escaped, k64));
        const unsigned keep = ~unsigned(_mm_movemask_epi8(drop)) & 0xffff;
        const __m128i lowShuffle
            = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kCompact[keep & 0xff]));
        const __m128i highShuffle = _mm_add_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kCompact[keep >> 8])), k8);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(value, lowShuffle));
        o += _mm_popcnt_u32(keep & 0xff);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(value, highShuffle));
        o += _mm_popcnt_u32(keep >> 8);
        p += 16;
    }
    from = p;
    to = o;
}

// One fold: the 128 bits of x carried 512 (or 128) bits on by the constants k, onto data.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k, __m128i data)
{
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), data);
}

// CRC32 by carry-less multiplication, folding 64 bytes per step (the method of Intel's
// "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ", with the constants of the
// reflected polynomial 0xEDB88320). crc is the register without zlib's inversions; len is
// at least 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) quint32 crc32Folded(
    quint32 crc, const uchar *p, size_t len)
{
    const __m128i r2r1 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i r4r3 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i r5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    const auto load
        = [](const uchar *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    len -= 64;
    for (; len >= 64; p += 64, len -= 64) {
        x1 = fold(x1, r2r1, load(p));
        x2 = fold(x2, r2r1, load(p + 16));
        x3 = fold(x3, r2r1, load(p + 32));
        x4 = fold(x4, r2r1, load(p + 48));
    }
    x1 = fold(x1, r4r3, x2);
    x1 = fold(x1, r4r3, x3);
    x1 = fold(x1, r4r3, x4);
    for (; len >= 16; p += 16, len -= 16)
        x1 = fold(x1, r4r3, load(p));

    // 128 bits to 64, to 32, then Barrett's reduction to the remainder.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, r4r3, 0x10));
    __m128i high = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), r5, 0x00), high);
    high = x1;
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x00);
    return quint32(_mm_extract_epi32(_mm_xor_si128(x1, high), 1));
}

#endif

// Reads "key=" after a blank within text; the value runs to the next blank.
std::optional<QByteArrayView> keyValue(QByteArrayView text, QByteArrayView key)
{
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        const qsizetype equals = at + key.size();
        if (at == 0 || !isBlank(text[at - 1]) || equals >= text.size() || text[equals] != '=')
            continue;
        qsizetype end = equals + 1;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        return text.sliced(equals + 1, end - equals - 1);
    }
    return std::nullopt;
}

std::optional<qint64> decimal(std::optional<QByteArrayView> text)
{
    if (!text || text->isEmpty() || text->size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> smallNumber(std::optional<QByteArrayView> text)
{
    const auto value = decimal(text);
    if (!value || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

std::optional<quint32> hexCrc(std::optional<QByteArrayView> text)
{
    if (!text || text->isEmpty() || text->size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (char c : *text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (upper(c) >= 'A' && upper(c) <= 'F')
            digit = upper(c) - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | quint32(digit);
    }
    return value;
}

// The arguments of a keyword line ("=ybegin", "=ypart", "=yend"), with a blank before the
// first so keyValue finds it; nothing when the line is another one.
std::optional<QByteArrayView> keywordArguments(QByteArrayView line, QByteArrayView keyword)
{
    line = withoutCr(line);
    if (!line.startsWith(keyword))
        return std::nullopt;
    const QByteArrayView rest = line.sliced(keyword.size());
    if (!rest.isEmpty() && !isBlank(rest[0]))
        return std::nullopt; // "=ybegin2" or such: another keyword
    return rest;
}

} // namespace

quint32 crc32(QByteArrayView data, quint32 crc)
{
    const auto *p = reinterpret_cast<const uchar *>(data.data());
    size_t len = size_t(data.size());
#ifdef HAULWAVE_X86_64
    if (len >= 64 && hasPclmul()) {
        const size_t folded = len & ~size_t(15);
        crc = ~crc32Folded(~crc, p, folded);
        p += folded;
        len -= folded;
    }
#endif
    return quint32(::crc32_z(crc, p, len));
}

quint32 crc32Combine(quint32 crcA, quint32 crcB, qint64 lengthB)
{
    return quint32(::crc32_combine(crcA, crcB, z_off_t(lengthB)));
}

QByteArrayView withoutCr(QByteArrayView line)
{
    return (!line.isEmpty() && line.back() == '\r') ? line.chopped(1) : line;
}

// ---- uuencode ----

std::optional<UuBegin> parseUuBegin(QByteArrayView line)
{
    line = withoutCr(line);
    if (!startsWithNoCase(line, "begin") || line.size() < 6 || !isBlank(line[5]))
        return std::nullopt;
    qsizetype at = 6;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    const qsizetype modeAt = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '7')
        ++at;
    const qsizetype modeLength = at - modeAt;
    if (modeLength < 3 || modeLength > 4 || (at < line.size() && !isBlank(line[at])))
        return std::nullopt;
    UuBegin begin;
    begin.mode = line.sliced(modeAt, modeLength).toByteArray();
    begin.name = trimmed(line.sliced(at)).toByteArray();
    return begin;
}

bool isUuEnd(QByteArrayView line)
{
    const QByteArrayView text = trimmed(line);
    return text.size() == 3 && startsWithNoCase(text, "end");
}

int decodeUuLine(QByteArrayView line, char *out)
{
    line = withoutCr(line);
    if (line.isEmpty())
        return -1;
    const auto *s = reinterpret_cast<const uchar *>(line.data());
    if (kUu[s[0]] == kNotUu)
        return -1;
    const int length = kUu[s[0]];
    const qsizetype available = line.size() - 1;
    const qsizetype groups = (length + 2) / 3;
    const qsizetype expected = groups * 4;
    if (available + kUuLengthSlack < expected || available > expected + kUuLengthSlack)
        return -1;

    // One pass decodes and checks: a character out of range leaves its mark in `seen`.
    const uchar *in = s + 1;
    uchar seen = 0;
    for (qsizetype i = expected; i < available; ++i)
        seen |= kUu[in[i]];
    if (available >= expected) {
        for (qsizetype g = 0; g < groups; ++g, in += 4, out += 3) {
            const uchar a = kUu[in[0]], b = kUu[in[1]], c = kUu[in[2]], d = kUu[in[3]];
            seen |= a | b | c | d;
            const quint32 v = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | d;
            out[0] = char(v >> 16);
            out[1] = char(v >> 8);
            out[2] = char(v);
        }
    } else {
        // Characters the line lacks read as zero; nothing beyond the line is touched.
        for (qsizetype g = 0; g < groups; ++g, out += 3) {
            quint32 v = 0;
            for (qsizetype k = 0; k < 4; ++k) {
                const qsizetype i = g * 4 + k;
                const uchar six = i < available ? kUu[in[i]] : 0;
                seen |= six;
                v = v << 6 | (six & 0x3f);
            }
            out[0] = char(v >> 16);
            out[1] = char(v >> 8);
            out[2] = char(v);
        }
    }
    return (seen & kNotUu) ? -1 : length;
}

QByteArray decodeUuLine(QByteArrayView line, bool *isData)
{
    char buffer[kUuMaxLineBytes];
    const int n = decodeUuLine(line, buffer);
    if (isData)
        *isData = n >= 0;
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

// ---- Base64 ----

qsizetype decodeBase64(QByteArrayView chunk, Base64State &state, char *out)
{
    if (state.finished)
        return 0;
    char *o = out;
    quint32 bits = state.bits;
    int count = state.count;
    qint64 taken = 0;
    for (char ch : chunk) {
        const uchar v = kBase64[uchar(ch)];
        if (v != kNotBase64) {
            bits = bits << 6 | v;
            ++taken;
            if (++count == 4) {
                o[0] = char(bits >> 16);
                o[1] = char(bits >> 8);
                o[2] = char(bits);
                o += 3;
                count = 0;
                bits = 0;
            }
        } else if (ch == '=') {
            state.finished = true;
            if (count >= 2) {
                o += flushPartialGroup(bits, count, o);
                count = 0;
                bits = 0;
            }
            break;
        }
    }
    state.bits = bits;
    state.count = count;
    state.groups += taken;
    return o - out;
}

int finishBase64(Base64State &state, char *out)
{
    if (state.count == 1)
        return -1;
    const int n = flushPartialGroup(state.bits, state.count, out);
    state.count = 0;
    state.bits = 0;
    return n;
}

namespace {

// The characters of a data line between blanks and before its padding, and the number of
// "=" after them; nothing when it is no data line.
std::optional<std::pair<QByteArrayView, int>> base64LineBody(QByteArrayView line)
{
    QByteArrayView text = trimmed(line);
    int padding = 0;
    while (!text.isEmpty() && text.back() == '=') {
        text.chop(1);
        ++padding;
    }
    if (padding > 2 || (text.isEmpty() && padding == 0))
        return std::nullopt;
    uchar seen = 0;
    for (char c : text)
        seen |= kBase64[uchar(c)];
    if (seen & kNotBase64)
        return std::nullopt;
    return std::pair { text, padding };
}

} // namespace

bool isBase64Line(QByteArrayView line)
{
    return base64LineBody(line).has_value();
}

qsizetype decodeBase64Line(QByteArrayView line, Base64State &state, char *out)
{
    QByteArrayView text = trimmed(line);
    int padding = 0;
    while (!text.isEmpty() && text.back() == '=') {
        text.chop(1);
        ++padding;
    }
    if (padding > 2 || (text.isEmpty() && padding == 0))
        return -1;
    if (state.finished)
        return isBase64Line(line) ? 0 : -1;

    // One pass decodes and checks: a character outside the alphabet leaves its mark in
    // `seen`, and the state is only written back for a line that was all data.
    const auto *s = reinterpret_cast<const uchar *>(text.data());
    const uchar *end = s + text.size();
    char *o = out;
    quint32 bits = state.bits;
    int count = state.count;
    uchar seen = 0;
    // Finish a group the previous line left open, then four characters at a time.
    while (count != 0 && s < end) {
        const uchar v = kBase64[*s++];
        seen |= v;
        bits = bits << 6 | (v & 0x3f);
        if (++count == 4) {
            o[0] = char(bits >> 16);
            o[1] = char(bits >> 8);
            o[2] = char(bits);
            o += 3;
            count = 0;
            bits = 0;
        }
    }
    for (; end - s >= 4; s += 4, o += 3) {
        const uchar a = kBase64[s[0]], b = kBase64[s[1]], c = kBase64[s[2]], d = kBase64[s[3]];
        seen |= a | b | c | d;
        const quint32 v = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | d;
        o[0] = char(v >> 16);
        o[1] = char(v >> 8);
        o[2] = char(v);
    }
    while (s < end) {
        const uchar v = kBase64[*s++];
        seen |= v;
        bits = bits << 6 | (v & 0x3f);
        ++count;
    }
    if (seen & kNotBase64)
        return -1;
    if (padding > 0) {
        state.finished = true;
        if (count >= 2) {
            o += flushPartialGroup(bits, count, o);
            count = 0;
            bits = 0;
        }
    }
    state.bits = bits;
    state.count = count;
    state.groups += text.size();
    return o - out;
}

bool isBase64TransferEncoding(QByteArrayView headerLine)
{
    constexpr QByteArrayView name = "Content-Transfer-Encoding:";
    const QByteArrayView line = withoutCr(headerLine);
    if (!startsWithNoCase(line, name))
        return false;
    const QByteArrayView value = trimmed(line.sliced(name.size()));
    return value.size() == 6 && startsWithNoCase(value, "base64");
}

std::optional<QByteArray> mimeParameter(QByteArrayView headerLine, QByteArrayView name)
{
    const QByteArrayView line = withoutCr(headerLine);
    for (qsizetype at = 0; at + name.size() < line.size(); ++at) {
        if (line[at + name.size()] != '=' || !startsWithNoCase(line.sliced(at), name))
            continue;
        if (at > 0 && line[at - 1] != ';' && !isBlank(line[at - 1]))
            continue;
        qsizetype i = at + name.size() + 1;
        QByteArray value;
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                value += line[i];
            }
            return value;
        }
        while (i < line.size() && line[i] != ';' && !isBlank(line[i]))
            value += line[i++];
        return value;
    }
    return std::nullopt;
}

// ---- yEnc ----

std::optional<YencBegin> parseYbegin(QByteArrayView line)
{
    const auto arguments = keywordArguments(line, "=ybegin");
    if (!arguments)
        return std::nullopt;
    // The name comes last and may hold blanks and "x=" of its own: the other values are
    // read only before it.
    const QByteArrayView text = *arguments;
    qsizetype nameAt = -1;
    for (qsizetype from = 0; (nameAt = text.indexOf("name=", from)) >= 0; from = nameAt + 1) {
        if (nameAt > 0 && isBlank(text[nameAt - 1]))
            break;
    }
    if (nameAt < 0)
        return std::nullopt;
    const QByteArrayView head = text.first(nameAt);
    QByteArrayView name = trimmed(text.sliced(nameAt + 5));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.sliced(1, name.size() - 2);

    YencBegin begin;
    const auto size = decimal(keyValue(head, "size"));
    if (!size)
        return std::nullopt;
    begin.size = *size;
    begin.name = name.toByteArray();
    for (auto [key, field] : { std::pair { "part", &begin.part },
             std::pair { "total", &begin.total }, std::pair { "line", &begin.line } }) {
        if (const auto raw = keyValue(head, key)) {
            const auto value = smallNumber(raw);
            if (!value)
                return std::nullopt;
            *field = *value;
        }
    }
    return begin;
}

std::optional<YencPart> parseYpart(QByteArrayView line)
{
    const auto arguments = keywordArguments(line, "=ypart");
    if (!arguments)
        return std::nullopt;
    const auto begin = decimal(keyValue(*arguments, "begin"));
    const auto end = decimal(keyValue(*arguments, "end"));
    if (!begin || !end || *begin < 1 || *end < *begin)
        return std::nullopt;
    return YencPart { *begin, *end };
}

std::optional<YencEnd> parseYend(QByteArrayView line)
{
    const auto arguments = keywordArguments(line, "=yend");
    if (!arguments)
        return std::nullopt;
    const QByteArrayView spaced = *arguments;
    YencEnd end;
    const auto size = decimal(keyValue(spaced, "size"));
    if (!size)
        return std::nullopt;
    end.size = *size;
    if (const auto raw = keyValue(spaced, "part")) {
        const auto part = smallNumber(raw);
        if (!part)
            return std::nullopt;
        end.part = *part;
    }
    for (auto [key, field] :
        { std::pair { "pcrc32", &end.partCrc }, std::pair { "crc32", &end.fileCrc } }) {
        if (const auto raw = keyValue(spaced, key)) {
            const auto crc = hexCrc(raw);
            if (!crc)
                return std::nullopt;
            *field = *crc;
        }
    }
    return end;
}

YencStep decodeYenc(QByteArrayView chunk, YencState &state, char *out, bool endOfInput)
{
    const auto *p = reinterpret_cast<const uchar *>(chunk.data());
    const uchar *const begin = p;
    const uchar *const end = p + chunk.size();
    char *o = out;
    YencStep step;

    while (p < end) {
        if (state.lineStart) {
            if (*p == '=') {
                if (end - p < 2) {
                    if (!endOfInput)
                        break; // "=" alone so far: it may become "=y"
                } else if (p[1] == 'y') {
                    step.atKeyword = true;
                    break;
                }
            }
            state.lineStart = false;
        }
        if (state.escape) {
            const uchar c = *p++;
            if (c == '\n')
                state.lineStart = true;
            else if (c != '\r') {
                *o++ = char(c - 42 - 64);
                state.escape = false;
            }
            continue;
        }
#ifdef HAULWAVE_X86_64
        if (p > begin && p[-1] != '=' && end - p >= 18 && hasSsse3()) {
            const uchar *was = p;
            decodeYencBlocks(p, end, o);
            if (p != was) {
                state.lineStart = p[-1] == '\n';
                state.escape = p[-1] == '=';
                continue;
            }
        }
#endif

        // The run up to the next CR, LF or "=", eight bytes at a time: all eight are stored,
        // only those before the first special byte count.
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8) {
                quint64 w;
                std::memcpy(&w, p, 8);
                const quint64 special
                    = bytesEqual(w, '=') | bytesEqual(w, '\r') | bytesEqual(w, '\n');
                const quint64 decoded = minus42(w);
                std::memcpy(o, &decoded, 8);
                if (special) {
                    const int n = std::countr_zero(special) >> 3;
                    p += n;
                    o += n;
                    break;
                }
                p += 8;
                o += 8;
            }
        }
        while (p < end && kYenc[*p] == YData)
            *o++ = char(*p++ - 42);
        if (p == end)
            break;

        switch (kYenc[*p++]) {
        case YLf:
            state.lineStart = true;
            break;
        case YCr:
            break;
        case YEscape:
            if (p < end && *p != '\r' && *p != '\n')
                *o++ = char(*p++ - 42 - 64);
            else
                state.escape = true;
            break;
        default:
            break;
        }
    }
    step.consumed = reinterpret_cast<const char *>(p) - chunk.data();
    step.written = o - out;
    return step;
}

QByteArray decodeYencLine(QByteArrayView line)
{
    QByteArray out(line.size() + 8, Qt::Uninitialized);
    YencState state;
    state.lineStart = false;
    const YencStep step = decodeYenc(line, state, out.data(), true);
    out.truncate(step.written);
    return out;
}

} // namespace EncodedText
