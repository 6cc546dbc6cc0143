#pragma once

#include "websearch/HashPostings.h"
#include "websearch/TextArena.h"

#include <QStringView>

// Answers "does any stored text contain this one?" exactly (case-sensitive), in about
// constant time per question, however many texts are stored.
//
// A search keeps tens of thousands of visited pages and results, and asks this question
// for every link it finds; a plain scan over the list would make a large page quadratic.
//
// How: every stored text is indexed by the hashes of its windows of kWindow characters
// that start at multiples of kStride. A needle of at least kWindow + kStride - 1
// characters that occurs inside a stored text covers such a window whatever its offset
// there, and any kStride consecutive windows of the needle contain one of them; the
// needle's group with the fewest candidates is looked up, and each candidate is checked
// with a real substring test. (Addresses of one site share their beginnings and often
// their endings, so no fixed group would do.) Shorter needles fall back to a scan. A
// needle equal to a stored text is answered from the texts filed under their whole
// hash first.
//
// The equal-text set and the window index are built on the first question that needs
// them, so a store that is never asked costs one copy of each text.
class SubstringIndex
{
public:
    static constexpr qsizetype kWindow = 8;
    static constexpr qsizetype kStride = 2;

    void clear();
    void add(QStringView text);
    qsizetype count() const { return m_texts.count(); }

    // True when some stored text contains `needle` (an empty needle is contained in
    // every text, so it is found as soon as anything is stored).
    bool anyContains(QStringView needle);
    // True when some stored text equals `text`.
    bool anyEquals(QStringView text);

private:
    void indexWindows(int id);
    void hashTexts();
    bool groupContains(QStringView needle, qsizetype first) const;
    bool equalStored(QStringView text) const;

    TextArena m_texts;
    HashPostings m_exact; // every text under the hash of the whole text
    HashPostings m_windows;
    int m_indexed = 0; // texts whose windows are in the index
    int m_hashed = 0;  // texts in m_exact
};
