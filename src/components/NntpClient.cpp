/*
 * Drives one news-server session over a QTcpSocket or QSslSocket as a state machine.
 * connectToHost() builds the socket, and onConnected() arms the greeting step. Socket signals only
 * queue pump(), which appends received bytes to m_buffer and hands complete lines to
 * takeStatusLine() or, during a multi-line response, to takeDataLines(). Status lines are routed
 * by handleReply() on m_step (greeting, MODE READER, AUTHINFO, command) and by
 * handleCommandReply() on m_request, which finishes a GROUP, logs in and resends, or starts a
 * transfer through beginTransfer(). m_generation is raised by connectToHost(), close() and the
 * destructor; code takes a snapshot of it before emitting and stops if it moved, because a
 * receiver may have closed or reconnected from inside the event.
 */
#include "components/NntpClient.h"

#include "components/HttpClient.h"
#include "components/SessionState.h"
#include "components/Utf8Text.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// The three-digit code at the start of a reply line ("211 …" or a bare "211"), or -1.
int codeOf(QByteArrayView line)
{
    // Exactly three characters, or a space after the third: "211" and "211 3 1 3 misc" pass, while
    // "2110" and "21" give -1.
    if (line.size() < 3 || (line.size() > 3 && line.at(3) != ' '))
        return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return -1;
        // Digits accumulate left to right: "480" gives 4, then 48, then 480.
        code = code * 10 + (c - '0');
    }
    return code;
}

// An argument that goes into a command line as one word.
bool isWord(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Rejects space, every control character below it, and DEL, so an argument can neither
        // split into two words nor end the command line early; characters above 0x7F pass.
        if (c.unicode() <= ' ' || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool isDecimal(const QString &text)
{
    if (text.isEmpty() || text.size() > 18) // 18 digits always fit in a qint64
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// A non-negative decimal number of at most 18 digits, or -1.
qint64 decimalOf(QByteArrayView text)
{
    // With the same 18-digit bound as isDecimal, value * 10 + digit stays below 10^18 and cannot
    // overflow; callers treat -1 as garbage.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

QString shown(QByteArrayView line)
{
    // Caps a quoted garbage line at its first 200 bytes, so a 1 MiB line does not end up in the
    // error text; the cut counts bytes, not characters.
    return Utf8Text::decodeOrLatin1(line.first(qMin<qsizetype>(line.size(), 200)));
}

} // namespace

NntpClient::NntpClient(QObject *parent)
    : QObject(parent)
{
    m_connectTimer.setSingleShot(true);
    m_replyTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &NntpClient::onConnectTimeout);
    // One timer guards both the wait for a status line and, in Step::Lines, the silence between
    // data bytes, so the message tells which wait broke off.
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        if (m_step == Step::Lines)
            fail(ReplyTimeout, tr("%1 went silent in the middle of a response").arg(m_host));
        else
            fail(ReplyTimeout, tr("%1 did not reply in time").arg(m_host));
    });
}

NntpClient::~NntpClient()
{
    // No events from a client that is going away.
    ++m_generation;
    // The raised generation tells code still unwinding after one of this object's events to stop;
    // dropConnection() then releases the socket without signals.
    dropConnection();
}

QString NntpClient::connectionStateText() const
{
    return SessionState::connectionText(m_connectionState);
}

QString NntpClient::protocolStateText() const
{
    return SessionState::protocolText(m_protocolState);
}

int NntpClient::port() const
{
    if (m_port > 0)
        return m_port;
    // For example, m_port 0 with TLS gives 563 and without TLS gives 119; a negative m_port also
    // falls back to these defaults.
    return m_useTls ? DefaultTlsPort : DefaultPort;
}

