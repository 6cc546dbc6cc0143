#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

// The simple whole-document transfer component: fetches one http:// or https:// address at
// a time through its own QNetworkAccessManager and hands the document out in text chunks
// once it has arrived. It lives on the thread that owns it (the GUI thread) and never blocks.
//
// Use: setProtocol(Protocol::Http); openUrl(address); run the event loop while
// stillExecuting(); then call getChunk() until it returns an empty string.
//
// Connection settings are its own: every request goes through the platform's proxy
// configuration (environment variables, desktop settings), never the program's proxy setting.
//
// States (stateChanged) of one request come at most once each and in this order:
//   Connecting (3), Connected (4), Requesting (5), ReceivingResponse (7), then either
//   ResponseCompleted (12), Disconnected (10)   or   Error (11), Disconnected (10).
// A good fetch always gives 3 4 5 7 12 10, also over a reused connection (where the socket
// does not connect again) and through redirects (which report no states of their own).
// A failure cuts the progression where it happened: 3 11 10 for a refused connection,
// 3 4 5 7 11 10 for an error status, 11 10 for an address that is not http/https (raised
// before openUrl() returns). Before ResponseCompleted or Error is emitted, stillExecuting()
// is false and the document and errorNumber() are final.
// States never nest: one raised while a receiver of stateChanged runs (for example in its own
// event loop) is emitted after that receiver returns; so a receiver must not wait for a
// later state of the same request. Once cancel() or another openUrl() is called, no further
// state of the old request arrives.
//
// Error numbers (errorNumber(); errorText() describes the failure in words):
//    0  no failure: nothing fetched yet, running, fetched, or cancelled
//    1  BadAddress       not an http:// or https:// address with a host
//    2  HttpStatus       the server answered 4xx or 5xx; errorText() is "HTTP 404 Not Found"
//    3  ConnectFailed    host not found or connection refused (also when the refusal
//                        comes from an HTTP proxy: Qt reports both alike)
//    4  ConnectTimeout   no request on the wire within the time allowed
//    5  SilenceTimeout   the request was sent, then no data for silenceTimeout()
//    6  TlsFailure       TLS handshake or certificate check failed
//    7  RedirectRefused  more than 10 redirects in a row, or one from https to http
//    8  TooLarge         the document is (or says it is) larger than maxDocumentSize()
//    9  ProxyFailure     the proxy failed in a way Qt reports as the proxy's
//   99  OtherFailure     anything else, for example a connection cut during the document
// Every failure leaves the document empty: an error page or half a page yields no links.
class TransferClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferClient)

public:
    // Callers set Http before they open an address; either value fetches http:// and
    // https:// addresses alike (the address's scheme decides).
    enum class Protocol { Default, Http };

    // The numbers are part of the contract with callers: keep them.
    enum State {
        None = 0,
        ResolvingHost = 1,
        HostResolved = 2,
        Connecting = 3,
        Connected = 4,
        Requesting = 5,
        RequestSent = 6,
        ReceivingResponse = 7,
        ResponseReceived = 8,
        Disconnecting = 9,
        Disconnected = 10,
        Error = 11,
        ResponseCompleted = 12,
    };

    enum ErrorNumber {
        NoFailure = 0,
        BadAddress = 1,
        HttpStatus = 2,
        ConnectFailed = 3,
        ConnectTimeout = 4,
        SilenceTimeout = 5,
        TlsFailure = 6,
        RedirectRefused = 7,
        TooLarge = 8,
        ProxyFailure = 9,
        OtherFailure = 99,
    };

    static constexpr int MaxRedirects = 10;
    static constexpr qint64 DefaultMaxDocumentSize = 32 * 1024 * 1024;

    explicit TransferClient(QObject *parent = nullptr);
    ~TransferClient() override;

    Protocol protocol() const { return m_protocol; }
    void setProtocol(Protocol protocol) { m_protocol = protocol; }

    // Default 30 s: from openUrl() (and from each redirect) until the request is on the
    // wire. At least 1 ms.
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(std::chrono::milliseconds timeout);
    // Default 60 s: longest time without data from the server (Qt's transfer time-out). It
    // runs from the start of the request, so when it is the shorter of the two it also
    // ends a connect that does not complete (reported as ConnectTimeout). At least 1 ms.
    std::chrono::milliseconds silenceTimeout() const { return m_silenceTimeout; }
    void setSilenceTimeout(std::chrono::milliseconds timeout);
    // Default 32 MiB: a larger document ends the request with TooLarge, as soon as its
    // announced length (not trusted after a redirect) or the bytes received pass the
    // limit, so a hostile server cannot fill memory.
    qint64 maxDocumentSize() const { return m_maxDocumentSize; }
    void setMaxDocumentSize(qint64 bytes) { m_maxDocumentSize = bytes; }

    // Starts a GET of `address` and returns at once; the document is read with getChunk()
    // once stillExecuting() is false. A request still running is abandoned first without
    // further states. Redirects are followed (at most MaxRedirects, never https to http).
    void openUrl(const QString &address);
    // Ends the current request at once: no further state, not executing, the document
    // emptied. errorNumber() is left as it was.
    void cancel();

    bool stillExecuting() const { return m_executing; }
    // Returns and removes up to `maxChars` characters of the received document; empty once
    // nothing is left (and always while a request runs). Each byte becomes the character
    // with the same code (Latin-1), so no byte is lost whatever the page's encoding.
    QString getChunk(int maxChars = 1024);

    // The last request's failure (see the table above); 0 and empty when there was none.
    int errorNumber() const { return m_errorNumber; }
    QString errorText() const { return m_errorText; }

    // The one place where a finished reply's failure becomes an error number.
    // `requestSent`: the current request had been sent when the reply ended.
    static int errorNumberFor(QNetworkReply::NetworkError error, int httpStatus, bool requestSent);

Q_SIGNALS:
    void stateChanged(int state);

private:
    void onRequestSent();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onConnectTimeout();
    // The reply's Content-Length, when it can be trusted.
    std::optional<qint64> announcedLength() const;
    // Reads what the reply holds; false (and the request failed) when it is over the limit.
    bool takeData();
    void succeed();
    void fail(int number, const QString &text);
    void dropReply();
    // Queues the states of the progression up to `target` not raised yet; flush() emits.
    void queueProgressTo(State target);
    void flush();

    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    QTimer m_connectTimer;

    Protocol m_protocol = Protocol::Default;
    std::chrono::milliseconds m_connectTimeout { 30000 };
    std::chrono::milliseconds m_silenceTimeout { 60000 };
    qint64 m_maxDocumentSize = DefaultMaxDocumentSize;

    bool m_executing = false;
    // The current hop's request is on the wire (reset by a redirect).
    bool m_requestSent = false;
    bool m_redirected = false;
    // Index in the progression Connecting, Connected, Requesting, ReceivingResponse of the
    // last state emitted for this request; -1 before Connecting.
    int m_progress = -1;
    QByteArray m_incoming;
    QByteArray m_document;
    qsizetype m_readPos = 0;
    int m_errorNumber = NoFailure;
    QString m_errorText;

    QList<int> m_pendingStates;
    bool m_emitting = false;
};
