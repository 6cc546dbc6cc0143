#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The text rules of a download: how an FTP or HTTP link splits into the parts the
// transfer needs, which local name the file gets, and the texts shown for an outcome.
// Pure functions over strings; positions written "character N" in the comments count
// from 1, as the links are read from the start ("ftp://" is characters 1 to 6).
namespace LinkParts {

// The longest local file name, in bytes of UTF-8 (the limit of common Linux file systems).
inline constexpr qsizetype kMaxLocalNameBytes = 255;
// The name a file gets when nothing usable is left of the name the link offers.
inline const QString kFallbackName = QStringLiteral("download");

// ---- FTP links: "ftp://" [user [":" password] "@"] host [":" port] path ----

// The text after the link's last "/" (empty when it ends in "/"); the whole link when it
// has no "/".
QString UrlFileName(const QString &link);

// From character 7 on, cut before the first "/" (or, when there is none, before the first
// "\"); then the text after the first "@", then the text before the first ":".
QString UrlHost(const QString &link);

// The path of the file as the FTP commands name it, in the bytes the server's own
// listing uses: the link's path after the host (after the first "/" from character 7
// on; when there is none, after the first "\"), %XX escapes decoded to their bytes, any
// other character as UTF-8. It is relative to the folder the login lands in, as every
// client reads FTP links: "ftp://u:p@h/music/a.mp3" gives "music/a.mp3", and on an
// anonymous site, whose login folder is "/", that is the same file as "/music/a.mp3". A
// path that begins with "/" once decoded ("%2F" at its start, or "//" after the host) is
// absolute. Empty when the link has no path.
QByteArray ftpRemotePath(const QString &link);

// The folder part of ftpRemotePath as text, for finding it in a server's reply: up to
// and including the path's last "/", escapes decoded (percentDecodedText). Empty for a
// file straight in the login folder: "ftp://h/pub/music/a.mp3" gives "pub/music/",
// "ftp://h/a.mp3" gives "", "ftp://h/%2Fsrv/a.mp3" gives "/srv/".
QString UrlRemoteDir(const QString &link);

// Fills the login of a link. port starts at -1, userName at "anonymous", password keeps
// the value passed in (the e-mail address). When the link holds "@", the text from
// character 7 up to the first "@" is the user information: user name before its first
// ":", password after it, both lower-cased; without ":" it is all user name. The host part
// (after the user information, before the first "/") gives the port after its first ":":
// the leading digits as a number, kept when 0..65535. No digits, or a value out of that
// range, leaves -1 (the caller then uses port 21). Port 0 is kept: the connection fails
// visibly instead of silently going to another port.
void UrlLogin(const QString &link, int &port, QString &userName, QString &password);

// ---- Escapes and local names ----

// %XX escapes (two hexadecimal digits, either case) decoded to their bytes; every other
// character as its UTF-8. A "%" without two hexadecimal digits after it stays a "%".
QByteArray percentDecoded(QStringView text);

// The same as text: each run of escapes becomes the characters of its bytes, UTF-8 when
// they are valid UTF-8, else one character per byte (Latin-1), so no byte is lost;
// everything else stays as it is. "caf%C3%A9" and "caf%E9" both give "café".
QString percentDecodedText(QStringView text);

// The local name of a file named by a link (or a posting): escapes decoded
// (percentDecodedText), then made safe (safeLocalName). "Full%20Concert%201080p.avi"
// gives "Full Concert 1080p.avi"; a decoded "/" or "\" counts as a folder separator.
QString localFileName(QStringView name);

// ---- HTTP file names ----

// The last segment of an HTTP link or of a Save-As path: everything up to the last "/"
// goes, then everything up to the last "\". A query string stays part of the name
// ("get.php?id=3"); a link ending in "/" gives an empty name.
QString httpFileName(const QString &linkOrTarget);

// The next name to try when a file of this name exists. The name splits at its last "."
// (a name without a dot has no extension, so the number goes at its end). A name holding
// "_copy" gets the number after its first "_copy" (up to the next ".", 0 unless all
// digits) plus one: "x_copy4.mp3" gives "x_copy5.mp3", "_copyZ.mp3" gives "_copy1.mp3".
// Any other name gets "_copy1" before the extension: "a.mp3" gives "a_copy1.mp3". The
// text before "_copy" is shortened when needed so a name within kMaxLocalNameBytes stays
// within it (safeLocalName leaves the result alone, so a caller's loop always moves on).
QString nextCopyName(const QString &name);

// Makes any offered name a plain file name inside the download folder:
// - only the text after the last "/" or "\" is kept, so no name reaches another folder;
// - control characters (U+0000..U+001F, U+007F) are removed, an unpaired surrogate becomes
//   U+FFFD (so the name on disk is the name shown);
// - at most kMaxLocalNameBytes bytes of UTF-8: the part before the last "." is cut from
//   its end and the extension kept when it is at most 32 bytes, else the whole name is cut
//   from its end; a cut never splits a surrogate pair;
// - a name that is then empty, only blanks, "." or ".." becomes kFallbackName.
// Any other name stays exactly as it is: blanks, brackets, "?", "&", non-ASCII letters.
QString safeLocalName(const QString &name);

// ---- Texts of an outcome ----

// The saved-sites entry of a result tag: the tag up to, not including, the first "/" at or
// after character 8, lower-cased; the whole tag lower-cased when there is none. A password
// in it is left out ("ftp://user:pw@host" gives "ftp://user@host"): the list is shown and
// stored in the clear.
QString siteOfLink(const QString &tag);

// The status text of a failed FTP download: the reply before its first CR when it holds a
// CR LF, then the text after the first occurrence of the remote directory when it names it.
QString replyStatusText(const QString &reply, const QString &remoteDir);

// The size suffix of a verified result: "   *(" + the size in units of 1024 bytes, rounded
// to at most two decimals with halves rounded up, without trailing zeros, + "k)". 10240
// bytes give "   *(10k)", 1536 "   *(1.5k)", 1000 "   *(0.98k)", 1023 "   *(1k)".
QString sizeSuffix(qint64 bytes);

// Save As: the extension offered for a result's display text. A verification size suffix
// ("   *(123k)") is cut off with the blanks before it; the extension runs from the last
// "." to the end, dot included, and is empty when there is no ".".
QString saveAsExtension(const QString &displayText);

// The save dialog's filter for an extension: "Save File (*.mp3)|*.mp3".
QString saveAsFilter(const QString &extension);

} // namespace LinkParts
