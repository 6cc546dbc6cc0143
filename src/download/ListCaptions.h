#pragma once

#include <QString>

// The captions of the downloaded-files and FTP-sites frames, with the count of their list:
// the downloads, the Usenet downloads and the saved lists all set them.
namespace ListCaptions {

inline QString filesDownloaded(qsizetype count)
{
    return QStringLiteral("Files Downloaded (%1)").arg(count);
}

inline QString ftpSites(qsizetype count)
{
    return QStringLiteral("FTP Sites (%1)").arg(count);
}

} // namespace ListCaptions
