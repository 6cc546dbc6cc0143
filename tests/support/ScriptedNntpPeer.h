#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A news server peer on 127.0.0.1 for what a real server will not produce on demand: a
// line without CR LF and a hang-up, garbage numbers in a GROUP reply, a response cut off,
// a line over 1 MiB, a greeting that is not NNTP, silence, listings of 200,000 lines,
// a refused XHDR. By default it greets with "200 scripted", answers MODE READER with
// "200 reader" and QUIT with "205 bye", and everything else with "500 What?"; a test sets
// the answer to any command. One client at a time.
class ScriptedNntpPeer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScriptedNntpPeer)

public:
    enum class After {
        Nothing, // and wait for the next command
        Close,   // hang up right after the reply
    };

    explicit ScriptedNntpPeer(QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // Sent on connect, as given (a test may leave out the line end).
    void setGreeting(QByteArray greeting) { m_greeting = std::move(greeting); }
    // The reply to a command, matched by its first two words ("AUTHINFO USER", "MODE
    // READER") or else its first word, in upper case; an empty reply sends nothing.
    void setReply(const QByteArray &command, QByteArray reply, After after = After::Nothing);

    // Every command line received, in order.
    const QList<QByteArray> &commands() const { return m_commands; }

private:
    void onConnection();
    void onCommand();

    struct Rule
    {
        QByteArray reply;
        After after = After::Nothing;
    };

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_greeting = "200 scripted\r\n";
    QHash<QByteArray, Rule> m_rules;
    QByteArray m_buffer;
    QList<QByteArray> m_commands;
};
