#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// An FTP peer on 127.0.0.1 for the faults a real server will not produce on demand: reply
// lines without CR LF, multi-line replies with other codes inside, a close right after
// "150", a garbage PASV address, a silent data connection. By default it behaves like a
// small anonymous server holding one file; a test replaces the answer to any command.
// One client at a time.
class ScriptedFtpPeer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptedFtpPeer)

public:
    enum class After {
        Nothing,
        CloseControl,   // hang up right after the reply
        SendFile,       // RETR: the file goes out on the data connection, then "226"
        SilentData,     // RETR: the data connection stays open and silent
    };

    explicit ScriptedFtpPeer(QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // Sent on connect. Default "220 scripted\r\n".
    void setGreeting(QByteArray greeting) { m_greeting = std::move(greeting); }
    // The reply to a command (matched by its first word, upper case) and what follows.
    // "%PORT%" in the reply becomes the data port, "%P1%,%P2%" its two PASV bytes.
    void setReply(const QByteArray &command, QByteArray reply, After after = After::Nothing);
    void setFile(QByteArray content) { m_file = std::move(content); }

    // Every command line received, in order.
    const QList<QByteArray> &commands() const { return m_commands; }

private:
    void onConnection();
    void onCommand();
    void onDataConnection();

    struct Rule
    {
        QByteArray reply;
        After after = After::Nothing;
    };

    QTcpServer m_server;
    QTcpServer m_dataServer;
    QPointer<QTcpSocket> m_control;
    QPointer<QTcpSocket> m_data;
    QByteArray m_greeting = "220 scripted\r\n";
    QHash<QByteArray, Rule> m_rules;
    QByteArray m_file = "scripted file content";
    QByteArray m_buffer;
    QList<QByteArray> m_commands;
    After m_pendingRetr = After::Nothing;
};
