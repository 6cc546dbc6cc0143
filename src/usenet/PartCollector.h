#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ItemList;

// msgMultipart: given the raw subject line of any one part of a posting, finds the article
// of every part, 1 to the total, in the group's subject list (lstMessages).
//
// Part i is the first row holding its zero-filled spelling, else the first row holding its
// plain spelling (SubjectRules::PostingTemplate::candidate), anywhere in the row's text;
// the first part with neither ends the search. Asking the list that question twice per
// part is up to 2 x total scans of the whole list (seconds for a big posting in a big
// group), so the list is read once instead: every spelling of every part has the same
// head, a digit run and the same tail, so each occurrence of the head's bracket in a row
// is checked against all parts at once (the digits after it name the only part that can
// match there) and the first row of each spelling is kept. Rows are read in order and
// the reading stops once every part's zero-filled spelling has its row, so the answer is
// exactly the first row a scan would find.
namespace PartCollector {

// The largest posting collected. The old part table held 500 parts, and a posting of
// today often has thousands (a DVD image at 750 KB an article is about 6,000), so the table
// grows with the total instead. A total above this is refused (part count -1) before
// any search: it is far past any real posting, and each part is one article fetched
// and one temporary file kept until the decoding.
inline constexpr int kMaxParts = 10'000;

enum class Outcome {
    // Every part found: found true, part count = total.
    Complete,
    // A part was not found: found false, part count -1.
    Missing,
    // The cancel flag. Set before the search: found false, part count 0. Set during it:
    // found true and part count = total, as the rule leaves them, with the articles of
    // the parts up to the Stop; the caller fetches nothing.
    Stopped,
    // No usable marker, a part number of 0, a total below the part number, or a total of
    // 1: found false, part count 0; the article is fetched on its own.
    Single,
    // The subject is only its marker: found false, part count -1.
    MarkerAtStart,
    // A total above kMaxParts: found false, part count -1.
    TooManyParts,
};

struct Collection
{
    Outcome outcome = Outcome::Single;
    // The routine's answer.
    bool found = false;
    // As the part count is left: the total, -1, or 0.
    int partCount = 0;
    // The posting's total when the line has a marker (at most INT_MAX).
    int total = 0;
    // Missing: the first part not found.
    int missingPart = 0;
    // The article of part i at [i - 1], for parts 1, 2, ... as far as the collection
    // went: all of them for Complete, the parts before the missing one for Missing. It is
    // the number before the row's first space (HeaderLines::articleNumber), 0 for a row
    // without a good one, which the subject list never holds.
    std::vector<qint32> articles;
};

// Called after each part has its article (the progress bar's moment: range 1..total,
// value `part`); the caller may run the event loop there so Stop can be pressed. The
// search ends at once when `*cancel` is set afterwards (and before it starts).
using AfterPart = std::function<void(int part, int total)>;

Collection msgMultipart(const QString &rawLine, const ItemList &subjects,
    const bool *cancel = nullptr, const AfterPart &afterPart = {});
Collection msgMultipart(const QString &rawLine, const QStringList &subjects,
    const bool *cancel = nullptr, const AfterPart &afterPart = {});

} // namespace PartCollector
