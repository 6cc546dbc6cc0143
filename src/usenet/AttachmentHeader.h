#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The text rules of a posting's download: where in the first article the attachment is
// named and where its data starts, how the last part of a uuencoded posting ends, what
// the file is called on disk and what the temporary file is called. Pure functions.
namespace AttachmentHeader {

enum class Encoding {
    None, // nothing that names an attachment: the posting cannot be decoded
    Base64, // a MIME part with "Content-Transfer-Encoding: base64"
    Uuencode, // a "begin MODE NAME" line
    Yenc, // a "=ybegin ... name=NAME" line
};

struct Found
{
    Encoding encoding = Encoding::None;
    // The name as the article gives it, raw: may hold a path, quotes, anything.
    QByteArray rawName;
    // Where the text handed to the decoder starts. Base64: right after the empty line
    // that ends the attachment's header block (after "filename="), or, without
    // "filename=", at the header line naming the encoding so the decoder reads the block
    // itself; else 0 (the decoder finds a begin line itself).
    qsizetype dataStart = 0;
};

// Scans the whole text of a posting's first article, headers included:
// 1. Base64, when the upper-cased text holds "CONTENT-TRANSFER-ENCODING: BASE64": the
//    name is the text after the first "filename=" (inside the first pair of double quotes
//    when it has one, cut at the line's end), and the data follows the first empty line
//    after it. Without "filename=", the MIME "name=" of the same part names it; without
//    either the name stays empty (the caller names the file).
// 2. yEnc, when a line begins "=ybegin ": the name is its "name=" to the line's end.
// 3. uuencode: the first "begin" (any letter case) followed by a separator and a digit
//    starts the begin line; the name is the text after the mode's space to the line's end.
//    A "begin" followed by anything else ("Beginning of file ...") is passed over.
Found scan(QByteArrayView article);

// The last part of a uuencoded posting: cut right after the first CR LF "end", so lines
// after the end line (a signature) stay out of the decoder's input. A text without one is
// returned whole.
QByteArrayView cutAfterUuEnd(QByteArrayView text);

// The local file name of a raw name: cut at its first LF, vertical tab and CR; only the
// text after its last "\", "/" and ":" kept; single and double quotes at its start, then
// at its end, removed; then %XX escapes decoded as in a link and the result made a plain
// name for the download folder (LinkParts::localFileName: no control characters, never
// "." or "..", not too long). Bytes that are not UTF-8 are read as Latin-1. An empty
// result stays empty.
QString localName(QByteArrayView rawName);

// The file name of a posting whose attachment is not named (a MIME part without
// "filename=" or "name="): what the user saw in the list, the cleaned subject of its
// subject line (SubjectRules::CleanSubject), without the part marker (whose "/" would
// otherwise leave "1)" as the name), "/" and "\" as "_", as a plain name.
QString subjectName(const QString &subjectLine);

// The temporary file of a posting: 100000 plus the whole part of 255996 times `fraction`
// (0 <= fraction < 1), in decimal, then ".tmp": "100000.tmp" to "355995.tmp".
QString tempFileName(double fraction);

} // namespace AttachmentHeader
