#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

// Find in the result list: which rows a find text selects, where the next search starts,
// and what the find dialog does after "&OK". Pure rules; the main window reads its list
// and applies the outcome (selection, message, redraw).
class FindText
{
public:
    static inline const QString kNotFound = QStringLiteral("Search String Not Found.");
    // The find dialog's "&OK" after a match when it stays open for the next one.
    static inline const QString kNextCaption = QStringLiteral("Next");

    struct Outcome
    {
        bool found = false;
        std::vector<int> matches; // rows to select, ascending
        int nextStart = 0;        // where the following search begins
        bool notFoundMessage = false;
    };

    // Searches rows nextStart..rowCount-1 of `rowText` for `text`, letter case ignored.
    // Without `findAll` it stops at the first match; with it every row is searched from
    // row 0. An empty text finds nothing and says nothing; a search that finds nothing
    // says so and starts the next one at row 0 again.
    static Outcome search(const QString &text, bool findAll, int nextStart, int rowCount,
                          const std::function<QString(int)> &rowText);

    // A row's shown text (its colour mark does not count: a find for "3" must not pick
    // every green row) contains `text`, letter case ignored.
    static bool rowMatches(QStringView rowText, QStringView text);

    // After "&OK": the dialog stays open (its button reads "Next") only when a match was
    // found one at a time; otherwise it closes.
    static bool dialogStaysOpen(bool found, bool findAll) { return found && !findAll; }
};