void NntpClient::connectToHost(const QString &host)
{
    // Invalidates the old session before anything else, so its pending checks after events cannot
    // act on the new one.
    ++m_generation;
    dropConnection();
    m_lastReply.clear();
    m_replyLine.clear();
    m_tlsProblems.clear();
    m_step = Step::None;
    m_request = Request::None;
    m_transferBegun = false;
    m_busy = false;
    m_host = host.trimmed();
    // The old session ends without events, as documented.
    m_connectionState = Disconnected;
    m_protocolState = Base;
    const quint64 generation = m_generation;

    const int target = port();
    // port() is always at least 1, so only the upper bound needs checking before the quint16 cast
    // below; the old session was already reset silently.
    if (m_host.isEmpty() || !isWord(m_host) || target > 65535) {
        rejectCall(tr("No usable server name or port: \"%1\" port %2").arg(m_host).arg(target));
        return;
    }
    QList<QSslCertificate> trusted;
    if (m_useTls && !m_caFile.isEmpty()) {
        // A CA file that yields no PEM certificate is refused here, so the error names the file
        // instead of surfacing later as a handshake failure.
        trusted = QSslCertificate::fromPath(m_caFile, QSsl::Pem);
        if (trusted.isEmpty()) {
            rejectCall(tr("No certificate could be read from %1").arg(m_caFile));
            return;
        }
    }

    QTcpSocket *socket = nullptr;
    if (m_useTls) {
        auto *ssl = new QSslSocket(this);
        QSslConfiguration configuration = ssl->sslConfiguration();
        // The file's certificates are added to the configuration's default CA list rather than
        // replacing it; without a CA file the added list is empty.
        configuration.addCaCertificates(trusted);
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        ssl->setSslConfiguration(configuration);
        // With TLS, onConnected() runs only on encrypted, after the handshake; the plain connected
        // signal wired below for both kinds only sets m_tcpConnected.
        connect(ssl, &QSslSocket::encrypted, this, &NntpClient::onConnected);
        // The reasons are only collected here; onSocketError() reports them if the handshake then
        // fails.
        connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            for (const QSslError &e : errors)
                m_tlsProblems.append(e.errorString());
        });
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &NntpClient::onConnected);
    }
    m_socket = socket;
    m_tcpConnected = false;
    m_closedByPeer = false;
    // With Mode off, NoProxy is set explicitly, so the application-wide proxy is not used either.
    socket->setProxy(m_proxy.Mode ? HttpClient::proxyFor(true, m_proxy.Host, m_proxy.Port)
                                  : QNetworkProxy(QNetworkProxy::NoProxy));
    connect(socket, &QTcpSocket::hostFound, this, [this] { setConnectionState(Connecting); });
    connect(socket, &QTcpSocket::connected, this, [this] { m_tcpConnected = true; });
    connect(socket, &QTcpSocket::readyRead, this, &NntpClient::queuePump);
    connect(socket, &QTcpSocket::errorOccurred, this, &NntpClient::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_closedByPeer = true;
        // The close is only noted: the queued pump first reads what is left, such as a final "400"
        // line, and then chooses between ConnectionLost and a quiet end.
        queuePump();
    });

    // Busy until the session reaches Transaction or fails, so a request made during setup or login
    // is refused.
    m_busy = true;
    setConnectionState(Resolving);
    // setConnectionState() emitted stateChanged; a receiver that closed or reconnected from inside
    // it owns m_generation now, so this call must not start the socket.
    if (generation != m_generation)
        return;
    // Single-shot, and stopped by onConnected() or dropConnection(); with TLS it also covers the
    // handshake, because onConnected() waits for encrypted.
    m_connectTimer.start(m_connectTimeout);
    if (auto *ssl = qobject_cast<QSslSocket *>(socket))
        ssl->connectToHostEncrypted(m_host, static_cast<quint16>(target));
    else
        socket->connectToHost(m_host, static_cast<quint16>(target));
}

void NntpClient::onConnected()
{
    m_connectTimer.stop();
    m_tcpConnected = true;
    m_step = Step::Greeting;
    // From here the greeting is awaited under the reply timer, not the connect timer.
    m_replyTimer.start(m_replyTimeout);
    setConnectionState(Connected);
}

void NntpClient::onConnectTimeout()
{
    // m_tcpConnected tells which half timed out: for example, TCP established but no encrypted
    // signal in time is a TLS failure.
    if (m_useTls && m_tcpConnected)
        fail(TlsFailed, tr("The TLS handshake with %1 timed out").arg(m_host));
    else
        fail(CannotConnect, tr("Connecting to %1 timed out").arg(m_host));
}

