/*
 * Tests ServerDiscovery, which asks a maker host which search server to use. hostFromReply parses
 * the reply text into a host with an optional port, falls back to the maker host when the reply is
 * empty, and gives an empty string for anything that is not a bare host. fetchReply sends the HTTP
 * request through an HttpClient and gives up after a timeout. The network slots run fetchReply
 * against a ScriptedHttpPeer on the local machine and check the parsed host, the connection count,
 * that the client ends disconnected, and how refused, silent and endless servers are handled.
 */
#include "ScriptedHttpPeer.h"
#include "components/HttpClient.h"
#include "websearch/ServerDiscovery.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;


class tst_ServerDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostFromReply_data();
    void hostFromReply();
    void discovery_data();
    void discovery();
    void noServer();
    void silentServerEndsOnTimeout();
    void endlessReplyIsCut();
};

void tst_ServerDiscovery::hostFromReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("host");
    // The second argument of hostFromReply is the fallback, returned unchanged for an empty reply.
    QTest::newRow("empty reply selects the maker host") << QString() << u"maker:8470"_s;
    // The host ends at the first <br> or line break, and whatever follows is ignored.
    QTest::newRow("host and line break") << u"search2.example.net<br>"_s
                                         << u"search2.example.net"_s;
    QTest::newRow("host, line break and more") << u"s.example.net:81<br>\r\n<p>x</p>"_s
                                               << u"s.example.net:81"_s;
    // A reply starting with '<', even after a blank line, is taken as a page rather than a host
    // and gives an empty string.
    QTest::newRow("error page") << u"<html><body>404 Object Not Found</body></html>"_s
                                << QString();
    QTest::newRow("blank line before an error page") << u"\r\n<html>"_s << QString();
    QTest::newRow("host without line break") << u"only.example.net\n"_s << u"only.example.net"_s;
    // A '/', an '@' or a blank would change the meaning of the address, so each makes the reply no
    // host.
    QTest::newRow("path in the host is no host") << u"evil/x?a=<br>"_s << QString();
    QTest::newRow("login in the host is no host") << u"user@evil.example<br>"_s << QString();
    QTest::newRow("blank inside is no host") << u"a b<br>"_s << QString();
    // A port must have at most five digits and lie between 1 and 65535; leading zeros that amount
    // to 0 are refused too.
    QTest::newRow("port too long") << u"h.example:123456<br>"_s << QString();
    QTest::newRow("name longer than any host") << QString(300, u'a') + u"<br>"_s << QString();
    QTest::newRow("IPv4 address and port") << u"127.0.0.1:8080<br>"_s << u"127.0.0.1:8080"_s;
    QTest::newRow("port 0 is no host") << u"s.example.net:0<br>"_s << QString();
    QTest::newRow("port 00000 is no host") << u"s.example.net:00000<br>"_s << QString();
    QTest::newRow("port 65536 is no host") << u"s.example.net:65536<br>"_s << QString();
    QTest::newRow("port 99999 is no host") << u"s.example.net:99999<br>"_s << QString();
    QTest::newRow("port 1 is the lowest") << u"s.example.net:1<br>"_s << u"s.example.net:1"_s;
    QTest::newRow("port 65535 is the highest") << u"s.example.net:65535<br>"_s
                                               << u"s.example.net:65535"_s;
}

void tst_ServerDiscovery::hostFromReply()
{
    QFETCH(QString, reply);
    QTEST(ServerDiscovery::hostFromReply(reply, u"maker:8470"_s), "host");
}

void tst_ServerDiscovery::discovery_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("host");
    // MAKER is replaced below by the peer's own address, which is known only after listen()
    // succeeds.
    QTest::newRow("empty reply") << ScriptedHttpPeer::reply("") << u"MAKER"_s;
    QTest::newRow("host<br>") << ScriptedHttpPeer::reply("search.example.net<br>") << u"search.example.net"_s;
    QTest::newRow("reply starting with <") << ScriptedHttpPeer::reply("<html>busy</html>") << QString();
    // An error status with a page body must also yield no host.
    QTest::newRow("error status with a page")
        << ScriptedHttpPeer::reply("<html>404 Object Not Found</html>", "404 Not Found") << QString();
}

void tst_ServerDiscovery::discovery()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, host);
    // The maker's server does not exist yet; this peer plays it.
    ScriptedHttpPeer maker(reply);
    QVERIFY(maker.listen());
    const QString makerHost = maker.host();
    if (host == u"MAKER"_s)
        host = makerHost;
    HttpClient http;
    const QString answer = ServerDiscovery::fetchReply(http, makerHost, 10s);
    QCOMPARE(ServerDiscovery::hostFromReply(answer, makerHost), host);
    // Exactly one connection reached the peer, and the client is left disconnected once the reply
    // is in.
    QCOMPARE(maker.connections(), 1);
    QCOMPARE(http.connectionState(), u"Disconnected"_s);
}

void tst_ServerDiscovery::noServer()
{
    // refusedPort gives a port on which no connection is accepted, so the request fails without
    // waiting for the timeout.
    const QString makerHost = u"127.0.0.1:"_s + QString::number(ScriptedHttpPeer::refusedPort());
    HttpClient http;
    const QString answer = ServerDiscovery::fetchReply(http, makerHost, 10s);
    QVERIFY(answer.isEmpty());
    // A failed fetch gives an empty answer, which hostFromReply turns into the maker host.
    QCOMPARE(ServerDiscovery::hostFromReply(answer, makerHost), makerHost);
}

void tst_ServerDiscovery::silentServerEndsOnTimeout()
{
    ScriptedHttpPeer silent({});
    // The silent peer accepts the connection but never answers, so only the 300 ms timeout can end
    // the fetch.
    silent.setSilent(true);
    QVERIFY(silent.listen());
    HttpClient http;
    const QString answer = ServerDiscovery::fetchReply(http, silent.host(), 300ms);
    QVERIFY(answer.isEmpty());
    QCOMPARE(http.connectionState(), u"Disconnected"_s);
}

void tst_ServerDiscovery::endlessReplyIsCut()
{
    // A server that keeps talking: only the first few kilobytes are read.
    ScriptedHttpPeer maker(ScriptedHttpPeer::reply(QByteArray(1 << 20, 'a') + "<br>"));
    QVERIFY(maker.listen());
    const QString makerHost = maker.host();
    HttpClient http;
    const QString answer = ServerDiscovery::fetchReply(http, makerHost, 10s);
    // The 1 MiB body is cut to exactly kMaxReply units, and the client still ends disconnected.
    QCOMPARE(answer.size(), ServerDiscovery::kMaxReply);
    QCOMPARE(http.connectionState(), u"Disconnected"_s);
}

QTEST_GUILESS_MAIN(tst_ServerDiscovery)
#include "tst_serverdiscovery.moc"
