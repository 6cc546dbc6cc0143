/*
 * Checks, through a table of cases, how NewsServerAddress::parse splits a server field into a host
 * and a port. parse_data lists each field with the host and port expected, and parse runs each row
 * and compares both members. A port of 0 is expected whenever the field gives no usable port, and
 * the field then comes back whole as the host.
 */
#include "usenet/NewsServerAddress.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_NewsServerAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
};

void tst_NewsServerAddress::parse_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    // A single colon splits the field. A bare IPv6 address has several colons and is kept whole
    // even when it ends in digits, so only the bracketed form can carry a port.
    QTest::newRow("plain name") << u"news"_s << u"news"_s << 0;
    QTest::newRow("name and port") << u"news.example.net:563"_s << u"news.example.net"_s << 563;
    QTest::newRow("IPv4 address and port") << u"127.0.0.1:11119"_s << u"127.0.0.1"_s << 11119;
    QTest::newRow("IPv6 address in brackets and port") << u"[::1]:1119"_s << u"::1"_s << 1119;
    QTest::newRow("IPv6 address in brackets") << u"[::1]"_s << u"::1"_s << 0;
    QTest::newRow("bare IPv6 address") << u"::1"_s << u"::1"_s << 0;
    QTest::newRow("bare IPv6 address ending in digits")
        << u"2001:db8::119"_s << u"2001:db8::119"_s << 0;
    QTest::newRow("blanks around") << u"  news.example.net:119 "_s << u"news.example.net"_s << 119;
    QTest::newRow("lowest port") << u"news:1"_s << u"news"_s << 1;
    QTest::newRow("highest port") << u"news:65535"_s << u"news"_s << 65535;
    // Leading zeros are accepted while the port has at most five digits, so 0119 reads as 119. Six
    // digits give no port even when their value is in range.
    QTest::newRow("leading zero") << u"news:0119"_s << u"news"_s << 119;
    // A null field gives a null host and port 0.
    QTest::newRow("empty") << QString() << QString() << 0;

    // No port: the text stays whole, a host that will not be found.
    QTest::newRow("port 0") << u"news:0"_s << u"news:0"_s << 0;
    QTest::newRow("port above 65535") << u"news:65536"_s << u"news:65536"_s << 0;
    QTest::newRow("six digits") << u"news:000119"_s << u"news:000119"_s << 0;
    QTest::newRow("nothing after the colon") << u"news:"_s << u"news:"_s << 0;
    QTest::newRow("letters") << u"news:nntp"_s << u"news:nntp"_s << 0;
    QTest::newRow("sign") << u"news:+119"_s << u"news:+119"_s << 0;
    QTest::newRow("digits then letters") << u"news:119x"_s << u"news:119x"_s << 0;
    QTest::newRow("digits of another script") << u"news:\u0661\u0661\u0669"_s
                                              << u"news:\u0661\u0661\u0669"_s << 0;
    // An empty host before the colon also leaves the field whole.
    QTest::newRow("no host") << u":119"_s << u":119"_s << 0;
    // Bracketed addresses keep the same port range. Anything but a colon straight after the
    // closing bracket leaves the whole field, brackets included, as the host.
    QTest::newRow("bracketed, port 0") << u"[::1]:0"_s << u"[::1]:0"_s << 0;
    QTest::newRow("bracketed, port above 65535") << u"[::1]:70000"_s << u"[::1]:70000"_s << 0;
    QTest::newRow("bracketed, no colon before the port") << u"[::1]1119"_s << u"[::1]1119"_s << 0;
    QTest::newRow("brackets never closed") << u"[::1:1119"_s << u"[::1:1119"_s << 0;
    // Brackets around a name rather than an address give no split.
    QTest::newRow("name in brackets") << u"[news.example.net]:119"_s
                                      << u"[news.example.net]:119"_s << 0;
}

void tst_NewsServerAddress::parse()
{
    QFETCH(QString, field);
    QFETCH(QString, host);
    QFETCH(int, port);
    // parse is called as a static function and returns the address by value, with host and port
    // read as plain members.
    const NewsServerAddress address = NewsServerAddress::parse(field);
    QCOMPARE(address.host, host);
    QCOMPARE(address.port, port);
}

QTEST_GUILESS_MAIN(tst_NewsServerAddress)
#include "tst_newsserveraddress.moc"
