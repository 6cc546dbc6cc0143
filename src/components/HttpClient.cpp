#include "components/HttpClient.h"

#include "components/EndReply.h"

#include <QNetworkRequest>

#include <utility>

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString seconds(std::chrono::milliseconds timeout)
{
    return QString::number(timeout.count() / 1000.0);
}

} // namespace

HttpClient::HttpClient(QObject *parent)
    : HttpClient(nullptr, parent)
{
}

HttpClient::HttpClient(QNetworkAccessManager *shared, QObject *parent)
    : QObject(parent)
    , m_ownManager(shared ? nullptr : std::make_unique<QNetworkAccessManager>())
    , m_manager(shared ? shared : m_ownManager.get())
    , m_document(new HttpDocument(this))
    , m_connectionState(QStringLiteral("Disconnected"))
    , m_protocolState(QStringLiteral("Base"))
{
    m_connectTimer.setSingleShot(true);
    m_silenceTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &HttpClient::onConnectTimeout);
    connect(&m_silenceTimer, &QTimer::timeout, this, &HttpClient::onSilenceTimeout);
}

HttpClient::~HttpClient()
{
    dropReply();
}

void HttpClient::fetch(const QString &address)
{
    dropReply();
    ++m_generation;
    const quint64 generation = m_generation;
    m_document->reset();
    m_redirects = 0;
    m_documentBegun = false;
    m_busy = true;
    setStates(QStringLiteral("Connecting"), QStringLiteral("Request"));
    if (generation != m_generation)
        return;

    const QUrl url = parseAddress(address);
    if (!url.isValid()) {
        // Raised from the event loop like every other failure, so callers need one path.
        QTimer::singleShot(0, this, [this, generation, address] {
            if (generation == m_generation)
                fail(BadAddress, tr("Not an http or https address: \"%1\"").arg(address));
        });
        return;
    }
    m_proxy = proxyFor(m_proxyMode, m_proxyHost, m_proxyPort);
    startRequest(url);
}

void HttpClient::cancel()
{
    if (!m_busy)
        return;
    ++m_generation;
    dropReply();
    m_document->closeOutput();
    setIdle();
}

void HttpClient::startRequest(const QUrl &url)
{
    m_url = url;
    m_headersHandled = false;
    m_redirecting = false;

    QNetworkRequest request(url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt would otherwise ask for gzip and unpack it: the pieces would no longer be the
    // bytes the server holds, nor add up to Content-Length.
    request.setRawHeader("Accept-Encoding", "identity");
    // A shared manager may carry another client's proxy; get() takes the one set here.
    m_manager->setProxy(m_proxy);
    m_reply = m_manager->get(request);
    // Through SOCKS5, Qt 6.4 stops delivering for good once a limited read buffer has been
    // full (checked: a 50 MB body stalls at 29 MB when each piece takes 20 ms); there the
    // body is left unlimited and relies on being read as fast as it comes.
    const bool socks = m_proxy.type() == QNetworkProxy::Socks5Proxy;
    m_reply->setReadBufferSize(socks ? 0 : ReadBufferSize);

    connect(m_reply, &QNetworkReply::requestSent, this, [this] {
        m_connectTimer.stop();
        m_silenceTimer.start(m_silenceTimeout);
        if (!m_headersHandled)
            setStates(QStringLiteral("Requesting"), QStringLiteral("Request"));
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpClient::pump);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_silenceTimer.start(m_silenceTimeout);
        pump();
    });
    connect(m_reply, &QNetworkReply::finished, this, &HttpClient::pump);

    m_silenceTimer.stop();
    m_connectTimer.start(m_connectTimeout);
}

// Every reply signal lands here. Headers, pieces and the end are taken in that order, one
// step at a time, and never from inside a receiver of our own events: a receiver that runs
// the event loop makes the signals of the meantime return at once, and the outer loop
// picks up what they announced when the receiver is done.
void HttpClient::pump()
{
    if (m_pumping)
        return;
    m_pumping = true;
    while (m_reply && step()) { }
    m_pumping = false;
}

