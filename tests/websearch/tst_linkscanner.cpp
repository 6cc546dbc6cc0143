/*
 * Tests LinkScanner, which is fed a page in byte pieces with append(). On each scan() it hands
 * every complete anchor to a callback as link and text, and asks a stop predicate between anchors.
 * Whatever it can't finish yet stays in unscanned(): from the HREF of the anchor it waits on, or
 * from just after the "=" of the last anchor found. bytesRead() counts the bytes the scanner has
 * read, so tests can check that a long page is not read again with each piece. reset() forgets the
 * page. Text decoding with Utf8Text::decodeOrLatin1 is tested here too.
 */
#include "components/Utf8Text.h"
#include "websearch/LinkScanner.h"

#include <QTest>

namespace {

// Feeds `page` in pieces of `pieceSize` bytes, scanning after each, and returns every
// anchor found as "link|text" plus what is left unscanned at the end.
struct ScanResult
{
    // Anchors as "link|text", in the order they were found.
    QStringList anchors;
    QByteArray rest;
    qint64 bytesRead = 0;
};

// Splits the page into pieces of pieceSize bytes, the last one shorter; a pieceSize of page.size()
// feeds the page whole. An empty page is never scanned.
ScanResult scanInPieces(const QByteArray &page, qsizetype pieceSize)
{
    LinkScanner scanner;
    ScanResult result;
    for (qsizetype at = 0; at < page.size(); at += pieceSize) {
        scanner.append(QByteArrayView(page).sliced(at, std::min(pieceSize, page.size() - at)));
        // The stop predicate never stops, so each scan runs over everything appended so far.
        scanner.scan([&](QString link, QString text) { result.anchors << link + u'|' + text; },
                     [] { return false; });
    }
    result.rest = scanner.unscanned().toByteArray();
    result.bytesRead = scanner.bytesRead();
    return result;
}

} // namespace

class tst_LinkScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anchors_data();
    void anchors();
    void piecesGiveTheSameAnchors_data();
    void piecesGiveTheSameAnchors();
    void incompleteAnchorWaitsForTheNextPiece();
    void stopInterruptsBetweenAnchors();
    void resetForgetsThePage();
    void oversizedLinkIsSkippedAndTextCut();
    void decoding_data();
    void decoding();
    void badPages_data();
    void badPages();
    void keptTextsStayAsTheyWere();
    void hrefFoundAtEveryOffset();
    void longRunAfterEqualsIsReadOnce_data();
    void longRunAfterEqualsIsReadOnce();
};

void tst_LinkScanner::anchors_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArray>("rest");

    // The rest starts right after the last anchor's "=", where the search for the next HREF
    // begins.
    QTest::newRow("plain anchor")
        << QByteArray("<p><a href=\"http://h/song.mp3\">Song</a></p>")
        << QStringList {"http://h/song.mp3|Song"} << QByteArray("\"http://h/song.mp3\">Song</a></p>");
    QTest::newRow("any letter case of HREF and </A>")
        << QByteArray("<A HrEf=x.mp3>X1</a><a href=y>Y1</A>")
        << QStringList {"x.mp3|X1", "y|Y1"} << QByteArray("y>Y1</A>");
    // Blanks, double quotes and apostrophes around the link are removed, while the blank inside it
    // stays.
    QTest::newRow("apostrophes and blanks around the link")
        << QByteArray("<a href=  \"'http://h/a b.mp3' \" >Tt</a>")
        << QStringList {"http://h/a b.mp3|Tt"} << QByteArray("  \"'http://h/a b.mp3' \" >Tt</a>");
    QTest::newRow("one-character text becomes empty")
        << QByteArray("<a href=l>x</a>") << QStringList {"l|"} << QByteArray("l>x</a>");
    QTest::newRow("empty link gives nothing")
        << QByteArray("<a href=\"\">x</a><a href=ok>OK</a>") << QStringList {"ok|OK"}
        << QByteArray("ok>OK</a>");
    QTest::newRow("no HREF keeps the whole text")
        << QByteArray("<html>404 Object Not Found</html>") << QStringList {}
        << QByteArray("<html>404 Object Not Found</html>");
    QTest::newRow("HREF without = keeps the text from HREF")
        << QByteArray("junk href and more") << QStringList {} << QByteArray("href and more");
    QTest::newRow("no </A> yet keeps the anchor")
        << QByteArray("a <a href=x.mp3>X and so on") << QStringList {}
        << QByteArray("href=x.mp3>X and so on");
    // The </A> before the ">" does not count, so the anchor waits for one that comes after it.
    QTest::newRow("</A> only before the > waits for one after it")
        << QByteArray("<a href=x</a> y>z") << QStringList {} << QByteArray("href=x</a> y>z");
    QTest::newRow("line break inside the link stays")
        << QByteArray("<a href=\"http://h/a\nb.mp3\">Tt</a>") << QStringList {"http://h/a\nb.mp3|Tt"}
        << QByteArray("\"http://h/a\nb.mp3\">Tt</a>");
    // Because the search resumes after "=", an "href=" inside another attribute gives an extra
    // anchor. Its link runs up to the real anchor's ">".
    QTest::newRow("next anchor is looked for after this one's =")
        << QByteArray("<a title=\"href=q\" href=r>Rr</a>")
        << QStringList {"q\" href=r|Rr", "r|Rr"} << QByteArray("r>Rr</a>");
}

