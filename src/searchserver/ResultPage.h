#pragma once

#include "index/IndexStore.h"
#include "searchserver/SearchRequest.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

// The pages the search server answers with, written for the desktop program's link scan
// rather than for a browser's parser: that scan cuts anchors at "HREF", "=", ">" and
// "</A>", splits results at "~~~" (file) and "@@@" (site), decodes "&amp;" and a fixed
// table of %-codes in some places and not in others, and drops or rewrites links that look
// like other engines' redirects or previews. Every value is written so that the scan gives
// back exactly that value:
// - a file address is sent with "%", "~", "?", "=", ":" of "ftp://:@:" and blanks as
//   %-codes the scan decodes again, so the result's address is the stored one; characters
//   no address holds raw ('"', "<", ">", controls) and the "B" of "BUYCD" go as plain
//   %-codes (the same address for any HTTP or FTP server);
// - a file name is sent with "&" as "&amp;" and "%", "~", "=" as decodable %-codes; a "<"
//   goes as "%3C" (the scan never decodes it, but a raw one would start a tag for the scan
//   or a browser); words the scan reacts to ("href", "songpreview", "previewpreview") are
//   split by an empty tag "<>", which the scan removes;
// - titles are shown as sent (file results) or after "&amp;" and tag removal (sites): a "<"
//   becomes the look-alike U+2039, words the scan reacts to and the markers are split by an
//   invisible U+200B, and a title is at most kMaxTitle characters.
// So no value ever puts a "<" or a '"' into the page; every answer also forbids scripts
// (Content-Security-Policy) for whoever opens a page in a browser.
namespace ResultPage {

inline constexpr int kPageSize = 50;
inline constexpr qsizetype kMaxTitle = 200;
inline constexpr QChar kBreak = QChar(0x200B); // zero-width space

// A site entry's href and anchor text: address "@@@" extra, title "@@@" extra.
QString siteLink(const SiteHit &hit, const QString &extra);
QString siteText(const SiteHit &hit, const QString &extra);

// The absolute address of page `page` of the same search on `host`: an anchor with the
// text "here" whose address holds the keyword text as typed is what the client follows
// (whatever else the address holds). Empty when the keywords cannot appear in an address
// the client follows (">" or a blank run the client would not see again).
QString nextPageLink(const SearchRequest &request, const QString &host, int page);

// The host[:port] of a request's Host header when it is a plain host name, IPv4 or
// bracketed IPv6 address with an optional port; otherwise `fallback`.
QString safeHost(const QByteArray &hostHeader, const QString &fallback);

// Result pages. `nextLink` empty: no next page. A file result's href is its address "~~~"
// its site's address, its text the name "~~~" the site's title.
QByteArray filesPage(const QVector<FileHit> &hits, const QString &nextLink);
QByteArray filesPage(const std::vector<FileHitText> &hits, const QString &nextLink);
// Site entries; `countWord` is what the count is of ("files", "MP3 files").
QByteArray sitesPage(const QVector<SiteHit> &hits, const QString &countWord,
                     const QString &nextLink);
QByteArray emptyPage();

// "/redirect.asp?P=Q": the host that answers searches, then the line break the client
// cuts at.
QByteArray discoveryReply(const QString &publicHost);

// A short page with a heading and a sentence, for sign-ups, errors and the home page.
// Both texts are HTML-escaped.
QByteArray messagePage(const QString &heading, const QString &text);

// Text for HTML element content and attribute values: & < > " escaped.
QString htmlEscape(const QString &text);

} // namespace ResultPage
