#pragma once

#include <QByteArrayView>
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
// Any QString, a lone surrogate included, comes back unchanged from toString().
class CompactText
{
public:
    static constexpr qsizetype kInlineSize = qsizetype(sizeof(char *)) - 1;

    CompactText() noexcept = default;
    explicit CompactText(QStringView text);
    // From characters below U+0100, one byte each.
    static CompactText fromLatin1(QByteArrayView latin1);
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
    // Whether the text begins with `prefix` (no allocation; an empty prefix begins any text).
    bool startsWith(QStringView prefix) const;

private:
    // Layout of the block: quint32 (length << 1 | wide), then the characters. A short
    // text instead fills the pointer's own bytes: the first (the low byte, which is never
    // odd for a block from malloc) holds 1 | length << 1, the others the characters.
    bool isInline() const { return (quintptr(m_block) & 1) != 0; }
    bool wide() const;
    // The first text.size() characters equal `text`; the caller has checked the length.
    bool beginsWith(QStringView text) const;
    const char *bytes() const;
    const char16_t *units() const;

    char *m_block = nullptr;
};
