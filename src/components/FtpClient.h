#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QFile;
class QTcpSocket;

// What a data event of FtpClient carries.
struct FtpTransfer
{
    enum State {
        None = 0,
        Begins = 1,   // the server opened the file (150/125); totalSize() may be known
        Piece = 3,    // a block of the file arrived and is on disk
        Failed = 4,   // the transfer broke off after it began; the error event came first
        Ends = 5,     // the whole file is on disk and the server confirmed it (226)
    };
    int state = None;
    qint64 totalSize = 0;        // 0 when neither SIZE nor the 150 reply told
    qint64 bytesTransferred = 0;
};

// Proxy settings of an FtpClient: when Mode is on, the control AND the data connections go
// through the proxy at Host:Port. A bare host name (or "socks5://NAME") is a SOCKS5 proxy,
// "http://NAME" an HTTP proxy tunnelling with CONNECT, as for the HTTP client.
struct FtpProxy
{
    bool Mode = false;
    QString Host;
    int Port = 1080;
};

// An FTP client session on one control connection, without blocking: every call returns
// at once and progress is reported by events on the owner's thread. Passive mode only
// (EPSV, then PASV when the server refuses EPSV), binary or ASCII type, RETR, and folder
// listings (MLSD when the server's FEAT offers MLST, else LIST) held in memory.
//
// States. Connection: 0 "Disconnected", 1 "Resolving", 2 "Connecting", 4 "Connected".
// Protocol: 0 "Base" (no session), 1 "Authorization" (greeting received, login expected),
// 2 "Transaction" (logged in). quit() returns with both back at 0 and their events raised.
//
// Events carry the instance number (instance()), so one receiver can serve several
// clients. Any event may be raised while a receiver of an earlier event waits in the event
// loop (waitWhile): the replies that arrive during such a wait are handled and reported
// at once, nested inside it, because a caller may wait there for the next state. After
// each event the client looks at whether the receiver called quit() or connected again,
// and then raises nothing more of the old session.
//
// Error numbers (error event):
//   1001  bad request: no host, a line break in a name or path (or a NUL in a path), or a
//         call in the wrong state
//   1010  the server refused: it answered with a 4xx/5xx (or an unexpected) reply, which is
//         lastReply(); e.g. "421 There are too many connected users, please try later."
//   1015  cannot connect: refused, host not found, connect time-out or proxy failure; the
//         server never answered, so lastReply() says nothing about it
//   1016  reply time-out: no complete reply within replyTimeout()
//   1017  data connection failed: it could not be opened within connectTimeout()
//   1018  data time-out: the data connection stayed silent for dataTimeout()
//   1019  connection lost: the server closed the control connection during a session
//   1020  the local file cannot be created or written
//   1021  bad reply: not an FTP reply, a reply over 64 KiB, or an unusable passive address
// The error event comes before anything else of the failure; after a failure during a
// transfer that had begun, a Failed data event follows unless the receiver quit.
class FtpClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FtpClient)

public:
    enum ErrorNumber {
        BadRequest = 1001,
        ReplyRefused = 1010,
        CannotConnect = 1015,
        ReplyTimeout = 1016,
        DataConnectionFailed = 1017,
        DataTimeout = 1018,
        ConnectionLost = 1019,
        LocalFileError = 1020,
        BadReply = 1021,
    };
    enum ConnectionState { Disconnected = 0, Resolving = 1, Connecting = 2, Connected = 4 };
    enum ProtocolState { Base = 0, Authorization = 1, Transaction = 2 };

    static constexpr int DefaultPort = 21;
    static constexpr int MaxReplyBytes = 64 * 1024;

    explicit FtpClient(int instance = 0, QObject *parent = nullptr);
    ~FtpClient() override;

    int instance() const { return m_instance; }

    QString connectionStateText() const;
    QString protocolStateText() const;
    int connectionState() const { return m_connectionState; }
    int protocolState() const { return m_protocolState; }
    // The server's most recent reply: all lines of a multi-line reply joined by CR LF. The
    // "226" that ends a transfer counts only once the data is all in (see pump()).
    QString lastReply() const { return m_lastReply; }
    bool busy() const { return m_busy; }

    int remotePort() const { return m_remotePort; }
    void setRemotePort(int port) { m_remotePort = port; }
    QString userName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    QString password() const { return m_password; }
    void setPassword(const QString &password) { m_password = password; }
    FtpProxy &proxy() { return m_proxy; }

    // Default 30 s: from connectToHost() until connected, and for each data connection.
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(std::chrono::milliseconds t) { m_connectTimeout = t; }
    // Default 60 s: longest wait for the server's reply to a command (the greeting too).
    std::chrono::milliseconds replyTimeout() const { return m_replyTimeout; }
    void setReplyTimeout(std::chrono::milliseconds t) { m_replyTimeout = t; }
    // Default 60 s: longest silence of the data connection during a transfer.
    std::chrono::milliseconds dataTimeout() const { return m_dataTimeout; }
    void setDataTimeout(std::chrono::milliseconds t) { m_dataTimeout = t; }

    // Opens a session with `host` on remotePort(), or on `port` when given (> 0). A session
    // still open is ended first, without events.
    void connectToHost(const QString &host, int port = -1);
    // Ends the session and any transfer. Returns with the states "Disconnected" and "Base";
    // their change events are raised from inside this call. Never fails.
    void quit();
    // Logs in; "Transaction" follows on success, the error event (530 …) otherwise.
    void authenticate(const QString &userName, const QString &password);
    // 3 selects binary (TYPE I), anything else ASCII (TYPE A); transferTypeSet follows.
    void setTransferType(int type);
    // Fetches `remotePath` into `localPath` (created, or truncated, when the server opens
    // the file, so a refused file leaves no local file). Data events follow. The path goes
    // to the server byte for byte: file names on a server are bytes, UTF-8 or not, and
    // only the caller knows which (LinkParts::ftpRemotePath decodes a link's escapes).
    void getFile(const QByteArray &remotePath, const QString &localPath);

    // Lists the folder `remotePath` (sent as UTF-8) over a passive data connection: MLSD
    // when the server's FEAT (asked once per session) names MLST, else LIST.
    // listingReceived follows with the whole listing, or the error event: 1010 for a
    // refused command, 1021 for a listing over maxListingBytes(). No data events: a
    // listing is no file.
    void listFolder(const QString &remotePath);
    // Default 64 MiB: a listing beyond that is cut off as error 1021.
    qint64 maxListingBytes() const { return m_maxListingBytes; }
    void setMaxListingBytes(qint64 bytes) { m_maxListingBytes = bytes; }

    // Where a passive data connection goes: the announced address, unless it is not the
    // control connection's peer and is private or unroutable (a server behind NAT that
    // announces its inside address), then the control peer's.
    static QString passiveHost(const QHostAddress &announced, const QString &controlPeer);
    static bool isPrivateOrUnroutable(const QHostAddress &address);
    // Size in a "150 Opening BINARY mode data connection for F (102400 bytes)." reply; -1
    // when it holds none.
    static qint64 sizeInOpeningReply(const QString &reply);

