/*
 * Table-driven tests for SearchQuery's three static helpers: BuildServerQuery, which turns a
 * ServerInput and a Kind into a search-server address; engineAddress, which fills an address
 * template with keywords; and shouldRemember, which decides whether typed text joins a history
 * list. Each *_data slot lays out rows of inputs with the expected result. The slot of the same
 * name fetches one row at a time, builds the input from it and compares the result with QTEST.
 */
#include "websearch/SearchQuery.h"

#include <QTest>

using Mode = Shell::Mode;
using Kind = SearchQuery::Kind;

class tst_SearchQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void BuildServerQuery_data();
    void BuildServerQuery();
    void engineAddress_data();
    void engineAddress();
    void shouldRemember_data();
    void shouldRemember();
};

void tst_SearchQuery::BuildServerQuery_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("options"); // H http, F ftp, N nntp, A advanced
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("needsSingleType");

    const int web = int(Kind::Web);
    const int usenet = int(Kind::Usenet);
    // Every expected address starts with this prefix, then the keywords with blanks turned into
    // '+', then V=3.1&P=M; for example "big band" gives T1=big+band.
    const QString base = QStringLiteral("http://srv.test/search.asp?T1=");
    // With both HTTP and FTP asked for, no protocol field is sent; only a lone choice adds HTTP=1
    // or FTP=1, as the next rows show.
    QTest::newRow("single type, both protocols")
        << web << int(Mode::Files) << "big band" << "MP3 Files" << "HF"
        << base + "big+band&V=3.1&P=M&MP3=1&" << false;
    QTest::newRow("FTP only")
        << web << int(Mode::Files) << "big band" << "MP3 Files" << "F"
        << base + "big+band&V=3.1&P=M&FTP=1&MP3=1&" << false;
    // The advanced option shows up as ADV=1, and a single type maps to its own field, Quicktime
    // Files to MOV=1.
    QTest::newRow("FTP only, keyword in address")
        << web << int(Mode::Files) << "k" << "Quicktime Files" << "FA"
        << base + "k&V=3.1&P=M&FTP=1&ADV=1&MOV=1&" << false;
    // Type names starting with '*' are groups and send the group name, Audio=1 or Video=1, in
    // place of a single type field.
    QTest::newRow("audio group, HTTP only")
        << web << int(Mode::Files) << "k" << "*Audio Files" << "H"
        << base + "k&V=3.1&P=M&HTTP=1&Audio=1&" << false;
    QTest::newRow("video group, no protocol")
        << web << int(Mode::Files) << "k" << "*Video Files" << ""
        << base + "k&V=3.1&P=M&Video=1&" << false;
    // The all-types group drops both the FTP filter and ADV=1, leaving only ALL=1.
    QTest::newRow("all types ignore filter and advanced option")
        << web << int(Mode::Files) << "k" << "*ALL File Types" << "FA"
        << base + "k&V=3.1&P=M&ALL=1&" << false;
    // For the Usenet kind, the NNTP option adds the news server and U=1 in place of a type field.
    QTest::newRow("usenet index, NNTP Links on")
        << usenet << int(Mode::Files) << "k w" << "MP3 Files" << "HN"
        << base + "k+w&V=3.1&P=M&SERVER=news.test&U=1&" << false;
    QTest::newRow("usenet index, NNTP Links off")
        << usenet << int(Mode::Files) << "k" << "MP3 Files" << "H"
        << base + "k&V=3.1&P=M&=1&" << false;
    // Websites mode ignores the type and ends with H=1, with no trailing '&'.
    QTest::newRow("websites mode")
        << web << int(Mode::Websites) << "k w" << "" << "HF" << base + "k+w&V=3.1&P=M&H=1"
        << false;
    // Top 100 sends no keywords and passes the single type as FT=MOV with S=1.
    QTest::newRow("top 100, one type")
        << web << int(Mode::Top100) << "" << "Quicktime Files" << "H"
        << base + "&V=3.1&P=M&FT=MOV&S=1" << false;
    // A group cannot be used for top 100: the address comes back empty and needsSingleType is set
    // to true.
    QTest::newRow("top 100, a group") << web << int(Mode::Top100) << "" << "*Video Files" << "H"
                                      << "" << true;
}

void tst_SearchQuery::BuildServerQuery()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(QString, options);
    SearchQuery::ServerInput in;
    in.mode = Mode(mode);
    in.host = QStringLiteral("srv.test");
    QFETCH(QString, keywords);
    in.keywords = keywords;
    QFETCH(QString, fileType);
    in.fileTypeText = fileType;
    // Each option letter in the row switches on one flag; a letter that is absent leaves its flag
    // false.
    in.httpLinks = options.contains(u'H');
    in.ftpLinks = options.contains(u'F');
    in.nntpLinks = options.contains(u'N');
    in.advanced = options.contains(u'A');
    in.newsServer = QStringLiteral("news.test");
    bool needsSingleType = true; // the call must set it either way
    QTEST(SearchQuery::BuildServerQuery(Kind(kind), in, &needsSingleType), "address");
    QTEST(needsSingleType, "needsSingleType");
}

void tst_SearchQuery::engineAddress_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QString>("address");
    QTest::newRow("plus encoded, blank kept")
        << "http://e.test/s?q=|+mp3" << "a b" << "http://e.test/s?q=a b%2Bmp3";
    QTest::newRow("plus in keywords sent as typed")
        << "http://e.test/s?q=|" << "a+b" << "http://e.test/s?q=a+b";
    // Every '|' in the template is replaced, in the path as well as in the query.
    QTest::newRow("every marker") << "https://e.test/|/x?q=|" << "k" << "https://e.test/k/x?q=k";
    QTest::newRow("no marker") << "http://e.test/list" << "k" << "http://e.test/list";
}

void tst_SearchQuery::engineAddress()
{
    QFETCH(QString, templateText);
    QFETCH(QString, keywords);
    QTEST(SearchQuery::engineAddress(templateText, keywords), "address");
}

void tst_SearchQuery::shouldRemember_data()
{
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("remember");
    const QStringList history {"Big Band Music", "jazz"};
    // Text held case-insensitively inside an entry, or equal to one, is not remembered; a longer
    // text is, even if it starts with an entry.
    QTest::newRow("contained in another case") << history << "BAND MUS" << false;
    QTest::newRow("equal") << history << "jazz" << false;
    QTest::newRow("new") << history << "blues" << true;
    QTest::newRow("longer than an entry") << history << "jazz age" << true;
    QTest::newRow("empty history") << QStringList {} << "x" << true;
}

void tst_SearchQuery::shouldRemember()
{
    QFETCH(QStringList, history);
    QFETCH(QString, text);
    QTEST(SearchQuery::shouldRemember(history, text), "remember");
}

QTEST_GUILESS_MAIN(tst_SearchQuery)
#include "tst_searchquery.moc"
