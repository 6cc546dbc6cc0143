#pragma once

#include <QString>

#include <chrono>

class HttpClient;

// Start-up discovery of the maker's search server: the maker's web host answers
// "/redirect.asp?P=Q" with the host to use, followed by an HTML line break.
class ServerDiscovery
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{20000};
    // At most this much of a reply is read; the request is ended there.
    static constexpr qsizetype kMaxReply = 4096;

    // The search-server host a discovery reply names: an empty reply means the maker
    // host itself; otherwise the text before the first "<", without surrounding blanks.
    // Empty when the reply begins with "<" (an error page, not an answer) or when that
    // text is not a host name with an optional port.
    static QString hostFromReply(const QString &reply, const QString &makerHost);

    // Asks the maker host and returns the whole reply text, empty when nothing came
    // (no server, refused, time-out). Waits with the event loop running; the wait does
    // not end on Stop, only on the request's end or the time-out.
    static QString fetchReply(HttpClient &http, const QString &makerHost,
                              std::chrono::milliseconds timeout = kDefaultTimeout);
};
