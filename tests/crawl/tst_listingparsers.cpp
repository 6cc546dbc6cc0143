// The listing parsers on pages and lines as the servers write them: the nginx page and the
// vsftpd LIST were captured from the local test servers; the others follow the formats of
// Apache 2.4 (both styles), lighttpd 1.4, IIS, proftpd's MLSD and the EPLF servers.
#include "crawl/FtpListing.h"
#include "crawl/HttpListing.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// One entry as a short text: "name" + "/" for a folder, "@target" for a symlink, "=N" for
// an exact size, "~N" for a rounded one.
QString describe(const ListingEntry &entry)
{
    // The name comes first and the markers follow in a fixed order (folder, link target, size), so
    // one string checks all four facts at once, e.g. "music-link@music" or "song one.mp3~4404019".
    QString text = entry.name;
    if (entry.folder)
        text += u'/';
    if (entry.symlink)
        text += u'@' + entry.linkTarget;
    // A negative size means no size was read and adds nothing. The expectations below give folders
    // no size part even where the listing shows one (4096 for "music"), so those rows also check
    // that folders come back with a negative size.
    if (entry.size >= 0)
        text += (entry.sizeRounded ? u'~' : u'=') + QString::number(entry.size);
    return text;
}

// Keeps the parser's order, so each row's expected list checks the order of the entries as well as
// their contents; the lighttpd and nginx rows list theirs in a different order from the Apache
// rows.
QStringList describeAll(const QVector<ListingEntry> &entries)
{
    QStringList texts;
    for (const ListingEntry &entry : entries)
        texts.append(describe(entry));
    return texts;
}

// Reads the whole file in one go. A fixture that cannot be opened stops the whole test run through
// qFatal instead of failing a single row.
QByteArray fixture(const QString &name)
{
    // ctest names the source tree; run by hand from the build folder, the source file's
    // own (relative) path leads there.
    const QString source = qEnvironmentVariable("HAULWAVE_SOURCE_DIR");
    // With the variable set to /src, "iis.html" is read from /src/tests/fixtures/crawl/iis.html;
    // otherwise QFileInfo resolves a relative __FILE__ against the current directory before
    // "/../fixtures/crawl/" is added.
    const QString path = !source.isEmpty()
        ? source + u"/tests/fixtures/crawl/"_qs + name
        : QFileInfo(QStringLiteral(__FILE__)).absolutePath() + u"/../fixtures/crawl/"_qs + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Turns the line's kind into text, so a row can expect "(ignored)" or "(unreadable)" as easily as
// an entry.
QString describeLine(const FtpListing::Line &line)
{
    switch (line.kind) {
    case FtpListing::LineKind::Entry:
        return describe(line.entry);
    case FtpListing::LineKind::Ignored:
        return u"(ignored)"_qs;
    // Leaves the switch for the return below, which also answers for any kind value the switch
    // does not name.
    case FtpListing::LineKind::Unreadable:
        break;
    }
    return u"(unreadable)"_qs;
}

} // namespace

