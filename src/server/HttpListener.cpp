/*
 * Serves HTTP/1.1 GET and HEAD on a pool of threads that all run one Boost.Asio io_context. Impl
 * holds the options, the callbacks, the acceptor and the connection count. The acceptor re-arms
 * itself and hands each socket to a Session on its own strand. Each session loops: read one
 * request head under a timeout, refuse oversized or unreadable input with a 4xx, pass a valid
 * request to the handler, add fixed headers, write, then either read again for keep-alive or
 * close. A session lives only through the shared_ptr its pending operation holds. The session's
 * destructor gives back its connection slot.
 */
#include "server/HttpListener.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <QElapsedTimer>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Each listener thread sets this once as it starts, so the handler learns which thread
// (0..threads-1) runs it. It stays 0 on any other thread.
thread_local int tWorker = 0;

const char *reasonText(int status)
{
    // Beast's table of standard reason phrases, used for the plain error bodies.
    return http::obsolete_reason(http::status(status)).data();
}

// A request target for a log line: bounded, without control characters.
QString loggable(std::string_view text)
{
    // Latin-1 maps each byte to one QChar, so control bytes and bytes from 0x7F up all become '?'.
    // A 500-byte target logs its first 300 characters followed by "...".
    QString out = QString::fromLatin1(text.data(), qsizetype(std::min<size_t>(text.size(), 300)));
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            c = u'?';
    }
    if (text.size() > 300)
        out += QStringLiteral("...");
    return out;
}

} // namespace

struct HttpListener::Impl
{
    Options options;
    Handler handler;
    Logger logger;
    std::atomic<int> connections{0}; // before ioc: sessions it still holds count down
    net::io_context ioc;
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    quint16 port = 0;
    bool running = false;

    // The io_context gets a concurrency hint of at least one, matching the number of threads
    // start() launches.
    Impl(Options o, Handler h, Logger l)
        : options(std::move(o)), handler(std::move(h)), logger(std::move(l)),
          ioc(std::max(1, options.threads))
    {
    }

    void log(const QString &line) const
    {
        if (logger)
            logger(line);
    }

    void accept();
};

namespace {

// One client connection. Every asynchronous step binds shared_from_this(), so the session exists
// exactly while an operation is pending. Once close() leaves nothing pending, the last reference
// goes and the destructor frees the slot.
class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket &&socket, HttpListener::Impl &owner)
        : m_stream(std::move(socket)), m_owner(owner)
    {
        beast::error_code ec;
        const tcp::endpoint remote = m_stream.socket().remote_endpoint(ec);
        if (!ec)
            m_peer = QString::fromStdString(remote.address().to_string()) + u':'
                + QString::number(remote.port());
    }

    ~Session() { --m_owner.connections; }

    void run()
    {
        // Moves the first read onto the strand this socket was accepted with, so every handler of
        // the session runs serialised.
        net::dispatch(m_stream.get_executor(),
                      beast::bind_front_handler(&Session::read, shared_from_this()));
    }

