#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

// Memory cut one piece after another from 64 KiB chunks, for an owner of many small texts
// that drops them all at once (a list refilled by each search, a search's duplicate
// index). No piece is freed on its own, so there is no malloc header per text and no heap
// work merging freed blocks; reset() keeps the chunks, because memory the process has
// never touched costs a page fault per 4 KiB (about 20 microseconds each on the virtual
// machines measured). Moving a pool takes its chunks along, so the pieces stay valid.
class ChunkPool
{
public:
    static constexpr qsizetype kChunkSize = 64 * 1024;
    // Every piece starts at a multiple of this (enough for a 32-bit length before UTF-16).
    static constexpr qsizetype kAlignment = 4;

    static qsizetype rounded(qsizetype bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }

    ChunkPool() = default;
    ChunkPool(const ChunkPool &) = delete;
    ChunkPool &operator=(const ChunkPool &) = delete;
    ChunkPool(ChunkPool &&other) noexcept { swap(other); }
    ChunkPool &operator=(ChunkPool &&other) noexcept
    {
        ChunkPool gone(std::move(other));
        swap(gone);
        return *this;
    }

    // `bytes` (at most kChunkSize) from the current chunk, or from the next one when they
    // do not fit: a kept chunk first, a new one when all are in use.
    char *take(qsizetype bytes)
    {
        bytes = rounded(bytes);
        if (bytes > m_left) {
            if (m_inUse == m_chunks.size())
                m_chunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(kChunkSize)));
            m_next = m_chunks[m_inUse++].get();
            m_left = kChunkSize;
        }
        char *piece = m_next;
        m_next += bytes;
        m_left -= bytes;
        m_bytesUsed += bytes;
        return piece;
    }

    // Forgets every piece but keeps the chunks for as many again.
    void reset()
    {
        m_inUse = 0;
        m_next = nullptr;
        m_left = 0;
        m_bytesUsed = 0;
    }

    // Bytes of the pieces cut since the last reset.
    qsizetype bytesUsed() const { return m_bytesUsed; }
    // Bytes of the chunks held, used or kept.
    qsizetype bytesHeld() const { return qsizetype(m_chunks.size()) * kChunkSize; }

private:
    void swap(ChunkPool &other) noexcept
    {
        m_chunks.swap(other.m_chunks);
        std::swap(m_inUse, other.m_inUse);
        std::swap(m_next, other.m_next);
        std::swap(m_left, other.m_left);
        std::swap(m_bytesUsed, other.m_bytesUsed);
    }

    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_inUse = 0; // chunks of m_chunks cut from
    char *m_next = nullptr;
    qsizetype m_left = 0;
    qsizetype m_bytesUsed = 0;
};