// Every pair of X_data and X slots is a QTest data-driven test: the _data slot declares the
// columns and the rows, and QTest then runs X once per row, with QFETCH reading that row's values
// by column name and type.
class TestListingParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void httpPages_data()
    {
        // The column order here must match the order of the << values in each newRow below.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pageUrl");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries");

        // Both Apache styles must give these four in this order. The avi's full name shows that
        // the name comes from the href, not from a cut link text. Only tiny.mid carries an exact
        // size; the other sizes are rounded.
        const QStringList sameFour = {u"live/"_qs, u"song one.mp3~4404019"_qs,
            u"tiny.mid=512"_qs, u"a-long-name-that-apache-cuts-short.avi~12582912"_qs};
        // Column-sort links, the parent folder, an icon link before the name link.
        QTest::newRow("apache pre") << u"apache-pre.html"_qs << u"http://example.org/pub/music/"_qs
                                    << u"Index of /pub/music"_qs << sameFour;
        QTest::newRow("apache table") << u"apache-table.html"_qs
                                      << u"http://example.org/pub/music/"_qs
                                      << u"Index of /pub/music"_qs << sameFour;
        // Unlike Apache, lighttpd's sizes are all rounded, including "tiny.mid~512", and its order
        // differs.
        QTest::newRow("lighttpd")
            << u"lighttpd.html"_qs << u"http://example.org/pub/music/"_qs
            << u"Index of /pub/music/"_qs
            << QStringList {u"live/"_qs, u"a-long-name-that-apache-cuts-short.avi~12582912"_qs,
                   u"song one.mp3~4404019"_qs, u"tiny.mid~512"_qs};
        // Sizes before the link, absolute hrefs, "<dir>".
        QTest::newRow("iis") << u"iis.html"_qs << u"http://example.org/pub/music/"_qs
                             << u"example.org - /pub/music/"_qs
                             << QStringList {u"live/"_qs, u"song one.mp3=4404019"_qs,
                                    u"tiny.mid=512"_qs,
                                    u"a-long-name-that-apache-cuts-short.avi=12582912"_qs};
        // Captured: the link text is cut at 50 characters, the href is whole; UTF-8 names.
        QTest::newRow("nginx")
            << u"nginx-autoindex.html"_qs << u"http://127.0.0.1:8080/site/music/"_qs
            << u"Index of /site/music/"_qs
            << QStringList {u"copy/"_qs, u"loop/"_qs, u"sub/"_qs,
                   u"a-long-file-name-that-nginx-cuts-short-in-its-link-text.mp3=1003"_qs,
                   u"a.mp3=1000"_qs, u"b b.mp3=1001"_qs, u"readme.txt=10"_qs,
                   u"ünïcödé.mp3=1002"_qs};
        // "..", "?", other hosts, "#", mailto: only the last link is an entry.
        QTest::newRow("links that are no entries")
            << u"odd-links.html"_qs << u"http://127.0.0.1:8080/site/odd/"_qs
            << u"Index of /site/odd/"_qs << QStringList {u"ok.mp3=4"_qs};
        // IIS links are absolute: under another folder none of them is a child.
        QTest::newRow("iis links into another folder")
            << u"iis.html"_qs << u"http://example.org/pub/"_qs << u"example.org - /pub/music/"_qs
            << QStringList {};
    }

    void httpPages()
    {
        QFETCH(QString, file);
        QFETCH(QString, pageUrl);
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        // The page's URL is what decides which hrefs count as children of this folder. The title
        // is compared exactly, so the trailing slash on some servers' titles matters.
        const HttpListing::Page page = HttpListing::parse(fixture(file), QUrl(pageUrl));
        QCOMPARE(page.title, title);
        QCOMPARE(describeAll(page.entries), entries);
    }

    // Single links against a page at http://h:81/a/b/.
    void httpLinks_data()
    {
        // Each row is a bare fragment rather than a whole page, so the rows single out the link
        // rules: only a direct child with the same scheme, host and port becomes an entry.
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("relative file") << QByteArray("<a href=\"x.mp3\">x</a>")
                                       << QStringList {u"x.mp3"_qs};
        QTest::newRow("dot slash") << QByteArray("<a href=\"./x.mp3\">x</a>")
                                   << QStringList {u"x.mp3"_qs};
        // Uses an upper-case tag and attribute with single quotes, and %2B is decoded into the '+'
        // of the name.
        QTest::newRow("absolute path child")
            << QByteArray("<A HREF='/a/b/x%2By.mp3'>x</A>") << QStringList {u"x+y.mp3"_qs};
        QTest::newRow("absolute url same origin")
            << QByteArray("<a href=\"http://h:81/a/b/s/\">s</a>") << QStringList {u"s/"_qs};
        QTest::newRow("other port") << QByteArray("<a href=\"http://h:82/a/b/x.mp3\">x</a>")
                                    << QStringList {};
        QTest::newRow("other scheme") << QByteArray("<a href=\"https://h:81/a/b/x.mp3\">x</a>")
                                      << QStringList {};
        // "s/x.mp3" lies two levels down, not one, so it is dropped.
        QTest::newRow("deeper") << QByteArray("<a href=\"s/x.mp3\">x</a>") << QStringList {};
        // Both hrefs resolve to the page's own folder, which is never an entry of itself.
        QTest::newRow("the folder itself") << QByteArray("<a href=\"./\">.</a><a href=\"/a/b/\">b</a>")
                                           << QStringList {};
        // The encoded ".." is not treated as a file name and yields no entry.
        QTest::newRow("encoded dot dot") << QByteArray("<a href=\"%2E%2E/x.mp3\">x</a>")
                                         << QStringList {};
        // Decoding %2F would put a slash inside a single name, so the link is refused rather than
        // read as "x/y.mp3".
        QTest::newRow("encoded slash in a name")
            << QByteArray("<a href=\"x%2Fy.mp3\">x</a>") << QStringList {};
        QTest::newRow("entities in the href")
            << QByteArray("<a href=\"rock&amp;roll.mp3\">r</a>") << QStringList {u"rock&roll.mp3"_qs};
        QTest::newRow("fragment") << QByteArray("<a href=\"x.mp3#t\">x</a>")
                                  << QStringList {u"x.mp3"_qs};
        QTest::newRow("unquoted href, other attributes first")
            << QByteArray("<a class=n href=x.mp3>x</a>") << QStringList {u"x.mp3"_qs};
        QTest::newRow("abbr is no anchor") << QByteArray("<abbr href=\"x.mp3\">x</abbr>")
                                           << QStringList {};
        // %E9 is not valid UTF-8 on its own, and the expectation shows it read as Latin-1 "é".
        QTest::newRow("latin-1 name") << QByteArray("<a href=\"caf%E9.mp3\">c</a>")
                                      << QStringList {u"café.mp3"_qs};
        // An icon link followed by a name link to the same href, as on Apache pages, must give a
        // single entry.
        QTest::newRow("same name twice") << QByteArray("<a href=\"x.mp3\">i</a> <a href=\"x.mp3\">x</a>")
                                         << QStringList {u"x.mp3"_qs};
        QTest::newRow("anchor without end") << QByteArray("<a href=\"x.mp3\">x")
                                            << QStringList {u"x.mp3"_qs};
        // Without the closing '>' the anchor never opens, and nothing is read.
        QTest::newRow("tag without end") << QByteArray("<a href=\"x.mp3\"") << QStringList {};
        // An end tag left unclosed must not swallow the next anchor, and the "12" after it is
        // still read as y.mp3's exact size.
        QTest::newRow("end tag open until the next anchor")
            << QByteArray("<a href=\"x.mp3\">x</a <a href=\"y.mp3\">y</a> 12") << QStringList {u"x.mp3"_qs, u"y.mp3=12"_qs};
    }

    void httpLinks()
    {
        QFETCH(QByteArray, html);
        QFETCH(QStringList, entries);
        const HttpListing::Page page = HttpListing::parse(html, QUrl(u"http://h:81/a/b/"_qs));
        QCOMPARE(describeAll(page.entries), entries);
    }

    // A page cut off anywhere (a listing cut by the size limit or a dropped connection) is
    // read without harm: never more entries than anchors before the cut.
    void cutPages_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"apache-pre.html", "apache-table.html", "lighttpd.html", "iis.html",
                 "nginx-autoindex.html", "odd-links.html"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void cutPages()
    {
        QFETCH(QString, file);
        const QByteArray page = fixture(file);
        // Every prefix is tried, from the empty one up to and including the whole page, and each
        // is parsed on its own.
        for (qsizetype length = 0; length <= page.size(); ++length) {
            const QByteArray cut = page.first(length);
            // Lower-casing catches "<A "; the required blank keeps "<abbr" out of the count. A cut
            // that ends in "<a hr" still counts that anchor, which only loosens the bound.
            const qsizetype anchors = cut.toLower().count("<a ");
            const HttpListing::Page parsed = HttpListing::parse(cut, QUrl(u"http://example.org/pub/music/"_qs));
            // The message is the cut length, so a failure names the prefix that broke the bound.
            QVERIFY2(parsed.entries.size() <= anchors, qPrintable(QString::number(length)));
        }
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rounded");

        // The sizes are powers of 1024: "12K" is 12 × 1024 = 12288, and "4.2M" is 4.2 × 1048576 =
        // 4404019.2, which becomes 4404019, the same value the Apache rows expect as rounded.
        QTest::newRow("bytes") << u"4404019"_qs << true << qint64(4404019) << false;
        QTest::newRow("zero") << u"0"_qs << true << qint64(0) << false;
        QTest::newRow("bytes with B") << u"123B"_qs << true << qint64(123) << false;
        QTest::newRow("kilo") << u"12K"_qs << true << qint64(12288) << true;
        QTest::newRow("mega decimal") << u"4.2M"_qs << true << qint64(4404019) << true;
        // 1.5 × 1073741824 gives exactly 1610612736, yet the size is still marked rounded because
        // a unit was used.
        QTest::newRow("giga") << u"1.5G"_qs << true << qint64(1610612736) << true;
        QTest::newRow("lower case kilo") << u"0.5k"_qs << true << qint64(512) << true;
        QTest::newRow("KiB") << u"3KiB"_qs << true << qint64(3072) << true;
        // "MB" and "KiB" are taken as binary multiples too: 2 × 1048576 = 2097152.
        QTest::newRow("MB") << u"2MB"_qs << true << qint64(2097152) << true;
        QTest::newRow("dash") << u"-"_qs << false << qint64(-1) << false;
        // A date column must not be read as a number just because it starts with digits.
        QTest::newRow("date") << u"2023-01-15"_qs << false << qint64(-1) << false;
        QTest::newRow("unit only") << u"M"_qs << false << qint64(-1) << false;
        QTest::newRow("unknown unit") << u"12X"_qs << false << qint64(-1) << false;
        // 20 nines are more than qint64's maximum of 9223372036854775807, so the size is refused
        // rather than wrapped.
        QTest::newRow("too big") << u"99999999999999999999"_qs << false << qint64(-1) << false;
        QTest::newRow("too big rounded") << u"9999999P"_qs << false << qint64(-1) << false;
    }

    void sizes()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(qint64, size);
        QFETCH(bool, rounded);
        // Preset to the values a failed read expects, so a failing parseSize passes whether it
        // writes -1 and false or leaves the variables untouched.
        qint64 gotSize = -1;
        bool gotRounded = false;
        QCOMPARE(HttpListing::parseSize(text, &gotSize, &gotRounded), read);
        QCOMPARE(gotSize, size);
        QCOMPARE(gotRounded, rounded);
    }

    void listLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");

        // vsftpd 3.0.3 (numeric owner and group)
        QTest::newRow("vsftpd file")
            << QByteArray("-rw-r--r--    2 0        0           10240 Dec 16 21:23 a.mp3")
            << u"a.mp3=10240"_qs;
        // The 4096 shown for the folder is not kept, as the expected "music/" without a size
        // shows.
        QTest::newRow("vsftpd folder")
            << QByteArray("drwxr-xr-x    2 0        0            4096 Dec 16 21:23 music")
            << u"music/"_qs;
        QTest::newRow("vsftpd symlink")
            << QByteArray("lrwxrwxrwx    1 0        0               5 Dec 16 21:23 music-link -> music")
            << u"music-link@music"_qs;
        QTest::newRow("name with blanks")
            << QByteArray("-rw-r--r--    2 0        0            2048 Dec 16 21:23 with blank.mp3")
            << u"with blank.mp3=2048"_qs;
        // Two blanks follow the year; one is the separator and the other belongs to the name,
        // which therefore starts with a blank.
        QTest::newRow("name starting with a blank, older year")
            << QByteArray("-rw-r--r--   1 ftp      ftp          512 Jan  5  2019  lead.mid")
            << u" lead.mid=512"_qs;
        // proftpd / pure-ftpd with user names, no group column
        QTest::newRow("without group")
            << QByteArray("-rw-r--r--   1 owner       4404019 Mar  3 09:15 song.mp3")
            << u"song.mp3=4404019"_qs;
        // The '+' after the permission letters marks an ACL and must not make the line unreadable.
        QTest::newRow("acl mark")
            << QByteArray("-rw-r--r--+  1 1000 1000  77 Jul 30 2020 x.wav")
            << u"x.wav=77"_qs;
        QTest::newRow("long-iso time style")
            << QByteArray("-rw-r--r-- 1 root root 300 2023-01-15 10:22 iso.mp3")
            << u"iso.mp3=300"_qs;
        // 5368709120 is beyond 32 bits, so the size field must be read as 64-bit.
        QTest::newRow("huge file")
            << QByteArray("-rw-r--r-- 1 ftp ftp 5368709120 Feb 29  2024 big.avi")
            << u"big.avi=5368709120"_qs;
        // "1,   3" stands where the size would be. Devices, pipes, "." and ".." are ignored rather
        // than unreadable, so they never appear in a listing's unreadable lines.
        QTest::newRow("device") << QByteArray("crw-rw-rw-   1 0  0   1,   3 Jan 15 10:22 null")
                                << u"(ignored)"_qs;
        QTest::newRow("pipe") << QByteArray("prw-r--r--   1 0  0   0 Jan 15 10:22 fifo")
                              << u"(ignored)"_qs;
        QTest::newRow("dot") << QByteArray("drwxr-xr-x   2 0  0   4096 Jan 15 10:22 .")
                             << u"(ignored)"_qs;
        QTest::newRow("dot dot") << QByteArray("drwxr-xr-x   2 0  0   4096 Jan 15 10:22 ..")
                                 << u"(ignored)"_qs;
        QTest::newRow("total") << QByteArray("total 24") << u"(ignored)"_qs;
        // IIS in MS-DOS style, two- and four-digit years
        QTest::newRow("dos folder") << QByteArray("12-16-26  09:15PM       <DIR>          Music Files")
                                    << u"Music Files/"_qs;
        // A four-digit year with AM; in the row below, a time without AM or PM is read as 24-hour.
        QTest::newRow("dos file") << QByteArray("01-15-2023  10:22AM              4404019 song one.mp3")
                                  << u"song one.mp3=4404019"_qs;
        QTest::newRow("dos 24 hour") << QByteArray("01-15-23  22:22       12 t.mid")
                                     << u"t.mid=12"_qs;
        // EPLF
        QTest::newRow("eplf file") << QByteArray("+i8388621.48594,m825718503,r,s280,\tdjb.mp3")
                                   << u"djb.mp3=280"_qs;
        // The "/" fact marks a folder, and the name is whatever follows the tab, digits included.
        QTest::newRow("eplf folder") << QByteArray("+i8388621.50690,m824255907,/,\t514")
                                     << u"514/"_qs;
        // A line with neither "r" nor "/" is ignored: it is read, but it is not an entry.
        QTest::newRow("eplf neither") << QByteArray("+i8388621.1,m824255907,\tnothing")
                                      << u"(ignored)"_qs;
        // Never guessed at
        QTest::newRow("words") << QByteArray("Permission denied") << u"(unreadable)"_qs;
        // Without a date, nothing tells where the size ends and the name begins, so the line is
        // unreadable instead of guessed at.
        QTest::newRow("no date") << QByteArray("-rw-r--r-- 1 0 0 10240 a.mp3") << u"(unreadable)"_qs;
        QTest::newRow("size not a number")
            << QByteArray("-rw-r--r--    2 0        0           10k40 Dec 16 21:23 a.mp3")
            << u"(unreadable)"_qs;
        QTest::newRow("nothing after the date")
            << QByteArray("-rw-r--r--    2 0        0           10 Dec 16 21:23") << u"(unreadable)"_qs;
        QTest::newRow("bad permissions")
            << QByteArray("-rw-r--r-Q    2 0        0           10 Dec 16 21:23 a.mp3")
            << u"(unreadable)"_qs;
        QTest::newRow("dos without name") << QByteArray("01-15-23  10:22AM  12") << u"(unreadable)"_qs;
        // EPLF needs the tab before the name, and a blank does not stand in for it.
        QTest::newRow("eplf without tab") << QByteArray("+i1,r,s1 x.mp3") << u"(unreadable)"_qs;
    }

    void listLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QCOMPARE(describeLine(FtpListing::parseListLine(line)), expected);
    }

    void mlsdLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");

        // The facts are "name=value;" pairs, and the name follows the blank after the last ';'.
        QTest::newRow("file")
            << QByteArray("modify=20230115102200;perm=adfr;size=4404019;type=file;unique=803U1C; song one.mp3")
            << u"song one.mp3=4404019"_qs;
        QTest::newRow("folder") << QByteArray("modify=20230115102200;perm=flcdmpe;type=dir;unique=803U1D; live")
                                << u"live/"_qs;
        // Fact names and values match regardless of case, while the name keeps its own case.
        QTest::newRow("upper case facts") << QByteArray("Type=File;Size=12; X.MID")
                                          << u"X.MID=12"_qs;
        QTest::newRow("cdir") << QByteArray("type=cdir;perm=el; /pub") << u"(ignored)"_qs;
        QTest::newRow("pdir") << QByteArray("type=pdir;perm=el; ..") << u"(ignored)"_qs;
        // The link target is what follows "slink:" in the type value.
        QTest::newRow("symlink with target")
            << QByteArray("type=OS.unix=slink:/pub/music;modify=20230115102200; tunes")
            << u"tunes@/pub/music"_qs;
        QTest::newRow("device") << QByteArray("type=OS.unix=chr-1/3;perm=; null") << u"(ignored)"_qs;
        QTest::newRow("no type") << QByteArray("size=12;perm=r; x.mp3") << u"(unreadable)"_qs;
        QTest::newRow("no blank") << QByteArray("type=file;size=12;") << u"(unreadable)"_qs;
        // A LIST line passed to the MLSD parser has no type fact and is unreadable, so the two
        // forms are never mixed up.
        QTest::newRow("a LIST line") << QByteArray("-rw-r--r-- 1 0 0 1 Dec 16 21:23 a.mp3")
                                     << u"(unreadable)"_qs;
    }

    void mlsdLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        QCOMPARE(describeLine(FtpListing::parseMlsdLine(line)), expected);
    }

    // Whole listings: line ends, blank lines, the unreadable lines kept as received.
    void wholeListings_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("mlsd");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("unreadable");

        QTest::newRow("captured vsftpd LIST")
            << fixture(u"vsftpd-list.txt"_qs) << false
            << QStringList {u"music/"_qs, u"music-link@music"_qs, u"with blank.mp3=2048"_qs}
            << QStringList {};
        // The line ends are removed, "total" is ignored and the blank line is skipped without
        // counting as unreadable. The garbage is kept exactly as received, and a DOS line is still
        // read inside a Unix-style listing, since every line is tried on its own.
        QTest::newRow("CR LF, blank line, a line in the middle no form reads")
            << QByteArray("total 8\r\n-rw-r--r-- 1 0 0 1 Dec 16 21:23 a.mp3\r\n\r\n"
                          "?? garbage ??\r\n01-15-23  10:22AM  <DIR>  sub\r\n")
            << false << QStringList {u"a.mp3=1"_qs, u"sub/"_qs}
            << QStringList {u"?? garbage ??"_qs};
        // The last line is read even without its CRLF, and the cdir line gives no entry.
        QTest::newRow("MLSD, last line without its end")
            << QByteArray("type=cdir; /\r\ntype=file;size=3; a.mp3\r\ntype=dir; b")
            << true << QStringList {u"a.mp3=3"_qs, u"b/"_qs} << QStringList {};
        // Empty data gives no entries and no unreadable lines.
        QTest::newRow("empty") << QByteArray() << false << QStringList {} << QStringList {};
    }

    void wholeListings()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, mlsd);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, unreadable);
        // The flag picks the line parser used for every line: MLSD when true, LIST otherwise.
        const FtpListing::Listing listing = FtpListing::parse(data, mlsd);
        QCOMPARE(describeAll(listing.entries), entries);
        // Unreadable lines are compared as plain text, so their exact content after the line end
        // is removed is part of the check.
        QCOMPARE(listing.unreadable, unreadable);
    }
};

QTEST_GUILESS_MAIN(TestListingParsers)
#include "tst_listingparsers.moc"
