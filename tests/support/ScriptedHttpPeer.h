#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A peer on 127.0.0.1 that answers every HTTP request with the same scripted bytes and
// then closes the connection, for faults a real server will not produce on demand: a
// reply cut off before its Content-Length, a close before any reply, odd line ends.
// It reads the request up to its blank line before it answers, like a server would.
class ScriptedHttpPeer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptedHttpPeer)

public:
    explicit ScriptedHttpPeer(QByteArray reply, QObject *parent = nullptr);

    // Listens on 127.0.0.1 on a port the system picks.
    bool listen();
    QString url(const QString &path) const;
    int connections() const { return m_connections; }

private:
    void onConnection();

    QTcpServer m_server;
    QByteArray m_reply;
    int m_connections = 0;
};
