#include "usenet/PartCollector.h"

#include "components/ItemList.h"
#include "usenet/HeaderLines.h"
#include "usenet/SubjectRules.h"

#include <limits>

using SubjectRules::PostingTemplate;

namespace PartCollector {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Finds, in one reading of the rows, the first row holding each spelling of each part.
// A spelling is head + digits + tail; the head ends with the marker's opening bracket and
// the tail starts with "/", which is no digit. So wherever a spelling occurs in a row, the
// head's bracket sits right before a run of digits that is exactly the spelling's digits,
// and that run names at most one spelling (see partOf). Each bracket of a row is
// therefore checked once, for the one part its digits name.
class SpellingScan
{
public:
    explicit SpellingScan(const PostingTemplate &posting)
        : m_head(posting.head)
        , m_tail(posting.tail)
        , m_bracket(posting.head.back())
        , m_extraZero(posting.extraZero)
        , m_total(int(posting.total))
        , m_totalWidth(SubjectRules::decimalWidth(posting.total))
        , m_filledRow(size_t(posting.total) + 1, -1)
        , m_plainRow(size_t(posting.total) + 1, -1)
        , m_filledLeft(m_total)
    {
    }

    bool done() const { return m_filledLeft == 0; }

    void scanRow(QStringView row, int index)
    {
        // The bracket is the head's last character, so it cannot sit before this.
        qsizetype from = m_head.size() - 1;
        for (;;) {
            const qsizetype bracket = row.indexOf(m_bracket, from);
            if (bracket < 0)
                return;
            from = bracket + 1;
            qsizetype end = from;
            while (end < row.size() && isDigit(row[end]))
                ++end;
            if (end == from || end == row.size() || row[end] != u'/')
                continue;
            bool filled = false;
            const int part = partOf(row.sliced(from, end - from), filled);
            if (part == 0 || m_filledRow[size_t(part)] >= 0
                || (!filled && m_plainRow[size_t(part)] >= 0))
                continue; // no part, or this spelling already has an earlier row
            if (row.sliced(bracket + 1 - m_head.size(), m_head.size()) != m_head
                || !row.sliced(end).startsWith(m_tail))
                continue;
            if (filled) {
                m_filledRow[size_t(part)] = index;
                --m_filledLeft;
            } else {
                m_plainRow[size_t(part)] = index;
            }
        }
    }

    // The row a part is taken from: its zero-filled spelling's first row, else its plain
    // spelling's; -1 when neither occurs.
    int rowOf(int part) const
    {
        const int filled = m_filledRow[size_t(part)];
        return filled >= 0 ? filled : m_plainRow[size_t(part)];
    }

private:
    // The part whose spelling has exactly these digits, 0 for none; `filled` tells which
    // spelling. A zero-filled spelling has the total's width (after the extra "0"), a
    // plain one has no leading zero; when a part is as wide as the total the two are the
    // same text, counted as zero-filled.
    int partOf(QStringView digits, bool &filled) const
    {
        if (m_extraZero) {
            if (digits.front() != u'0')
                return 0;
            digits = digits.sliced(1);
        }
        if (digits.isEmpty() || digits.size() > m_totalWidth)
            return 0;
        filled = digits.size() == m_totalWidth;
        if (!filled && digits.front() == u'0')
            return 0;
        int value = 0;
        for (const QChar c : digits)
            value = value * 10 + (c.unicode() - u'0');
        return value >= 1 && value <= m_total ? value : 0;
    }

    const QString m_head;
    const QString m_tail;
    const QChar m_bracket;
    const bool m_extraZero;
    const int m_total;
    const int m_totalWidth;
    std::vector<int> m_filledRow; // by part number; index 0 unused
    std::vector<int> m_plainRow;
    int m_filledLeft;
};

int cappedTotal(qint64 total)
{
    return total > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(total);
}

template <typename RowText>
Collection collect(const QString &rawLine, int rowCount, RowText rowText, const bool *cancel,
    const AfterPart &afterPart)
{
    Collection result;
    const PostingTemplate posting = SubjectRules::postingTemplate(rawLine);
    result.total = cappedTotal(posting.total);

    if (posting.kind == PostingTemplate::Kind::MarkerAtStart) {
        result.outcome = Outcome::MarkerAtStart;
        result.partCount = -1;
        return result;
    }
    if (cancel && *cancel) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    if (posting.kind == PostingTemplate::Kind::Single)
        return result;
    if (posting.total > kMaxParts) {
        result.outcome = Outcome::TooManyParts;
        result.partCount = -1;
        return result;
    }

    SpellingScan scan(posting);
    for (int row = 0; row < rowCount && !scan.done(); ++row)
        scan.scanRow(rowText(row), row);

    const int total = result.total;
    result.articles.reserve(size_t(total));
    for (int part = 1; part <= total; ++part) {
        const int row = scan.rowOf(part);
        if (row < 0) {
            result.outcome = Outcome::Missing;
            result.partCount = -1;
            result.missingPart = part;
            return result;
        }
        result.articles.push_back(HeaderLines::articleNumber(rowText(row)).value_or(0));
        if (afterPart)
            afterPart(part, total);
        if (cancel && *cancel) {
            result.outcome = Outcome::Stopped;
            result.found = true;
            result.partCount = total;
            return result;
        }
    }
    result.outcome = Outcome::Complete;
    result.found = true;
    result.partCount = total;
    return result;
}

} // namespace

Collection msgMultipart(const QString &rawLine, const ItemList &subjects, const bool *cancel,
    const AfterPart &afterPart)
{
    return collect(
        rawLine, subjects.count(), [&subjects](int row) { return subjects.text(row); }, cancel,
        afterPart);
}

Collection msgMultipart(const QString &rawLine, const QStringList &subjects, const bool *cancel,
    const AfterPart &afterPart)
{
    return collect(
        rawLine, int(subjects.size()),
        [&subjects](int row) -> const QString & { return subjects.at(row); }, cancel, afterPart);
}

} // namespace PartCollector
