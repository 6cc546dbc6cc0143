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
    m_windows.clear();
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
    for (qsizetype at = 0; at + kWindow <= text.size(); at += kStride)
        m_windows.add(windowHash(text.constData() + at), id);
}

bool SubstringIndex::groupContains(const QString &needle, qsizetype first) const
{
    const auto holdsNeedle = [&](int id) { return m_texts[size_t(id)].contains(needle); };
    for (qsizetype at = first; at < first + kStride; ++at) {
        if (m_windows.any(windowHash(needle.constData() + at), holdsNeedle))
            return true;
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
            total += m_windows.count(windowHash(needle.constData() + at));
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
