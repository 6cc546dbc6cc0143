/*
 * Checks that SearchRequest::parse turns a request target into the kind, keywords, type, link
 * filter, page and other fields a search server answers from. The first table builds each address
 * the desktop client can produce through SearchQuery::BuildServerQuery, strips it to path and
 * query as the client's HTTP component sends it, and parses that, so client and server agree on
 * every shape. A second table feeds raw targets the client never builds and checks which of them
 * end as Bad or NotFound. percentDecode and fileQuery are then tested on their own.
 */
#include "app/Shell.h"
#include "catalogue/MediaCatalogue.h"
#include "searchserver/SearchRequest.h"
#include "websearch/SearchQuery.h"

#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using Kind = SearchRequest::Kind;
using Types = FileQuery::Types;

// Registers these types with the Qt metatype system so QTest data columns can hold them and QFETCH
// and QTEST can read them back.
Q_DECLARE_METATYPE(SearchRequest::Kind)
Q_DECLARE_METATYPE(FileQuery::Types)
Q_DECLARE_METATYPE(LinkFilter)

namespace {

// The target the client's HTTP component sends for an address the client built.
QByteArray targetOf(const QString &address)
{
    // Tolerant parsing accepts the raw characters the builder leaves in keywords, such as blanks,
    // quotes and a lone '%', and toEncoded then percent-encodes them.
    const QUrl url(address, QUrl::TolerantMode);
    return url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

} // namespace

// Each _data slot fills the rows, and the slot of the same name runs once per row.
class tst_SearchRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clientQueries_data();
    void clientQueries();
    void targets_data();
    void targets();
    void percentDecode_data();
    void percentDecode();
    // Checks the store query built from one parsed request, including the offset and limit of a
    // later page.
    void fileQueryPages();
};

// Every address shape the desktop program builds, through its own builder and its HTTP
// component's encoding, reads back as what the person asked for.
void tst_SearchRequest::clientQueries_data()
{
    // Columns from mode through usenetKind are client inputs, and those from kind onward are what
    // parse must report; keywordText is the raw text and words its split list.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<bool>("http");
    QTest::addColumn<bool>("ftp");
    QTest::addColumn<bool>("nntp");
    QTest::addColumn<bool>("advanced");
    // usenetKind picks SearchQuery::Kind::Usenet over Web when the address is built; mode alone
    // never selects Usenet.
    QTest::addColumn<bool>("usenetKind");
    QTest::addColumn<SearchRequest::Kind>("kind");
    QTest::addColumn<FileQuery::Types>("types");
    QTest::addColumn<QString>("typeCode");
    QTest::addColumn<LinkFilter>("filter");
    QTest::addColumn<bool>("matchFolders");
    QTest::addColumn<QString>("keywordText");
    QTest::addColumn<QStringList>("words");

    // Most rows search in Files mode, so that mode value is computed once.
    const int files = int(Shell::Mode::Files);
    QTest::newRow("single type, both protocols")
        << files << "MP3 Files" << "big band" << true << true << true << false << false
        << Kind::Files << Types::Single << "MP3" << LinkFilter::Any << false << "big band"
        << QStringList {"big", "band"};
    // The display text and the type code differ here, so parse must report the code the builder
    // sent; advanced set to true is what makes matchFolders true.
    QTest::newRow("single type, FTP only, keyword in address")
        << files << "Quicktime Files" << "trailer" << false << true << true << true << false
        << Kind::Files << Types::Single << "MOV" << LinkFilter::FtpOnly << true << "trailer"
        << QStringList {"trailer"};
    // A type entry starting with '*' gives a group and an empty typeCode, and http without ftp
    // gives HttpOnly.
    QTest::newRow("audio group, HTTP only")
        << files << "*Audio Files" << "demo" << true << false << true << false << false
        << Kind::Files << Types::Audio << "" << LinkFilter::HttpOnly << false << "demo"
        << QStringList {"demo"};
    QTest::newRow("video group")
        << files << "*Video Files" << "demo" << true << true << true << false << false
        << Kind::Files << Types::Video << "" << LinkFilter::Any << false << "demo"
        << QStringList {"demo"};
    // The expected filter is Any even though http is false, so the link checkboxes never narrow an
    // all-types search.
    QTest::newRow("all types ignore the filters")
        << files << "*ALL File Types" << "demo" << false << true << true << true << false
        << Kind::Files << Types::All << "" << LinkFilter::Any << false << "demo"
        << QStringList {"demo"};
    // In usenet rows the kind is Usenet whatever the file type; the test reads only the news
    // server, keywords and page for them.
    QTest::newRow("usenet with a news server")
        << files << "MP3 Files" << "jazz" << true << true << true << false << true
        << Kind::Usenet << Types::All << "" << LinkFilter::Any << false << "jazz"
        << QStringList {"jazz"};
    // With nntp off the parsed request must carry no news server, which clientQueries checks
    // against an empty string.
    QTest::newRow("usenet without news links: the bare =1 shape")
        << files << "MP3 Files" << "jazz" << true << true << false << false << true
        << Kind::Usenet << Types::All << "" << LinkFilter::Any << false << "jazz"
        << QStringList {"jazz"};
    QTest::newRow("websites")
        << int(Shell::Mode::Websites) << "MP3 Files" << "jazz club" << true << true << true
        << false << false << Kind::Websites << Types::All << "" << LinkFilter::Any << false
        << "jazz club" << QStringList {"jazz", "club"};
    // Top 100 sends no keywords, yet WAV still comes through as the type code, and an empty
    // keyword text gives an empty word list.
    QTest::newRow("top 100 of one type")
        << int(Shell::Mode::Top100) << "WAV Files" << "" << true << true << true << false
        << false << Kind::Top100 << Types::All << "WAV" << LinkFilter::Any << false << ""
        << QStringList {};
    // The keyword text must survive encoding and parsing unchanged, and words split on blanks
    // only: 'NEAR(a b)' gives two words, while quotes, '%', '*' and '-' stay inside theirs.
    QTest::newRow("odd keywords: percent, quotes, FTS operators, non-ASCII")
        << files << "MP3 Files" << "100% \"Café\" NEAR(a b) -x*" << true << true << true
        << false << false << Kind::Files << Types::Single << "MP3" << LinkFilter::Any << false
        << "100% \"Café\" NEAR(a b) -x*"
        << QStringList {"100%", "\"Café\"", "NEAR(a", "b)", "-x*"};
}

