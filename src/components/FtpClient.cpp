#include "components/FtpClient.h"

#include "components/HttpClient.h"
#include "components/SessionState.h"
#include "components/Utf8Text.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

#include <utility>

namespace {

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A path is sent as it is: a line break in it would end the command and start another,
// and no file name holds a NUL.
bool unusablePath(QByteArrayView path)
{
    return path.isEmpty() || path.contains('\r') || path.contains('\n') || path.contains('\0');
}

// The three-digit code at the start of a reply line, or -1.
int codeOf(const QByteArray &line)
{
    if (line.size() < 3)
        return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return -1;
        code = code * 10 + (c - '0');
    }
    return code;
}

// A fatal failure leaves no usable control connection.
bool isFatal(int number)
{
    return number == FtpClient::CannotConnect || number == FtpClient::ReplyTimeout
        || number == FtpClient::ConnectionLost || number == FtpClient::BadReply;
}

} // namespace

FtpClient::FtpClient(int instance, QObject *parent)
    : QObject(parent)
    , m_instance(instance)
{
    for (QTimer *timer : {&m_connectTimer, &m_replyTimer, &m_dataTimer})
        timer->setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_step == Step::DataConnect)
            fail(DataConnectionFailed, tr("The data connection to %1 timed out").arg(m_host));
        else
            fail(CannotConnect, tr("Connecting to %1 timed out").arg(m_host));
    });
    connect(&m_replyTimer, &QTimer::timeout, this,
        [this] { fail(ReplyTimeout, tr("%1 did not reply in time").arg(m_host)); });
    connect(&m_dataTimer, &QTimer::timeout, this,
        [this] { fail(DataTimeout, tr("The data connection from %1 went silent").arg(m_host)); });
}

FtpClient::~FtpClient()
{
    // No events from a client that is going away.
    ++m_generation;
    dropConnections();
}

QString FtpClient::connectionStateText() const
{
    return SessionState::connectionText(m_connectionState);
}

QString FtpClient::protocolStateText() const
{
    return SessionState::protocolText(m_protocolState);
}

void FtpClient::connectToHost(const QString &host, int port)
{
    ++m_generation;
    dropConnections();
    m_lastReply.clear();
    m_buffer.clear();
    m_replyLines.clear();
    m_controlClosed = false;
    m_step = Step::None;
    m_host = host.trimmed();
    m_mlsd = -1;
    m_busy = true;
    m_connectionState = Disconnected;
    m_protocolState = Base;

    // A connect is under way from here on, also for a host that will fail below: callers
    // wait for the state to leave "Disconnected" and then for the outcome.
    const quint64 generation = m_generation;
    setConnectionState(Resolving);
    if (generation != m_generation)
        return;

    const int target = port > 0 ? port : m_remotePort;
    if (m_host.isEmpty() || hasLineBreak(m_host) || target <= 0 || target > 65535) {
        // Raised from the event loop like every other failure, so callers need one path.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                fail(BadRequest, tr("No usable host or port: \"%1\"").arg(m_host));
        });
        return;
    }

    m_control = new QTcpSocket(this);
    m_control->setProxy(m_proxy.Mode
            ? HttpClient::proxyFor(true, m_proxy.Host, m_proxy.Port)
            : QNetworkProxy(QNetworkProxy::NoProxy));
    connect(m_control, &QTcpSocket::hostFound, this, [this] { setConnectionState(Connecting); });
    connect(m_control, &QTcpSocket::connected, this, &FtpClient::onControlConnected);
    connect(m_control, &QTcpSocket::readyRead, this, &FtpClient::queuePump);
    connect(m_control, &QTcpSocket::errorOccurred, this, &FtpClient::onControlError);
    m_connectTimer.start(m_connectTimeout);
    m_control->connectToHost(m_host, static_cast<quint16>(target));
}

void FtpClient::onControlConnected()
{
    m_connectTimer.stop();
    m_step = Step::Greeting;
    startReplyTimer();
    setConnectionState(Connected);
}

