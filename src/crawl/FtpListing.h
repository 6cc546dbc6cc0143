#pragma once

#include "crawl/ListingEntry.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>

// FTP folder listings: MLSD facts (RFC 3659), and the LIST forms servers send: Unix
// `ls -l` (with or without the group column, symlinks "a -> b", device lines), MS-DOS /
// IIS ("01-15-23  10:22PM  <DIR>  name") and EPLF ("+i…,m…,r,s280,\tname"). A line that no
// form reads is reported as unreadable, never guessed at.
namespace FtpListing {

enum class LineKind {
    Entry,      // a file or folder (or a symlink)
    Ignored,    // read, but no entry: "total 12", ".", "..", devices, pipes, cdir/pdir
    Unreadable, // no form reads it
};

struct Line
{
    LineKind kind = LineKind::Unreadable;
    ListingEntry entry;
};

// One line without its line end.
Line parseMlsdLine(QByteArrayView line);
Line parseListLine(QByteArrayView line);

struct Listing
{
    QVector<ListingEntry> entries;
    QStringList unreadable; // the lines no form reads, as received
};

// A whole listing (CR LF or LF lines) as MLSD or as LIST sent it.
Listing parse(QByteArrayView data, bool mlsd);

} // namespace FtpListing