void NntpClient::onSocketError()
{
    if (!m_socket)
        return;
    // Before Connected, a failure belongs to connecting: a plain socket, or a TLS one that never
    // reached TCP, could not connect; after TCP, the handshake failed, with the collected
    // certificate complaints when there are any.
    if (m_connectionState != Connected) {
        if (!m_useTls || !m_tcpConnected) {
            fail(CannotConnect, tr("Cannot connect to %1 port %2: %3")
                    .arg(m_host).arg(port()).arg(m_socket->errorString()));
        } else if (!m_tlsProblems.isEmpty()) {
            fail(TlsFailed, tr("The certificate of %1 is not trusted: %2")
                    .arg(m_host, m_tlsProblems.join(QStringLiteral("; "))));
        } else {
            fail(TlsFailed,
                tr("The TLS handshake with %1 failed: %2").arg(m_host, m_socket->errorString()));
        }
        return;
    }
    // What the server said before it closed is read first: a server that ends the
    // session says why ("400 …") and hangs up at once.
    m_closedByPeer = true;
    queuePump();
}

void NntpClient::close()
{
    ++m_generation;
    // QUIT is written only on an established socket past the greeting; dropConnection() right
    // after closes gracefully, so the bytes still go out.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState
        && m_protocolState != Base)
        m_socket->write("QUIT\r\n");
    dropConnection();
    m_step = Step::None;
    m_request = Request::None;
    m_transferBegun = false;
    m_busy = false;
    // The snapshot comes after the reset: the connection-state change below emits, and a receiver
    // that reconnects from it must not have its protocol state reset.
    const quint64 generation = m_generation;
    setConnectionState(Disconnected);
    if (generation == m_generation)
        setProtocolState(Base);
}

void NntpClient::listGroups()
{
    startRequest(Request::List, QByteArrayLiteral("LIST"));
}

void NntpClient::selectGroup(const QString &group)
{
    if (!isWord(group)) {
        rejectCall(tr("Not a group name: \"%1\"").arg(group));
        return;
    }
    m_group = group;
    // Kept so that groupSelected can still name the group when the server's reply carries no name.
    startRequest(Request::Group, "GROUP " + group.toUtf8());
}

void NntpClient::fetchHeaderRange(const QString &header, const QString &first, const QString &last)
{
    // An empty last sends an open range: ("Subject", "5", "") sends "XHDR Subject 5-", and
    // ("Subject", "5", "9") sends "XHDR Subject 5-9".
    if (!isWord(header) || !isDecimal(first) || !(last.isEmpty() || isDecimal(last))) {
        rejectCall(tr("Not a header and range: \"%1\" %2-%3").arg(header, first, last));
        return;
    }
    startRequest(Request::Xhdr, "XHDR " + header.toUtf8() + ' ' + first.toLatin1() + '-'
            + last.toLatin1());
}

void NntpClient::fetchArticle(qint64 number)
{
    // Only negative numbers are refused; 42 sends "ARTICLE 42".
    if (number < 0) {
        rejectCall(tr("Not an article number: %1").arg(number));
        return;
    }
    startRequest(Request::Article, "ARTICLE " + QByteArray::number(number));
}

void NntpClient::startRequest(Request request, const QByteArray &command)
{
    // Both refusals go through rejectCall(), which leaves a running request and its state
    // untouched.
    if (m_busy) {
        rejectCall(tr("A request is still running"));
        return;
    }
    if (m_protocolState != Transaction || !m_socket) {
        rejectCall(tr("Not connected to a news server"));
        return;
    }
    m_request = request;
    m_command = command;
    // Each request may log in once: loggedIn() sets m_retried, so a second 480 is a refusal rather
    // than another login.
    m_retried = false;
    m_transferBegun = false;
    m_bytes = 0;
    m_busy = true;
    send(command, Step::Command);
}

// A call that cannot be made changes nothing: the request in progress (if any) goes on.
void NntpClient::rejectCall(const QString &description)
{
    Q_EMIT error(BadRequest, description);
}

void NntpClient::send(const QByteArray &command, Step step)
{
    m_step = step;
    // CR LF is appended only here, so m_command is stored bare and can be sent again as is after a
    // login.
    m_socket->write(command + "\r\n");
    m_replyTimer.start(m_replyTimeout);
}

// Socket events only queue the work: a receiver that waits inside one of our events must
// see the replies that arrive meanwhile, and a socket does not signal readyRead again
// while its readyRead is being delivered.
void NntpClient::queuePump()
{
    // At most one pump waits at a time; a pump reads everything available, so more signals before
    // it runs need no second one.
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    // The flag is cleared before pump() runs, so a readyRead during pump's events queues the next
    // pass.
    QMetaObject::invokeMethod(this, [this] {
        m_pumpQueued = false;
        pump();
    }, Qt::QueuedConnection);
}

