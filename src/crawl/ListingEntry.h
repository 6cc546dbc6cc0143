#pragma once

#include <QString>
#include <QtGlobal>

// One entry of a folder listing, HTTP or FTP, as the listing shows it.
struct ListingEntry
{
    QString name;          // decoded file or folder name, never containing "/"
    bool folder = false;
    bool symlink = false;  // FTP: a link whose target kind the listing does not tell
    QString linkTarget;    // FTP: "b" of "a -> b"
    qint64 size = -1;      // bytes; -1 when the listing shows none
    bool sizeRounded = false; // shown as "4.2M": approximate

    bool operator==(const ListingEntry &) const = default;
};
// Moved as bytes when a listing's vector grows: a listing can hold a million entries.
Q_DECLARE_TYPEINFO(ListingEntry, Q_RELOCATABLE_TYPE);
