#pragma once

#include "index/IndexStore.h"

#include <QString>
#include <QStringList>

// What a file query's type and link choices mean, for both index back ends.
namespace FileQueryRules {

// The media type codes a query wants; empty means every type (no condition).
// Single: that one code; Audio / Video: the codes of that group of the media catalogue.
QStringList typeCodes(const FileQuery &query);

// The same for a code as the client sends it for "top sites": "Audio", "Video", "ALL" (or
// empty) name the groups, anything else one type.
QStringList typeCodesForCode(const QString &code);

// SQL condition on an address column for the link filter, empty for LinkFilter::Any.
// FTP only: the address starts with "ftp://"; HTTP only: with "http://" or "https://".
// Constants only, so the text is the same for every call and no value is pasted in.
QString linkFilterSql(LinkFilter filter, const QString &addressColumn);

} // namespace FileQueryRules