void NntpClient::pump()
{
    const quint64 generation = m_generation;
    if (!m_socket)
        return;
    // Takes every buffered byte, including those that arrived while the queued call was waiting.
    const QByteArray arrived = m_socket->readAll();
    if (!arrived.isEmpty()) {
        m_buffer += arrived;
        if (m_step == Step::Lines)
            m_replyTimer.start(m_replyTimeout); // silence is counted from the last byte
    }
    // A socket that is already unconnected counts as closed even without a disconnected signal.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        m_closedByPeer = true;

    for (;;) {
        // Each pass handles one status line or one data chunk, and the step may change between
        // passes; for example, a 215 reply switches to Lines and the next pass reads the group
        // list from the same buffer.
        const bool more = m_step == Step::Lines ? takeDataLines() : takeStatusLine();
        // A receiver of an event raised in this pass may have closed or reconnected; the buffer
        // then belongs to no session and must not be touched.
        if (generation != m_generation || !m_socket)
            return;
        if (!more)
            break;
    }
    // Only the unfinished line stays; the bytes before it are never looked at again.
    if (m_lineStart > 0) {
        // For example, with lines taken up to offset 120 and a 30-byte partial line after them,
        // the buffer shrinks to those 30 bytes and m_scanFrom drops from 150 to 30.
        m_buffer.remove(0, m_lineStart);
        m_scanFrom -= m_lineStart;
        m_lineStart = 0;
    }
    if (!m_closedByPeer)
        return;
    // The peer hung up while a greeting, login or request was pending, so that is a lost
    // connection.
    if (m_step != Step::None) {
        fail(ConnectionLost, tr("%1 closed the connection").arg(m_host));
        return;
    }
    // An idle session the server ended: no request failed, only the states change.
    dropConnection();
    m_busy = false;
    setConnectionState(Disconnected);
    if (generation == m_generation)
        setProtocolState(Base);
}

// Takes one reply line and acts on it; false when none is complete (or the session ended).
bool NntpClient::takeStatusLine()
{
    // The search starts at m_scanFrom, past bytes already known to hold no line end.
    qsizetype end = m_buffer.indexOf('\n', m_scanFrom);
    qsizetype next = end + 1;
    if (end < 0) {
        m_scanFrom = m_buffer.size();
        // Counts only the unfinished line, from m_lineStart on, so a server that never sends a
        // line end is stopped once it passes MaxLineBytes.
        if (m_buffer.size() - m_lineStart > MaxLineBytes) {
            fail(BadReply, tr("A reply line from %1 is longer than 1 MiB").arg(m_host));
            return false;
        }
        // The last line before the server hung up counts without its line end.
        if (!m_closedByPeer || m_lineStart == m_buffer.size())
            return false;
        // The unterminated rest becomes the line, and m_lineStart moves to the buffer end, so the
        // next pass finds nothing and returns false.
        end = next = m_buffer.size();
    }
    QByteArrayView line(m_buffer.constData() + m_lineStart, end - m_lineStart);
    // A bare LF ends a line as well as CR LF.
    if (line.endsWith('\r'))
        line.chop(1);
    m_replyLine = line.toByteArray();
    m_lineStart = m_scanFrom = next;
    const int code = codeOf(m_replyLine);
    // The length check catches a line that arrived over the limit together with its line end,
    // which the check for unfinished lines above never saw.
    if (code < 0 || m_replyLine.size() > MaxLineBytes) {
        fail(BadReply, tr("Not a news server reply: %1").arg(shown(m_replyLine)));
        return false;
    }
    // lastReply() changes only for lines that parsed as replies; a garbage line appears only in
    // the error description.
    m_lastReply = Utf8Text::decodeOrLatin1(m_replyLine);
    return handleReply(code);
}

