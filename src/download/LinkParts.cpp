#include "download/LinkParts.h"

#include "components/HexDigit.h"
#include "components/Utf8Text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Links count "character 7" from 1: index 6 is the first character after "ftp://".
constexpr qsizetype kAfterFtpScheme = 6;
// An extension longer than this is no extension worth keeping when a name is cut.
constexpr qsizetype kMaxKeptExtensionBytes = 32;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Bytes of UTF-8 for `text`; an unpaired surrogate counts as the U+FFFD it is written as.
qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size()
                   && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// The longest start of `text` that fits in `maxBytes` of UTF-8, never ending between the
// two halves of a surrogate pair.
QString leftBytes(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size()
            && text[i + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype size = utf8Size(QStringView(text).sliced(i, units));
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
    }
    return text.left(i);
}

// The value of a text made only of ASCII digits; 0 for anything else, and for values too
// large to count on from.
quint64 copyNumber(QStringView digits)
{
    constexpr quint64 kLimit = 999'999'999'999'999'999ULL;
    quint64 value = 0;
    for (const QChar c : digits) {
        if (!isAsciiDigit(c))
            return 0;
        value = value * 10 + (c.unicode() - u'0');
        if (value > kLimit)
            return 0;
    }
    return value;
}

// The byte of the %XX escape at `at`, or -1 when no escape starts there.
int escapeAt(QStringView text, qsizetype at)
{
    if (text[at] != u'%' || at + 2 >= text.size())
        return -1;
    const int high = hexDigitValue(text[at + 1].unicode());
    const int low = hexDigitValue(text[at + 2].unicode());
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The path of an FTP link after the host, still escaped; see ftpRemotePath.
QStringView ftpLinkPath(const QString &link)
{
    qsizetype separator = link.indexOf(u'/', kAfterFtpScheme);
    if (separator < 0)
        separator = link.indexOf(u'\\', kAfterFtpScheme);
    return separator < 0 ? QStringView() : QStringView(link).sliced(separator + 1);
}

} // namespace

namespace LinkParts {

QString UrlFileName(const QString &link)
{
    // lastIndexOf gives -1 without a "/", so the whole link is kept.
    return link.mid(link.lastIndexOf(u'/') + 1);
}

QString UrlHost(const QString &link)
{
    QString host = link.mid(kAfterFtpScheme);
    qsizetype end = host.indexOf(u'/');
    if (end < 0)
        end = host.indexOf(u'\\');
    if (end >= 0)
        host.truncate(end);
    const qsizetype at = host.indexOf(u'@');
    if (at >= 0)
        host.remove(0, at + 1);
    const qsizetype colon = host.indexOf(u':');
    if (colon >= 0)
        host.truncate(colon);
    return host;
}

QByteArray ftpRemotePath(const QString &link)
{
    return percentDecoded(ftpLinkPath(link));
}

QString UrlRemoteDir(const QString &link)
{
    const QStringView path = ftpLinkPath(link);
    return percentDecodedText(path.first(path.lastIndexOf(u'/') + 1));
}

void UrlLogin(const QString &link, int &port, QString &userName, QString &password)
{
    port = -1;
    userName = u"anonymous"_s;

    QString hostPart;
    // Only an "@" before the path marks user information: "ftp://host/a@b.mp3" is a file
    // name with an "@" in it, not a login as "host/a".
    const qsizetype pathStart = link.indexOf(u'/', kAfterFtpScheme);
    qsizetype at = link.indexOf(u'@');
    if (pathStart >= 0 && at > pathStart)
        at = -1;
    if (at >= 0) {
        const QString info = at > kAfterFtpScheme
            ? link.mid(kAfterFtpScheme, at - kAfterFtpScheme)
            : QString();
        const qsizetype colon = info.indexOf(u':');
        if (colon >= 0) {
            userName = info.left(colon).toLower();
            password = info.mid(colon + 1).toLower();
        } else {
            userName = info.toLower();
        }
        hostPart = link.mid(at + 1);
    } else {
        hostPart = link.mid(kAfterFtpScheme);
    }
    const qsizetype slash = hostPart.indexOf(u'/');
    if (slash >= 0)
        hostPart.truncate(slash);

    const qsizetype colon = hostPart.indexOf(u':');
    if (colon < 0)
        return;
    int value = 0;
    qsizetype digits = 0;
    for (qsizetype i = colon + 1; i < hostPart.size() && isAsciiDigit(hostPart[i]); ++i) {
        value = value * 10 + (hostPart[i].unicode() - u'0');
        ++digits;
        if (value > 65535)
            return; // out of range: no port
    }
    if (digits > 0)
        port = value;
}

QByteArray percentDecoded(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plain = 0; // where the text not yet copied starts
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = escapeAt(text, i);
        if (byte < 0)
            continue;
        bytes += text.sliced(plain, i - plain).toUtf8();
        bytes += char(byte);
        i += 2;
        plain = i + 1;
    }
    bytes += text.sliced(plain).toUtf8();
    return bytes;
}

