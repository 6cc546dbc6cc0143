/*
 * Packs a text into one pointer-sized member and reads it back. An empty text is null. A short
 * Latin-1 text fills the pointer's own bytes, tagged by bit 0. Any other text gets a block: a
 * 32-bit header (length << 1 | wide) followed by bytes or UTF-16 units, cut from a pool (tagged by
 * bit 1) or taken from malloc. build() and buildLatin1() choose the form, and every reader
 * dispatches on the tag bits. Searches pass narrow or wide data to CharSearch, narrowing the
 * needle first because a narrow text never holds a character above U+00FF.
 */
#include "components/CompactText.h"

#include "components/CharSearch.h"

#include <QByteArray>
#include <QtAlgorithms>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// The tag must sit in the first byte of the pointer's storage, and on little-endian that byte is
// the low byte the tag bits are read from.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "a short text's tag byte is the pointer's low byte");
static_assert(CompactText::Pool::kAlignment >= 4, "bit 1 of a pooled block's pointer marks it");

namespace {

constexpr size_t kHeader = sizeof(quint32);

// A pointer whose bytes are the short text `latin1` (at most kInlineSize bytes).
char *inlineText(const char *latin1, qsizetype size)
{
    unsigned char raw[sizeof(char *)] = {};
    // For example "None" gives raw[0] = 1 | 4 << 1 = 9. The zeroed array leaves the unused
    // character bytes defined, so two equal short texts have equal pointers.
    raw[0] = static_cast<unsigned char>(1 | size << 1);
    std::memcpy(raw + 1, latin1, size_t(size));
    char *bits;
    std::memcpy(&bits, raw, sizeof bits);
    return bits;
}

quint32 header(const char *block)
{
    quint32 value;
    std::memcpy(&value, block, sizeof value);
    return value;
}

char *heapBlock(size_t bytes)
{
    char *block = static_cast<char *>(std::malloc(bytes));
    // A failed malloc throws, as new would, so no caller ever sees a null block pointer for a
    // non-empty text.
    if (!block)
        throw std::bad_alloc();
    return block;
}

size_t blockSize(const char *block)
{
    const quint32 head = header(block);
    // For example a wide text of 5 units has head 11, giving 4 + 5 * 2 = 14 bytes. A narrow text
    // of 10 characters has head 20, also giving 14 bytes.
    return kHeader + (head >> 1) * ((head & 1) ? 2 : 1);
}

} // namespace

char *CompactText::newBlock(qsizetype payload, quint32 head, Pool *pool)
{
    const qsizetype bytes = qsizetype(kHeader) + payload;
    // A block over kLargestPooledBlock comes from malloc even when a pool is given. Its pointer
    // stays untagged, so the destructor frees it.
    const bool pooled = pool && bytes <= kLargestPooledBlock;
    char *block = pooled ? pool->take(bytes) : heapBlock(size_t(bytes));
    std::memcpy(block, &head, sizeof head);
    // The pool's four-byte alignment keeps bit 1 of `block` zero, so setting it loses nothing, and
    // untagged() clears it again.
    return pooled ? reinterpret_cast<char *>(quintptr(block) | kPooledBit) : block;
}

char *CompactText::build(QStringView text, Pool *pool)
{
    const qsizetype size = text.size();
    if (size == 0)
        return nullptr;
    const char16_t *data = text.utf16();
    const bool narrow = std::all_of(data, data + size, [](char16_t c) { return c < 0x100; });
    // With 8-byte pointers kInlineSize is 7, so "None" goes inline. An 8-character or wide text
    // gets a block.
    if (narrow && size <= kInlineSize) {
        char latin1[kInlineSize];
        std::transform(data, data + size, latin1, [](char16_t c) { return char(c); });
        return inlineText(latin1, size);
    }
    // A wide text of 5 units passes payload 10 and head 5 << 1 | 1 = 11.
    char *tagged = newBlock(narrow ? size : size * 2, quint32(size) << 1 | (narrow ? 0 : 1), pool);
    char *out = untagged(tagged) + kHeader;
    if (narrow)
        std::transform(data, data + size, out, [](char16_t c) { return char(c); });
    else
        std::memcpy(out, data, size_t(size) * 2);
    return tagged;
}

char *CompactText::buildLatin1(QByteArrayView latin1, Pool *pool)
{
    const qsizetype size = latin1.size();
    if (size == 0)
        return nullptr;
    if (size <= kInlineSize)
        return inlineText(latin1.data(), size);
    char *tagged = newBlock(size, quint32(size) << 1, pool);
    std::memcpy(untagged(tagged) + kHeader, latin1.data(), size_t(size));
    return tagged;
}

CompactText::CompactText(QStringView text)
    : m_block(build(text, nullptr))
{
}

CompactText::CompactText(QStringView text, Pool &pool)
    : m_block(build(text, &pool))
{
}

CompactText CompactText::fromLatin1(QByteArrayView latin1)
{
    CompactText text;
    text.m_block = buildLatin1(latin1, nullptr);
    return text;
}

CompactText CompactText::fromLatin1(QByteArrayView latin1, Pool &pool)
{
    CompactText text;
    text.m_block = buildLatin1(latin1, &pool);
    return text;
}

CompactText::CompactText(const CompactText &other)
{
    // An inline text is the pointer itself, so copying the pointer copies the text.
    if (other.isInline()) {
        m_block = other.m_block;
    } else if (other.m_block) {
        // Pooled and heap blocks are both copied into a fresh malloc block, so the copy does not
        // depend on the source's pool.
        const size_t bytes = blockSize(other.block());
        m_block = heapBlock(bytes);
        std::memcpy(m_block, other.block(), bytes);
    }
}

