#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// What an FTP server's last reply says about a file: the site is busy (or wants uploads
// first) and is worth a later visit, the file is gone but the site is good, or the link is
// bad. Decided by wording, because servers use the same codes for all of these. A busy text
// always wins over a missing-file text.
namespace ReplyClasses {

// The colour-mark digit a class gives a result row (1 blue, 2 red, 3 green, 4 purple).
enum ReplyClass { Busy = 1, Bad = 2, Good = 3, Missing = 4 };

// The two tables as written, in the order they are tried. A text matches when it occurs
// anywhere in the reply, both upper-cased.
const QStringList &busyTexts();
const QStringList &missingTexts();

// Whether some busy (missing-file) text occurs in the reply.
bool isBusyReply(QStringView reply);
bool isMissingReply(QStringView reply);

// A failed or stopped download, from the whole last reply (every line, code included):
// Busy, else Missing, else Bad.
int downloadReplyOutcome(const QString &reply);

// The number at the start of a reply, up to its first blank: the leading digits' value
// ("150-..." still gives 150); 0 when the reply has no blank or starts without a digit.
int replyCode(const QString &reply);

// The reply's first line: cut before the first CR, then the first LF, then the first
// character 11; then, when a blank is left, everything up to and including that blank goes.
QString replyMessage(const QString &reply);

// A link check's reply: code 150 (the file's data connection opened) is Good whatever the
// message says; otherwise the message alone is tested: Busy, else Missing, else Bad. An
// empty reply is Bad.
int checkReplyOutcome(const QString &reply);

} // namespace ReplyClasses