QString percentDecodedText(QStringView text)
{
    QString decoded;
    decoded.reserve(text.size());
    QByteArray run; // the bytes of the escapes in a row so far
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const int byte = escapeAt(text, i); byte >= 0) {
            run += char(byte);
            i += 2;
            continue;
        }
        if (!run.isEmpty()) {
            decoded += Utf8Text::decodeOrLatin1(run);
            run.clear();
        }
        decoded += text[i];
    }
    return decoded + Utf8Text::decodeOrLatin1(run);
}

QString localFileName(QStringView name)
{
    return safeLocalName(percentDecodedText(name));
}

QString httpFileName(const QString &linkOrTarget)
{
    QString name = linkOrTarget.mid(linkOrTarget.lastIndexOf(u'/') + 1);
    return name.mid(name.lastIndexOf(u'\\') + 1);
}

QString nextCopyName(const QString &name)
{
    static const QString kCopy = u"_copy"_s;
    const qsizetype dot = name.lastIndexOf(u'.');
    QString tail = dot < 0 ? QString() : name.mid(dot);

    QString head;
    quint64 number = 0;
    const qsizetype copy = name.indexOf(kCopy);
    if (copy >= 0) {
        head = name.left(copy);
        const qsizetype from = copy + kCopy.size();
        qsizetype to = name.indexOf(u'.', from);
        if (to < 0)
            to = name.size();
        number = copyNumber(QStringView(name).sliced(from, to - from));
    } else {
        head = dot < 0 ? name : name.left(dot);
    }
    const QString counter = kCopy + QString::number(number + 1);

    // A name at the length limit must still change, or the caller would try it forever:
    // the head gives way first, then the end of an extension that leaves no room.
    const qsizetype fixed = utf8Size(counter) + utf8Size(tail);
    if (utf8Size(head) + fixed > kMaxLocalNameBytes) {
        if (fixed <= kMaxLocalNameBytes) {
            head = leftBytes(head, kMaxLocalNameBytes - fixed);
        } else {
            head.clear();
            tail = leftBytes(tail, kMaxLocalNameBytes - utf8Size(counter));
        }
    }
    return head + counter + tail;
}

QString safeLocalName(const QString &name)
{
    const qsizetype separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QStringView plain = QStringView(name).sliced(separator + 1);

    QString clean;
    clean.reserve(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        if (c.isHighSurrogate() && i + 1 < plain.size() && plain[i + 1].isLowSurrogate()) {
            clean += c;
            clean += plain[++i];
        } else if (c.isSurrogate()) {
            clean += QChar(QChar::ReplacementCharacter);
        } else {
            clean += c;
        }
    }

    if (utf8Size(clean) > kMaxLocalNameBytes) {
        // A leading dot marks a hidden file, not an extension.
        const qsizetype dot = clean.lastIndexOf(u'.');
        QString extension = dot > 0 ? clean.mid(dot) : QString();
        if (utf8Size(extension) > kMaxKeptExtensionBytes)
            extension.clear();
        const QString stem = clean.left(clean.size() - extension.size());
        clean = leftBytes(stem, kMaxLocalNameBytes - utf8Size(extension)) + extension;
    }

    if (clean.trimmed().isEmpty() || clean == u"." || clean == u"..")
        return kFallbackName;
    return clean;
}

QString siteOfLink(const QString &tag)
{
    // Searching from character 8 passes over the "//" of "ftp://" and of "http://".
    const qsizetype end = tag.indexOf(u'/', 7);
    QString site = (end < 0 ? tag : tag.left(end)).toLower();
    // The list is shown and written to a file as it is: a password in the link stays out
    // of it (the user name stays, so the FTP program can ask for the password).
    const qsizetype at = site.lastIndexOf(u'@');
    const qsizetype colon = site.indexOf(u':', 6);
    if (at > 0 && colon > 0 && colon < at)
        site.remove(colon, at - colon);
    return site;
}

QString replyStatusText(const QString &reply, const QString &remoteDir)
{
    QString text = reply;
    if (text.contains(u"\r\n"))
        text.truncate(text.indexOf(u'\r'));
    // A file straight in the login folder has no folder to cut after.
    const qsizetype at = remoteDir.isEmpty() ? -1 : text.indexOf(remoteDir);
    if (at >= 0)
        text.remove(0, at + remoteDir.size());
    return text;
}

QString sizeSuffix(qint64 bytes)
{
    // In whole hundredths, so no binary fraction decides a rounding.
    const qint64 hundredths = (std::max<qint64>(bytes, 0) * 100 + 512) / 1024;
    QString number = QString::number(hundredths / 100);
    if (const qint64 decimals = hundredths % 100; decimals != 0) {
        number += u'.' + QString::number(decimals).rightJustified(2, u'0');
        if (number.endsWith(u'0'))
            number.chop(1);
    }
    return u"   *("_s + number + u"k)"_s;
}

QString saveAsExtension(const QString &displayText)
{
    QString text = displayText;
    const qsizetype suffix = text.indexOf(u" *(");
    if (suffix >= 0) {
        text.truncate(suffix);
        while (text.endsWith(u' '))
            text.chop(1);
    }
    const qsizetype dot = text.lastIndexOf(u'.');
    return dot < 0 ? QString() : text.mid(dot);
}

QString saveAsFilter(const QString &extension)
{
    return u"Save File (*"_s + extension + u")|*"_s + extension;
}

} // namespace LinkParts
