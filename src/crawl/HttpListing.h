#pragma once

#include "crawl/ListingEntry.h"

#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QVector>

// Folder listings that web servers generate ("Index of /…" pages of Apache in its <pre> and
// table styles, nginx autoindex, lighttpd, IIS), read from the page's bytes. The name of an
// entry comes from its href, never from the link text (nginx cuts that at 50 characters).
// Only direct children of the page's own folder are entries: column-sort links
// ("?C=N;O=D"), anything with "?" or a ".." segment, the parent folder and links to other
// hosts or other folders are not.
namespace HttpListing {

struct Page
{
    QVector<ListingEntry> entries; // in page order, one per name
    QString title;                 // the <title>, entities decoded, blanks simplified
};

// `pageUrl` is where the page came from (after redirects); relative links resolve against
// it. Linear in the page's size.
Page parse(QByteArrayView page, const QUrl &pageUrl);

// A size column's text: "4404019" is exact, "4.2M" / "12K" / "1.5G" (powers of 1024) are
// rounded. False for anything else ("-", dates, words).
bool parseSize(QStringView token, qint64 *size, bool *rounded);

} // namespace HttpListing