// Moves the complete lines of a multi-line response into data events; false when no
// complete line is left (or the session ended).
bool NntpClient::takeDataLines()
{
    QByteArray chunk;
    bool ended = false;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', m_scanFrom);
        if (end < 0) {
            m_scanFrom = m_buffer.size();
            if (m_buffer.size() - m_lineStart > MaxLineBytes) {
                fail(BadReply, tr("A line from %1 is longer than 1 MiB").arg(m_host));
                return false;
            }
            break;
        }
        // Points into m_buffer, which nothing in this loop modifies; append() copies the bytes
        // out.
        const char *line = m_buffer.constData() + m_lineStart;
        qsizetype length = end - m_lineStart;
        if (length > 0 && line[length - 1] == '\r')
            --length;
        m_lineStart = m_scanFrom = end + 1;
        // Unlike the status path, this also stops a line that arrived over the limit with its line
        // end.
        if (length > MaxLineBytes) {
            fail(BadReply, tr("A line from %1 is longer than 1 MiB").arg(m_host));
            return false;
        }
        // A lone "." ends the response; any other leading dot was doubled by the server, so
        // "..foo" is delivered as ".foo".
        if (length > 0 && line[0] == '.') {
            if (length == 1) {
                // Whatever follows is no longer this response's, also for a pump that runs
                // nested in the receiver of the last data event.
                ended = true;
                m_step = Step::None;
                break;
            }
            ++line; // dot-stuffed
            --length;
        }
        chunk.append(line, length);
        chunk.append("\r\n", 2);
        // A chunk closes once it reaches DataEventBytes, so it overshoots by at most one line; for
        // example, lines of 100 bytes including CR LF make an event after 656 lines (65,600 ≥
        // 65,536).
        if (chunk.size() >= DataEventBytes)
            break;
    }

    const quint64 generation = m_generation;
    if (!chunk.isEmpty()) {
        // m_bytes counts delivered bytes with their CR LF, so this event's bytesTransferred
        // already includes the chunk.
        m_bytes += chunk.size();
        emitData(NntpTransfer::Data, chunk);
        if (generation != m_generation)
            return false;
    }
    // Returns true whenever a chunk went out, so pump() tries again; a pass that delivers nothing
    // returns false and waits for more bytes.
    if (!ended)
        return !chunk.isEmpty();
    // The request's state is cleared before Ended, so a request started from inside that event
    // sets up its own state.
    m_replyTimer.stop();
    m_request = Request::None;
    m_transferBegun = false;
    m_busy = false;
    emitData(NntpTransfer::Ended);
    // True lets pump() read whatever followed the terminator as status lines, with m_step already
    // None.
    return generation == m_generation;
}

// Every reply line of the session becomes an outcome here. Returns false when the reply
// ended the session or the request.
bool NntpClient::handleReply(int code)
{
    const quint64 generation = m_generation;
    switch (m_step) {
    case Step::Greeting:
        m_replyTimer.stop();
        // Any other greeting, for example 400 or 502, falls through to the refusal at the end and
        // ends the session.
        if (code == 200 || code == 201 || code == 480) {
            setProtocolState(Authorization);
            if (generation != m_generation)
                return false;
            // MODE READER becomes m_command, so loggedIn() can resend it when the login comes
            // before the session setup.
            m_command = QByteArrayLiteral("MODE READER");
            m_retried = false;
            if (code == 480) // a server that wants the login before anything else
                return authenticate();
            send(m_command, Step::ModeReader);
            return true;
        }
        break;
    case Step::ModeReader:
        // A server that is only a reader does not know MODE READER.
        if ((code >= 200 && code < 300) || code == 500 || code == 501) {
            enterTransaction();
            return generation == m_generation;
        }
        // A 480 after the login was already retried is treated as a refusal.
        if (code == 480 && !m_retried)
            return authenticate();
        break;
    case Step::AuthUser:
        if (code == 381) {
            // The password is taken and cleared only once the server answers 381, so it is held
            // just between the two AUTHINFO commands.
            const QByteArray password = m_loginPassword.toUtf8();
            m_loginPassword.clear();
            send("AUTHINFO PASS " + password, Step::AuthPass);
            return true;
        }
        // Any other reply to USER is judged like a reply to PASS: 281 (accepted without a
        // password) logs in, and 4xx or 5xx is a login refusal.
        [[fallthrough]];
    case Step::AuthPass:
        m_loginPassword.clear();
        if (code == 281)
            return loggedIn();
        if (code >= 400) {
            fail(LoginRefused, m_lastReply);
            return false;
        }
        break;
    case Step::Command:
        return handleCommandReply(code);
    // Not reached in practice: pump() sends the Lines step to takeDataLines().
    case Step::Lines:
        break;
    case Step::None:
        // Nothing was asked: a server may say goodbye on its own ("400 Idle timeout")
        // before it closes, which pump() then sees.
        return true;
    }
    // For example, a 502 greeting is ReplyRefused, while a 2xx nobody asked for is BadReply;
    // before Transaction, fail() treats both as fatal.
    if (code >= 400)
        fail(ReplyRefused, m_lastReply);
    else
        fail(BadReply, tr("An unexpected reply from %1: %2").arg(m_host, m_lastReply));
    return false;
}

