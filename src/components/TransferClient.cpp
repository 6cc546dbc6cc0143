#include "components/TransferClient.h"

#include "components/EndReply.h"
#include "components/HttpClient.h"

#include <QNetworkProxyFactory>
#include <QNetworkRequest>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The platform's proxy configuration, asked afresh for every request, for this
// component's manager only: the program's own proxy setting belongs to HttpClient, and the
// process-wide factory is left alone.
class PlatformProxyFactory final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

constexpr std::array<TransferClient::State, 4> kProgression { TransferClient::Connecting,
    TransferClient::Connected, TransferClient::Requesting, TransferClient::ReceivingResponse };

bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::chrono::milliseconds atLeastOneMs(std::chrono::milliseconds timeout)
{
    return std::max(timeout, std::chrono::milliseconds(1));
}

QString seconds(std::chrono::milliseconds timeout)
{
    return QString::number(timeout.count() / 1000.0);
}

} // namespace

TransferClient::TransferClient(QObject *parent)
    : QObject(parent)
{
    m_manager.setProxyFactory(new PlatformProxyFactory);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &TransferClient::onConnectTimeout);
}

TransferClient::~TransferClient()
{
    dropReply();
}

void TransferClient::setConnectTimeout(std::chrono::milliseconds timeout)
{
    m_connectTimeout = atLeastOneMs(timeout);
}

void TransferClient::setSilenceTimeout(std::chrono::milliseconds timeout)
{
    m_silenceTimeout = atLeastOneMs(timeout);
}

