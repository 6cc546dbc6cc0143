#pragma once

#include "components/HttpDocument.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

// One HTTP GET at a time, without blocking; all events arrive on the thread that owns the
// client (the GUI thread).
//
// Sequence of a request: fetch() returns at once with connectionState() already
// "Connecting". Then come data events (documentOutput) with state 1 when the final reply's
// headers are in, state 3 once per piece of the body in order, and either state 5 at the
// end, or state 4 followed by the error event. Redirects are followed silently: their
// bodies are not delivered. The client is idle again ("Disconnected" / "Base") BEFORE the
// state 5 or state 4 event, so a receiver may start the next fetch from there; once a
// receiver starts another fetch or cancels, no further event of the old request arrives.
// Events of one request never nest: a piece (or a time-out) that arrives while a receiver
// runs the event loop (waitWhile) is delivered after that receiver returns, so getData() is
// never replaced under a receiver's feet.
//
// Error numbers (error event, also HttpClient::ErrorNumber):
//   1001  bad address: not an http:// or https:// address with a host (raised after
//         fetch() returns, like every other error)
//   1002  the server answered with an HTTP error status (4xx/5xx); the page it sent was
//         delivered as data (states 1 and 3) before the error
//   1003  connection refused
//   1004  host not found
//   1005  connect time-out: no connection (through the proxy, when one is set) within
//         connectTimeout()
//   1006  silence time-out: connected, but no reply within silenceTimeout()
//   1007  proxy failure: the proxy is down, refused or broke off
//   1008  TLS failure (handshake, certificate)
//   1009  transfer cut off after the reply began: the connection broke, or went silent
//         for silenceTimeout(), before the whole body arrived
//   1010  redirect refused: more than 10 in a row, from https to http, or to an address
//         that is not http/https
//   1011  the output file cannot be created or written
//   1012  the server closed the connection without replying
//   1099  any other failure
// 1002 and 1009 are the failures in which the server was reached and began to answer.
//
// Proxy: proxyHost() "http://NAME" selects an HTTP proxy at NAME, "socks5://NAME" or a bare
// "NAME" a SOCKS5 proxy (the default), always at proxyPort(); so the stored settings
// (one host text, one port) choose either kind without a new setting. Proxy mode on with
// an empty host connects directly.
//
// Manager: by default the client has its own QNetworkAccessManager (and so its own HTTP
// thread, connection pool and cookies). Clients built over one shared manager share its
// pool, which Qt limits to 6 connections per host and port over HTTP/1.1: a request beyond
// those waits inside the manager, and that wait counts against connectTimeout(). The proxy
// stays per client either way: it is given to the manager just before each request, and
// Qt reads it only there.
//
// The request asks for the body without content coding ("Accept-Encoding: identity"), so
// the pieces are the bytes the server holds, and totalSize() matches bytesSoFar() at the end.
class HttpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpClient)

