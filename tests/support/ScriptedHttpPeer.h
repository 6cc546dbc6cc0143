#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A peer on 127.0.0.1 that answers every HTTP request with the same scripted bytes and
// then closes the connection. It plays the maker's web host (which does not exist yet)
// and produces faults a real server will not produce on demand: a reply cut off before
// its Content-Length, a close before any reply, odd line ends, or no answer at all.
// It reads the request up to its blank line before it answers, like a server would.
class ScriptedHttpPeer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptedHttpPeer)

public:
    explicit ScriptedHttpPeer(QByteArray reply, QObject *parent = nullptr);

    // A complete reply with a Content-Length and "Connection: close".
    static QByteArray reply(const QByteArray &body, const QByteArray &status = "200 OK");
    // A loopback port nobody listens on (bound once, then let go): connects are refused.
    static quint16 refusedPort();

    // The reply for the requests from now on (a reply may need to name the peer's port).
    void setReply(QByteArray reply) { m_reply = std::move(reply); }
    // Never answers: the request is read and recorded, the connection stays open.
    void setSilent(bool silent) { m_silent = silent; }

    // Listens on 127.0.0.1 on a port the system picks.
    bool listen();
    QString url(const QString &path) const;
    // "127.0.0.1:PORT", the form a host setting takes.
    QString host() const;
    int connections() const { return m_connections; }
    // The first line of every request received ("GET /path HTTP/1.1").
    const QList<QByteArray> &requestLines() const { return m_requestLines; }

Q_SIGNALS:
    // A whole request has arrived (before the reply is sent).
    void requested();

private:
    void onConnection();

    QTcpServer m_server;
    QByteArray m_reply;
    bool m_silent = false;
    int m_connections = 0;
    QList<QByteArray> m_requestLines;
};
