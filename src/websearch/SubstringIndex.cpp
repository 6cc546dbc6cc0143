/*
 * Builds and queries a SubstringIndex. add() only copies a text into the arena. The whole-text
 * hashes and the window postings are brought up to date by the questions that need them, each
 * catching up from its own counter (m_hashed, m_indexed). This way texts added between questions
 * are filed exactly once.
 */
#include "websearch/SubstringIndex.h"

#include "websearch/ShortText.h"

namespace {

// Hashes the kWindow units from start; callers keep start + kWindow inside the text.
size_t windowHash(const char16_t *start)
{
    return HashPostings::hashOf(QStringView(start, SubstringIndex::kWindow));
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

void SubstringIndex::add(QStringView text)
{
    m_texts.add(text);
}

void SubstringIndex::hashTexts()
{
    for (; m_hashed < int(m_texts.count()); ++m_hashed)
        m_exact.add(HashPostings::hashOf(m_texts.at(m_hashed)), m_hashed);
}

bool SubstringIndex::equalStored(QStringView text) const
{
    // Hash collisions are ruled out by comparing each candidate's whole text.
    return m_exact.any(HashPostings::hashOf(text), [&](int id) { return m_texts.at(id) == text; });
}

bool SubstringIndex::anyEquals(QStringView text)
{
    hashTexts();
    return equalStored(text);
}

void SubstringIndex::indexWindows(int id)
{
    const QStringView text = m_texts.at(id);
    // A 12-unit text gets windows at 0, 2 and 4 (4 + 8 = 12). A 7-unit text gets none and is found
    // only by the scan or the equal-text set.
    for (qsizetype at = 0; at + kWindow <= text.size(); at += kStride)
        m_windows.add(windowHash(text.utf16() + at), id);
}

bool SubstringIndex::groupContains(QStringView needle, qsizetype first) const
{
    const auto holdsNeedle = [&](int id) { return ShortText::contains(m_texts.at(id), needle); };
    // Of kStride consecutive needle offsets, one lines up with a stored window start wherever the
    // needle sits, so trying each of them misses no holder.
    for (qsizetype at = first; at < first + kStride; ++at) {
        if (m_windows.any(windowHash(needle.utf16() + at), holdsNeedle))
            return true;
    }
    return false;
}

bool SubstringIndex::anyContains(QStringView needle)
{
    hashTexts();
    if (equalStored(needle))
        return true;
    const qsizetype size = needle.size();
    // Under 9 units (kWindow + kStride - 1) a needle may cover no indexed window, so every stored
    // text is scanned.
    if (size < kWindow + kStride - 1) {
        for (int id = 0; id < int(m_texts.count()); ++id) {
            if (ShortText::contains(m_texts.at(id), needle))
                return true;
        }
        return false;
    }
    while (m_indexed < int(m_texts.count()))
        indexWindows(m_indexed++);

    // The last group first: it is usually rare, and costs no counting when it is.
    constexpr int kFewEnough = 8;
    // For a 20-unit needle lastGroup is 11: the windows at 11 and 12 end at the needle's last
    // unit.
    const qsizetype lastGroup = size - kWindow - kStride + 1;
    const auto groupCount = [&](qsizetype first) {
        int total = 0;
        for (qsizetype at = first; at < first + kStride; ++at)
            total += m_windows.count(windowHash(needle.utf16() + at));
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
    // A zero total means no stored text has any window of that group, so none can hold the needle.
    return bestCount > 0 && groupContains(needle, best);
}
