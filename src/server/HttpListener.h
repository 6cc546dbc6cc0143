#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The search server's HTTP side: a few threads answering GET requests with keep-alive,
// a bound on how long a client may take to send a request head, and size limits answered
// with 4xx. The HTTP library stays inside HttpListener.cpp, so nothing else compiles it.
// The handler runs on one of the listener's threads and may block (a database query);
// `worker` (0..threads-1) tells it which thread, so per-thread state needs no locks.
class HttpListener
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QByteArray host; // the Host header as sent
        QString peer;    // address:port of the client
    };

    struct Response
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
    };

    using Handler = std::function<Response(const Request &request, int worker)>;
    // One finished line (no newline); called from the listener's threads.
    using Logger = std::function<void(const QString &line)>;

    struct Options
    {
        QString address = QStringLiteral("127.0.0.1");
        quint16 port = 0; // 0: the kernel picks one (see port())
        int threads = 2;
        // From a connection's start, or the end of its last answer, to a complete request
        // head; a client that is silent or slow for longer is dropped.
        std::chrono::milliseconds headTimeout{10000};
        std::chrono::milliseconds writeTimeout{30000};
        qsizetype maxTarget = 8192;  // longer: 414
        qsizetype maxHeader = 32768; // request line and headers together; longer: 431 (414
                                     // when the request line alone does not fit)
        int maxConnections = 10000;  // more are closed at once
    };

    HttpListener(Options options, Handler handler, Logger logger = {});
    ~HttpListener();
    HttpListener(const HttpListener &) = delete;
    HttpListener &operator=(const HttpListener &) = delete;

    // Binds and starts the threads. False with `error` set when the address cannot be used.
    bool start(QString *error);
    // Stops accepting, drops every connection and joins the threads. Idempotent.
    void stop();
    quint16 port() const;

    // The library's side, defined in HttpListener.cpp only (its connections reach it).
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
