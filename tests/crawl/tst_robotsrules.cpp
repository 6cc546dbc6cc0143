// robots.txt rules: group choice, longest match, wildcards, and the two fixed answers.
#include "crawl/RobotsRules.h"

#include <QTest>

// Each allows row parses a robots.txt for the name "HaulwaveCrawler" and asks about a single path.
class TestRobotsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allows_data()
    {
        QTest::addColumn<QByteArray>("robots");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");

        // Rules match as prefixes of the path, so "/private/" covers "/private/" and everything
        // below it, but not "/private".
        const QByteArray simple = "User-agent: *\nDisallow: /private/\n";
        QTest::newRow("outside a disallowed folder") << simple << u"/pub/a.mp3"_qs << true;
        QTest::newRow("inside it") << simple << u"/private/a.mp3"_qs << false;
        QTest::newRow("the folder itself") << simple << u"/private/"_qs << false;
        QTest::newRow("prefix, not folder") << simple << u"/private"_qs << true;

        // The longest matching rule decides, whatever its kind or its place in the file.
        const QByteArray longest = "User-agent: *\nDisallow: /pub/\nAllow: /pub/music/\n"
                                   "Disallow: /pub/music/raw/\n";
        QTest::newRow("longer allow wins") << longest << u"/pub/music/a.mp3"_qs << true;
        QTest::newRow("longest disallow wins") << longest << u"/pub/music/raw/x"_qs << false;
        QTest::newRow("short disallow") << longest << u"/pub/video/"_qs << false;
        // Rules of equal length that match the same path resolve to allow.
        QTest::newRow("tie goes to allow")
            << QByteArray("User-agent: *\nDisallow: /a/\nAllow: /a/\n") << u"/a/x"_qs << true;

        // Our own group beats "*"; groups naming us twice are merged; case is ignored.
        const QByteArray groups = "User-agent: *\nDisallow: /\n\n"
                                  "User-agent: haulwavecrawler\nDisallow: /tmp/\n\n"
                                  "User-agent: OtherBot\nUser-agent: HaulwaveCrawler/2.0\n"
                                  "Disallow: /cgi/\n";
        // "/pub/" is allowed although "*" disallows "/": once a group names us, "*" no longer
        // applies. "HaulwaveCrawler/2.0" counts as our name here, so the rules of that group join
        // ours.
        QTest::newRow("own group allows") << groups << u"/pub/"_qs << true;
        QTest::newRow("own group disallows") << groups << u"/tmp/x"_qs << false;
        QTest::newRow("merged own group") << groups << u"/cgi/x"_qs << false;
        // No group names us and there is no "*", so no rule applies and everything is allowed.
        QTest::newRow("only another bot's group")
            << QByteArray("User-agent: OtherBot\nDisallow: /\n") << u"/x"_qs << true;
        // "Haulwave" counts as naming us, so "*" and its "/a" rule are set aside.
        QTest::newRow("prefix of our name")
            << QByteArray("User-agent: *\nDisallow: /a\n\nUser-agent: Haulwave\nDisallow: /b\n")
            << u"/a"_qs << true;
        // A longer name than ours does not count as ours.
        QTest::newRow("longer name than ours")
            << QByteArray("User-agent: HaulwaveCrawlerPro\nDisallow: /\n") << u"/x"_qs << true;

        // '*' stands for any run of characters, and '$' ties the pattern to the end of the path.
        const QByteArray wild = "User-agent: *\nDisallow: /*.txt$\nDisallow: /*/tmp/*/old\n";
        QTest::newRow("end anchor matches") << wild << u"/a/b.txt"_qs << false;
        QTest::newRow("end anchor misses") << wild << u"/a/b.txt.mp3"_qs << true;
        QTest::newRow("two stars") << wild << u"/x/tmp/y/old/z"_qs << false;
        QTest::newRow("two stars out of order") << wild << u"/x/old/y/tmp/"_qs << true;
        // "/$" matches only the root itself.
        QTest::newRow("anchored whole") << QByteArray("User-agent: *\nDisallow: /$\n")
                                        << u"/"_qs << false;
        QTest::newRow("anchored whole, other path")
            << QByteArray("User-agent: *\nDisallow: /$\n") << u"/a"_qs << true;

        // The escaped and the plain tilde match each other, and in the next row escapes match
        // regardless of the case of their hex digits.
        QTest::newRow("escaped and plain tilde")
            << QByteArray("User-agent: *\nDisallow: /%7Euser/\n") << u"/~user/x"_qs << false;
        QTest::newRow("escapes in lower case")
            << QByteArray("User-agent: *\nDisallow: /a%2fb\n") << u"/a%2Fb"_qs << false;
        // The UTF-8 pattern matches the percent-encoded form of the path.
        QTest::newRow("UTF-8 pattern")
            << QByteArray("User-agent: *\nDisallow: /müsik/\n") << u"/m%C3%BCsik/a"_qs << false;

        QTest::newRow("empty disallow allows")
            << QByteArray("User-agent: *\nDisallow:\n") << u"/x"_qs << true;
        QTest::newRow("comments and blanks")
            << QByteArray("# hello\r\nUser-agent: * # all\r\n  Disallow: /x # no\r\n") << u"/x/y"_qs
            << false;
        // A rule before the first User-agent line belongs to no group and is dropped, and "Allow:
        // /a" does not cover "/b".
        QTest::newRow("rule before any group is no rule")
            << QByteArray("Disallow: /\nUser-agent: *\nAllow: /a\n") << u"/b"_qs << true;
        QTest::newRow("empty file") << QByteArray() << u"/x"_qs << true;
        // Unreadable content gives no rules, so everything is allowed, as with an empty file.
        QTest::newRow("garbage") << QByteArray("\x01\xff<html>not robots</html>") << u"/x"_qs << true;
    }

    void allows()
    {
        QFETCH(QByteArray, robots);
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(RobotsRules::parse(robots, u"HaulwaveCrawler"_qs).allows(path), allowed);
    }

    void fixedAnswers()
    {
        // A default-built object allows everything, while disallowAll refuses every path, even
        // "/robots.txt".
        QVERIFY(RobotsRules().allows(u"/anything"_qs));
        QVERIFY(!RobotsRules::disallowAll().allows(u"/"_qs));
        QVERIFY(!RobotsRules::disallowAll().allows(u"/robots.txt"_qs));
    }

    void crawlDelay_data()
    {
        QTest::addColumn<QByteArray>("robots");
        // An empty optional is turned into -1 in crawlDelay, so one double column can hold both
        // cases.
        QTest::addColumn<double>("delay"); // -1: none

        QTest::newRow("own group") << QByteArray("User-agent: HaulwaveCrawler\nCrawl-delay: 2.5\n")
                                   << 2.5;
        // The delay belongs to the other bot's group, and the "*" group has none.
        QTest::newRow("other group's delay is not ours")
            << QByteArray("User-agent: OtherBot\nCrawl-delay: 9\n\nUser-agent: *\nDisallow: /x\n")
            << -1.0;
        // A value that is not a number gives no delay.
        QTest::newRow("unreadable") << QByteArray("User-agent: *\nCrawl-delay: soon\n") << -1.0;
    }

    void crawlDelay()
    {
        QFETCH(QByteArray, robots);
        QFETCH(double, delay);
        const std::optional<double> got = RobotsRules::parse(robots, u"HaulwaveCrawler"_qs).crawlDelay();
        QCOMPARE(got.value_or(-1), delay);
    }
};

QTEST_GUILESS_MAIN(TestRobotsRules)
#include "tst_robotsrules.moc"
