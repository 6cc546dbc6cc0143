#pragma once

#include <QHash>

#include <vector>

// Ids filed under hash values, for the duplicate indexes of a search: one vector of
// postings, each hash's ids chained from the newest, and a count per hash so a caller can
// pick the rarest of several hashes before it looks.
class HashPostings
{
public:
    void clear()
    {
        m_buckets.clear();
        m_postings.clear();
    }

    void add(size_t hash, int id)
    {
        Bucket &bucket = m_buckets[hash];
        m_postings.push_back({id, bucket.head});
        bucket.head = int(m_postings.size() - 1);
        ++bucket.count;
    }

    int count(size_t hash) const
    {
        const auto it = m_buckets.constFind(hash);
        return it == m_buckets.cend() ? 0 : it->count;
    }

    // True when `test(id)` holds for an id filed under `hash`; an id filed several times
    // in a row is tested once.
    template<typename Test>
    bool any(size_t hash, Test &&test) const
    {
        const auto it = m_buckets.constFind(hash);
        if (it == m_buckets.cend())
            return false;
        int last = -1;
        for (int p = it->head; p >= 0; p = m_postings[size_t(p)].next) {
            const int id = m_postings[size_t(p)].id;
            if (id != last && test(id))
                return true;
            last = id;
        }
        return false;
    }

private:
    struct Bucket
    {
        int head = -1; // newest posting of this hash
        int count = 0;
    };
    struct Posting
    {
        int id;
        int next; // the posting filed before it under the same hash, -1 at the end
    };

    QHash<size_t, Bucket> m_buckets;
    std::vector<Posting> m_postings;
};
