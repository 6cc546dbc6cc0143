/*
 * Runs a loopback news server for one client at a time. It sends the greeting on connect, splits
 * the input into CR LF lines and matches each one against the rule table, first by its first two
 * words and then by its first word. The reply is sent exactly as set, with no substitutions. A
 * command that matches no rule gets "500 What?".
 */
#include "ScriptedNntpPeer.h"

ScriptedNntpPeer::ScriptedNntpPeer(QObject *parent)
    : QObject(parent)
{
    setReply("MODE READER", "200 reader\r\n");
    setReply("QUIT", "205 bye\r\n", After::Close);
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedNntpPeer::onConnection);
}

bool ScriptedNntpPeer::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

void ScriptedNntpPeer::setReply(const QByteArray &command, QByteArray reply, After after)
{
    m_rules.insert(command, Rule {std::move(reply), after});
}

void ScriptedNntpPeer::onConnection()
{
    QTcpSocket *socket = m_server.nextPendingConnection();
    // A new client replaces the previous one, which is deleted later; the buffered partial line
    // from it is dropped.
    if (m_client)
        m_client->deleteLater();
    m_client = socket;
    m_buffer.clear();
    connect(socket, &QTcpSocket::readyRead, this, &ScriptedNntpPeer::onCommand);
    socket->write(m_greeting);
}

void ScriptedNntpPeer::onCommand()
{
    m_buffer += m_client->readAll();
    qsizetype end;
    while (m_client && (end = m_buffer.indexOf("\r\n")) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        m_commands.append(line);
        // The whole line is upper-cased before matching, so "mode reader" matches "MODE READER";
        // rule keys must therefore be upper case.
        const QList<QByteArray> words = line.toUpper().split(' ');
        auto rule = m_rules.constEnd();
        if (words.size() > 1)
            rule = m_rules.constFind(words.at(0) + ' ' + words.at(1));
        if (rule == m_rules.constEnd())
            rule = m_rules.constFind(words.at(0));
        if (rule == m_rules.constEnd()) {
            m_client->write("500 What?\r\n");
            continue;
        }
        // An empty reply writes nothing, so the client is left waiting.
        m_client->write(rule->reply);
        if (rule->after == After::Close) {
            m_client->disconnectFromHost();
            // Returning leaves any lines still buffered unanswered.
            return;
        }
    }
}