void TransferClient::openUrl(const QString &address)
{
    dropReply();
    m_pendingStates.clear();
    m_incoming.clear();
    m_document.clear();
    m_readPos = 0;
    m_errorNumber = NoFailure;
    m_errorText.clear();
    m_progress = -1;
    m_requestSent = false;
    m_redirected = false;
    m_executing = true;

    const QUrl url = HttpClient::parseAddress(address);
    if (!url.isValid()) {
        fail(BadAddress, tr("Not an http or https address: \"%1\"").arg(address));
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // Qt's transfer time-out restarts whenever data moves: exactly "no data for that long".
    request.setTransferTimeout(static_cast<int>(
        std::min<qint64>(m_silenceTimeout.count(), std::numeric_limits<int>::max())));
    // Qt would otherwise ask for gzip and unpack it; the size limit is meant for the bytes
    // that arrive, and a small packed body must not unpack into a huge one.
    request.setRawHeader("Accept-Encoding", "identity");

    m_reply = m_manager.get(request);
    // The read buffer stays unlimited (a limited one stalls through SOCKS5 on Qt 6.4, see
    // HttpClient); every readyRead empties it, so memory stays near the size limit.
    connect(m_reply, &QNetworkReply::socketStartedConnecting, this, [this] {
        queueProgressTo(Connecting);
        flush();
    });
    connect(m_reply, &QNetworkReply::requestSent, this, &TransferClient::onRequestSent);
    connect(m_reply, &QNetworkReply::redirected, this, [this] {
        m_redirected = true;
        // The next hop may need a connection of its own.
        m_requestSent = false;
        m_connectTimer.start(m_connectTimeout);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &TransferClient::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &TransferClient::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TransferClient::onFinished);
    m_connectTimer.start(m_connectTimeout);
}

void TransferClient::cancel()
{
    dropReply();
    m_pendingStates.clear();
    m_executing = false;
    m_incoming.clear();
    m_document.clear();
    m_readPos = 0;
}

QString TransferClient::getChunk(int maxChars)
{
    const qsizetype left = m_document.size() - m_readPos;
    if (maxChars <= 0 || left <= 0)
        return {};
    const qsizetype take = std::min<qsizetype>(maxChars, left);
    QString chunk = QString::fromLatin1(m_document.constData() + m_readPos, take);
    m_readPos += take;
    if (m_readPos == m_document.size()) {
        m_document.clear();
        m_readPos = 0;
    }
    return chunk;
}

void TransferClient::onRequestSent()
{
    m_requestSent = true;
    m_connectTimer.stop();
    queueProgressTo(Requesting);
    flush();
}

void TransferClient::onMetaData()
{
    const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid())
        return;
    const int status = statusValue.toInt();
    // Qt follows these itself (or refuses them with an error); the final reply comes later.
    if (isFollowedRedirect(status) && m_reply->hasRawHeader("Location"))
        return;
    m_connectTimer.stop();
    const std::optional<qint64> length = announcedLength();
    if (length && *length > m_maxDocumentSize) {
        fail(TooLarge,
            tr("The document is %1 bytes, more than the %2 allowed")
                .arg(*length)
                .arg(m_maxDocumentSize));
        return;
    }
    queueProgressTo(ReceivingResponse);
    flush();
}

void TransferClient::onReadyRead()
{
    takeData();
}

bool TransferClient::takeData()
{
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return true;
    if (m_incoming.size() + available > m_maxDocumentSize) {
        fail(TooLarge,
            tr("The document is larger than the %1 bytes allowed").arg(m_maxDocumentSize));
        return false;
    }
    m_incoming += m_reply->readAll();
    return true;
}

void TransferClient::onFinished()
{
    if (!takeData())
        return;
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const int number = errorNumberFor(reply->error(), status, m_requestSent);
    if (number == HttpStatus) {
        fail(number,
            tr("HTTP %1 %2")
                .arg(status)
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    if (number == ConnectTimeout) {
        fail(number, tr("No connection within %1 s").arg(seconds(m_silenceTimeout)));
        return;
    }
    if (number == SilenceTimeout) {
        fail(number, tr("No data for %1 s").arg(seconds(m_silenceTimeout)));
        return;
    }
    if (number != NoFailure) {
        fail(number, reply->errorString());
        return;
    }
    // A connection that closes early without an error from Qt would otherwise pass half a
    // page off as the whole one.
    const std::optional<qint64> length = announcedLength();
    if (length && *length != m_incoming.size()) {
        fail(OtherFailure, tr("Received %1 of %2 bytes").arg(m_incoming.size()).arg(*length));
        return;
    }
    succeed();
}

std::optional<qint64> TransferClient::announcedLength() const
{
    // After a redirect Qt 6.4 may merge the redirect reply's headers into the final ones
    // ("Content-Length: 0, 101", seen in about one fetch in twenty), so the length is
    // trusted only from a reply that was not redirected; the bytes are counted anyway.
    if (m_redirected)
        return std::nullopt;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return std::nullopt;
    return length.toLongLong();
}

void TransferClient::onConnectTimeout()
{
    fail(ConnectTimeout, tr("No connection within %1 s").arg(seconds(m_connectTimeout)));
}

void TransferClient::succeed()
{
    dropReply();
    m_executing = false;
    m_document = std::exchange(m_incoming, {});
    m_readPos = 0;
    queueProgressTo(ReceivingResponse);
    m_pendingStates << ResponseCompleted << Disconnected;
    flush();
}

void TransferClient::fail(int number, const QString &text)
{
    dropReply();
    m_executing = false;
    m_incoming.clear();
    m_errorNumber = number;
    m_errorText = text;
    m_pendingStates << Error << Disconnected;
    flush();
}

void TransferClient::dropReply()
{
    m_connectTimer.stop();
    if (QNetworkReply *reply = std::exchange(m_reply, nullptr))
        endReply(reply, this);
}

void TransferClient::queueProgressTo(State target)
{
    const auto at = std::find(kProgression.begin(), kProgression.end(), target);
    const int targetIndex = static_cast<int>(at - kProgression.begin());
    while (m_progress < targetIndex)
        m_pendingStates.append(kProgression[static_cast<std::size_t>(++m_progress)]);
}

// One emission at a time: a state raised while a receiver runs waits in the queue, and
// openUrl()/cancel() empty the queue, so nothing of an abandoned request slips out. States
// are queued whole before the first is emitted, so a receiver that moves on to another
// request cannot be followed by the rest of the old request's states.
void TransferClient::flush()
{
    if (m_emitting)
        return;
    m_emitting = true;
    while (!m_pendingStates.isEmpty())
        Q_EMIT stateChanged(m_pendingStates.takeFirst());
    m_emitting = false;
}

int TransferClient::errorNumberFor(
    QNetworkReply::NetworkError error, int httpStatus, bool requestSent)
{
    if (httpStatus >= 400)
        return HttpStatus;
    switch (error) {
    case QNetworkReply::NoError:
        return NoFailure;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return ConnectFailed;
    // We abort only after disconnecting from the reply, so a cancelled reply that still
    // reports here was ended by Qt's transfer time-out.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return requestSent ? SilenceTimeout : ConnectTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return TlsFailure;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return RedirectRefused;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return ProxyFailure;
    case QNetworkReply::ProtocolUnknownError:
        return BadAddress;
    default:
        return OtherFailure;
    }
}