Q_SIGNALS:
    void protocolStateChanged(int instance);
    void connectionStateChanged(int instance);
    void transferTypeSet(int instance);
    void documentOutput(const FtpTransfer &transfer, int instance);
    void error(int number, const QString &description, int instance);
    // A listFolder() is done; `machineReadable` when it came from MLSD.
    void listingReceived(const QByteArray &listing, bool machineReadable, int instance);

private:
    enum class Step { None, Greeting, User, Pass, Type, Size, Epsv, Pasv, DataConnect, Retr,
        Receiving, Feat };

    // The checks and resets a file or folder request starts with; false after the error
    // event.
    bool beginTransfer(const QByteArray &remotePath, const QString &localPath, bool listing);
    void send(const QByteArray &command, Step step);
    void queuePump();
    void pump();
    bool takeReply();
    bool handleReply(int code);
    bool readData();
    void checkTransferDone();
    void startPassive();
    void openDataConnection(const QString &host, quint16 port);
    void onControlConnected();
    void onControlError();
    void onDataError();
    void fail(int number, const QString &description);
    void raiseError(int number, const QString &description, bool transferBegun);
    void emitData(int state);
    void dropConnections();
    void setConnectionState(ConnectionState state);
    void setProtocolState(ProtocolState state);
    void startReplyTimer();
    QString controlPeer() const;

    int m_instance;
    ConnectionState m_connectionState = Disconnected;
    ProtocolState m_protocolState = Base;
    QString m_lastReply;
    QString m_previousReply; // the reply before m_lastReply
    QString m_finalReply;    // the "226" of a transfer whose data is still coming in
    bool m_busy = false;
    int m_remotePort = DefaultPort;
    QString m_userName;
    QString m_password;
    FtpProxy m_proxy;
    std::chrono::milliseconds m_connectTimeout { 30000 };
    std::chrono::milliseconds m_replyTimeout { 60000 };
    std::chrono::milliseconds m_dataTimeout { 60000 };

    QPointer<QTcpSocket> m_control;
    QPointer<QTcpSocket> m_data;
    QString m_host;
    QByteArray m_buffer;       // control bytes not yet part of a complete reply
    QStringList m_replyLines;  // lines of a multi-line reply so far
    Step m_step = Step::None;
    // Counts sessions and calls, so code after an event can tell whether a receiver
    // quit or started something else meanwhile.
    quint64 m_generation = 0;
    bool m_pumpQueued = false;
    bool m_controlClosed = false; // the server hung up; what it sent before still counts

    QByteArray m_remotePath;
    QString m_localPath;
    std::unique_ptr<QFile> m_file;
    bool m_transferBegun = false;
    bool m_dataClosed = false;
    bool m_transferConfirmed = false; // the 226 has arrived
    qint64 m_totalSize = 0;
    qint64 m_bytes = 0;
    // A folder listing instead of a file: the data goes into m_listingData.
    bool m_listing = false;
    QByteArray m_listingData;
    qint64 m_maxListingBytes = 64 * 1024 * 1024;
    int m_mlsd = -1; // whether FEAT offered MLST: -1 not asked yet in this session

    QTimer m_connectTimer;
    QTimer m_replyTimer;
    QTimer m_dataTimer;
};
