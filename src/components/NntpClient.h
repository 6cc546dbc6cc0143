#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QTcpSocket;

// What a data event of NntpClient carries.
struct NntpTransfer
{
    enum Kind {
        None = 0,
        Started = 1, // the server accepted the request; data follows
        Data = 3,    // lines arrived: `data` holds them
        Failed = 4,  // the transfer broke off; the error event came first
        Ended = 5,   // the lone "." arrived: everything was delivered
    };
    int kind = None;
    // Bytes delivered in Data events of this transfer so far (with their CR LF).
    qint64 bytesTransferred = 0;
    // Data only: whole lines, each ending in CR LF, dot-unstuffed, never the closing ".".
    QByteArray data;
};

// Proxy settings of an NntpClient: when Mode is on, the connection goes through the proxy
// at Host:Port. A bare host name (or "socks5://NAME") is a SOCKS5 proxy, "http://NAME" an
// HTTP proxy tunnelling with CONNECT, as for the HTTP client. TLS runs inside the tunnel.
struct NntpProxy
{
    bool Mode = false;
    QString Host;
    int Port = 1080;
};

// A newsreader's session with one news server on one connection (QTcpSocket, or
// QSslSocket with implicit TLS), without blocking: every call returns at once and the
// outcome is reported by events on the owner's thread. One request at a time.
//
// Connecting: connectToHost() opens the connection on port() (119, or 563 with TLS),
// reads the greeting and sends MODE READER; protocol state "Transaction" follows, and
// busy() turns false. A server that demands a login (480 to any command, or a 480
// greeting) gets AUTHINFO USER/PASS with what the receiver of authenticationRequest puts
// into its two parameters; the refused command is then sent once more.
//
// Requests (each only in "Transaction" and while not busy):
//   listGroups()                LIST: Started, Data (the reply line first, then one line
//                               per group "name high low status"), Ended
//   selectGroup(name)           GROUP: groupSelected(name, first, last, count)
//   fetchHeaderRange(h, f, l)   XHDR h f-l (HDR when the server refuses XHDR with 500 or
//                               501): Started, Data ("number value" lines), Ended
//   fetchArticle(n)             ARTICLE n: Started, Data (head, empty line, body), Ended
// Data events carry whole lines only, at most about DataEventBytes each (a longer line
// goes alone), so a receiver that filters lines never sees one cut in two.
//
// States. Connection: 0 "Disconnected", 1 "Resolving", 2 "Connecting", 4 "Connected"
// (with TLS: once the handshake is done). Protocol: 0 "Base" (no session), 1
// "Authorization" (greeting received, setting up or logging in), 2 "Transaction".
// stateChanged follows every change of either. close() returns with both back at 0,
// their change raised from inside it, and nothing of the old session follows.
//
// Socket signals only queue the work, so a receiver that waits inside an event
// (waitWhile) sees the next events nested in its wait. After each event the client
// checks whether the receiver closed or connected again, and then raises nothing more of
// the old session. busy() is false before an Ended, groupSelected or error event, so the
// receiver may send the next request from inside it.
//
// Time-outs: connect 30 s (until connected, TLS handshake included), reply 60 s (from a
// command to its reply line, and the longest silence inside a multi-line response).
//
// Error numbers (error event; lastReply() keeps the server's reply line):
//   1001  bad request: no host, a line break or blank in an argument, a range that is not
//         decimal, a call while busy or not in "Transaction", an unreadable CA file
//   1010  the server refused: a 4xx/5xx reply, which is lastReply(); e.g. "411 No such
//         group NAME", "423 No such article number 99", a 400 or 502 greeting
//   1011  login refused: the server asked for a login and none was given, or it answered
//         AUTHINFO with 481/482/502 (lastReply())
//   1015  cannot connect: refused, host not found, connect time-out or proxy failure
//   1016  reply time-out: no reply (or no data inside a response) within replyTimeout()
//   1019  connection lost: the server closed the connection during a request
//   1021  bad reply: not an NNTP reply, garbage numbers in a GROUP reply, or a line
//         longer than MaxLineBytes
//   1022  TLS failed: the handshake failed or the certificate was not trusted (the
//         description says which and why)
// The error event comes first; a Failed data event follows for a transfer that had begun,
// then the state change when the failure ended the connection: 1015, 1016, 1019, 1021,
// 1022, every failure before "Transaction", and a 400 reply (a server saying goodbye).
// Other refusals leave the session in "Transaction" for the next request.
class NntpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NntpClient)

