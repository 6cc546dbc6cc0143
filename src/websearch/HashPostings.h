#pragma once

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Ids filed under hash values, for the duplicate indexes of a search: one vector of
// postings, each hash's ids chained from the newest, and a count per hash so a caller can
// pick the rarest of several hashes before it looks.
//
// The hashes sit in one open-addressed table (linear probing, at most half full) rather
// than a QHash: a search files a few hundred thousand of them, one or two per link, and
// a node-based table spent more time allocating and chasing nodes than the rest of the
// duplicate test together.
//
// clear() keeps the memory for the next search (see TextArena for why); the table itself
// starts small again, so a small search after a large one probes a small table, and its
// doublings take turns between two kept buffers instead of asking for fresh ones.
class HashPostings
{
public:
    // A quick hash of a short text (a window, a file name, an address) for filing; every
    // match is checked against the text itself, so it needs to spread, not to resist
    // attack, and it costs a few instructions per eight bytes where qHash costs far more.
    static size_t hashOf(QStringView text)
    {
        const char *bytes = reinterpret_cast<const char *>(text.utf16());
        size_t left = size_t(text.size()) * sizeof(char16_t);
        uint64_t h = 0x9E3779B97F4A7C15ull ^ left;
        const auto mix = [&h](uint64_t word) {
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        };
        for (; left >= 8; left -= 8, bytes += 8) {
            uint64_t word;
            std::memcpy(&word, bytes, 8);
            mix(word);
        }
        if (left > 0) {
            uint64_t word = 0;
            std::memcpy(&word, bytes, left);
            mix(word);
        }
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return size_t(h);
    }

    void clear()
    {
        m_slots.clear();
        m_spare.clear();
        m_used = 0;
        m_postings.clear();
    }

    void add(size_t hash, int id)
    {
        if (2 * (m_used + 1) > m_slots.size())
            grow();
        const uint32_t key = keyOf(hash);
        Slot &slot = m_slots[probe(key)];
        int count = 1;
        if (slot.head < 0) {
            slot.key = key;
            ++m_used;
        } else {
            count += m_postings[size_t(slot.head)].count;
        }
        m_postings.push_back({id, slot.head, count});
        slot.head = int(m_postings.size() - 1);
    }

    int count(size_t hash) const
    {
        const Slot *slot = find(hash);
        return slot ? m_postings[size_t(slot->head)].count : 0;
    }

    // True when `test(id)` holds for an id filed under `hash`; an id filed several times
    // in a row is tested once.
    template<typename Test>
    bool any(size_t hash, Test &&test) const
    {
        const Slot *slot = find(hash);
        if (!slot)
            return false;
        int last = -1;
        for (int p = slot->head; p >= 0; p = m_postings[size_t(p)].next) {
            const int id = m_postings[size_t(p)].id;
            if (id != last && test(id))
                return true;
            last = id;
        }
        return false;
    }

private:
    // Eight bytes a slot, so a large search's table stays small enough for the processor's
    // caches: a 32-bit key of the hash stands for it. Two hashes with one key share a chain,
    // which is harmless: every id found is checked against the text itself.
    struct Slot
    {
        uint32_t key = 0;
        int head = -1; // newest posting of this key; -1: the slot is free
    };
    struct Posting
    {
        int id;
        int next;  // the posting filed before it under the same key, -1 at the end
        int count; // postings under the key up to this one
    };

    static uint32_t keyOf(size_t hash) { return uint32_t(hash ^ (uint64_t(hash) >> 32)); }

    // Where `key` is, or the free slot where it would go. The table is never full.
    size_t probe(uint32_t key) const
    {
        const size_t mask = m_slots.size() - 1;
        // Fibonacci hashing spreads any key over the slots.
        size_t at = size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (m_slots[at].head >= 0 && m_slots[at].key != key)
            at = (at + 1) & mask;
        return at;
    }

    const Slot *find(size_t hash) const
    {
        if (m_slots.empty())
            return nullptr;
        const Slot &slot = m_slots[probe(keyOf(hash))];
        return slot.head >= 0 ? &slot : nullptr;
    }

    void grow()
    {
        // assign() reuses the spare buffer's memory when it is large enough.
        m_spare.assign(m_slots.empty() ? 64 : m_slots.size() * 2, Slot());
        m_slots.swap(m_spare);
        for (const Slot &slot : m_spare) {
            if (slot.head >= 0)
                m_slots[probe(slot.key)] = slot;
        }
        m_spare.clear();
    }

    std::vector<Slot> m_slots; // size a power of two
    std::vector<Slot> m_spare; // empty; the memory of the table before the last doubling
    size_t m_used = 0;
    std::vector<Posting> m_postings;
};
