#pragma once

#include <QString>

// The news side of a download run, which the dispatcher hands Usenet rows to: a news link
// of a web search result ("nntp://KEY/GROUP/..."), and a message row of the Usenet mode.
// Without one (a build or test without the Usenet part) such rows cannot be downloaded.
class NewsDownloads
{
public:
    virtual ~NewsDownloads() = default;
    // Resolves the link through the group's message-ID list and downloads the posting;
    // `row` is the result row that is marked when the message is gone.
    virtual void downloadNewsLink(const QString &link, int row) = 0;
    // Usenet mode: downloads the posting whose subject row has this article number (the
    // row's tag). False when no such row is loaded: nothing happens then.
    virtual bool downloadArticleRow(const QString &articleNumber) = 0;
};