CompactText &CompactText::operator=(const CompactText &other)
{
    if (this != &other) {
        // Copy and swap: the old block goes to `copy` and is released by its destructor.
        CompactText copy(other);
        std::swap(m_block, copy.m_block);
    }
    return *this;
}

CompactText::~CompactText()
{
    // A null pointer has neither tag set and reaches free(), which accepts null.
    if (!isInline() && !isPooled())
        std::free(m_block);
}

qsizetype CompactText::pooledBytes() const
{
    // The size is rounded as take() rounds it, so an owner that adds these values up matches the
    // pool's bytesUsed().
    return isPooled() ? Pool::rounded(qsizetype(blockSize(block()))) : 0;
}

void CompactText::rehome(Pool &pool)
{
    if (!isPooled())
        return;
    const size_t bytes = blockSize(block());
    // The old block stays in the old pool untouched; only this text's pointer moves to the copy.
    char *moved = pool.take(qsizetype(bytes));
    std::memcpy(moved, block(), bytes);
    m_block = reinterpret_cast<char *>(quintptr(moved) | kPooledBit);
}

bool CompactText::wide() const
{
    return !isInline() && (header(block()) & 1);
}

const char *CompactText::bytes() const
{
    // An inline text's characters start right after the tag byte.
    return isInline() ? reinterpret_cast<const char *>(&m_block) + 1 : block() + kHeader;
}

const char16_t *CompactText::units() const
{
    // Blocks are at least four-byte aligned and the header is four bytes: the units are
    // aligned.
    return reinterpret_cast<const char16_t *>(block() + kHeader);
}

qsizetype CompactText::size() const
{
    // The length sits in bits 1 to 7 of the tag byte, and at most kInlineSize of them are ever
    // set.
    if (isInline())
        return qsizetype((quintptr(m_block) & 0xFF) >> 1);
    return m_block ? qsizetype(header(block()) >> 1) : 0;
}

QByteArrayView CompactText::narrowBytes() const
{
    return m_block && !wide() ? QByteArrayView(bytes(), size()) : QByteArrayView();
}

QStringView CompactText::wideUnits() const
{
    return m_block && wide() ? QStringView(units(), size()) : QStringView();
}

QString CompactText::toString() const
{
    if (!m_block)
        return {};
    const qsizetype n = size();
    return wide() ? QString(reinterpret_cast<const QChar *>(units()), n)
                  : QString::fromLatin1(bytes(), n);
}

CompactText::Needle::Needle(QStringView text)
    : m_wide(text)
{
    const char16_t *data = text.utf16();
    m_narrowable = std::all_of(data, data + text.size(), [](char16_t c) { return c < 0x100; });
    if (m_narrowable && !text.isEmpty()) {
        m_narrow.resize(text.size());
        std::transform(data, data + text.size(), m_narrow.begin(), [](char16_t c) { return char(c); });
    }
}

bool CompactText::equals(const Needle &needle) const
{
    const qsizetype n = size();
    // The needle's length in UTF-16 units equals its narrow length when it narrows, so one
    // comparison serves both forms.
    if (n != needle.wide().size())
        return false;
    if (n == 0)
        return true;
    // A one-byte text never holds a character above U+00FF and a wide one always does.
    if (!wide())
        return needle.narrowable() && std::memcmp(bytes(), needle.narrow().data(), size_t(n)) == 0;
    // A wide text holds a character above U+00FF, so a narrowable needle cannot equal it.
    return !needle.narrowable()
        && std::memcmp(units(), needle.wide().utf16(), size_t(n) * 2) == 0;
}

bool CompactText::equals(QStringView text) const
{
    return size() == text.size() && beginsWith(text);
}

bool CompactText::startsWith(QStringView prefix) const
{
    return size() >= prefix.size() && beginsWith(prefix);
}

bool CompactText::beginsWith(QStringView text) const
{
    const qsizetype n = text.size();
    if (n == 0)
        return true;
    if (wide())
        return std::memcmp(units(), text.utf16(), size_t(n) * 2) == 0;
    const char *narrow = bytes();
    const char16_t *chars = text.utf16();
    // Each stored byte is widened to a UTF-16 unit before the comparison.
    return std::equal(chars, chars + n, narrow,
        [](char16_t c, char b) { return c == char16_t(uchar(b)); });
}

bool CompactText::contains(const Needle &needle) const
{
    // An empty needle matches even an empty text, so this test comes before the null check.
    if (needle.wide().isEmpty())
        return true;
    if (!m_block)
        return false;
    if (!wide()) {
        // A needle with a character above U+00FF cannot occur in a one-byte text.
        return needle.narrowable()
            && CharSearch::contains(bytes(), size(), needle.narrow().data(), needle.narrow().size());
    }
    return CharSearch::contains(units(), size(), needle.wide().utf16(), needle.wide().size());
}

bool CompactText::contains(QStringView needle) const
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    // A needle longer than the text cannot occur, and any non-empty needle stops here for an empty
    // text.
    if (n > size())
        return false;
    if (wide())
        return CharSearch::contains(units(), size(), needle.utf16(), n);
    // A one-byte text holds no character above U+00FF; the needle narrowed compares
    // byte by byte.
    constexpr qsizetype kOnStack = 256;
    char onStack[kOnStack];
    QByteArray onHeap;
    char *narrow = onStack;
    // Needles longer than the stack buffer are narrowed into a heap array instead.
    if (n > kOnStack) {
        onHeap.resize(n);
        narrow = onHeap.data();
    }
    const char16_t *units = needle.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // One character above U+00FF rules out a match in a one-byte text, so the search stops
        // before any scan.
        if (units[i] >= 0x100)
            return false;
        narrow[i] = char(units[i]);
    }
    return CharSearch::contains(bytes(), size(), narrow, n);
}
