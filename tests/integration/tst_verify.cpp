// Verification of a result list against the real local HTTP server and vsftpd.
#include "RecordingShell.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "verify/VerifyController.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kMark = QString(QChar(ItemList::kMarkCharacter));

// A result list standing in for the window's, with lstHTML running parallel to it.
struct Rig
{
    Rig()
    {
        live.email = u"verify@example.org"_s;
        live.connections = 10;
        live.ftpFindSitesG = 1;
        live.ftpFindSitesB = 0;
        live.ftpFindSitesP = 0;
    }

    void add(const QString &text, const QString &link)
    {
        tree.insertItem(-1, text, link);
        html.appendItem(u"html of "_s + text);
    }

    void verify()
    {
        VerifyController controller(
            VerifyController::Parts {shell, live, tree, html, sites, temp.path()});
        controller.setTickInterval(100); // 10 ticks of silence = 1 s
        controller.VerifyResults();
    }

    // The row whose text (mark and suffix aside) starts with `name`, or -1.
    int row(const QString &name) const
    {
        for (int index = 0; index < tree.count(); ++index)
            if (ItemList::withoutColourMark(tree.text(index)).startsWith(name))
                return index;
        return -1;
    }
    QString text(const QString &name) const { return tree.text(row(name)); }
    int mark(const QString &name) const { return ItemList::colourMark(text(name)); }

    bool aligned() const
    {
        if (tree.count() != html.count())
            return false;
        for (int index = 0; index < tree.count(); ++index) {
            const QString name = ItemList::withoutColourMark(tree.text(index)).toString();
            if (!html.text(index).startsWith(u"html of "_s + name.section(u"   *("_s, 0, 0)))
                return false;
        }
        return true;
    }

    QStringList siteTexts() const
    {
        QStringList all;
        for (int index = 0; index < sites.count(); ++index)
            all.append(sites.text(index));
        return all;
    }

    RecordingShell shell;
    LiveSettings live;
    ItemList tree, html, sites;
    QTemporaryDir temp;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Takes the busy server's one place for as long as it lives.
struct BusyHolder
{
    // The place may still be taken by the end of an earlier session for a moment: a "421"
    // greeting means try again.
    explicit BusyHolder(quint16 port)
    {
        for (int attempt = 0; attempt < 50 && !held; ++attempt) {
            socket.abort();
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(5000) && socket.waitForReadyRead(5000))
                held = socket.readAll().startsWith("220");
            if (!held)
                QTest::qWait(100);
        }
    }
    QTcpSocket socket;
    bool held = false;
};

} // namespace

class tst_Verify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void httpLinks();
    void ftpLinks();
    void oneCheckPerHost();
    void savedSites_data();
    void savedSites();
    void stopDuringHttpPhase();
    void badLinks();

private:
    QString http(const QString &path) const { return m_servers.httpUrl(path); }
    QString ftp(const QString &path, const char *portKey = "FTP_PORT") const
    {
        return u"ftp://127.0.0.1:%1%2"_s.arg(m_servers.port(portKey)).arg(path);
    }

    TestServers m_servers;
};

void tst_Verify::initTestCase()
{
    m_servers = TestServers::fromEnvironment({"HTTP_PORT", "HTTP_ROOT", "FTP_PORT", "FTP_BUSY_PORT",
        "FTP_LOCAL_PORT", "FTP_USER", "FTP_PASSWORD", "SILENT_PORT", "REFUSED_PORT"});
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
    const QString root = m_servers.httpRoot() + u"/verify/"_s;
    writeFile(root + u"good10k.bin"_s, QByteArray(10 * 1024, 'x'));
    writeFile(root + u"good1_5k.bin"_s, QByteArray(1536, 'y'));
    writeFile(root + u"empty.bin"_s, QByteArray());
    writeFile(root + u"notfound.txt"_s, "Sorry, that file was Not Found here.\n");
    writeFile(root + u"endless.bin"_s, QByteArray(8 * 1024 * 1024, 'z'));
}

