/*
 * Tests for ShareRules' static helpers. copyText decides whether the clipboard receives the
 * current row's link, emailText builds a mail body around a row's text and link, and visit chooses
 * a target address or a message with an icon. The maker helpers derive a support page, a Usenet
 * help page and a support address from a host string. Data functions supply the rows, and the
 * slots call the helper and compare with QTEST or QCOMPARE.
 */
#include "catalogue/ShareRules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Mode = Shell::Mode;
using Icon = Prompts::Icon;

class tst_ShareRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyText_data();
    void copyText();
    void emailText_data();
    void emailText();
    void visit_data();
    void visit();
    void makerAddresses();
};

void tst_ShareRules::copyText_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QVariant>("expected"); // invalid: the clipboard is left alone
    QTest::newRow("selected row: its link") << 3 << 1 << QVariant(u"ftp://h/a.mp3"_s);
    // With three rows selected the result is still the single link passed in, so the current row
    // decides, not the count.
    QTest::newRow("several selected: the current row's link") << 3 << 2
                                                              << QVariant(u"ftp://h/a.mp3"_s);
    // Either zero rows or zero selected makes copyText return no value, which the test turns into
    // an invalid QVariant.
    QTest::newRow("empty list") << 0 << 0 << QVariant();
    QTest::newRow("rows but none selected") << 3 << 0 << QVariant();
}

void tst_ShareRules::copyText()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    // The link argument is the same for every row, so only the row and selection counts decide the
    // result.
    const std::optional<QString> text = ShareRules::copyText(rows, selected, u"ftp://h/a.mp3"_s);
    QTEST(text ? QVariant(*text) : QVariant(), "expected");
}

void tst_ShareRules::emailText_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("plain row") << u"Song.mp3"_s << u"Song.mp3"_s;
    // A leading character 3 and the one character after it are removed. Here that is the "3"
    // colour digit, leaving "Song.mp3".
    QTest::newRow("colour mark dropped") << u"\x03" u"3Song.mp3"_s << u"Song.mp3"_s;
    // The character after code 3 is dropped even when it is a letter, so "\x03xSong.mp3" also
    // gives "Song.mp3".
    QTest::newRow("character 3 drops two characters whatever follows")
        << u"\x03" u"xSong.mp3"_s << u"Song.mp3"_s;
    // The stripping applies only at the start of the row text. A code 3 further in is kept
    // untouched.
    QTest::newRow("character 3 later is kept") << u"a\x03" u"3b"_s << u"a\x03" u"3b"_s;
    QTest::newRow("empty row text") << QString() << QString();
}

void tst_ShareRules::emailText()
{
    QFETCH(QString, row);
    QFETCH(QString, firstLine);
    const QString expected = firstLine
        + u"\r\nhttp://files.example/x/Song.mp3\r\n\r\n-\r\n"
          u"This link courtesy Haulwave! - http://maker.test:8470/\r\n"
          u"Haulwave! is a product of Norvale Technologies."_s;
    QCOMPARE(ShareRules::emailText(row, u"http://files.example/x/Song.mp3"_s,
                                   u"maker.test:8470"_s),
             expected);
}

void tst_ShareRules::visit_data()
{
    // visit rules shown by the rows. Files and Usenet use the page tag while pageCount is above
    // zero and the tag is not "None", and otherwise give a plain message with no icon. Top-100 and
    // websites use the row's own tag whatever the page data. An empty list or no selection gives a
    // critical "No Item Selected".
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("pageTag");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");

    const QString site = u"http://site.example/"_s;
    const QString page = u"http://page.example/list.html"_s;
    const auto none = int(Icon::None);
    const auto error = int(Icon::Critical);
    QTest::newRow("files: the row's page") << int(Mode::Files) << 2 << 1 << 2 << page << page
                                           << QString() << none;
    QTest::newRow("usenet: the row's page") << int(Mode::Usenet) << 2 << 1 << 2 << page << page
                                            << QString() << none;
    // Top-100 with zero pages still succeeds, because the page list is not consulted in that mode.
    QTest::newRow("top 100: the row's own link")
        << int(Mode::Top100) << 2 << 1 << 0 << QString() << site << QString() << none;
    // Websites mode ignores a valid page tag and returns the row's own link.
    QTest::newRow("websites: the row's own link")
        << int(Mode::Websites) << 2 << 1 << 2 << page << site << QString() << none;
    QTest::newRow("files, empty page list: message")
        << int(Mode::Files) << 2 << 1 << 0 << QString() << QString()
        << u"No Website for this file."_s << none;
    // A page tag of "None" is handled like an empty page list.
    QTest::newRow("files, page None: message")
        << int(Mode::Files) << 2 << 1 << 2 << u"None"_s << QString()
        << u"No Website for this file."_s << none;
    QTest::newRow("empty list: no item") << int(Mode::Top100) << 0 << 0 << 0 << QString()
                                         << QString() << u"No Item Selected"_s << error;
    QTest::newRow("nothing selected: no item") << int(Mode::Files) << 2 << 0 << 2 << page
                                               << QString() << u"No Item Selected"_s << error;
}

void tst_ShareRules::visit()
{
    QFETCH(int, mode);
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(int, pages);
    QFETCH(QString, pageTag);
    ShareRules::VisitInput in;
    in.mode = Mode(mode);
    in.rowCount = rows;
    in.selectedCount = selected;
    // currentTag is fixed to the site address, so rows in link modes expect exactly that as
    // target.
    in.currentTag = u"http://site.example/"_s;
    in.pageCount = pages;
    in.pageTag = pageTag;
    const ShareRules::Visit out = ShareRules::visit(in);
    QTEST(out.target, "target");
    QTEST(out.message, "message");
    QTEST(int(out.icon), "icon");
}

void tst_ShareRules::makerAddresses()
{
    QCOMPARE(ShareRules::supportPage(u"localhost:8470"_s), u"http://localhost:8470/mailform.htm"_s);
    QCOMPARE(ShareRules::usenetHelpPage(u"maker.test"_s), u"http://maker.test/usenet.htm"_s);
    // The port is dropped when forming the mail address: "localhost:8470" gives
    // "support@localhost", while a host without a port is used whole.
    QCOMPARE(ShareRules::supportEmail(u"localhost:8470"_s), u"support@localhost"_s);
    QCOMPARE(ShareRules::supportEmail(u"maker.test"_s), u"support@maker.test"_s);
}

QTEST_GUILESS_MAIN(tst_ShareRules)
#include "tst_sharerules.moc"