bool HttpClient::step()
{
    if (m_pendingError != 0) {
        fail(std::exchange(m_pendingError, 0), m_pendingDescription);
        return true;
    }
    QNetworkReply *reply = m_reply;
    if (!m_headersHandled && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return handleHeaders();

    if (reply->bytesAvailable() > 0) {
        if (m_redirecting) {
            reply->skip(reply->bytesAvailable());
            return true;
        }
        QString problem;
        if (!m_document->takePiece(reply, &problem)) {
            fail(OutputFileError,
                tr("Cannot write %1: %2").arg(m_document->outputFileName(), problem));
            return true;
        }
        m_document->setState(HttpDocument::Piece);
        Q_EMIT documentOutput(m_document);
        // Time spent in the receiver is not the server's silence.
        if (m_reply == reply)
            m_silenceTimer.start(m_silenceTimeout);
        return true;
    }

    if (reply->isFinished())
        return finishReply();
    return false;
}

bool HttpClient::handleHeaders()
{
    m_headersHandled = true;
    m_connectTimer.stop();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status) && m_reply->hasRawHeader("Location")) {
        m_redirecting = true;
        return true;
    }

    m_documentBegun = true;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_document->begin(m_reply->rawHeaderPairs(), length.isValid() ? length.toLongLong() : -1);
    QString problem;
    if (!m_document->openOutput(&problem)) {
        fail(OutputFileError, tr("Cannot write %1: %2").arg(m_document->outputFileName(), problem));
        return true;
    }
    const quint64 generation = m_generation;
    setStates(QStringLiteral("Receiving"), QStringLiteral("Response"));
    if (generation != m_generation)
        return true;
    m_document->setState(HttpDocument::Begins);
    Q_EMIT documentOutput(m_document);
    return true;
}

bool HttpClient::finishReply()
{
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError code = reply->error();

    if (m_redirecting && code == QNetworkReply::NoError) {
        const QUrl from = m_url;
        const QUrl to = from.resolved(
            QUrl(QString::fromUtf8(reply->rawHeader("Location")), QUrl::TolerantMode));
        dropReply();
        if (m_redirects >= MaxRedirects)
            fail(RedirectRefused,
                tr("More than %1 redirects, the last to %2")
                    .arg(MaxRedirects)
                    .arg(to.toDisplayString()));
        else if (!redirectAllowed(from, to))
            fail(RedirectRefused,
                tr("Redirect from %1 to %2 refused")
                    .arg(from.toDisplayString(), to.toDisplayString()));
        else {
            ++m_redirects;
            const quint64 generation = m_generation;
            setStates(QStringLiteral("Connecting"), QStringLiteral("Request"));
            if (generation == m_generation)
                startRequest(to);
        }
        return true;
    }

    const int number = errorNumberFor(code, status, m_documentBegun, m_proxy.type());
    if (number != 0) {
        const QString description = status >= 400
            ? tr("HTTP %1 %2")
                  .arg(status)
                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
            : reply->errorString();
        fail(number, description);
    } else if (m_document->totalSize() >= 0
        && m_document->bytesSoFar() != m_document->totalSize()) {
        fail(TransferCut,
            tr("Received %1 of %2 bytes")
                .arg(m_document->bytesSoFar())
                .arg(m_document->totalSize()));
    } else {
        complete();
    }
    return true;
}

bool HttpClient::endRequest(HttpDocument::State state)
{
    const quint64 generation = m_generation;
    dropReply();
    m_document->closeOutput();
    setIdle();
    if (generation != m_generation)
        return false;
    m_document->setState(state);
    Q_EMIT documentOutput(m_document);
    // A receiver that started or cancelled a request has moved on from this one.
    return generation == m_generation;
}

void HttpClient::complete()
{
    endRequest(HttpDocument::Ends);
}

void HttpClient::fail(int number, const QString &description)
{
    if (endRequest(HttpDocument::Failed))
        Q_EMIT error(number, description);
}

