#include "websearch/ServerDiscovery.h"

#include "components/HttpClient.h"
#include "components/waitWhile.h"

#include <QRegularExpression>
#include <QTimer>

QString ServerDiscovery::hostFromReply(const QString &reply, const QString &makerHost)
{
    if (reply.isEmpty())
        return makerHost;
    // "search.example.net<br>" names the host; "<html>..." is a server's error page.
    const QString host = reply.left(reply.indexOf(u'<')).trimmed();
    // The host goes into every search address; anything but a name (and port) could
    // reshape those requests, so it counts as no answer.
    static const QRegularExpression hostAndPort(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?$"));
    constexpr qsizetype kLongestHost = 255 + 6; // a DNS name and ":port"
    if (host.size() > kLongestHost || !hostAndPort.match(host).hasMatch())
        return QString();
    // Port 0 or one beyond 65535 cannot be connected to: a malformed reply like any other.
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0) {
        const int port = QStringView(host).mid(colon + 1).toInt();
        if (port < 1 || port > 65535)
            return QString();
    }
    return host;
}

QString ServerDiscovery::fetchReply(HttpClient &http, const QString &makerHost,
                                    std::chrono::milliseconds timeout)
{
    QString reply;
    bool ended = false;
    QObject context;
    QObject::connect(&http, &HttpClient::documentOutput, &context, [&](HttpDocument *document) {
        if (document->state() == HttpDocument::Piece) {
            reply += document->getData();
            // A host name and a line break are a few dozen bytes; more is not an answer.
            if (reply.size() > kMaxReply) {
                reply.truncate(kMaxReply);
                ended = true;
            }
        }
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