void FtpClient::onControlError()
{
    if (!m_control)
        return;
    if (m_connectionState != Connected) {
        fail(CannotConnect, m_control->errorString());
        return;
    }
    // What the server said before it closed is read first: a busy server answers "421 …"
    // and hangs up at once.
    const quint64 generation = m_generation;
    m_controlClosed = true;
    pump();
    if (generation != m_generation || !m_control)
        return;
    if (m_step != Step::None || m_transferBegun) {
        fail(ConnectionLost, tr("%1 closed the connection").arg(m_host));
        return;
    }
    // An idle session the server ended: no command failed, only the states change.
    dropConnections();
    m_busy = false;
    setConnectionState(Disconnected);
    if (generation == m_generation)
        setProtocolState(Base);
}

void FtpClient::quit()
{
    ++m_generation;
    if (m_control && m_control->state() == QAbstractSocket::ConnectedState)
        m_control->write("QUIT\r\n");
    dropConnections();
    m_step = Step::None;
    m_busy = false;
    const quint64 generation = m_generation;
    setConnectionState(Disconnected);
    if (generation == m_generation)
        setProtocolState(Base);
}

void FtpClient::authenticate(const QString &userName, const QString &password)
{
    m_userName = userName;
    m_password = password;
    if (m_protocolState != Authorization || m_busy) {
        fail(BadRequest, tr("Not waiting for a login"));
        return;
    }
    if (hasLineBreak(userName) || hasLineBreak(password)) {
        fail(BadRequest, tr("A line break in the user name or password"));
        return;
    }
    m_busy = true;
    send("USER " + userName.toUtf8(), Step::User);
}

void FtpClient::setTransferType(int type)
{
    if (m_protocolState != Transaction || m_busy) {
        fail(BadRequest, tr("Not logged in"));
        return;
    }
    m_busy = true;
    send(type == 3 ? QByteArrayLiteral("TYPE I") : QByteArrayLiteral("TYPE A"), Step::Type);
}

bool FtpClient::beginTransfer(const QByteArray &remotePath, const QString &localPath, bool listing)
{
    if (m_protocolState != Transaction || m_busy) {
        fail(BadRequest, tr("Not logged in"));
        return false;
    }
    if (unusablePath(remotePath) || (!listing && localPath.isEmpty())) {
        fail(BadRequest, tr("Not a usable path: \"%1\"").arg(Utf8Text::decodeOrLatin1(remotePath)));
        return false;
    }
    m_remotePath = remotePath;
    m_localPath = localPath;
    m_listing = listing;
    m_listingData.clear();
    m_file.reset();
    m_transferBegun = false;
    m_dataClosed = false;
    m_transferConfirmed = false;
    m_totalSize = 0;
    m_bytes = 0;
    m_busy = true;
    return true;
}

void FtpClient::getFile(const QByteArray &remotePath, const QString &localPath)
{
    if (!beginTransfer(remotePath, localPath, false))
        return;
    // Only for the progress bar: a server that refuses SIZE still gets the RETR.
    send("SIZE " + remotePath, Step::Size);
}

void FtpClient::listFolder(const QString &remotePath)
{
    if (!beginTransfer(remotePath.toUtf8(), {}, true))
        return;
    if (m_mlsd < 0)
        send("FEAT", Step::Feat);
    else
        send("EPSV", Step::Epsv);
}

void FtpClient::send(const QByteArray &command, Step step)
{
    m_step = step;
    if (!m_control || m_control->state() != QAbstractSocket::ConnectedState) {
        fail(ConnectionLost, tr("Not connected to %1").arg(m_host));
        return;
    }
    m_control->write(command + "\r\n");
    startReplyTimer();
}

void FtpClient::startReplyTimer()
{
    m_replyTimer.start(m_replyTimeout);
}

// Socket events only queue the work: a receiver that waits inside one of our events must
// see the replies that arrive meanwhile, and a socket does not signal readyRead again
// while its readyRead is being delivered.
void FtpClient::queuePump()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_pumpQueued = false;
        pump();
    }, Qt::QueuedConnection);
}

