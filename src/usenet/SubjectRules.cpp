#include "usenet/SubjectRules.h"

#include <QLatin1StringView>

#include <array>

using namespace Qt::StringLiterals;

namespace SubjectRules {

namespace {

struct PrefixRule
{
    QLatin1StringView prefix;
    bool exactCase;
    qsizetype removed; // may be shorter than the prefix: its last character then stays
};

// Tested once each, in this order. Posters wrote these in every spelling, hence the
// ignored case; "REQ " and "ATT " stay exact because in lower case they are as likely to
// begin a real name ("req (1/2) song"). The rules that keep their last character do so on
// purpose: it blocks the rules after them, and the final clean-up removes it.
constexpr std::array<PrefixRule, 14> kPrefixRules { {
    { "REQ "_L1, true, 4 },
    { "ATT "_L1, true, 4 },
    { "ATT:"_L1, false, 4 },
    { "REQ:"_L1, false, 4 },
    { "RE: "_L1, false, 4 },
    { "REQ :"_L1, false, 5 },
    { "RE - "_L1, false, 4 },
    { "POST:"_L1, false, 4 },
    { "ATTN:"_L1, false, 4 },
    { "ATTN."_L1, false, 4 },
    { "ATTN "_L1, false, 4 },
    { "REPOST "_L1, false, 6 },
    { "REPOST:"_L1, false, 6 },
    { "BY REQUEST"_L1, false, 10 },
} };

constexpr char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

bool startsWith(QStringView text, QLatin1StringView prefix, bool exactCase)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const char16_t have = text[i].unicode();
        const char16_t want = char16_t(uchar(prefix[i].toLatin1()));
        if (exactCase ? have != want : asciiUpper(have) != want)
            return false;
    }
    return true;
}

bool isLeadingJunk(QChar c)
{
    return c == u'.' || c == u' ' || c == u':' || c == u'-' || c == u'*';
}

bool isOpening(QChar c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

bool isClosing(QChar c)
{
    return c == u')' || c == u']' || c == u'}';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString CleanSubject(QStringView rawLine)
{
    QStringView text = rawLine;
    const qsizetype space = text.indexOf(u' ');
    if (space >= 0)
        text = text.sliced(space + 1);
    for (const PrefixRule &rule : kPrefixRules) {
        if (startsWith(text, rule.prefix, rule.exactCase))
            text = text.sliced(rule.removed);
    }
    while (!text.isEmpty() && isLeadingJunk(text.front()))
        text = text.sliced(1);
    return text.toString();
}

MarkerPositions scanPartMarker(QStringView line)
{
    MarkerPositions found;
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        const QChar c = line[i];
        if (isOpening(c)) {
            found.opening = i + 1;
            break;
        }
        if (isClosing(c) && found.closing == 0)
            found.closing = i + 1;
        else if (c == u'/')
            found.slash = i + 1;
    }
    return found;
}

qint64 leadingNumber(QStringView text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            break;
        const int digit = c.unicode() - u'0';
        value = value > (kNumberCeiling - digit) / 10 ? kNumberCeiling : value * 10 + digit;
    }
    return value;
}

int decimalWidth(qint64 value)
{
    int width = 1;
    for (; value >= 10; value /= 10)
        ++width;
    return width;
}

PostingTemplate postingTemplate(QStringView rawLine)
{
    PostingTemplate posting;
    posting.marker = scanPartMarker(rawLine);
    const MarkerPositions &at = posting.marker;
    if (!at.isMarker())
        return posting;

    // Positions count from 1, so character n of the line is rawLine[n - 1].
    posting.part = leadingNumber(rawLine.sliced(at.opening));
    posting.total = leadingNumber(rawLine.sliced(at.slash));

    // The space that ends the article number must come before the character ahead of the
    // bracket; otherwise the subject is nothing but its marker.
    const qsizetype space = rawLine.indexOf(u' ');
    if (space < 0 || space + 1 > at.opening - 2) {
        posting.kind = PostingTemplate::Kind::MarkerAtStart;
        return posting;
    }
    if (posting.part == 0 || posting.total < posting.part || posting.total == 1)
        return posting;

    posting.kind = PostingTemplate::Kind::Multipart;
    posting.head = rawLine.sliced(space + 1, at.opening - (space + 1)).toString();
    posting.tail = rawLine.sliced(at.slash - 1).toString();
    posting.extraZero = at.closing - at.slash > decimalWidth(posting.total) + 1;
    return posting;
}

QString PostingTemplate::searchTemplate() const
{
    if (kind != Kind::Multipart)
        return {};
    return head + u"?/"_s + QString::number(total) + tail.at(marker.closing - marker.slash);
}

QString PostingTemplate::candidate(qint64 number, bool zeroFilled) const
{
    QString text = head;
    if (extraZero)
        text += u'0';
    if (zeroFilled) {
        const int fill = decimalWidth(total) - decimalWidth(number);
        if (fill > 0)
            text += QString(fill, u'0');
    }
    text += QString::number(number);
    text += tail;
    return text;
}

} // namespace SubjectRules