// Fills a ServerInput from the row with a fixed host and news server, builds the address, parses
// it, and compares only the fields that the parsed kind uses.
void tst_SearchRequest::clientQueries()
{
    QFETCH(int, mode);
    QFETCH(bool, usenetKind);
    SearchQuery::ServerInput in;
    in.mode = Shell::Mode(mode);
    in.host = u"search.test:8470"_s;
    QFETCH(QString, keywords);
    in.keywords = keywords;
    QFETCH(QString, fileType);
    in.fileTypeText = fileType;
    QFETCH(bool, http);
    QFETCH(bool, ftp);
    QFETCH(bool, nntp);
    QFETCH(bool, advanced);
    in.httpLinks = http;
    in.ftpLinks = ftp;
    in.nntpLinks = nntp;
    in.advanced = advanced;
    // The news server is always set; the nntp flag alone decides whether it must appear in the
    // parsed request.
    in.newsServer = u"news.example.org"_s;
    const QString address = SearchQuery::BuildServerQuery(
        usenetKind ? SearchQuery::Kind::Usenet : SearchQuery::Kind::Web, in);
    // An empty address would make every comparison below meaningless, so the row stops here first.
    QVERIFY(!address.isEmpty());

    const SearchRequest request = SearchRequest::parse(targetOf(address));
    QTEST(request.kind, "kind");
    if (request.kind == Kind::Files) {
        QTEST(request.types, "types");
        QTEST(request.filter, "filter");
        QTEST(request.matchFolders, "matchFolders");
    }
    if (request.kind == Kind::Files || request.kind == Kind::Top100)
        QTEST(request.typeCode, "typeCode");
    if (request.kind == Kind::Usenet)
        QCOMPARE(request.newsServer, nntp ? u"news.example.org"_s : QString());
    QTEST(request.keywordText, "keywordText");
    QTEST(request.keywords, "words");
    // No client-built address asks for a later page, so every row must parse as page 1.
    QCOMPARE(request.page, 1);
}