void tst_LinkScanner::anchors()
{
    QFETCH(QByteArray, page);
    const ScanResult result = scanInPieces(page, page.size());
    QTEST(result.anchors, "expected");
    QTEST(result.rest, "rest");
}

void tst_LinkScanner::piecesGiveTheSameAnchors_data()
{
    QTest::addColumn<qsizetype>("pieceSize");
    QTest::newRow("1 byte") << qsizetype(1);
    QTest::newRow("3 bytes") << qsizetype(3);
    QTest::newRow("7 bytes") << qsizetype(7);
    QTest::newRow("4 KB") << qsizetype(4096);
}

void tst_LinkScanner::piecesGiveTheSameAnchors()
{
    QFETCH(qsizetype, pieceSize);
    QByteArray page;
    QStringList expected;
    // Rows end in CR LF. Pieces of 1, 3 and 7 bytes cut "HREF", the link and "</a>" at many
    // points, and every split must give the same 300 anchors.
    for (int i = 0; i < 300; ++i) {
        page += "<tr><td><A HREF=\"http://host/dir/file" + QByteArray::number(i)
            + ".mp3\">File " + QByteArray::number(i) + "</a></td></tr>\r\n";
        expected << QStringLiteral("http://host/dir/file%1.mp3|File %1").arg(i);
    }
    const ScanResult result = scanInPieces(page, pieceSize);
    QCOMPARE(result.anchors, expected);
}

void tst_LinkScanner::incompleteAnchorWaitsForTheNextPiece()
{
    LinkScanner scanner;
    QStringList found;
    const auto sink = [&](QString link, QString text) { found << link + u'|' + text; };
    scanner.append("<a href=\"http://h/song.mp3\">So");
    scanner.scan(sink, [] { return false; });
    QVERIFY(found.isEmpty());
    // The half anchor is held from its "href=" on, to be completed by the next piece.
    QVERIFY(scanner.unscanned().startsWith("href="));
    scanner.append("ng</A> tail");
    scanner.scan(sink, [] { return false; });
    QCOMPARE(found, QStringList {"http://h/song.mp3|Song"});
}

void tst_LinkScanner::stopInterruptsBetweenAnchors()
{
    LinkScanner scanner;
    scanner.append("<a href=a>AA</a><a href=b>BB</a><a href=c>CC</a>");
    QStringList found;
    int asked = 0;
    // The predicate returns true on its second call. One anchor is handed out and scan() reports
    // Interrupted; the next scan() resumes with "b".
    const auto outcome = scanner.scan([&](QString link, QString) { found << link; },
                                      [&] { return ++asked > 1; });
    QCOMPARE(outcome, LinkScanner::Outcome::Interrupted);
    QCOMPARE(found, QStringList {"a"});
    QCOMPARE(scanner.scan([&](QString link, QString) { found << link; }, [] { return false; }),
             LinkScanner::Outcome::Finished);
    QCOMPARE(found, (QStringList {"a", "b", "c"}));
}