void FtpClient::pump()
{
    const quint64 generation = m_generation;
    while (generation == m_generation && m_control) {
        // The file's bytes are handed on before the reply that follows them: a small
        // file's "226" often arrives with the "150", and a receiver of the first data
        // must still see the "150" as the last reply.
        if (m_transferBegun && (!readData() || generation != m_generation))
            return;
        if (!takeReply())
            break;
    }
    if (generation != m_generation)
        return;
    if (readData() && generation == m_generation)
        checkTransferDone();
}

// Takes one complete reply from the control connection and handles it; false when no
// complete reply is there (or a failure ended the session).
bool FtpClient::takeReply()
{
    m_buffer += m_control->readAll();
    // The socket may still call itself connected while it reports the hang-up.
    const bool closed = m_controlClosed || m_control->state() != QAbstractSocket::ConnectedState;
    for (;;) {
        qsizetype end = m_buffer.indexOf('\n');
        QByteArray line;
        if (end >= 0) {
            line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
        } else if (closed && !m_buffer.isEmpty()) {
            // The last line before the server hung up, without its line end.
            line = m_buffer;
            m_buffer.clear();
        } else {
            if (m_buffer.size() > MaxReplyBytes) {
                fail(BadReply, tr("A reply line from %1 is too long").arg(m_host));
                return false;
            }
            return false;
        }
        if (line.endsWith('\r'))
            line.chop(1);

        const int code = codeOf(line);
        if (m_replyLines.isEmpty()) {
            if (code < 0) {
                fail(BadReply, tr("Not an FTP reply: %1").arg(Utf8Text::decodeOrLatin1(line.left(200))));
                return false;
            }
            m_replyLines.append(Utf8Text::decodeOrLatin1(line));
            // "123-" opens a multi-line reply, which only "123 " (same code) closes; lines
            // inside may start with anything, other codes too.
            if (line.size() > 3 && line.at(3) == '-')
                continue;
        } else {
            m_replyLines.append(Utf8Text::decodeOrLatin1(line));
            qsizetype total = 0;
            for (const QString &l : std::as_const(m_replyLines))
                total += l.size();
            if (total > MaxReplyBytes) {
                fail(BadReply, tr("A reply from %1 is too long").arg(m_host));
                return false;
            }
            const int first = codeOf(m_replyLines.first().toLatin1().left(3));
            if (!(code == first && (line.size() == 3 || line.at(3) == ' ')))
                continue;
        }
        const int replyCode = codeOf(m_replyLines.first().toLatin1().left(3));
        m_previousReply = m_lastReply;
        m_lastReply = m_replyLines.join(QStringLiteral("\r\n"));
        m_replyLines.clear();
        return handleReply(replyCode);
    }
}

