/*
 * Finds rows of the result list whose shown text contains a find text, either one at a time or all
 * at once.
 */
#include "catalogue/FindText.h"

#include "components/ItemList.h"

#include <algorithm>

bool FindText::rowMatches(QStringView rowText, QStringView text)
{
    return ItemList::withoutColourMark(rowText).contains(text, Qt::CaseInsensitive);
}

FindText::Outcome FindText::search(const QString &text, bool findAll, int nextStart,
                                   int rowCount, const std::function<QString(int)> &rowText)
{
    Outcome out;
    out.nextStart = nextStart;
    if (text.isEmpty())
        return out;
    // A list that shrank since the last search (a new search emptied it) starts over.
    const int first = findAll ? 0 : std::clamp(nextStart, 0, std::max(rowCount, 0));
    for (int row = first; row < rowCount; ++row) {
        if (!rowMatches(rowText(row), text))
            continue;
        out.matches.push_back(row);
        out.nextStart = row + 1;
        out.found = true;
        if (!findAll)
            break;
    }
    // Example: nextStart 5 with 3 rows clamps to 3, scans nothing, reports not found and resets to
    // 0, so the next search starts at the top.
    if (!out.found) {
        out.notFoundMessage = true;
        out.nextStart = 0;
    }
    return out;
}