// Targets the client never builds: other paths, follow-up pages, sign-ups and what a
// hostile or broken client sends.
void tst_SearchRequest::targets_data()
{
    // Rows whose kind is Bad or NotFound leave detail empty, and page is 1 in every row except the
    // follow-up page, because a rejected request must still report page 1.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<SearchRequest::Kind>("kind");
    QTest::addColumn<QString>("detail"); // keywords joined by "|", demo path, or e-mail
    QTest::addColumn<int>("page");

    QTest::newRow("discovery") << QByteArray("/redirect.asp?P=Q") << Kind::Discovery << "" << 1;
    // Path and parameter names match whatever their letter case: SEARCH.ASP, t1, p and mp3 all
    // parse like the client's own spelling.
    QTest::newRow("paths ignore letter case")
        << QByteArray("/SEARCH.ASP?t1=a&p=M&mp3=1&") << Kind::Files << "a" << 1;
    // PG=3 becomes the page, and %20 splits 'a b' into two keywords.
    QTest::newRow("follow-up page")
        << QByteArray("/search.asp?T1=a%20b&V=3.1&P=M&Audio=1&PG=3") << Kind::Files << "a|b" << 3;
    // Page 0, page 11 and a non-numeric page are each rejected as Bad rather than clamped into
    // range.
    QTest::newRow("page 0") << QByteArray("/search.asp?T1=a&ALL=1&PG=0") << Kind::Bad << "" << 1;
    QTest::newRow("page past the last")
        << QByteArray("/search.asp?T1=a&ALL=1&PG=11") << Kind::Bad << "" << 1;
    QTest::newRow("page not a number")
        << QByteArray("/search.asp?T1=a&ALL=1&PG=2x") << Kind::Bad << "" << 1;
    // A target that names no type still parses as a file search.
    QTest::newRow("no type at all searches every type")
        << QByteArray("/search.asp?T1=a") << Kind::Files << "a" << 1;
    // Top 100 with a type code the server does not know is Bad, while the WAV and MP3 rows
    // elsewhere pass.
    QTest::newRow("top 100 of an unknown type")
        << QByteArray("/search.asp?T1=&V=3.1&P=M&FT=EXE&S=1") << Kind::Bad << "" << 1;
    // A '%' not followed by two hex digits stays as literal text rather than failing the request,
    // both before the next '&' and at the very end of the target.
    QTest::newRow("'%' at the end stays a percent sign")
        << QByteArray("/search.asp?T1=a%&V=3.1&P=M&ALL=1&") << Kind::Files << "a%" << 1;
    QTest::newRow("'%' with one digit at the very end")
        << QByteArray("/search.asp?ALL=1&T1=a%4") << Kind::Files << "a%4" << 1;
    // Here %00 and %01 split words the way blanks do, and bytes that are not valid UTF-8, such as
    // %FF, come out as the Latin-1 character of the same value.
    QTest::newRow("binary bytes split words and never fail")
        << QByteArray("/search.asp?T1=a%00b%01%FF%FEc&ALL=1") << Kind::Files
        << QString(u"a|b|\u00FF\u00FEc"_s) << 1;
    QTest::newRow("UTF-8 keywords")
        << QByteArray("/search.asp?T1=caf%C3%A9&ALL=1") << Kind::Files << u"café"_s << 1;
    // 32 is the largest count accepted; chopped(1) drops the trailing '|' so the expected text is
    // 32 a's joined by '|'.
    QTest::newRow("32 keywords are fine")
        << ("/search.asp?ALL=1&T1=" + QByteArray("a+").repeated(32)) << Kind::Files
        << QString(u"a|"_s.repeated(32)).chopped(1) << 1;
    QTest::newRow("33 keywords are too many")
        << ("/search.asp?ALL=1&T1=" + QByteArray("a+").repeated(33)) << Kind::Bad << "" << 1;
    // Far past the limit the parse still ends as Bad; over a socket the same target gets 414
    // instead, as tst_SearchServer shows.
    QTest::newRow("10,000 keywords")
        << ("/search.asp?ALL=1&T1=" + QByteArray("x+").repeated(10000)) << Kind::Bad << "" << 1;
    // A single keyword of 513 characters is Bad, so the length limit applies to the keyword text
    // and not only to the word count.
    QTest::newRow("a keyword text over 512 characters")
        << ("/search.asp?ALL=1&T1=" + QByteArray(513, 'k')) << Kind::Bad << "" << 1;
    // %40 decodes to '@' in the e-mail, and the program name must come through as sent, which
    // targets checks for every SignUp.
    QTest::newRow("sign-up as the client sends it")
        << QByteArray("/maillist.asp?Email=ann%40example.org&Name=Ann%20Lee&Program=Haulwave!")
        << Kind::SignUp << "ann@example.org" << 1;
    // A sign-up is rejected when the e-mail has no '@', when the name is only a blank, or when a
    // field holds a control character such as %0A.
    QTest::newRow("sign-up without an e-mail address")
        << QByteArray("/maillist.asp?Email=ann&Name=Ann&Program=Haulwave!") << Kind::Bad << ""
        << 1;
    QTest::newRow("sign-up without a name")
        << QByteArray("/maillist.asp?Email=a%40b&Name=%20&Program=Haulwave!") << Kind::Bad << ""
        << 1;
    QTest::newRow("sign-up with a control character")
        << QByteArray("/maillist.asp?Email=a%40b&Name=A%0AB&Program=Haulwave!") << Kind::Bad
        << "" << 1;
    QTest::newRow("demo folder") << QByteArray("/demo/") << Kind::Demo << "" << 1;
    QTest::newRow("demo file")
        << QByteArray("/demo/haulwave-demo-a440.wav") << Kind::Demo << "haulwave-demo-a440.wav" << 1;
    // An encoded '..' and any nested folder both give NotFound; only a plain file name directly
    // under /demo/ parses as Demo.
    QTest::newRow("demo path climbing out")
        << QByteArray("/demo/%2E%2E/etc/passwd") << Kind::NotFound << "" << 1;
    QTest::newRow("demo subfolder") << QByteArray("/demo/a/b.wav") << Kind::NotFound << "" << 1;
    QTest::newRow("home") << QByteArray("/") << Kind::Home << "" << 1;
    QTest::newRow("unknown path") << QByteArray("/admin") << Kind::NotFound << "" << 1;
}