void HttpClient::onConnectTimeout()
{
    timeOut(ConnectTimeout, tr("No connection within %1 s").arg(seconds(m_connectTimeout)));
}

void HttpClient::onSilenceTimeout()
{
    if (m_documentBegun)
        timeOut(
            TransferCut, tr("No data for %1 s; transfer cut off").arg(seconds(m_silenceTimeout)));
    else
        timeOut(SilenceTimeout, tr("No reply within %1 s").arg(seconds(m_silenceTimeout)));
}

void HttpClient::timeOut(int number, const QString &description)
{
    // Inside a receiver's event loop the failure waits for the receiver to return, like a
    // piece would: events of one request never nest.
    if (m_pumping) {
        m_pendingError = number;
        m_pendingDescription = description;
        return;
    }
    fail(number, description);
}

void HttpClient::dropReply()
{
    m_connectTimer.stop();
    m_silenceTimer.stop();
    m_pendingError = 0;
    if (QNetworkReply *reply = std::exchange(m_reply, nullptr))
        endReply(reply, this);
}

void HttpClient::setStates(const QString &connection, const QString &protocol)
{
    m_protocolState = protocol;
    if (m_connectionState == connection)
        return;
    m_connectionState = connection;
    Q_EMIT stateChanged();
}

void HttpClient::setIdle()
{
    m_busy = false;
    m_documentBegun = false;
    setStates(QStringLiteral("Disconnected"), QStringLiteral("Base"));
}

int HttpClient::errorNumberFor(QNetworkReply::NetworkError error, int httpStatus, bool replyBegan,
    QNetworkProxy::ProxyType proxy)
{
    if (httpStatus >= 400)
        return HttpStatus;
    if (!replyBegan && proxy != QNetworkProxy::NoProxy) {
        // Qt reports every proxy socket error ("Connection to proxy refused", "Proxy
        // connection closed prematurely", ...) as UnknownNetworkError. Through an HTTP proxy
        // the only connection made is the one to the proxy: the proxy tells of a target that
        // cannot be reached with an error status, so a refused or lost connection is the
        // proxy's. Through SOCKS5 a refused connection is the target's (reply 05).
        if (error == QNetworkReply::UnknownNetworkError)
            return ProxyFailure;
        if (proxy == QNetworkProxy::HttpProxy
            && (error == QNetworkReply::ConnectionRefusedError
                || error == QNetworkReply::HostNotFoundError
                || error == QNetworkReply::RemoteHostClosedError))
            return ProxyFailure;
    }
    switch (error) {
    case QNetworkReply::NoError:
        return 0;
    case QNetworkReply::ConnectionRefusedError:
        return ConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return HostNotFound;
    case QNetworkReply::SslHandshakeFailedError:
        return TlsFailure;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return ProxyFailure;
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return RedirectRefused;
    case QNetworkReply::ProtocolUnknownError:
        return BadAddress;
    default:
        break;
    }
    if (replyBegan)
        return TransferCut;
    if (error == QNetworkReply::RemoteHostClosedError)
        return ClosedWithoutReply;
    return OtherError;
}

QNetworkProxy HttpClient::proxyFor(bool on, const QString &host, int port)
{
    QString name = host.trimmed();
    if (!on || name.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy::ProxyType type = QNetworkProxy::Socks5Proxy;
    const QLatin1String httpPrefix("http://");
    const QLatin1String socksPrefix("socks5://");
    if (name.startsWith(httpPrefix, Qt::CaseInsensitive)) {
        type = QNetworkProxy::HttpProxy;
        name.remove(0, httpPrefix.size());
    } else if (name.startsWith(socksPrefix, Qt::CaseInsensitive)) {
        name.remove(0, socksPrefix.size());
    }
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return QNetworkProxy(type, name, static_cast<quint16>(port));
}

QUrl HttpClient::parseAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        return {};
    return url;
}

bool HttpClient::redirectAllowed(const QUrl &from, const QUrl &to)
{
    if (!to.isValid() || !isWebScheme(to.scheme()) || to.host().isEmpty())
        return false;
    return !(from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"));
}
