#pragma once

#include "components/ChunkPool.h"

#include <QStringView>

#include <algorithm>
#include <memory>
#include <vector>

// The texts of a duplicate index, one after another in the 64 KiB blocks of a ChunkPool,
// each known by its number. A search files a few hundred thousand links and titles: kept
// as QStrings they cost a heap block each; here they cost their characters and a view.
// The blocks have a fixed size (a longer text gets one of its own), so the store never
// asks for one huge block that doubles and copies.
//
// clear() keeps the blocks and the view table for the next search (the indexes live as
// long as the search controller, and fresh memory costs page faults, see ChunkPool).
// Oversize texts' blocks are given back.
class TextArena
{
public:
    static constexpr qsizetype kBlockUnits = ChunkPool::kChunkSize / qsizetype(sizeof(char16_t));

    void clear()
    {
        m_large.clear();
        m_texts.clear();
        m_blocks.reset();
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
            to = reinterpret_cast<char16_t *>(m_blocks.take(size * qsizetype(sizeof(char16_t))));
        }
        std::copy_n(text.utf16(), size, to);
        m_texts.push_back(QStringView(to, size));
        return int(m_texts.size() - 1);
    }

    qsizetype count() const { return qsizetype(m_texts.size()); }
    // Stays valid until clear().
    QStringView at(int id) const { return m_texts[size_t(id)]; }

private:
    ChunkPool m_blocks;                                // kept by clear()
    std::vector<std::unique_ptr<char16_t[]>> m_large; // one oversize text each
    std::vector<QStringView> m_texts;
};
