#pragma once

#include <QString>
#include <QStringList>

// Turns the keywords a user typed into what the index stores search with, so that any typed
// text searches for itself: no keyword can become full-text syntax (quotes, NEAR, "*", "-",
// "^", ":", column filters) or a LIKE wildcard ("%", "_").
//
// Matching is by substring, case-insensitive. A keyword of 3 characters or more goes to the
// trigram index as one quoted phrase; a shorter one cannot use trigrams (a 1- or 2-character
// term matches nothing there) and is checked with LIKE on the rows the other keywords found,
// or on a scan in quality order when every keyword is short.
//
// Bounds: keywords are trimmed, empty ones dropped, case-insensitive repeats and keywords
// contained in a longer one dropped (they add nothing to an "all must match" query). A query
// with more than kMaxKeywords distinct keywords, or with a keyword longer than
// kMaxKeywordLength or holding a NUL, matches nothing: no file name carries that much, and
// the work a query costs stays bounded however much is typed.
struct KeywordMatch
{
    static constexpr int kMaxKeywords = 32;
    static constexpr int kMaxKeywordLength = 256;
    static constexpr int kTrigram = 3;

    QStringList longTerms;  // for the trigram index, as typed (case kept)
    QStringList shortTerms; // 1 or 2 characters
    bool matchesNothing = false;

    static KeywordMatch fromKeywords(const QStringList &keywords);

    bool hasLongTerms() const { return !longTerms.isEmpty(); }

    // FTS5 query: every long term as a quoted phrase ('"' doubled), all ANDed, restricted to
    // the "name" column unless `withFolder` (then either column may hold each term).
    QString ftsQuery(bool withFolder) const;

    // Relevance of a hit for ranking few hits, higher is better: bm25's term-frequency and
    // length parts (k1 1.2, b 0.75) summed over the keywords, counted case-insensitively in
    // the name (and the folder when `folder` is given). bm25's IDF part is left out: FTS5
    // gets it by reading each keyword's whole hit list, which for a common keyword is the
    // very cost the stored quality order avoids.
    double relevance(const QString &name, const QString &folder = QString()) const;

    // LIKE pattern matching `term` anywhere, for "LIKE ? ESCAPE '\'": "\", "%" and "_" escaped.
    static QString likePattern(const QString &term);
};