// Checks the kind first, then the one field that kind fills; a Bad request must also carry a
// non-empty error text.
void tst_SearchRequest::targets()
{
    QFETCH(QByteArray, target);
    const SearchRequest request = SearchRequest::parse(target);
    QTEST(request.kind, "kind");
    QFETCH(QString, detail);
    switch (request.kind) {
    case Kind::Files:
        QCOMPARE(request.keywords.join(u'|'), detail);
        break;
    case Kind::Demo:
        QCOMPARE(request.demoPath, detail);
        break;
    case Kind::SignUp:
        QCOMPARE(request.email, detail);
        QCOMPARE(request.program, u"Haulwave!"_s);
        break;
    case Kind::Bad:
        QVERIFY(!request.error.isEmpty());
        break;
    default:
        break;
    }
    QTEST(request.page, "page");
}

void tst_SearchRequest::percentDecode_data()
{
    // plusIsBlank selects query decoding, where '+' means a blank, over path decoding, where '+'
    // is kept.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("plusIsBlank");
    QTest::addColumn<QByteArray>("decoded");

    QTest::newRow("plus as blank") << QByteArray("a+b%20c") << true << QByteArray("a b c");
    QTest::newRow("plus kept in a path") << QByteArray("/a+b") << false << QByteArray("/a+b");
    QTest::newRow("encoded plus") << QByteArray("c%2B%2b") << true << QByteArray("c++");
    // Escapes that are not '%' followed by two hex digits are copied unchanged: '%zz', '%4' and a
    // final '%'.
    QTest::newRow("bad escapes stay")
        << QByteArray("%zz%4%") << true << QByteArray("%zz%4%");
    // Decoding runs a single pass: %25 becomes '%', and the %41 that results is not decoded again.
    QTest::newRow("decoded once") << QByteArray("%2541") << true << QByteArray("%41");
}

void tst_SearchRequest::percentDecode()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, plusIsBlank);
    QTEST(SearchRequest::percentDecode(text, plusIsBlank), "decoded");
}

// fileQuery(50) makes a store query for one page of 50, so PG=3 gives offset (3 - 1) * 50 = 100;
// HTTP=1 gives HttpOnly, ADV=1 turns on folder matching, and VIVO=1 becomes the single type code
// VIVO.
void tst_SearchRequest::fileQueryPages()
{
    const SearchRequest request
        = SearchRequest::parse("/search.asp?T1=a+b&V=3.1&P=M&HTTP=1&ADV=1&VIVO=1&PG=3");
    const FileQuery query = request.fileQuery(50);
    QCOMPARE(query.keywords, (QStringList {u"a"_s, u"b"_s}));
    QCOMPARE(query.types, Types::Single);
    QCOMPARE(query.typeCode, u"VIVO"_s);
    QCOMPARE(query.filter, LinkFilter::HttpOnly);
    QVERIFY(query.matchFolders);
    QCOMPARE(query.offset, 100);
    QCOMPARE(query.limit, 51); // one more tells whether a next page exists
}

QTEST_GUILESS_MAIN(tst_SearchRequest)
#include "tst_searchrequest.moc"
