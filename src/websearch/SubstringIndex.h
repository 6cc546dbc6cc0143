#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

// Answers "does any stored text contain this one?" exactly (case-sensitive), in about
// constant time per question, however many texts are stored.
//
// A search keeps tens of thousands of results and visited pages, and asks this question
// for every link it finds; a plain scan over the list would make a large page quadratic.
//
// How: every stored text is indexed by the hashes of its windows of kWindow characters
// that start at multiples of kStride. A text of at least kWindow + kStride - 1 characters
// that occurs inside a stored text covers one such window whatever its offset there, so
// looking up its last kStride windows finds every candidate; each candidate is then
// checked with a real substring test. Shorter questions fall back to a scan. Texts equal
// to a stored one are answered from a hash set first.
class SubstringIndex
{
public:
    static constexpr qsizetype kWindow = 8;
    static constexpr qsizetype kStride = 4;

    void clear();
    void add(const QString &text);
    qsizetype count() const { return qsizetype(m_texts.size()); }

    // True when some stored text contains `needle` (an empty needle is contained in
    // every text, so it is found as soon as anything is stored).
    bool anyContains(const QString &needle) const;
    // True when some stored text equals `text`.
    bool anyEquals(const QString &text) const { return m_exact.contains(text); }

private:
    static size_t windowHash(const QChar *start);

    std::vector<QString> m_texts;
    QSet<QString> m_exact;
    // window hash -> indexes of the texts holding that window at a sampled offset
    QMultiHash<size_t, int> m_windows;
};
