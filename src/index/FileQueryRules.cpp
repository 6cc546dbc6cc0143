/*
 * Turns a query's type and link choices into lists of media type codes and SQL conditions. The
 * audio and video lists are rebuilt by walking the media catalogue on every call.
 */
#include "index/FileQueryRules.h"

#include "catalogue/MediaCatalogue.h"

namespace FileQueryRules {

namespace {

// Collects the queryCode of each catalogue type whose audio (or video) flag is set, in catalogue
// order. A code shared by several types appears once.
QStringList groupCodes(bool audio)
{
    QStringList codes;
    for (const MediaType &type : MediaCatalogue::types()) {
        if ((audio ? type.audio : type.video) && !codes.contains(type.queryCode))
            codes.append(type.queryCode);
    }
    return codes;
}

} // namespace

QStringList typeCodes(const FileQuery &query)
{
    switch (query.types) {
    case FileQuery::Types::Single:
        return {query.typeCode};
    case FileQuery::Types::Audio:
        return groupCodes(true);
    case FileQuery::Types::Video:
        return groupCodes(false);
    case FileQuery::Types::All:
        // All falls through to the empty list, which callers read as no type condition.
        break;
    }
    return {};
}

QStringList typeCodesForCode(const QString &code)
{
    if (code.isEmpty() || code.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        return {};
    if (code.compare(QLatin1String("Audio"), Qt::CaseInsensitive) == 0)
        return groupCodes(true);
    if (code.compare(QLatin1String("Video"), Qt::CaseInsensitive) == 0)
        return groupCodes(false);
    return {code};
}

QString linkFilterSql(LinkFilter filter, const QString &addressColumn)
{
    switch (filter) {
    case LinkFilter::FtpOnly:
        return QStringLiteral("substr(%1, 1, 6) = 'ftp://'").arg(addressColumn);
    case LinkFilter::HttpOnly:
        return QStringLiteral("(substr(%1, 1, 7) = 'http://' OR substr(%1, 1, 8) = 'https://')")
            .arg(addressColumn);
    case LinkFilter::Any:
        break;
    }
    return {};
}

} // namespace FileQueryRules
