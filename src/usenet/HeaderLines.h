#pragma once

#include <QString>
#include <QStringView>

#include <optional>

class ItemList;

// The rows a header fetch makes: each line of an XHDR/HDR answer is "number value", one
// per article. Subject lines fill the subject list (lstMessages) and, for the first part
// of a posting, a result row; Message-ID lines fill the message-ID list (lstMSGID). Also
// the names of a group's cache files. Pure rules plus the one step that writes a line's
// rows into the lists; the caller cuts the transfer into lines (LineBuffer) and shows
// progress.
namespace HeaderLines {

// The two header fields a group's message list is built from, spelt as the server is
// asked for them.
enum class Field { Subject, MessageId };
QString fieldName(Field field);

// The tag every row of the subject list carries.
inline const QString kSubjectTag = QStringLiteral("Subject");

// The article number of a line: the text before its first space, when that is all ASCII
// digits (leading zeros allowed) with a value from 1 to 2147483647, the range news
// servers number articles in and the part table holds. Anything else (no space, an empty
// or signed number, letters, a value past the range) is no number: the line is skipped.
std::optional<qint32> articleNumber(QStringView line);

// Subject lines skipped before they reach any list: pictures (the upper-cased line holds
// "JPG" or "GIF", also inside a word), a part 0 ("(0/", usually a description text), and
// lines without "/" (no part marker can be there).
bool isSkippedSubject(QStringView line);
// True when the line holds a first-part marker: "(1/", "(01/", "(001/", "[1/", "[01/" or
// "[001/". Only these lines give a result row; the other parts are found from it.
bool isFirstPartSubject(QStringView line);

// What one header line gives.
struct LineRows
{
    enum class Kind {
        Skipped, // no rows
        Listed, // a row of the subject or message-ID list only
        Posting, // a subject list row and a result row
    };
    Kind kind = Kind::Skipped;
    qint32 article = 0; // the article number (progress shows it); 0 when skipped
    QString resultText; // Posting: the cleaned subject
    QString resultTag; // Posting: the article number in decimal

    bool operator==(const LineRows &) const = default;
};
LineRows classify(QStringView line, Field field);

// Where the rows of a header fetch go.
struct MessageLists
{
    ItemList *subjects = nullptr; // lstMessages
    ItemList *messageIds = nullptr; // lstMSGID
    ItemList *results = nullptr; // lstTree when the list is shown, lstTemp when not
    int resultPicture = -1; // picture of a result row (-1: none, as in lstTemp)
};

// AddHeaderLines for one line: a subject line goes into `subjects` at its current index
// (the end while it has none) with the tag kSubjectTag, a first part's row to the end of
// `results`; a message-ID line to the end of `messageIds`. The whole line is stored as
// received. Returns what the line gave, so the caller can move its progress bar and
// counts.
LineRows addHeaderLine(const QString &line, Field field, const MessageLists &lists);

// SetMessageIcons: every row of `results` gets `picture` (after a cache load, which keeps
// only texts and tags). Drawing is off meanwhile, so a view redraws once.
void SetMessageIcons(ItemList &results, int picture);

// A group's three cache files in the install folder: base + "_1.~tmp" (result rows),
// base + "_2.~tmp" (subject list), base + "_3.~tmp" (message-ID list).
struct CacheFiles
{
    QString results;
    QString subjects;
    QString messageIds;
};
CacheFiles cacheFiles(const QString &installFolder, QStringView group);

// The base name of a group's cache files: the name with every "." replaced by "_", so
// "alt.binaries.sounds.mp3" gives "alt_binaries_sounds_mp3". A group name comes from the
// server, so it is made a plain file name that can only name a file in the install folder:
// "_", "%", "/", "\", control characters, blanks and everything beyond ASCII are written
// as "%" and two hex digits per UTF-8 byte (so no two group names share a cache, and
// "a_b" does not read "a.b"'s); a name longer than kMaxBaseBytes keeps its start and ends
// in "~" and 16 hex digits of its SHA-256, so it stays within a file name's 255 bytes.
inline constexpr qsizetype kMaxBaseBytes = 248;
QString cacheBaseName(QStringView group);

} // namespace HeaderLines
