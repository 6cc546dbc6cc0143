/*
 * Filters a LIST answer piece by piece: feed appends each piece to the LineBuffer, takes every
 * completed line, skips the first line when it looks like a reply code, and keeps the text before
 * the first space when accepts lets it through. Apart from the buffer, the only state is
 * m_firstLine, which clear resets so the next listing's reply line is skipped again. Matching
 * upper-cases only ASCII letters, so other characters are compared exactly.
 */
#include "usenet/GroupLineFilter.h"

#include <QLatin1StringView>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Whether `text` holds `word` (upper-case ASCII), ignoring the case of ASCII letters.
bool containsUpper(QStringView text, QLatin1StringView word)
{
    // Negative when word is longer than text, so the loop never runs: text "ab" with word "FIDO"
    // gives -2 and false.
    const qsizetype last = text.size() - word.size();
    for (qsizetype at = 0; at <= last; ++at) {
        qsizetype i = 0;
        // Only the text side is upper-cased, so word must already be upper case; a word "fido"
        // could never match.
        while (i < word.size() && asciiUpper(text[at + i].unicode()) == word[i].unicode())
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

bool containsAny(QStringView text, std::initializer_list<QLatin1StringView> words)
{
    for (const QLatin1StringView word : words) {
        if (containsUpper(text, word))
            return true;
    }
    return false;
}

bool isReplyLine(QStringView line)
{
    // Passes exactly three characters, or more with a space at index 3: "215" and "215 list
    // follows" pass, "2150 x" and "21" fail.
    if (line.size() < 3 || (line.size() > 3 && line[3] != u' '))
        return false;
    for (qsizetype i = 0; i < 3; ++i) {
        if (line[i] < u'0' || line[i] > u'9')
            return false;
    }
    return true;
}

} // namespace

GroupLineFilter::GroupLineFilter(Listing listing)
    : m_listing(listing)
{
}

bool GroupLineFilter::accepts(QStringView groupName, Listing listing)
{
    // A "FIDO" group is refused in both listings, before any listing rule is tried.
    if (containsUpper(groupName, "FIDO"_L1))
        return false;
    // "alt.binaries.pictures" holds ".BINA" but also ".PICTURE", so Complete refuses it.
    if (listing == Listing::Complete)
        return containsUpper(groupName, ".BINA"_L1)
            && !containsAny(groupName, { ".PICTURE"_L1, ".IMAG"_L1 });
    return containsAny(
        groupName, { ".BINARIES.MULTIMEDIA"_L1, ".SOUNDS"_L1, ".MPEG"_L1, ".MP3"_L1 });
}

QStringView GroupLineFilter::groupName(QStringView line)
{
    const qsizetype space = line.indexOf(u' ');
    return space < 0 ? QStringView() : line.first(space);
}

void GroupLineFilter::clear()
{
    m_lines.clear();
    m_firstLine = true;
}

QStringList GroupLineFilter::feed(QByteArrayView piece)
{
    QStringList groups;
    m_lines.append(piece);
    while (const std::optional<QString> line = m_lines.takeLine()) {
        const bool first = m_firstLine;
        // Cleared before the test, so only the listing's very first line can be taken for a reply
        // line.
        m_firstLine = false;
        if (first && isReplyLine(*line))
            continue;
        const QStringView name = groupName(*line);
        // A line with no space, or one starting with a space, gives an empty name and adds
        // nothing.
        if (!name.isEmpty() && accepts(name, m_listing))
            groups.append(name.toString());
    }
    return groups;
}
