#include "ScriptedHttpPeer.h"

#include <QTcpSocket>

#include <memory>

ScriptedHttpPeer::ScriptedHttpPeer(QByteArray reply, QObject *parent)
    : QObject(parent)
    , m_reply(std::move(reply))
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpPeer::onConnection);
}

bool ScriptedHttpPeer::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

QString ScriptedHttpPeer::url(const QString &path) const
{
    return QString("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void ScriptedHttpPeer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            request->clear();
            socket->write(m_reply);
            // Sends what is written, then FIN: the client sees the data, then the close.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}
