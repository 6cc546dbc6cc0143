#include "download/ReplyClasses.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Tables
{
    QStringList busy;
    QStringList missing;
    // Upper-cased once, so a test upper-cases only the reply.
    QStringList busyUpper;
    QStringList missingUpper;
};

QStringList upperCased(const QStringList &texts)
{
    QStringList upper;
    upper.reserve(texts.size());
    for (const QString &text : texts)
        upper.append(text.toUpper());
    return upper;
}

const Tables &tables()
{
    static const Tables t = [] {
        Tables made;
        made.busy = {
            u"No more"_s,
            u"Too many"_s,
            u"Please try again later..."_s,
            u"Sorry, insufficient credit for download - upload first"_s,
            u"Sorry, server is going down - please try again later..."_s,
            u"Sorry, maximum number of simultaneous users reached"_s,
            u"Download limit exeeded. Please upload and try again"_s,
            u"Insufficient credits. Please upload"_s,
            u"Oops"_s,
            u"check back"_s,
            u"ratio"_s,
            u"permission denied"_s,
            u"access denied"_s,
            // Today's servers word "full" in ways none of the texts above catch.
            // proftpd 1.3.8 after PASS: "530 Sorry, the maximum number of allowed clients
            // (1) are already connected."
            u"maximum number of allowed clients"_s,
            // proftpd 1.3.8, per host, user and class: "530 Sorry, the maximum number of
            // clients (2) from your host are already connected." (also "... for this user
            // ..." and "... from your class ...")
            u"maximum number of clients"_s,
            // pure-ftpd 1.0.50 greeting: "421 1 users (the maximum) are already logged in,
            // sorry"
            u"(the maximum) are already logged in"_s,
        };
        made.missing = {
            u"no such file"_s,
            u"not found"_s,
            u"The system cannot find the path specified"_s,
            // vsftpd 3.0.3 on RETR of a missing file: "550 Failed to open file."
            u"Failed to open file"_s,
            // IIS FTP on RETR of a missing file: "550 The system cannot find the file
            // specified." (the Windows error text; its path form is the entry above)
            u"cannot find the file specified"_s,
        };
        made.busyUpper = upperCased(made.busy);
        made.missingUpper = upperCased(made.missing);
        return made;
    }();
    return t;
}

bool containsAny(QStringView upperReply, const QStringList &upperTexts)
{
    return std::any_of(upperTexts.cbegin(), upperTexts.cend(),
                       [upperReply](const QString &text) { return upperReply.contains(text); });
}

// Busy first: a reply that holds both kinds of text counts as busy.
int classify(QStringView reply)
{
    const QString upper = reply.toString().toUpper();
    if (containsAny(upper, tables().busyUpper))
        return ReplyClasses::Busy;
    if (containsAny(upper, tables().missingUpper))
        return ReplyClasses::Missing;
    return ReplyClasses::Bad;
}

} // namespace

namespace ReplyClasses {

const QStringList &busyTexts()
{
    return tables().busy;
}

const QStringList &missingTexts()
{
    return tables().missing;
}

bool isBusyReply(QStringView reply)
{
    return containsAny(reply.toString().toUpper(), tables().busyUpper);
}

bool isMissingReply(QStringView reply)
{
    return containsAny(reply.toString().toUpper(), tables().missingUpper);
}

int downloadReplyOutcome(const QString &reply)
{
    return classify(reply);
}

int replyCode(const QString &reply)
{
    const qsizetype blank = reply.indexOf(u' ');
    if (blank < 0)
        return 0;
    // A reply code has three digits: a number of seven or more is none (and cannot
    // overflow).
    int code = 0;
    for (qsizetype i = 0; i < blank && reply[i] >= u'0' && reply[i] <= u'9'; ++i) {
        if (i == 6)
            return 0;
        code = code * 10 + (reply[i].unicode() - u'0');
    }
    return code;
}

QString replyMessage(const QString &reply)
{
    QString message = reply;
    for (const QChar end : {QChar(u'\r'), QChar(u'\n'), QChar(11)}) {
        const qsizetype at = message.indexOf(end);
        if (at >= 0)
            message.truncate(at);
    }
    const qsizetype blank = message.indexOf(u' ');
    if (blank >= 0)
        message.remove(0, blank + 1);
    return message;
}

int checkReplyOutcome(const QString &reply)
{
    if (reply.isEmpty())
        return Bad;
    if (replyCode(reply) == 150)
        return Good;
    return classify(replyMessage(reply));
}

} // namespace ReplyClasses