void tst_Verify::httpLinks()
{
    Rig rig;
    rig.add(u"good10k.bin"_s, http(u"/verify/good10k.bin"_s));
    rig.add(u"missing.bin"_s, http(u"/verify/missing.bin"_s));
    rig.add(u"good1_5k.bin"_s, http(u"/verify/good1_5k.bin"_s));
    rig.add(u"notfound.txt"_s, http(u"/verify/notfound.txt"_s));
    rig.add(u"empty.bin"_s, http(u"/verify/empty.bin"_s));
    rig.add(u"silent.mp3"_s, m_servers.url("SILENT_PORT", u"/silent.mp3"_s));
    rig.add(u"refused.mp3"_s, m_servers.url("REFUSED_PORT", u"/refused.mp3"_s));
    rig.add(u"news.mp3"_s, u"nntp://<id@x>/alt.test/news.mp3"_s);
    rig.tree.setText(0, kMark + u"2good10k.bin"_s); // a marked row turns good all the same

    rig.verify();

    QCOMPARE(rig.text(u"good10k.bin"_s), kMark + u"3good10k.bin   *(10k)"_s);
    QCOMPARE(rig.text(u"good1_5k.bin"_s), kMark + u"3good1_5k.bin   *(1.5k)"_s);
    // An empty file sends no block: nothing is learned and the row stays as it was.
    QCOMPARE(rig.text(u"empty.bin"_s), u"empty.bin"_s);
    QCOMPARE(rig.text(u"news.mp3"_s), u"news.mp3"_s);
    for (const QString &gone : {u"missing.bin"_s, u"notfound.txt"_s, u"silent.mp3"_s, u"refused.mp3"_s})
        QVERIFY2(rig.row(gone) < 0, qPrintable(gone));
    QCOMPARE(rig.tree.count(), 4);
    QVERIFY(rig.aligned());
    QCOMPARE(rig.shell.status, u"Done"_s);
    QVERIFY(!rig.shell.searchRunning);
    QVERIFY(!rig.shell.busy);
    QVERIFY(!rig.shell.verifying);
    QCOMPARE(rig.shell.verifyRuns, 1);
    QVERIFY(rig.shell.statusHistory.contains(u"Verifying Files, Please Wait..."_s));
}

