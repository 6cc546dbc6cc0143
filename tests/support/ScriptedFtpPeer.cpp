/*
 * Runs a loopback FTP server with two listeners: the control listener takes the client and its CR
 * LF command lines, and the data listener takes passive data connections. Each command is matched
 * by its first word against a rule table that the constructor fills for a small anonymous login
 * and download. Port placeholders in the reply are filled from the data listener's port. A RETR
 * rule arms a pending action, which runs once both the command and a data connection are present,
 * in whichever order they come.
 */
#include "ScriptedFtpPeer.h"

ScriptedFtpPeer::ScriptedFtpPeer(QObject *parent)
    : QObject(parent)
{
    setReply("USER", "331 password please\r\n");
    setReply("PASS", "230 logged in\r\n");
    setReply("TYPE", "200 type set\r\n");
    setReply("SIZE", "550 no size here\r\n");
    setReply("EPSV", "229 Entering Extended Passive Mode (|||%PORT%|)\r\n");
    setReply("PASV", "227 Entering Passive Mode (127,0,0,1,%P1%,%P2%)\r\n");
    setReply("RETR", "150 Opening BINARY mode data connection\r\n", After::SendFile);
    setReply("QUIT", "221 bye\r\n", After::CloseControl);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedFtpPeer::onConnection);
    connect(&m_dataServer, &QTcpServer::newConnection, this, &ScriptedFtpPeer::onDataConnection);
}

bool ScriptedFtpPeer::listen()
{
    // Both listeners must bind; if the control port binds and the data port does not, the result
    // is still false.
    return m_server.listen(QHostAddress::LocalHost)
        && m_dataServer.listen(QHostAddress::LocalHost);
}

void ScriptedFtpPeer::setReply(const QByteArray &command, QByteArray reply, After after)
{
    m_rules.insert(command, Rule {std::move(reply), after});
}

void ScriptedFtpPeer::onConnection()
{
    QTcpSocket *socket = m_server.nextPendingConnection();
    // A new client replaces the previous control connection, which is deleted later, and any
    // partial command buffered from it is dropped.
    if (m_control)
        m_control->deleteLater();
    m_control = socket;
    m_buffer.clear();
    connect(socket, &QTcpSocket::readyRead, this, &ScriptedFtpPeer::onCommand);
    socket->write(m_greeting);
}

void ScriptedFtpPeer::onCommand()
{
    m_buffer += m_control->readAll();
    qsizetype end;
    // A line without CR LF stays in m_buffer until more data completes it; several complete lines
    // in one read are handled in turn.
    while (m_control && (end = m_buffer.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        m_commands.append(line);
        // Only the first word counts, upper-cased, so "retr file.bin" matches the RETR rule; an
        // empty line gives an empty word, which has no rule unless a test set one, and gets 502.
        const QByteArray word = line.split(' ').first().toUpper();
        const auto rule = m_rules.constFind(word);
        if (rule == m_rules.constEnd()) {
            m_control->write("502 not here\r\n");
            continue;
        }
        const quint16 port = m_dataServer.serverPort();
        QByteArray reply = rule->reply;
        reply.replace("%PORT%", QByteArray::number(port));
        // PASV gives the port as two bytes: port 50000 gives 195 and 80, since 195 * 256 + 80 =
        // 50000.
        reply.replace("%P1%", QByteArray::number(port / 256));
        reply.replace("%P2%", QByteArray::number(port % 256));
        m_control->write(reply);
        m_control->flush();
        switch (rule->after) {
        case After::CloseControl:
            m_control->disconnectFromHost();
            // Returning drops any commands still buffered after QUIT.
            return;
        case After::SendFile:
        case After::SilentData:
            m_pendingRetr = rule->after;
            // If the client opened the data connection before sending RETR, the send happens now;
            // otherwise onDataConnection does it when the connection arrives.
            if (m_data)
                onDataConnection();
            break;
        case After::Nothing:
            break;
        }
    }
}

void ScriptedFtpPeer::onDataConnection()
{
    // This also runs from onCommand, when no connection may be pending; the stored socket is then
    // kept.
    if (QTcpSocket *socket = m_dataServer.nextPendingConnection())
        m_data = socket;
    if (!m_data || m_pendingRetr == After::Nothing)
        return;
    const After what = m_pendingRetr;
    // Disarmed before acting, so each RETR produces at most one transfer; SilentData ends here and
    // leaves the data socket open and quiet.
    m_pendingRetr = After::Nothing;
    if (what == After::SendFile) {
        m_data->write(m_file);
        // The close follows the written file, and only then is "226" sent on the control
        // connection.
        m_data->disconnectFromHost();
        if (m_control)
            m_control->write("226 done\r\n");
    }
}
