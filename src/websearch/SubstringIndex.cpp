#include "websearch/SubstringIndex.h"

namespace {

size_t windowHash(const QChar *start)
{
    return qHash(QStringView(start, SubstringIndex::kWindow));
}

} // namespace

void SubstringIndex::clear()
{
    m_texts.clear();
    m_exact.clear();
    m_buckets.clear();
    m_postings.clear();
    m_indexed = 0;
    m_hashed = 0;
}

void SubstringIndex::add(const QString &text)
{
    m_texts.push_back(text);
}

void SubstringIndex::hashTexts()
{
    while (m_hashed < int(m_texts.size()))
        m_exact.insert(m_texts[size_t(m_hashed++)]);
}

bool SubstringIndex::anyEquals(const QString &text)
{
    hashTexts();
    return m_exact.contains(text);
}

void SubstringIndex::indexWindows(int id)
{
    const QString &text = m_texts[size_t(id)];
    for (qsizetype at = 0; at + kWindow <= text.size(); at += kStride) {
        Bucket &bucket = m_buckets[windowHash(text.constData() + at)];
        m_postings.push_back({id, bucket.head});
        bucket.head = int(m_postings.size() - 1);
        ++bucket.count;
    }
}

int SubstringIndex::candidates(size_t hash) const
{
    const auto it = m_buckets.constFind(hash);
    return it == m_buckets.cend() ? 0 : it->count;
}

bool SubstringIndex::groupContains(const QString &needle, qsizetype first) const
{
    for (qsizetype at = first; at < first + kStride; ++at) {
        const auto bucket = m_buckets.constFind(windowHash(needle.constData() + at));
        if (bucket == m_buckets.cend())
            continue;
        int lastText = -1;
        for (int p = bucket->head; p >= 0; p = m_postings[size_t(p)].next) {
            const int text = m_postings[size_t(p)].text;
            if (text != lastText && m_texts[size_t(text)].contains(needle))
                return true;
            lastText = text;
        }
    }
    return false;
}

bool SubstringIndex::anyContains(const QString &needle)
{
    hashTexts();
    if (m_exact.contains(needle))
        return true;
    const qsizetype size = needle.size();
    if (size < kWindow + kStride - 1) {
        for (const QString &text : m_texts) {
            if (text.contains(needle))
                return true;
        }
        return false;
    }
    while (m_indexed < int(m_texts.size()))
        indexWindows(m_indexed++);

    // The last group first: it is usually rare, and costs no counting when it is.
    constexpr int kFewEnough = 8;
    const qsizetype lastGroup = size - kWindow - kStride + 1;
    const auto groupCount = [&](qsizetype first) {
        int total = 0;
        for (qsizetype at = first; at < first + kStride; ++at)
            total += candidates(windowHash(needle.constData() + at));
        return total;
    };
    qsizetype best = lastGroup;
    int bestCount = groupCount(lastGroup);
    for (qsizetype first = lastGroup - kStride; bestCount > kFewEnough && first >= 0;
         first -= kStride) {
        const int count = groupCount(first);
        if (count < bestCount) {
            best = first;
            bestCount = count;
        }
    }
    return bestCount > 0 && groupContains(needle, best);
}
