#pragma once

#include <QStringView>

#include <algorithm>
#include <memory>
#include <vector>

// The texts of a duplicate index, one after another in blocks of UTF-16 units, each known
// by its number. A search files a few hundred thousand links and titles: kept as QStrings
// they cost a heap block each; here they cost their characters and a view. The blocks
// have a fixed size (a longer text gets one of its own), so the store never asks for one
// huge block that doubles: the allocator recycles 64 KiB blocks from one search to the
// next, where each search would page in a fresh region of tens of megabytes.
class TextArena
{
public:
    static constexpr qsizetype kBlockUnits = 32 * 1024;

    void clear()
    {
        m_blocks.clear();
        m_texts.clear();
        m_next = nullptr;
        m_left = 0;
    }

    // Returns the text's number: 0, 1, 2... in the order of adding.
    int add(QStringView text)
    {
        const qsizetype size = text.size();
        if (size > m_left) {
            const qsizetype units = std::max(size, kBlockUnits);
            m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(units)));
            m_next = m_blocks.back().get();
            m_left = units;
        }
        std::copy_n(text.utf16(), size, m_next);
        m_texts.push_back(QStringView(m_next, size));
        m_next += size;
        m_left -= size;
        return int(m_texts.size() - 1);
    }

    qsizetype count() const { return qsizetype(m_texts.size()); }
    // Stays valid until clear().
    QStringView at(int id) const { return m_texts[size_t(id)]; }

private:
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    std::vector<QStringView> m_texts;
    char16_t *m_next = nullptr; // free units of the last block
    qsizetype m_left = 0;
};