void tst_LinkScanner::resetForgetsThePage()
{
    LinkScanner scanner;
    scanner.append("<a href=old>half");
    scanner.scan([](QString, QString) { QFAIL("nothing is complete"); }, [] { return false; });
    // After reset(), the "<a href=old>" fragment can't join with the new bytes.
    scanner.reset();
    QVERIFY(scanner.unscanned().isEmpty());
    QStringList found;
    scanner.append("<a href=new>NEW</a>");
    scanner.scan([&](QString link, QString) { found << link; }, [] { return false; });
    QCOMPARE(found, QStringList {"new"});
}

void tst_LinkScanner::oversizedLinkIsSkippedAndTextCut()
{
    // A link one byte over kMaxLink is skipped along with its anchor; a text over kMaxText is cut
    // to kMaxText characters.
    const QByteArray longLink(LinkScanner::kMaxLink + 1, 'x');
    const QByteArray longText(LinkScanner::kMaxText + 50, 't');
    const QByteArray page = "<a href=" + longLink + ">A</a><a href=short>" + longText + "</a>";
    const ScanResult result = scanInPieces(page, 4096);
    QCOMPARE(result.anchors.size(), 1);
    QCOMPARE(result.anchors.first(), u"short|"_qs + QString(LinkScanner::kMaxText, u't'));
}

void tst_LinkScanner::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("abc") << u"abc"_qs;
    QTest::newRow("utf-8") << QByteArray("Bj\xc3\xb6rk") << u"Bj\u00f6rk"_qs;
    // Bytes that are not valid UTF-8 fall back to Latin-1, each byte becoming the character of the
    // same value, NUL included.
    QTest::newRow("latin-1 byte that is no utf-8") << QByteArray("Bj\xf6rk") << u"Bj\u00f6rk"_qs;
    QTest::newRow("binary") << QByteArray("\x00\xff\x80", 3) << QString::fromLatin1("\x00\xff\x80", 3);
}

void tst_LinkScanner::decoding()
{
    QFETCH(QByteArray, bytes);
    QTEST(Utf8Text::decodeOrLatin1(bytes), "text");
}

// Pages no server should send: each is scanned in 4 KB pieces to its end without a
// crash or a hang, and what was found before the bad part stays found.
void tst_LinkScanner::badPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("expected");

    const QByteArray good = "<a href=http://h/good.mp3>Good</a>";
    QByteArray binary(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919 + (i >> 7)) & 0xff);
    QTest::newRow("binary after an anchor") << good + binary << QStringList {"http://h/good.mp3|Good"};

    QByteArray noAnchors;
    while (noAnchors.size() < (1 << 20))
        noAnchors += "<p>plain text without any link in it at all</p>\n";
    QTest::newRow("no anchors") << noAnchors + good << QStringList {"http://h/good.mp3|Good"};

    // 10 MB of anchors that never close: each piece must not read the page again.
    QByteArray unclosed = good;
    while (unclosed.size() < 10 * (1 << 20))
        unclosed += "<a href=\"http://h/open.mp3\">open and never closed ";
    QTest::newRow("10 MB without </A>") << unclosed << QStringList {"http://h/good.mp3|Good"};

    // The 100,000-character address must yield no anchor between the two good ones.
    QByteArray longAddress = "<a href=\"http://h/" + QByteArray(100000, 'a') + ".mp3\">Long</a>";
    QTest::newRow("address of 100,000 characters")
        << good + longAddress + good
        << QStringList {"http://h/good.mp3|Good", "http://h/good.mp3|Good"};

    // Doubled quotes around the link are stripped, and the CR LF inside it is kept.
    QTest::newRow("quotes and line breaks in the address")
        << QByteArray("<a href=\"\"http://h/a\r\nb.mp3\"\" >Quoted</a>")
        << QStringList {"http://h/a\r\nb.mp3|Quoted"};
}

void tst_LinkScanner::badPages()
{
    QFETCH(QByteArray, page);
    const ScanResult result = scanInPieces(page, 4096);
    QFETCH(QStringList, expected);
    // Only as many anchors as expected are compared, counted from the start.
    QCOMPARE(result.anchors.mid(0, expected.size()), expected);
}

