#include "websearch/ServerDiscovery.h"

#include "components/HttpClient.h"
#include "components/waitWhile.h"

#include <QTimer>

QString ServerDiscovery::hostFromReply(const QString &reply, const QString &makerHost)
{
    if (reply.isEmpty())
        return makerHost;
    // "search.example.net<br>" names the host; "<html>..." is a server's error page.
    return reply.left(reply.indexOf(u'<')).trimmed();
}

QString ServerDiscovery::fetchReply(HttpClient &http, const QString &makerHost,
                                    std::chrono::milliseconds timeout)
{
    QString reply;
    bool ended = false;
    QObject context;
    QObject::connect(&http, &HttpClient::documentOutput, &context, [&](HttpDocument *document) {
        if (document->state() == HttpDocument::Piece)
            reply += document->getData();
        else if (document->state() == HttpDocument::Ends)
            ended = true;
    });
    QObject::connect(&http, &HttpClient::error, &context, [&] { ended = true; });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &context, [&] { ended = true; });
    timer.start(timeout);

    http.fetch(QStringLiteral("http://") + makerHost + QStringLiteral("/redirect.asp?P=Q"));
    waitWhile([&] { return !ended; }, nullptr);
    if (http.busy())
        http.cancel();
    return reply;
}