// Every reply of the session becomes an outcome here. Returns false when the reply ended
// the session or the command.
bool FtpClient::handleReply(int code)
{
    const bool preliminary = code >= 100 && code < 200;
    const bool refused = code >= 400;
    const quint64 generation = m_generation;

    switch (m_step) {
    case Step::Greeting:
        if (preliminary) // "120 Service ready in 5 minutes."
            return true;
        if (code != 220)
            break;
        m_replyTimer.stop();
        m_step = Step::None;
        m_busy = false;
        setProtocolState(Authorization);
        return generation == m_generation;
    case Step::User:
        if (code == 331) {
            send("PASS " + m_password.toUtf8(), Step::Pass);
            return true;
        }
        [[fallthrough]];
    case Step::Pass:
        // Some servers let anonymous users in on USER alone ("230 Anonymous user logged in").
        if (code != 230 && code != 202)
            break;
        m_replyTimer.stop();
        m_step = Step::None;
        m_busy = false;
        setProtocolState(Transaction);
        return generation == m_generation;
    case Step::Type:
        if (code != 200)
            break;
        m_replyTimer.stop();
        m_step = Step::None;
        m_busy = false;
        Q_EMIT transferTypeSet(m_instance);
        return generation == m_generation;
    case Step::Size:
        if (preliminary)
            return true;
        if (code == 213) {
            const QString value = m_lastReply.mid(4).trimmed();
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            if (ok && size >= 0)
                m_totalSize = size;
        }
        send("EPSV", Step::Epsv);
        return true;
    case Step::Feat: {
        if (preliminary)
            return true;
        // "211-Features:" … " MLST type*;size*;modify*;" … "211 End". A server without
        // FEAT (500/502) gets LIST.
        m_mlsd = 0;
        if (code == 211) {
            const QStringList lines = m_lastReply.split(QStringLiteral("\r\n"));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                if (lines[i].trimmed().startsWith(u"MLST", Qt::CaseInsensitive))
                    m_mlsd = 1;
            }
        }
        send("EPSV", Step::Epsv);
        return true;
    }
    case Step::Epsv: {
        if (preliminary)
            return true;
        // "229 Entering Extended Passive Mode (|||41234|)"
        static const QRegularExpression epsv(QStringLiteral("\\((.)\\1\\1(\\d{1,5})\\1\\)"));
        const QRegularExpressionMatch match = epsv.match(m_lastReply);
        const int port = match.hasMatch() ? match.captured(2).toInt() : 0;
        if (code == 229 && port > 0 && port <= 65535) {
            openDataConnection(controlPeer(), static_cast<quint16>(port));
            return generation == m_generation;
        }
        // A server (or a proxy in between) that does not do EPSV gets the older PASV.
        send("PASV", Step::Pasv);
        return true;
    }
    case Step::Pasv: {
        if (preliminary)
            return true;
        if (code != 227)
            break;
        // "227 Entering Passive Mode (127,0,0,1,139,200)."
        static const QRegularExpression pasv(
            QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
        const QRegularExpressionMatch match = pasv.match(m_lastReply);
        int numbers[6] = {};
        bool usable = match.hasMatch();
        for (int i = 0; usable && i < 6; ++i) {
            numbers[i] = match.captured(i + 1).toInt();
            usable = numbers[i] <= 255;
        }
        const int port = numbers[4] * 256 + numbers[5];
        if (!usable || port == 0) {
            fail(BadReply, tr("An unusable passive address from %1").arg(m_host));
            return false;
        }
        const QHostAddress announced(
            quint32(numbers[0]) << 24 | quint32(numbers[1]) << 16 | quint32(numbers[2]) << 8
            | quint32(numbers[3]));
        openDataConnection(passiveHost(announced, controlPeer()), static_cast<quint16>(port));
        return generation == m_generation;
    }
    case Step::DataConnect:
        if (!refused)
            return true;
        break;
    case Step::Retr:
        if ((code == 150 || code == 125) && m_listing) {
            m_replyTimer.stop();
            m_transferBegun = true;
            m_step = Step::Receiving;
            m_dataTimer.start(m_dataTimeout);
            return true;
        }
        if (code == 150 || code == 125) {
            m_replyTimer.stop();
            if (m_totalSize == 0)
                m_totalSize = qMax<qint64>(0, sizeInOpeningReply(m_lastReply));
            m_file = std::make_unique<QFile>(m_localPath);
            if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                const QString problem = m_file->errorString();
                m_file.reset();
                fail(LocalFileError, tr("Cannot write %1: %2").arg(m_localPath, problem));
                return false;
            }
            m_transferBegun = true;
            m_step = Step::Receiving;
            m_dataTimer.start(m_dataTimeout);
            emitData(FtpTransfer::Begins);
            return generation == m_generation;
        }
        if (preliminary)
            return true;
        break;
    case Step::Receiving:
        if (preliminary)
            return true;
        if (code != 226 && code != 250)
            break;
        m_replyTimer.stop();
        m_transferConfirmed = true;
        // The data connection may still bring bytes that the server sent before this
        // reply: until they are in, the "150" stays the last reply (a check judges the file
        // by it at the first data), and the "226" takes its place at the end.
        m_finalReply = m_lastReply;
        m_lastReply = m_previousReply;
        return true;
    case Step::None:
        // A server may say goodbye on its own ("421 Timeout.") and close.
        if (code == 421)
            break;
        return true;
    }

    if (!refused && preliminary)
        return true;
    fail(ReplyRefused, m_lastReply);
    return false;
}