bool NntpClient::handleCommandReply(int code)
{
    const quint64 generation = m_generation;
    // A 480 to any request starts one login; loggedIn() then resends m_command with m_retried set.
    if (code == 480 && !m_retried)
        return authenticate();
    switch (m_request) {
    case Request::List:
        if (code == 215)
            return beginTransfer();
        break;
    case Request::Group:
        if (code == 211) {
            qint64 count = 0, first = 0, last = 0;
            QString name;
            if (!parseGroupReply(m_replyLine, &count, &first, &last, &name)) {
                fail(BadReply, tr("Garbage numbers in the reply to GROUP: %1").arg(m_lastReply));
                return false;
            }
            m_replyTimer.stop();
            m_step = Step::None;
            m_request = Request::None;
            m_busy = false;
            // Falls back to the name that was asked for when the reply names no group.
            Q_EMIT groupSelected(name.isEmpty() ? m_group : name, first, last, count);
            return generation == m_generation;
        }
        break;
    case Request::Xhdr:
        if (code == 221)
            return beginTransfer();
        // XHDR is not in RFC 3977; its HDR answers the same with "225".
        if (code == 500 || code == 501) {
            m_request = Request::Hdr;
            // "XHDR Subject 5-9" becomes "HDR Subject 5-9"; with m_request now Hdr, a second 500
            // is a refusal, not another swap.
            m_command.replace(0, 4, "HDR");
            send(m_command, Step::Command);
            return true;
        }
        break;
    case Request::Hdr:
        if (code == 225 || code == 221)
            return beginTransfer();
        break;
    case Request::Article:
        if (code == 220)
            return beginTransfer();
        break;
    case Request::None:
        break;
    }
    if (code >= 400)
        fail(ReplyRefused, m_lastReply);
    else
        fail(BadReply, tr("An unexpected reply from %1: %2").arg(m_host, m_lastReply));
    return false;
}

bool NntpClient::beginTransfer()
{
    const quint64 generation = m_generation;
    m_step = Step::Lines;
    m_transferBegun = true;
    m_bytes = 0;
    // From now on the timer measures silence between bytes; pump() restarts it on each arrival.
    m_replyTimer.start(m_replyTimeout);
    emitData(NntpTransfer::Started);
    if (generation != m_generation)
        return false;
    if (m_request == Request::List) {
        // The group list's receiver skips its first line, the reply line.
        const QByteArray line = m_replyLine + "\r\n";
        // The reply line counts toward bytesTransferred like any delivered line.
        m_bytes += line.size();
        emitData(NntpTransfer::Data, line);
    }
    return generation == m_generation;
}

bool NntpClient::authenticate()
{
    QString user;
    QString password;
    const quint64 generation = m_generation;
    // Both strings start empty and are read back right after the emit; an empty user name means
    // giving up.
    Q_EMIT authenticationRequest(user, password);
    if (generation != m_generation)
        return false;
    if (user.isEmpty()) {
        fail(LoginRefused, tr("%1 asks for a login, and no user name was given").arg(m_host));
        return false;
    }
    // The user name must be one word, but the password may contain blanks; only a line break
    // cannot be sent.
    if (!isWord(user) || password.contains(u'\r') || password.contains(u'\n')) {
        fail(BadRequest, tr("A user name or password that cannot be sent"));
        return false;
    }
    m_loginPassword = password;
    send("AUTHINFO USER " + user.toUtf8(), Step::AuthUser);
    return true;
}

// After "281": the command that met the "480" goes once more.
bool NntpClient::loggedIn()
{
    m_retried = true;
    // Before Transaction, the resent command is MODE READER, judged under ModeReader; in
    // Transaction it is the request's own command.
    send(m_command, m_protocolState == Transaction ? Step::Command : Step::ModeReader);
    return true;
}

