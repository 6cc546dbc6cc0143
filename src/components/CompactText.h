#pragma once

#include <QByteArrayView>
#include "components/ChunkPool.h"

#include <QString>
#include <QStringView>

// A list item's text in as few bytes as it takes: one pointer, null for an empty text,
// else one heap block holding the length and the characters, one byte each when every
// character is below U+0100 (nearly every subject and message-ID line) and UTF-16
// otherwise. A QString would cost its 24-byte handle, a 16-byte header and two bytes a
// character; a group of a million articles keeps two of these per article. A one-byte
// text of up to kInlineSize characters ("None", the site columns of most results) lives
// in the pointer itself: no block to allocate, free or fetch.
//
// A text may also live in a Pool, which the owner of many texts (a list) empties or gives
// back at once: a search's hundred thousand results then cost neither a malloc and a free
// each nor the heap's work of merging the freed blocks again in the next search.
//
// Any QString, a lone surrogate included, comes back unchanged from toString().
class CompactText
{
public:
    static constexpr qsizetype kInlineSize = qsizetype(sizeof(char *)) - 1;

    // Texts of blocks larger than this go to the heap on their own, even with a pool.
    static constexpr qsizetype kLargestPooledBlock = 4096;
    // The pool never frees a single text: its owner counts what it dropped and moves the
    // rest to a fresh pool when that grows large (see rehome()). A pooled text must not
    // outlive its pool.
    using Pool = ChunkPool;

    CompactText() noexcept = default;
    explicit CompactText(QStringView text);
    // The text in `pool` (or in the pointer when short, or on the heap when long).
    CompactText(QStringView text, Pool &pool);
    // From characters below U+0100, one byte each.
    static CompactText fromLatin1(QByteArrayView latin1);
    static CompactText fromLatin1(QByteArrayView latin1, Pool &pool);
    // A copy is always a heap text of its own, whatever the original lives in.
    CompactText(const CompactText &other);
    CompactText(CompactText &&other) noexcept
        : m_block(other.m_block)
    {
        other.m_block = nullptr;
    }
    CompactText &operator=(const CompactText &other);
    CompactText &operator=(CompactText &&other) noexcept
    {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~CompactText();

    bool isEmpty() const { return m_block == nullptr; }
    // The pool bytes this text takes (0 unless it lives in a pool).
    qsizetype pooledBytes() const;
    // A text in a pool moves into `pool`; any other stays where it is.
    void rehome(Pool &pool);
    qsizetype size() const;
    QString toString() const;
    // The characters as stored: one byte each (narrow), else UTF-16 units. Empty views for
    // an empty text. A short text's bytes are inside this object: the view lasts as long
    // as the object stays where it is.
    bool isNarrow() const { return !m_block || !wide(); }
    QByteArrayView narrowBytes() const;
    QStringView wideUnits() const;

    // Comparisons against a needle prepared once for a whole list (see Needle).
    class Needle
    {
    public:
        explicit Needle(QStringView text);
        QStringView wide() const { return m_wide; }
        // The needle in one byte a character; empty when it has a character above U+00FF
        // (no one-byte text can then hold it) or is empty itself.
        QByteArrayView narrow() const { return m_narrow; }
        bool narrowable() const { return m_narrowable; }

    private:
        QStringView m_wide;
        QByteArray m_narrow;
        bool m_narrowable = true;
    };
    bool equals(const Needle &needle) const;
    // The same for one comparison, without preparing a needle (no allocation).
    bool equals(QStringView text) const;
    // An empty needle is contained in every text.
    bool contains(const Needle &needle) const;
    // The same for one search, without preparing a needle (no allocation for needles of
    // up to a few hundred characters).
    bool contains(QStringView needle) const;
    // Whether the text begins with `prefix` (no allocation; an empty prefix begins any text).
    bool startsWith(QStringView prefix) const;

private:
    // Layout of the block: quint32 (length << 1 | wide), then the characters. Blocks are
    // four-byte aligned, which leaves the pointer's two low bits free: bit 1 marks a block
    // of a pool (not freed with the text). A short text instead fills the pointer's own
    // bytes: the first (the low byte) holds 1 | length << 1, the others the characters.
    static constexpr quintptr kInlineBit = 1;
    static constexpr quintptr kPooledBit = 2;
    bool isInline() const { return (quintptr(m_block) & kInlineBit) != 0; }
    bool isPooled() const { return (quintptr(m_block) & (kInlineBit | kPooledBit)) == kPooledBit; }
    // The block of a text that has one (not empty, not inline).
    static char *untagged(char *block)
    {
        return reinterpret_cast<char *>(quintptr(block) & ~kPooledBit);
    }
    const char *block() const { return untagged(m_block); }
    // A block for `payload` character bytes with its header written, from `pool` when
    // there is one and it is small enough (the pointer then carries the pool mark), else
    // from the heap.
    static char *newBlock(qsizetype payload, quint32 head, Pool *pool);
    static char *build(QStringView text, Pool *pool);
    static char *buildLatin1(QByteArrayView latin1, Pool *pool);
    bool wide() const;
    // The first text.size() characters equal `text`; the caller has checked the length.
    bool beginsWith(QStringView text) const;
    const char *bytes() const;
    const char16_t *units() const;

    char *m_block = nullptr;
};
