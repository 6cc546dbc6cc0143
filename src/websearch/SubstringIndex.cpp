#include "websearch/SubstringIndex.h"

size_t SubstringIndex::windowHash(const QChar *start)
{
    return qHash(QStringView(start, kWindow));
}

void SubstringIndex::clear()
{
    m_texts.clear();
    m_exact.clear();
    m_windows.clear();
}

void SubstringIndex::add(const QString &text)
{
    const int id = int(m_texts.size());
    m_texts.push_back(text);
    m_exact.insert(text);
    for (qsizetype at = 0; at + kWindow <= text.size(); at += kStride)
        m_windows.insert(windowHash(text.constData() + at), id);
}

bool SubstringIndex::anyContains(const QString &needle) const
{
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
    // Wherever the needle sits inside a stored text, one of its last kStride windows
    // starts at a sampled offset of that text.
    for (qsizetype at = size - kWindow - kStride + 1; at <= size - kWindow; ++at) {
        const size_t hash = windowHash(needle.constData() + at);
        for (auto it = m_windows.constFind(hash); it != m_windows.cend() && it.key() == hash; ++it) {
            if (m_texts[size_t(it.value())].contains(needle))
                return true;
        }
    }
    return false;
}
