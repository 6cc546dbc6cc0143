#pragma once

#include <QStringView>

#include <algorithm>
#include <memory>
#include <vector>

// The texts of a duplicate index, one after another in blocks of UTF-16 units, each known
// by its number. A search files a few hundred thousand links and titles: kept as QStrings
// they cost a heap block each; here they cost their characters and a view. The blocks
// have a fixed size (a longer text gets one of its own), so the store never asks for one
// huge block that doubles and copies.
//
// clear() keeps the blocks and the view table for the next search: the indexes live as
// long as the search controller, and memory the process has never touched costs a page
// fault per 4 KiB (about 20 microseconds each on the virtual machine measured), more than
// the classification of the anchors that fill it. Oversize texts' blocks are given back.
class TextArena
{
public:
    static constexpr qsizetype kBlockUnits = 32 * 1024;

    void clear()
    {
        m_large.clear();
        m_texts.clear();
        m_used = 0;
        m_next = nullptr;
        m_left = 0;
    }

    // Returns the text's number: 0, 1, 2... in the order of adding.
    int add(QStringView text)
    {
        const qsizetype size = text.size();
        char16_t *to;
        if (size > kBlockUnits) {
            // A block of its own; the current block stays open for the next texts.
            m_large.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(size)));
            to = m_large.back().get();
        } else {
            if (size > m_left)
                nextBlock();
            to = m_next;
            m_next += size;
            m_left -= size;
        }
        std::copy_n(text.utf16(), size, to);
        m_texts.push_back(QStringView(to, size));
        return int(m_texts.size() - 1);
    }

    qsizetype count() const { return qsizetype(m_texts.size()); }
    // Stays valid until clear().
    QStringView at(int id) const { return m_texts[size_t(id)]; }

private:
    // The next kept block, or a new one when all are in use.
    void nextBlock()
    {
        if (m_used == m_blocks.size())
            m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(kBlockUnits)));
        m_next = m_blocks[m_used++].get();
        m_left = kBlockUnits;
    }

    std::vector<std::unique_ptr<char16_t[]>> m_blocks; // kBlockUnits each, kept by clear()
    size_t m_used = 0;                                  // blocks of m_blocks in use
    std::vector<std::unique_ptr<char16_t[]>> m_large;   // one oversize text each
    std::vector<QStringView> m_texts;
    char16_t *m_next = nullptr; // free units of the current block
    qsizetype m_left = 0;
};
