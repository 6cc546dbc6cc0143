#pragma once

#include <QString>

// Where a result goes when the user double-clicks it or presses Enter. Without one (a
// window built alone in a test) such a double-click does nothing, not even the "Starting
// Browser" text: nothing would start.
class ResultDispatcher
{
public:
    virtual ~ResultDispatcher() = default;
    // File mode: the result's tag (an http://, ftp:// or nntp:// link) and its row.
    virtual void downloadResult(const QString &tag, int row) = 0;
    // Usenet mode: the message key of the row.
    virtual void downloadMessage(const QString &messageKey, int row) = 0;
    // Websites and Top 100 modes: open the site (the row's tag) in the web browser.
    virtual void openSite(const QString &address, int row) = 0;
    // Whether a download run is in progress.
    virtual bool downloading() const = 0;
};