void tst_Verify::ftpLinks()
{
    Rig rig;
    BusyHolder holder(m_servers.port("FTP_BUSY_PORT"));
    QVERIFY(holder.held);
    const QString user = m_servers.value("FTP_USER");
    const QString password = m_servers.value("FTP_PASSWORD");
    rig.add(u"a.mp3"_s, ftp(u"/pub/music/a.mp3"_s));
    rig.add(u"gone.mp3"_s, ftp(u"/pub/music/gone.mp3"_s));
    rig.add(u"busy.mp3"_s, ftp(u"/pub/music/a.mp3"_s, "FTP_BUSY_PORT"));
    rig.add(u"refused.mp3"_s,
        u"ftp://%1:wrong@127.0.0.1:%2/pub/music/b.mp3"_s.arg(user).arg(m_servers.port("FTP_PORT")));
    rig.add(u"user.mp3"_s, u"ftp://%1:%2@127.0.0.1:%3/pub/music/b.mp3"_s.arg(user.toUpper(),
        password.toUpper()).arg(m_servers.port("FTP_PORT")));
    // "%64" stands for "@" in some stored links.
    rig.add(u"encoded.mp3"_s, u"ftp://"_s + user + u':' + password + u"%64127.0.0.1:"_s
            + QString::number(m_servers.port("FTP_PORT")) + u"/pub/music/b.mp3"_s);
    // The server's name is "ftp song #4 100% café.mp3": the check asks for it decoded.
    rig.add(u"escaped.mp3"_s, ftp(u"/pub/songs/ftp%20song%20%234%20100%25%20caf%C3%A9.mp3"_s));
    // A local user not shut in: the path starts from the login folder (FTP_HOME).
    rig.add(u"home.mp3"_s, u"ftp://%1:%2@127.0.0.1:%3/music/a.mp3"_s.arg(user, password)
            .arg(m_servers.port("FTP_LOCAL_PORT")));

    rig.verify();

    QCOMPARE(rig.text(u"a.mp3"_s), kMark + u"3a.mp3   *(10k)"_s);
    QCOMPARE(rig.mark(u"gone.mp3"_s), 4);
    QCOMPARE(rig.mark(u"busy.mp3"_s), 1);
    QVERIFY(rig.row(u"refused.mp3"_s) < 0);
    QCOMPARE(rig.text(u"user.mp3"_s), kMark + u"3user.mp3   *(1.5k)"_s);
    QCOMPARE(rig.text(u"encoded.mp3"_s), kMark + u"3encoded.mp3   *(1.5k)"_s);
    QCOMPARE(rig.text(u"escaped.mp3"_s), kMark + u"3escaped.mp3   *(1.5k)"_s);
    QCOMPARE(rig.text(u"home.mp3"_s), kMark + u"3home.mp3   *(10k)"_s);
    QVERIFY(rig.aligned());
    QCOMPARE(rig.shell.status, u"Done"_s);
    // Only green sites are saved by default; the temporary files of the checks are gone.
    QVERIFY(!rig.siteTexts().isEmpty());
    for (const QString &site : rig.siteTexts())
        QVERIFY2(site.startsWith(kMark + u"3ftp://"_s), qPrintable(site));
    QCOMPARE(QDir(rig.temp.path()).entryList(QDir::Files), QStringList());
}

void tst_Verify::oneCheckPerHost()
{
    // The busy server takes one client at a time: two links on it both come out green only
    // when their checks do not overlap.
    Rig rig;
    rig.add(u"first.mp3"_s, ftp(u"/pub/music/a.mp3"_s, "FTP_BUSY_PORT"));
    rig.add(u"second.mp3"_s, ftp(u"/pub/music/b.mp3"_s, "FTP_BUSY_PORT"));
    rig.add(u"third.mp3"_s, ftp(u"/small.txt"_s, "FTP_BUSY_PORT"));

    rig.verify();

    QCOMPARE(rig.mark(u"first.mp3"_s), 3);
    QCOMPARE(rig.mark(u"second.mp3"_s), 3);
    QCOMPARE(rig.mark(u"third.mp3"_s), 3);
}

void tst_Verify::savedSites_data()
{
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("p");
    QTest::addColumn<QStringList>("marks"); // the digits of the saved entries, in order

    QTest::newRow("none") << 0 << 0 << 0 << QStringList();
    QTest::newRow("green only (the default)") << 1 << 0 << 0 << QStringList {u"3"_s};
    QTest::newRow("blue only") << 0 << 1 << 0 << QStringList {u"1"_s};
    QTest::newRow("purple only") << 0 << 0 << 1 << QStringList {u"4"_s};
    QTest::newRow("green and blue") << 1 << 1 << 0 << QStringList {u"3"_s, u"1"_s};
    QTest::newRow("green and purple") << 1 << 0 << 1 << QStringList {u"3"_s, u"4"_s};
    QTest::newRow("blue and purple") << 0 << 1 << 1 << QStringList {u"4"_s, u"1"_s};
    QTest::newRow("all three") << 1 << 1 << 1 << QStringList {u"3"_s, u"4"_s, u"1"_s};
}