public:
    enum ErrorNumber {
        BadAddress = 1001,
        HttpStatus = 1002,
        ConnectionRefused = 1003,
        HostNotFound = 1004,
        ConnectTimeout = 1005,
        SilenceTimeout = 1006,
        ProxyFailure = 1007,
        TlsFailure = 1008,
        TransferCut = 1009,
        RedirectRefused = 1010,
        OutputFileError = 1011,
        ClosedWithoutReply = 1012,
        OtherError = 1099,
    };

    static constexpr int MaxRedirects = 10;
    static constexpr int DefaultProxyPort = 1080;
    // At most this much of a body waits in memory before it is handed on; a large download
    // streams through it to the output file. (Not through a SOCKS5 proxy: see startRequest.)
    static constexpr qint64 ReadBufferSize = 1024 * 1024;

    explicit HttpClient(QObject *parent = nullptr);
    // Requests go through `shared`, which the client neither owns nor deletes: it must
    // outlive the client (its replies are its children).
    explicit HttpClient(QNetworkAccessManager *shared, QObject *parent = nullptr);
    ~HttpClient() override;

    bool proxyMode() const { return m_proxyMode; }
    void setProxyMode(bool on) { m_proxyMode = on; }
    QString proxyHost() const { return m_proxyHost; }
    void setProxyHost(const QString &host) { m_proxyHost = host; }
    int proxyPort() const { return m_proxyPort; }
    void setProxyPort(int port) { m_proxyPort = port; }
    // The settings' rule: proxy on, at `host` and `port`, when a proxy host is set;
    // off otherwise.
    void useProxySetting(const QString &host, int port)
    {
        m_proxyMode = !host.isEmpty();
        if (m_proxyMode) {
            m_proxyHost = host;
            m_proxyPort = port;
        }
    }

    // Default 30 s: time from fetch() (or a redirect) until the request is on the wire.
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    // Default 60 s: longest pause allowed, once connected, between bytes from the server.
    std::chrono::milliseconds silenceTimeout() const { return m_silenceTimeout; }
    void setSilenceTimeout(std::chrono::milliseconds timeout) { m_silenceTimeout = timeout; }

    // The two start-up options the main window sets on its connection slots (delivery 1,
    // flag false). They are kept so callers can set them as they always have, and change
    // nothing: every piece is delivered as it arrives.
    int deliveryOption() const { return m_deliveryOption; }
    void setDeliveryOption(int option) { m_deliveryOption = option; }
    bool startupFlag() const { return m_startupFlag; }
    void setStartupFlag(bool flag) { m_startupFlag = flag; }

    // Starts a GET of `address`; returns at once. A request still running is ended first,
    // without further events.
    void fetch(const QString &address);
    // Ends the current request at once: no further event of it, the state is idle on return.
    // The output file keeps what was written so far.
    void cancel();

    // "Disconnected" whenever idle; "Connecting", "Requesting" or "Receiving" while busy.
    QString connectionState() const { return m_connectionState; }
    // "Base" when idle; "Request" until the reply's headers are in, then "Response".
    QString protocolState() const { return m_protocolState; }
    bool busy() const { return m_busy; }

    HttpDocument *document() const { return m_document; }

    // The one place where a finished reply's failure becomes an error number.
    // `replyBegan`: the final reply's headers had arrived; `proxy`: the proxy in use.
    static int errorNumberFor(QNetworkReply::NetworkError error, int httpStatus, bool replyBegan,
        QNetworkProxy::ProxyType proxy);
    // The proxy the settings select (see above).
    static QNetworkProxy proxyFor(bool on, const QString &host, int port);
    // The address as it will be requested, or an invalid QUrl when it is not acceptable.
    // Characters not allowed in an address are percent-encoded.
    static QUrl parseAddress(const QString &address);
    static bool redirectAllowed(const QUrl &from, const QUrl &to);

Q_SIGNALS:
    void documentOutput(HttpDocument *document);
    void error(int number, const QString &description);
    // The connection state text changed.
    void stateChanged();

private:
    void startRequest(const QUrl &url);
    void pump();
    bool step();
    bool handleHeaders();
    bool finishReply();
    // Ends the current request with its last data event; false when a receiver of that
    // event started or cancelled a request, so nothing more of this one may be raised.
    bool endRequest(HttpDocument::State state);
    void complete();
    void fail(int number, const QString &description);
    void onConnectTimeout();
    void onSilenceTimeout();
    void timeOut(int number, const QString &description);
    void dropReply();
    void setStates(const QString &connection, const QString &protocol);
    void setIdle();

    std::unique_ptr<QNetworkAccessManager> m_ownManager; // null over a shared manager
    QNetworkAccessManager *m_manager;
    // The proxy of the current request: the manager's may have been changed since by
    // another client sharing it.
    QNetworkProxy m_proxy { QNetworkProxy::NoProxy };
    HttpDocument *m_document;
    QNetworkReply *m_reply = nullptr;
    QTimer m_connectTimer;
    QTimer m_silenceTimer;

    bool m_proxyMode = false;
    QString m_proxyHost;
    int m_proxyPort = DefaultProxyPort;
    std::chrono::milliseconds m_connectTimeout { 30000 };
    std::chrono::milliseconds m_silenceTimeout { 60000 };
    int m_deliveryOption = 1;
    bool m_startupFlag = false;

    QString m_connectionState;
    QString m_protocolState;
    bool m_busy = false;
    // Counts requests, so that an event handler which starts or cancels a request can be
    // told from one that leaves the current request alone.
    quint64 m_generation = 0;
    bool m_pumping = false;
    // A time-out that struck while a receiver ran the event loop, raised when it returns.
    int m_pendingError = 0;
    QString m_pendingDescription;
    bool m_headersHandled = false;
    bool m_redirecting = false;
    bool m_documentBegun = false;
    int m_redirects = 0;
    QUrl m_url;
};
