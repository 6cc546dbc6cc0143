/*
 * Runs a loopback HTTP server that accepts any number of connections. For each one it buffers the
 * request until the blank line that ends the headers, records the request line and emits
 * requested(). It then answers with the same scripted bytes and closes, unless it is silent. Each
 * socket gets its own request buffer, held by its readyRead lambda; the socket is parented to the
 * peer and deleted once it disconnects.
 */
#include "ScriptedHttpPeer.h"

#include <QTcpSocket>

#include <memory>

ScriptedHttpPeer::ScriptedHttpPeer(QByteArray reply, QObject *parent)
    : QObject(parent)
    , m_reply(std::move(reply))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpPeer::onConnection);
}

QByteArray ScriptedHttpPeer::reply(const QByteArray &body, const QByteArray &status)
{
    // Content-Length is the body's byte count: body "abc" gives "Content-Length: 3".
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

quint16 ScriptedHttpPeer::refusedPort()
{
    // Binds a port the system picks, then releases it; 0 means no port could be bound.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

bool ScriptedHttpPeer::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

QString ScriptedHttpPeer::url(const QString &path) const
{
    return QStringLiteral("http://") + host() + path;
}

QString ScriptedHttpPeer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void ScriptedHttpPeer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        // Shared by the lambda's copies, the buffer lives as long as the connection does.
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            request->append(socket->readAll());
            // Only the headers are waited for; a request body is not read.
            if (!request->contains("\r\n\r\n"))
                return;
            m_requestLines.append(request->left(request->indexOf("\r\n")));
            // Cleared, so a further request on a connection that stays open (silent mode) is read
            // from its start.
            request->clear();
            Q_EMIT requested();
            // In silent mode nothing is written and the connection is not closed.
            if (m_silent)
                return;
            socket->write(m_reply);
            // Sends what is written, then FIN: the client sees the data, then the close.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
