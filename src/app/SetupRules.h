#pragma once

#include <QString>

#include <optional>

// The rules the setup dialog applies to what the user types and clicks, as plain values so
// they can be checked without a window.
namespace SetupRules {

// The connections field on leaving it: a text that is no number, or whose value rounded
// to the nearest whole number is not 1..10, becomes "10".
struct Connections
{
    QString text; // what the field shows afterwards
    int count = 10; // the live connection count
};
Connections connectionsOnLeave(const QString &typed);

// The connections field read by OK and "Save": a whole number, or nothing (the live
// count is then left as it was). No range check here: leaving the field applied it.
std::optional<int> connectionsOnSave(const QString &typed);

// The proxy port field accepts the digits 0-9 only (Backspace is an edit, not a character).
bool isPortText(const QString &text);
// The live proxy port from the field: its trimmed text as a whole number, else 0.
int proxyPortValue(const QString &fieldText);

// An e-mail address is kept only when it has an "@"; anything else is refused.
bool isAcceptableEmail(const QString &text);

// Engines of the maker's Usenet search: toggling one ticks "NNTP Links" too.
bool isUsenetSearchEngine(const QString &name);

// Double-click or Space on an engine.
struct EngineToggle
{
    int number = 0;        // the item number (and the record's selection) afterwards
    int picture = 0;       // its mark: EngineList::kCheckedPicture for 1, else unchecked
    bool tickNntp = false; // "NNTP Links" gets ticked
    bool showUsenetNotes = false; // the two information messages follow
};
// `usenetNotesShown`: whether this run has shown the two messages already.
EngineToggle toggleEngine(int itemNumber, const QString &name, bool usenetNotesShown);

// What "New" adds: an engine that is not selected, so its number and its mark agree (a
// new row has no address yet, and a search must not pick up an empty template).
inline constexpr int kNewEngineNumber = 0;

// An engine name or address as it goes into "HWEngines.lst": line breaks and other
// control characters are removed (a line break would split the record, and the file's
// field separator 0xFF is a byte UTF-8 never produces, so no typed text can contain it).
QString engineField(const QString &typed);

} // namespace SetupRules