void FtpClient::openDataConnection(const QString &host, quint16 port)
{
    m_step = Step::DataConnect;
    m_replyTimer.stop();
    m_data = new QTcpSocket(this);
    m_data->setProxy(m_control->proxy());
    connect(m_data, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        const QByteArray command = !m_listing ? "RETR " : m_mlsd == 1 ? "MLSD " : "LIST ";
        send(command + m_remotePath, Step::Retr);
    });
    connect(m_data, &QTcpSocket::readyRead, this, &FtpClient::queuePump);
    connect(m_data, &QTcpSocket::errorOccurred, this, &FtpClient::onDataError);
    connect(m_data, &QTcpSocket::disconnected, this, [this] {
        m_dataClosed = true;
        queuePump();
    });
    m_connectTimer.start(m_connectTimeout);
    m_data->connectToHost(host, port);
}

void FtpClient::onDataError()
{
    if (!m_data)
        return;
    if (m_step == Step::DataConnect) {
        fail(DataConnectionFailed, m_data->errorString());
        return;
    }
    // The end of the file (or a broken data connection): the server's reply on the
    // control connection says which.
    m_dataClosed = true;
    queuePump();
}

// Moves what the data connection holds to the file. False when a failure ended the
// transfer.
bool FtpClient::readData()
{
    if (!m_transferBegun || !m_data || (!m_file && !m_listing))
        return true;
    const qint64 before = m_bytes;
    while (m_data->bytesAvailable() > 0) {
        const QByteArray block = m_data->read(256 * 1024);
        if (block.isEmpty())
            break;
        if (m_listing) {
            if (m_listingData.size() + block.size() > m_maxListingBytes) {
                fail(BadReply, tr("The listing of %1 is over %2 bytes")
                                   .arg(Utf8Text::decodeOrLatin1(m_remotePath))
                                   .arg(m_maxListingBytes));
                return false;
            }
            m_listingData += block;
        } else if (m_file->write(block) != block.size()) {
            fail(LocalFileError, tr("Cannot write %1: %2").arg(m_localPath, m_file->errorString()));
            return false;
        }
        m_bytes += block.size();
    }
    if (m_data->state() != QAbstractSocket::ConnectedState)
        m_dataClosed = true;
    if (m_bytes != before) {
        if (!m_dataClosed)
            m_dataTimer.start(m_dataTimeout);
        if (m_listing)
            return true;
        const quint64 generation = m_generation;
        emitData(FtpTransfer::Piece);
        return generation == m_generation;
    }
    return true;
}

void FtpClient::checkTransferDone()
{
    if (m_step != Step::Receiving || !m_dataClosed)
        return;
    m_dataTimer.stop();
    if (!m_transferConfirmed) {
        if (!m_replyTimer.isActive())
            startReplyTimer(); // the file is in; now the "226" must come
        return;
    }
    if (m_listing) {
        if (m_data) {
            m_data->disconnect(this);
            m_data->deleteLater();
        }
        m_transferBegun = false;
        m_listing = false;
        m_step = Step::None;
        m_busy = false;
        m_lastReply = m_finalReply;
        const QByteArray listing = std::exchange(m_listingData, QByteArray());
        Q_EMIT listingReceived(listing, m_mlsd == 1, m_instance);
        return;
    }
    m_file->close();
    const bool written = m_file->error() == QFileDevice::NoError;
    m_file.reset();
    if (!written) {
        fail(LocalFileError, tr("Cannot write %1").arg(m_localPath));
        return;
    }
    if (m_data) {
        m_data->disconnect(this);
        m_data->deleteLater();
    }
    m_transferBegun = false;
    m_step = Step::None;
    m_busy = false;
    m_lastReply = m_finalReply;
    emitData(FtpTransfer::Ends);
}