void tst_Verify::savedSites()
{
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, p);
    QFETCH(QStringList, marks);

    Rig rig;
    rig.live.ftpFindSitesG = g;
    rig.live.ftpFindSitesB = b;
    rig.live.ftpFindSitesP = p;
    BusyHolder holder(m_servers.port("FTP_BUSY_PORT"));
    QVERIFY(holder.held);
    // Three hosts as far as the sites go (the site keeps the port), checked one by one.
    rig.add(u"good.mp3"_s, ftp(u"/pub/music/a.mp3"_s));
    rig.add(u"gone.mp3"_s, u"ftp://127.0.0.1:%1/pub/music/gone.mp3"_s.arg(m_servers.port("FTP_NAT_PORT")));
    rig.add(u"busy.mp3"_s, ftp(u"/pub/music/a.mp3"_s, "FTP_BUSY_PORT"));

    rig.verify();

    QStringList digits;
    for (const QString &site : rig.siteTexts()) {
        digits.append(QString::number(ItemList::colourMark(site)));
        QVERIFY(site.mid(2).startsWith(u"ftp://127.0.0.1:"_s));
        QVERIFY(!site.mid(2).contains(u"/pub"_s));
    }
    QVERIFY2(digits == marks, qPrintable(rig.siteTexts().join(u' ') + u" | "_s
        + rig.tree.text(0) + u" "_s + rig.tree.text(1) + u" "_s + rig.tree.text(2)));
}

void tst_Verify::stopDuringHttpPhase()
{
    Rig rig;
    rig.add(u"good10k.bin"_s, http(u"/verify/good10k.bin"_s));
    rig.add(u"missing.bin"_s, http(u"/verify/missing.bin"_s));
    rig.add(u"silent.mp3"_s, m_servers.url("SILENT_PORT", u"/silent.mp3"_s));
    rig.add(u"a.mp3"_s, ftp(u"/pub/music/a.mp3"_s));
    // Stop once the quick links are decided, while the silent one still waits.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, &stop, [&] {
        if (ItemList::colourMark(rig.tree.text(0)) == 3
            && ItemList::colourMark(rig.tree.text(1)) == 2 && rig.shell.searchRunning)
            rig.shell.cancelFlag = true;
    });
    stop.start(20);

    rig.verify();

    QCOMPARE(rig.shell.status, u"Verify Cancelled"_s);
    QVERIFY(rig.row(u"missing.bin"_s) < 0);
    QCOMPARE(rig.mark(u"good10k.bin"_s), 3);
    QCOMPARE(rig.text(u"silent.mp3"_s), u"silent.mp3"_s);
    // No FTP check ran.
    QCOMPARE(rig.text(u"a.mp3"_s), u"a.mp3"_s);
    QVERIFY(rig.siteTexts().isEmpty());
    QVERIFY(rig.aligned());
    QVERIFY(!rig.shell.searchRunning);
}

void tst_Verify::badLinks()
{
    Rig rig;
    rig.add(u"bare http"_s, u"http://"_s);
    rig.add(u"bare ftp"_s, u"ftp://"_s);
    rig.add(u"long http"_s, http(u"/"_s + QString(10000, u'a')));
    rig.add(u"long ftp"_s, ftp(u"/"_s + QString(10000, u'b')));
    rig.add(u"blanks"_s, http(u"/verify/no such file.mp3"_s));
    rig.add(u"control"_s, ftp(u"/pub/a\r\nDELE x.mp3"_s));
    // Decoded, the escapes would end the command: the check must not send it.
    rig.add(u"escaped control"_s, ftp(u"/pub/a%0D%0ADELE%20x.mp3"_s));
    rig.add(u"endless"_s, http(u"/slow/verify/endless.bin?chunk=65536&interval=10"_s));

    rig.verify();

    // Everything bad is gone; the endless server sent a first block of a file: good.
    QStringList left;
    for (int index = 0; index < rig.tree.count(); ++index)
        left.append(rig.tree.text(index));
    QVERIFY2(left.size() == 1, qPrintable(left.join(u" | "_s)));
    QCOMPARE(rig.mark(u"endless"_s), 3);
    QVERIFY(rig.aligned());
    QCOMPARE(rig.shell.status, u"Done"_s);
}

QTEST_GUILESS_MAIN(tst_Verify)
#include "tst_verify.moc"
