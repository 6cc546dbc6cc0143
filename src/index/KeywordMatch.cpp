/*
 * Normalises typed keywords into long and short terms, then builds from them the FTS5 query, LIKE
 * patterns and a bm25-style score for ranking few hits.
 */
#include "index/KeywordMatch.h"

#include <algorithm>

KeywordMatch KeywordMatch::fromKeywords(const QStringList &keywords)
{
    KeywordMatch match;
    // Same index in both lists: the keyword as typed and its folded form. Repeats are judged by
    // the folded form, so "MP3" then "mp3" keeps "MP3".
    QStringList distinct;
    QStringList folded;
    for (const QString &raw : keywords) {
        const QString keyword = raw.trimmed();
        if (keyword.isEmpty())
            continue;
        // No file name holds a NUL (and PostgreSQL text cannot): such a keyword finds nothing.
        if (keyword.size() > kMaxKeywordLength || keyword.contains(QChar(0))) {
            match.matchesNothing = true;
            return match;
        }
        const QString key = keyword.toCaseFolded();
        if (folded.contains(key))
            continue;
        folded.append(key);
        distinct.append(keyword);
        // Checked while collecting: 10,000 keywords stop here, before any quadratic work.
        if (distinct.size() > kMaxKeywords) {
            match.matchesNothing = true;
            return match;
        }
    }
    // Skips a keyword whose folded form lies inside a strictly longer one. With "live" and
    // "olive", only "olive" stays.
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        bool inLonger = false;
        for (qsizetype j = 0; j < distinct.size() && !inLonger; ++j)
            inLonger = j != i && folded[j].size() > folded[i].size() && folded[j].contains(folded[i]);
        if (inLonger)
            continue;
        // Trigrams count characters, not UTF-16 units: "ab" plus one emoji is still 3.
        if (distinct[i].toUcs4().size() >= kTrigram)
            match.longTerms.append(distinct[i]);
        else
            match.shortTerms.append(distinct[i]);
    }
    return match;
}

QString KeywordMatch::ftsQuery(bool withFolder) const
{
    QStringList parts;
    for (QString term : longTerms) {
        // Doubling quotes keeps the term a single phrase, searched for literally.
        term.replace(u'"', QStringLiteral("\"\""));
        const QString phrase = u'"' + term + u'"';
        parts.append(withFolder ? phrase : QStringLiteral("name : ") + phrase);
    }
    return parts.join(QStringLiteral(" AND "));
}

QString KeywordMatch::likePattern(const QString &term)
{
    QString escaped;
    escaped.reserve(term.size() + 2);
    escaped.append(u'%');
    for (const QChar c : term) {
        // Backslash is the escape character, so it is escaped too: "50%_off" becomes
        // "%50\%\_off%".
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    escaped.append(u'%');
    return escaped;
}

double KeywordMatch::relevance(const QString &name, const QString &folder) const
{
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    constexpr double averageLength = 32; // characters of a typical file name (and folder)
    const QString text = (folder.isEmpty() ? name : folder + u' ' + name).toCaseFolded();
    // A longer text gives a larger norm and so a lower score per match. For 64 characters: 1.2 ×
    // (0.25 + 0.75 × 2) = 2.1.
    const double norm = k1 * (1 - b + b * double(text.size()) / averageLength);
    double score = 0;
    for (const QString &term : longTerms + shortTerms) {
        const QString needle = term.toCaseFolded();
        int count = 0;
        // Overlapping matches count, because each search restarts one character after the last
        // hit.
        for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1))
            ++count;
        score += count / (count + norm);
    }
    return score;
}