void FtpClient::fail(int number, const QString &description)
{
    // A listing is no file: its failure has no Failed data event.
    const bool begun = m_transferBegun && !m_listing;
    m_listing = false;
    m_listingData.clear();
    m_connectTimer.stop();
    m_replyTimer.stop();
    m_dataTimer.stop();
    if (m_data) {
        m_data->disconnect(this);
        m_data->abort();
        m_data->deleteLater();
    }
    m_file.reset();
    m_transferBegun = false;
    m_step = Step::None;
    m_busy = false;
    // A "421" means the server is closing the session (RFC 959).
    const bool fatal = isFatal(number) || (number == BadRequest && !m_control)
        || (number == ReplyRefused && m_lastReply.startsWith(QLatin1String("421")));
    if (fatal)
        dropConnections();

    const quint64 generation = m_generation;
    Q_EMIT error(number, description, m_instance);
    if (generation != m_generation)
        return;
    if (begun) {
        emitData(FtpTransfer::Failed);
        if (generation != m_generation)
            return;
    }
    if (fatal) {
        setConnectionState(Disconnected);
        if (generation == m_generation)
            setProtocolState(Base);
    }
}

void FtpClient::emitData(int state)
{
    FtpTransfer transfer;
    transfer.state = state;
    transfer.totalSize = m_totalSize;
    transfer.bytesTransferred = m_bytes;
    Q_EMIT documentOutput(transfer, m_instance);
}

// Lets go of both connections without events. The control connection is closed politely
// in the background (a QUIT written just before still goes out), but never kept past 2 s.
void FtpClient::dropConnections()
{
    m_connectTimer.stop();
    m_replyTimer.stop();
    m_dataTimer.stop();
    if (m_data) {
        m_data->disconnect(this);
        m_data->abort();
        m_data->deleteLater();
    }
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    m_transferBegun = false;
    if (QTcpSocket *socket = m_control) {
        m_control = nullptr;
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(2000, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            socket->disconnectFromHost();
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_buffer.clear();
    m_replyLines.clear();
}

void FtpClient::setConnectionState(ConnectionState state)
{
    if (state == m_connectionState)
        return;
    m_connectionState = state;
    Q_EMIT connectionStateChanged(m_instance);
}

void FtpClient::setProtocolState(ProtocolState state)
{
    if (state == m_protocolState)
        return;
    m_protocolState = state;
    Q_EMIT protocolStateChanged(m_instance);
}

QString FtpClient::controlPeer() const
{
    // Through a proxy the socket's peer is the proxy; the server is the name we asked for.
    if (m_proxy.Mode || !m_control)
        return m_host;
    const QHostAddress peer = m_control->peerAddress();
    return peer.isNull() ? m_host : peer.toString();
}

QString FtpClient::passiveHost(const QHostAddress &announced, const QString &controlPeer)
{
    QHostAddress peer(controlPeer);
    if (peer.protocol() == QAbstractSocket::IPv6Protocol) {
        bool mapped = false;
        const quint32 v4 = peer.toIPv4Address(&mapped);
        if (mapped)
            peer = QHostAddress(v4);
    }
    if (peer == announced || !isPrivateOrUnroutable(announced))
        return announced.toString();
    return controlPeer;
}

bool FtpClient::isPrivateOrUnroutable(const QHostAddress &address)
{
    bool ok = false;
    const quint32 a = address.toIPv4Address(&ok);
    if (!ok)
        return true;
    const auto in = [a](quint32 net, int bits) {
        return (a >> (32 - bits)) == (net >> (32 - bits));
    };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8)
        || in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0A80000, 16)
        || in(0xE0000000, 3); // multicast, reserved and broadcast
}

qint64 FtpClient::sizeInOpeningReply(const QString &reply)
{
    static const QRegularExpression bytes(QStringLiteral("\\((\\d+) bytes\\)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = bytes.match(reply);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const qint64 size = match.captured(1).toLongLong(&ok);
    return ok ? size : -1;
}
