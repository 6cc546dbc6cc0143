/*
 * Converts a site kind to the text stored in the sites table and back. Http and any unlisted value
 * write "http", and unknown text reads as Http.
 */
#include "index/SiteKindText.h"

namespace SiteKindText {

QString toText(SiteKind kind)
{
    switch (kind) {
    case SiteKind::Ftp:
        return QStringLiteral("ftp");
    case SiteKind::News:
        return QStringLiteral("news");
    case SiteKind::Http:
        break;
    }
    return QStringLiteral("http");
}

SiteKind fromText(const QString &text)
{
    if (text == QLatin1String("ftp"))
        return SiteKind::Ftp;
    if (text == QLatin1String("news"))
        return SiteKind::News;
    return SiteKind::Http;
}

} // namespace SiteKindText