private:
    void read()
    {
        // A parser handles a single message, so each request on a keep-alive connection gets a
        // fresh one with the limits set again.
        m_parser.emplace();
        m_parser->header_limit(std::uint32_t(m_owner.options.maxHeader));
        // GET carries no body; a little is read (and refused) so the answer can say so.
        m_parser->body_limit(4096);
        // The head timeout restarts for every request, so it also bounds the idle wait between
        // keep-alive requests.
        m_stream.expires_after(m_owner.options.headTimeout);
        http::async_read(m_stream, m_buffer, *m_parser,
                         beast::bind_front_handler(&Session::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t)
    {
        // The client ended the connection between requests; there is nothing to answer.
        if (ec == http::error::end_of_stream || ec == net::error::eof) {
            close();
            return;
        }
        if (ec == beast::error::timeout) {
            m_owner.log(m_peer + QStringLiteral(" - timed out before a complete request"));
            close(); // nothing useful to say to a client that sends nothing
            return;
        }
        if (ec == http::error::header_limit) {
            // Without a line end in what came, the request line alone is too long.
            const auto data = m_buffer.cdata();
            const std::string_view seen(static_cast<const char *>(data.data()), data.size());
            // A 40 KB request line with no CRLF gives 414. A short request line followed by 40 KB
            // of headers gives 431.
            refuse(seen.find("\r\n") == std::string_view::npos ? 414 : 431);
            return;
        }
        if (ec == http::error::body_limit) {
            refuse(413);
            return;
        }
        if (ec) {
            // A request the parser cannot read; a dropped connection gets no answer.
            if (ec.category() == http::make_error_code(http::error::bad_target).category()
                && ec != http::error::partial_message) {
                refuse(400);
                return;
            }
            close();
            return;
        }

        // Times the handler and response building for the log line, in microseconds.
        QElapsedTimer timer;
        timer.start();
        const auto &request = m_parser->get();
        const std::string_view target(request.target().data(), request.target().size());
        const bool head = request.method() == http::verb::head;
        HttpListener::Response answer;
        // The checks run in order: method, then target length, then body. Only a request that
        // passes all three reaches the handler.
        if (request.method() != http::verb::get && !head) {
            answer.status = 405;
        } else if (qsizetype(target.size()) > m_owner.options.maxTarget) {
            answer.status = 414;
        } else if (!request.body().empty()) {
            answer.status = 413;
        } else {
            HttpListener::Request in;
            in.method = QByteArray(request.method_string().data(),
                                   qsizetype(request.method_string().size()));
            in.target = QByteArray(target.data(), qsizetype(target.size()));
            const auto host = request[http::field::host];
            in.host = QByteArray(host.data(), qsizetype(host.size()));
            in.peer = m_peer;
            try {
                answer = m_owner.handler(in, tWorker);
            } catch (...) {
                answer = {};
                answer.status = 500;
            }
        }
        const int status = answer.status;
        // An error without a body gets one such as "404 Not Found" followed by a newline.
        if (status >= 400 && answer.body.isEmpty())
            answer.body = QByteArray::number(status) + ' ' + reasonText(status) + '\n';

        auto response = std::make_shared<http::response<http::string_body>>(
            http::status(status), request.version());
        response->set(http::field::server, "haulwave-server");
        // An error answer still marked as HTML, including the default content type of Response, is
        // sent as plain text instead.
        response->set(http::field::content_type,
                      status >= 400 && answer.contentType.startsWith("text/html")
                          ? std::string_view("text/plain; charset=utf-8")
                          : std::string_view(answer.contentType.constData(),
                                             size_t(answer.contentType.size())));
        response->set(http::field::cache_control, "no-store");
        // Result pages carry names and titles from crawled sites: a browser that opens one
        // must neither run nor load anything from them, nor guess another content type.
        response->set("Content-Security-Policy", "default-src 'none'");
        response->set("X-Content-Type-Options", "nosniff");
        if (status == 405)
            response->set(http::field::allow, "GET, HEAD");
        response->body().assign(answer.body.constData(), size_t(answer.body.size()));
        response->keep_alive(request.keep_alive());
        // prepare_payload must run while the body is full, before a HEAD's body is cleared below.
        response->prepare_payload();
        if (head)
            response->body().clear(); // Content-Length stays the GET's
        // The log line is: peer, method, target, status, body bytes and microseconds. The byte
        // count is the handler's body size, even for HEAD.
        m_owner.log(m_peer + u' ' + QString::fromLatin1(request.method_string().data(),
                                                          qsizetype(request.method_string().size()))
                    + u' ' + loggable(target) + u' ' + QString::number(status) + u' '
                    + QString::number(answer.body.size()) + u' '
                    + QString::number(timer.nsecsElapsed() / 1000) + QStringLiteral("us"));
        write(std::move(response));
    }

    // An answer to a request that could not be read whole; the connection ends after it.
    void refuse(int status)
    {
        m_owner.log(m_peer + QStringLiteral(" - refused ") + QString::number(status));
        // 11 is Beast's code for HTTP/1.1. The parser may hold no complete request here, so the
        // request's own version is not used.
        auto response = std::make_shared<http::response<http::string_body>>(http::status(status), 11);
        response->set(http::field::server, "haulwave-server");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = std::to_string(status) + ' ' + reasonText(status) + '\n';
        // keep_alive false makes onWrite close the connection once the answer is sent.
        response->keep_alive(false);
        response->prepare_payload();
        write(std::move(response));
    }

    void write(std::shared_ptr<http::response<http::string_body>> response)
    {
        // Held as a member so the response outlives the asynchronous write that refers to it.
        m_response = std::move(response);
        m_stream.expires_after(m_owner.options.writeTimeout);
        http::async_write(m_stream, *m_response,
                          beast::bind_front_handler(&Session::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code ec, std::size_t)
    {
        // Read before the reset, because the decision depends on the response just sent.
        const bool keepAlive = m_response && m_response->keep_alive();
        m_response.reset();
        if (ec || !keepAlive) {
            close();
            return;
        }
        read();
    }

    // Errors are ignored because the peer may have closed first. close() schedules nothing, so the
    // session is destroyed when the current handler returns.
    void close()
    {
        beast::error_code ec;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        m_stream.socket().close(ec);
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::shared_ptr<http::response<http::string_body>> m_response;
    HttpListener::Impl &m_owner;
    QString m_peer;
};

} // namespace

void HttpListener::Impl::accept()
{
    // Every accepted socket gets its own strand, so a session's handlers never run at the same
    // time, even with several threads.
    acceptor->async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        // An aborted accept or a closed acceptor ends the chain. Any other outcome, including an
        // error, queues the next accept.
        if (ec == net::error::operation_aborted || !acceptor->is_open())
            return;
        if (!ec) {
            // Over the limit, the socket is closed at once without any response.
            if (connections.load() >= options.maxConnections) {
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                ++connections;
                std::make_shared<Session>(std::move(socket), *this)->run();
            }
        }
        accept();
    });
}

HttpListener::HttpListener(Options options, Handler handler, Logger logger)
    : m_impl(std::make_unique<Impl>(std::move(options), std::move(handler), std::move(logger)))
{
}

HttpListener::~HttpListener()
{
    stop();
}

bool HttpListener::start(QString *error)
{
    Impl &d = *m_impl;
    if (d.running)
        return true;
    beast::error_code ec;
    // make_address takes only a numeric IPv4 or IPv6 address; host names fail here.
    const auto address = net::ip::make_address(d.options.address.toStdString(), ec);
    if (ec) {
        if (error)
            *error = QStringLiteral("bad listen address %1").arg(d.options.address);
        return false;
    }
    const tcp::endpoint endpoint(address, d.options.port);
    d.acceptor.emplace(d.ioc);
    d.acceptor->open(endpoint.protocol(), ec);
    if (!ec)
        d.acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        d.acceptor->bind(endpoint, ec);
    if (!ec)
        d.acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(d.options.address)
                         .arg(d.options.port)
                         .arg(QString::fromStdString(ec.message()));
        d.acceptor.reset();
        return false;
    }
    // With port 0 in the options, this reads the port the kernel chose.
    d.port = d.acceptor->local_endpoint().port();
    // The first accept is queued before the threads start, so ioc.run() has work and does not
    // return at once.
    d.accept();
    d.running = true;
    const int count = std::max(1, d.options.threads);
    for (int i = 0; i < count; ++i) {
        d.threads.emplace_back([&d, i] {
            tWorker = i;
            d.ioc.run();
        });
    }
    return true;
}

void HttpListener::stop()
{
    Impl &d = *m_impl;
    if (!d.running)
        return;
    // ioc.stop() makes every run() return, so the joins finish. Sessions that pending handlers
    // still hold are destroyed with the io_context when Impl goes.
    net::post(d.ioc, [&d] {
        beast::error_code ec;
        d.acceptor->close(ec);
    });
    d.ioc.stop();
    for (std::thread &thread : d.threads)
        thread.join();
    d.threads.clear();
    // Reset only after the joins, when no thread can touch the acceptor any more.
    d.acceptor.reset();
    d.running = false;
}

// 0 until start() has succeeded.
quint16 HttpListener::port() const
{
    return m_impl->port;
}
