#pragma once

#include "index/IndexStore.h"

// How a site's kind is written in the index ("http", "ftp", "news"), the same in both back ends.
namespace SiteKindText {

QString toText(SiteKind kind);
SiteKind fromText(const QString &text); // unknown text reads as Http

} // namespace SiteKindText