public:
    enum ErrorNumber {
        BadRequest = 1001,
        ReplyRefused = 1010,
        LoginRefused = 1011,
        CannotConnect = 1015,
        ReplyTimeout = 1016,
        ConnectionLost = 1019,
        BadReply = 1021,
        TlsFailed = 1022,
    };
    enum ConnectionState { Disconnected = 0, Resolving = 1, Connecting = 2, Connected = 4 };
    enum ProtocolState { Base = 0, Authorization = 1, Transaction = 2 };

    static constexpr int DefaultPort = 119;
    static constexpr int DefaultTlsPort = 563;
    // The longest line accepted from a server: a header line of a million characters is
    // already absurd, and a server that sends no line end must not fill the memory.
    static constexpr qsizetype MaxLineBytes = 1024 * 1024;
    static constexpr qsizetype DataEventBytes = 64 * 1024;

    explicit NntpClient(QObject *parent = nullptr);
    ~NntpClient() override;

    QString connectionStateText() const;
    QString protocolStateText() const;
    int connectionState() const { return m_connectionState; }
    int protocolState() const { return m_protocolState; }
    bool busy() const { return m_busy; }
    // The server's most recent reply line, without its line end.
    QString lastReply() const { return m_lastReply; }

    // 0 (the default) means 119, or 563 with TLS.
    int port() const;
    void setPort(int port) { m_port = port; }
    bool useTls() const { return m_useTls; }
    void setUseTls(bool on) { m_useTls = on; }
    // Certificates (PEM) trusted besides the system's, e.g. a test server's own.
    QString caFile() const { return m_caFile; }
    void setCaFile(const QString &path) { m_caFile = path; }
    NntpProxy &Proxy() { return m_proxy; }

    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(std::chrono::milliseconds t) { m_connectTimeout = t; }
    std::chrono::milliseconds replyTimeout() const { return m_replyTimeout; }
    void setReplyTimeout(std::chrono::milliseconds t) { m_replyTimeout = t; }

    // Opens a session with `host`. A session still open is ended first, without events.
    void connectToHost(const QString &host);
    // Ends any request and the connection. Never fails.
    void close();
    void listGroups();
    void selectGroup(const QString &group);
    // `first` and `last` are decimal numbers; an empty `last` means "to the end".
    void fetchHeaderRange(const QString &header, const QString &first, const QString &last);
    void fetchArticle(qint64 number);

    // The numbers of a "211 count first last name" reply; false for anything else.
    static bool parseGroupReply(const QByteArray &line, qint64 *count, qint64 *first,
        qint64 *last, QString *name);

Q_SIGNALS:
    void error(int number, const QString &description);
    void stateChanged();
    void dataTransfer(const NntpTransfer &transfer);
    // The server wants a login: the receiver fills in both (connect it directly, the
    // parameters are references). An empty user name gives up (error 1011).
    void authenticationRequest(QString &user, QString &password);
    void groupSelected(const QString &group, qint64 first, qint64 last, qint64 count);

private:
    // What the client waits for.
    enum class Step { None, Greeting, ModeReader, AuthUser, AuthPass, Command, Lines };
    enum class Request { None, List, Group, Xhdr, Hdr, Article };

    void startRequest(Request request, const QByteArray &command);
    void rejectCall(const QString &description);
    void send(const QByteArray &command, Step step);
    void queuePump();
    void pump();
    bool takeStatusLine();
    bool takeDataLines();
    bool handleReply(int code);
    bool handleCommandReply(int code);
    bool beginTransfer();
    bool authenticate();
    bool loggedIn();
    void enterTransaction();
    void onConnected();
    void onSocketError();
    void onConnectTimeout();
    void fail(int number, const QString &description);
    void emitData(int kind, const QByteArray &data = {});
    void dropConnection();
    void setConnectionState(ConnectionState state);
    void setProtocolState(ProtocolState state);

    ConnectionState m_connectionState = Disconnected;
    ProtocolState m_protocolState = Base;
    bool m_busy = false;
    QString m_lastReply;
    int m_port = 0;
    bool m_useTls = false;
    QString m_caFile;
    NntpProxy m_proxy;
    std::chrono::milliseconds m_connectTimeout { 30000 };
    std::chrono::milliseconds m_replyTimeout { 60000 };

    QPointer<QTcpSocket> m_socket;
    QString m_host;
    bool m_tcpConnected = false; // with TLS: the handshake is what is left
    QStringList m_tlsProblems;   // what the certificate check said, for the error event
    // Received bytes: [m_lineStart, m_scanFrom) is searched already and holds no line
    // end, so each byte is looked at once however the data arrives.
    QByteArray m_buffer;
    qsizetype m_lineStart = 0;
    qsizetype m_scanFrom = 0;
    bool m_closedByPeer = false;

    Step m_step = Step::None;
    Request m_request = Request::None;
    QByteArray m_command;       // of the request, to send again after a login
    QByteArray m_replyLine;     // the last reply line as received
    QString m_loginPassword;    // between AUTHINFO USER and PASS only
    bool m_retried = false;     // the command was sent again after a login
    bool m_transferBegun = false;
    qint64 m_bytes = 0;
    QString m_group;
    // Counts sessions and calls, so code after an event can tell whether a receiver
    // closed or started something else meanwhile.
    quint64 m_generation = 0;
    bool m_pumpQueued = false;

    QTimer m_connectTimer;
    QTimer m_replyTimer;
};
