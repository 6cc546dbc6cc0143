#pragma once

#include <QString>
#include <QStringView>

// The text rules of Usenet subjects: the name a posting is shown under, and the part
// marker ("(3/12)", "[07/12]", "{1/2}") that says which part of a multi-part posting an
// article carries. Pure functions over one raw subject line: the article number, one
// space, the subject as the server sent it.
//
// Positions in this file count from 1, as the rules read them ("the opening position"),
// and 0 means "none". Letter case is ignored for ASCII letters only: subjects are 8-bit
// header text, and a Unicode fold would let a long s ("ſ") pass for an "S".
namespace SubjectRules {

// The display name of a posting: the article number and its space go (a line without a
// space is kept whole), then 14 reply and request prefixes ("REQ:", "RE: ", "REPOST ", ...;
// the table is in the .cpp) are tested once each in their order, each at the start of
// what the earlier ones left; finally leading ".", " ", ":", "-" and "*" are removed. The part
// marker and everything after it stay. A prefix rule that keeps its last character (rules 7 to 13)
// makes the later rules miss until that character goes at the end, so "RE - POST: x" gives "POST:
// x".
QString CleanSubject(QStringView rawLine);

// Where a line's part marker sits. The line is read from its end towards its start and
// the reading stops at the first opening bracket ("(", "[" or "{") met: `opening` is the
// position of the line's last opening bracket; `closing` that of the last closing bracket
// (")", "]" or "}") when it lies after `opening`; `slash` that of the first "/" after
// `opening`. With no opening bracket the reading runs to the start, so `closing` and
// `slash` then describe the whole line, and there is no marker.
struct MarkerPositions
{
    qsizetype opening = 0;
    qsizetype slash = 0;
    qsizetype closing = 0;

    bool isMarker() const { return opening > 0 && opening < slash && slash < closing; }
    bool operator==(const MarkerPositions &) const = default;
};
MarkerPositions scanPartMarker(QStringView line);

// The decimal number the text starts with (ASCII digits, leading zeros allowed), 0 when it
// starts with none. Values beyond kNumberCeiling read as kNumberCeiling, so a marker of
// forty digits is simply a huge total and never wraps round to a small one.
inline constexpr qint64 kNumberCeiling = 999'999'999'999'999'999;
qint64 leadingNumber(QStringView text);

// What a raw subject line says about its posting, and how the subjects of its other parts
// are spelt. For "5013 Song [07/12] - a.mp3": part 7, total 12, head "Song [", tail
// "/12] - a.mp3"; part 3 is spelt "Song [03/12] - a.mp3" (zero-filled to the total's
// width) or "Song [3/12] - a.mp3" (plain).
struct PostingTemplate
{
    enum class Kind {
        // No marker, a part number of 0, a total below the part number, or a total of 1:
        // the article is a posting of its own.
        Single,
        // The subject begins with its marker (no space before the character ahead of the
        // opening bracket), so there is no name to tell its parts from other postings'.
        MarkerAtStart,
        // Parts 1 to total can be looked for.
        Multipart,
    };

    Kind kind = Kind::Single;
    MarkerPositions marker;
    qint64 part = 0;
    qint64 total = 0;
    // The subject from after the article number's space up to and including the opening
    // bracket.
    QString head;
    // The raw line from the slash to its end: the total as written, the closing bracket
    // and everything after the marker, so postings that differ after it never mix.
    QString tail;
    // The total is written with more digits than it needs ("(001/010)"), so every part
    // number gets one "0" more in front: part 3 is "(003/010)" or "(03/010)".
    bool extraZero = false;

    // The search template: head, "?/", the total without leading zeros, the closing
    // bracket ("Song [?/12]").
    QString searchTemplate() const;
    // How part `number` may be spelt: head, the extra "0", zeros up to the total's width
    // (when `zeroFilled`), the number, tail.
    QString candidate(qint64 number, bool zeroFilled) const;
};
PostingTemplate postingTemplate(QStringView rawLine);

// Number of decimal digits of a positive value.
int decimalWidth(qint64 value);

} // namespace SubjectRules