void NntpClient::enterTransaction()
{
    // Busy is cleared before setProtocolState() emits, so the receiver of stateChanged finds a
    // client ready for its first request.
    m_replyTimer.stop();
    m_step = Step::None;
    m_busy = false;
    m_retried = false;
    setProtocolState(Transaction);
}

void NntpClient::fail(int number, const QString &description)
{
    // Read before the reset below, to decide whether a Failed data event is owed.
    const bool begun = m_transferBegun;
    // Without "Transaction" the session never started; a 400 is a server saying goodbye.
    const bool fatal = number == CannotConnect || number == ReplyTimeout
        || number == ConnectionLost || number == BadReply || number == TlsFailed
        || m_protocolState != Transaction || m_lastReply.startsWith(QLatin1String("400"));
    // Everything is reset before the first event, so a receiver may connect or send again from
    // inside it; for example, ReplyRefused for "423 No such article number 99" in Transaction
    // leaves the connection up.
    m_connectTimer.stop();
    m_replyTimer.stop();
    m_loginPassword.clear();
    m_transferBegun = false;
    m_step = Step::None;
    m_request = Request::None;
    m_busy = false;
    if (fatal)
        dropConnection();

    const quint64 generation = m_generation;
    Q_EMIT error(number, description);
    if (generation != m_generation)
        return;
    // The order is the error event first, then Failed for a begun transfer, then the state change;
    // each step is skipped if a receiver moved the generation.
    if (begun) {
        emitData(NntpTransfer::Failed);
        if (generation != m_generation)
            return;
    }
    if (fatal) {
        setConnectionState(Disconnected);
        if (generation == m_generation)
            setProtocolState(Base);
    }
}

void NntpClient::emitData(int kind, const QByteArray &data)
{
    NntpTransfer transfer;
    transfer.kind = kind;
    // A running total: 0 in Started, and the whole count in Ended.
    transfer.bytesTransferred = m_bytes;
    transfer.data = data;
    Q_EMIT dataTransfer(transfer);
}

// Lets go of the connection without events. It is closed politely in the background (a
// QUIT written just before still goes out), but never kept past 2 s.
void NntpClient::dropConnection()
{
    m_connectTimer.stop();
    m_replyTimer.stop();
    // m_socket is cleared first, so code that checks it after an event sees the session gone.
    if (QTcpSocket *socket = m_socket) {
        m_socket = nullptr;
        // Cuts all of its signals to this object, so the closing socket's disconnected or error
        // signals never reach the client.
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            // Graceful path: the socket deletes itself when the close completes; the 2 s single
            // shot, tied to the socket, aborts a peer that never finishes the close.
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
    // The buffer and both cursors reset together, because m_lineStart and m_scanFrom are offsets
    // into m_buffer.
    m_buffer.clear();
    m_lineStart = 0;
    m_scanFrom = 0;
    m_closedByPeer = false;
    m_tcpConnected = false;
}

void NntpClient::setConnectionState(ConnectionState state)
{
    // A repeated state raises nothing: close() on a client already closed emits no stateChanged.
    if (state == m_connectionState)
        return;
    m_connectionState = state;
    Q_EMIT stateChanged();
}

void NntpClient::setProtocolState(ProtocolState state)
{
    if (state == m_protocolState)
        return;
    m_protocolState = state;
    Q_EMIT stateChanged();
}

bool NntpClient::parseGroupReply(const QByteArray &line, qint64 *count, qint64 *first,
    qint64 *last, QString *name)
{
    // simplified() trims the line and folds runs of whitespace into single spaces, so "211  3 1
    // 3\tmisc" splits into five words.
    const QList<QByteArray> words = line.simplified().split(' ');
    // The first word must be exactly "211"; words after the name are ignored.
    if (words.size() < 4 || words.at(0) != "211")
        return false;
    const qint64 values[3] = {decimalOf(words.at(1)), decimalOf(words.at(2)),
        decimalOf(words.at(3))};
    // "211 3 1 x" fails here, because decimalOf() gives -1 for "x".
    if (values[0] < 0 || values[1] < 0 || values[2] < 0)
        return false;
    *count = values[0];
    *first = values[1];
    *last = values[2];
    *name = words.size() > 4 ? Utf8Text::decodeOrLatin1(words.at(4)) : QString();
    return true;
}