void tst_LinkScanner::keptTextsStayAsTheyWere()
{
    // The scanner decodes each anchor into the memory of the last one; a receiver that
    // keeps what it was handed must still hold its own texts afterwards, whether the next
    // anchor is shorter, longer, not ASCII, or has a one-character text.
    const QByteArray page = "<a href=http://h/long/path/first.mp3>First anchor text</a>"
                            "<a href=b>Bee</a>"
                            "<a href=\"http://h/caf\xC3\xA9.mp3\">Caf\xC3\xA9</a>"
                            "<a href=http://h/x.mp3>X</a>"
                            "<a href=http://h/a/much/longer/path/than/before/last.mp3>Last</a>";
    LinkScanner scanner;
    scanner.append(page);
    QList<QString> links;
    QList<QString> texts;
    scanner.scan([&](QString link, QString text) { links << link; texts << text; },
                 [] { return false; });
    // The café anchor shows UTF-8 decoded in both link and text, and the one-character text "X"
    // arrives as "".
    QCOMPARE(links, (QList<QString> {"http://h/long/path/first.mp3", "b", u"http://h/café.mp3"_qs,
                                    "http://h/x.mp3", "http://h/a/much/longer/path/than/before/last.mp3"}));
    QCOMPARE(texts, (QList<QString> {"First anchor text", "Bee", u"Café"_qs, "", "Last"}));
}

void tst_LinkScanner::hrefFoundAtEveryOffset()
{
    // The search for "HREF" reads many bytes a step: an anchor must be found wherever it
    // starts, after filler full of near misses, and right at the end of what arrived.
    for (int offset = 0; offset < 48; ++offset) {
        // Offsets 0 to 23 take that many characters of the near-miss string, at most its 23.
        // Offsets 24 to 47 also add 17 dots. Offset 30, for example, gives "h hr h" plus 17 dots,
        // a 23-byte filler.
        const QByteArray filler = QByteArray("h hr hre HRE Hre hREx h").left(offset % 24)
            + QByteArray(offset / 24 * 17, '.');
        const QByteArray page = filler + "<a hReF=http://h/song.mp3>Song</a>";
        const ScanResult result = scanInPieces(page, page.size());
        QCOMPARE(result.anchors, QStringList {"http://h/song.mp3|Song"});
        // "<a hReF" is 7 bytes, so the first piece ends right after "hReF" and the "=" arrives
        // with the second piece.
        const ScanResult split = scanInPieces(page, filler.size() + 7); // ends in "hReF"
        QCOMPARE(split.anchors, QStringList {"http://h/song.mp3|Song"});
    }
}

void tst_LinkScanner::longRunAfterEqualsIsReadOnce_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<QStringList>("expected");

    constexpr qsizetype kRun = 1 << 20;
    // A 1 MiB run after "=". Blanks and quotes are skipped before the link; letters end the skip
    // and become part of the link.
    QTest::newRow("blanks") << QByteArray(kRun, ' ')
                            << QStringList {"song.mp3|Song", "b.mp3|Bb"};
    QTest::newRow("double quotes") << QByteArray(kRun, '"')
                                   << QStringList {"song.mp3|Song", "b.mp3|Bb"};
    QByteArray mixed;
    while (mixed.size() < kRun)
        mixed += "\" \"  ";
    QTest::newRow("blanks and quotes") << mixed << QStringList {"song.mp3|Song", "b.mp3|Bb"};
    // Letters end the skip at once; the link is too long to be one and is passed over.
    QTest::newRow("letters") << QByteArray(kRun, 'x') << QStringList {"b.mp3|Bb"};
}

// A megabyte of what is skipped after "=", arriving in pieces of one TCP segment: each
// piece must not skip the whole run again. The bytes the scanner read stay within a small
// multiple of the page (the run is read by the skip, and once more by the search for the
// next "HREF", which starts right after this anchor's "=").
void tst_LinkScanner::longRunAfterEqualsIsReadOnce()
{
    QFETCH(QByteArray, run);
    const QByteArray page = "<a href=" + run + "song.mp3>Song</a><a href=b.mp3>Bb</a>";
    const ScanResult result = scanInPieces(page, 1460);
    QTEST(result.anchors, "expected");
    // With 1460-byte pieces, the 1 MiB run spans about 720 pieces. bytesRead may reach three times
    // the page size, which leaves room for the skip and the next HREF search each to read the run
    // once.
    QVERIFY2(result.bytesRead <= 3 * page.size(),
             qPrintable(QStringLiteral("read %1 bytes of a page of %2").arg(result.bytesRead).arg(page.size())));
}

QTEST_GUILESS_MAIN(tst_LinkScanner)
#include "tst_linkscanner.moc"
