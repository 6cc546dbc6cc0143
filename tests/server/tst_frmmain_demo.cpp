// The first run as a new user meets it: the real program, its maker's host being the real
// search server (in this process, on a free loopback port) whose index holds only its own
// demo folder. "demo" with "*Audio Files" lists every demo tone, verification marks them
// all good, and a double-click downloads one byte for byte.
#include "AppHarness.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "index/IndexStore.h"
#include "searchserver/DemoDirectory.h"
#include "server/CrawlJob.h"
#include "server/HttpListener.h"
#include "server/SearchService.h"
#include "ui/ItemListView.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

class tst_frmMainDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppHarness::clearPendingExit(); }
    void demoSearchVerifiesAndDownloads();
};

void tst_frmMainDemo::demoSearchVerifiesAndDownloads()
{
    QTemporaryDir dir;
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(dir.filePath(u"index.db"_s), &error);
    QVERIFY2(store, qPrintable(error));
    // The discovery answer names the server's own address, known once it listens.
    std::atomic<SearchService *> service = nullptr;
    HttpListener listener({}, [&service](const HttpListener::Request &request, int worker) {
        return service.load()->handle(request, worker);
    });
    QVERIFY2(listener.start(&error), qPrintable(error));
    const QString host = u"127.0.0.1:"_s + QString::number(listener.port());
    SearchService::Config config;
    config.publicHost = host;
    SearchService realService(*store, config);
    service = &realService;

    CrawlSettings crawl;
    crawl.requestsPerSecond = 50;
    CrawlJob job(*store, crawl);
    QCOMPARE(job.run({ QUrl(u"http://"_s + host + u"/demo/"_s) }), 0);

    AppHarness h;
    h.config().makerHost = host;
    h.store().write(Settings::Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    frmMain &main = *h.app().mainWindow();
    h.app().live().autoVerify = 1;
    auto *box = main.findChild<QComboBox *>(u"comboSearch"_s);
    QCOMPARE(main.findChild<QComboBox *>(u"comboFT"_s)->currentText(), u"*Audio Files"_s);

    box->setEditText(u"demo"_s);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);

    ItemList &tree = main.lstTree();
    QStringList names;
    for (int i = 0; i < tree.count(); ++i) {
        QCOMPARE(ItemList::colourMark(tree.text(i)), 3); // verified good
        names << QUrl(tree.tag(i)).fileName();
        QCOMPARE(main.lstHTML().tag(i), u"http://"_s + host + u"/demo/"_s);
    }
    QStringList expected;
    for (const DemoDirectory::DemoFile &file : DemoDirectory::files())
        expected << file.name;
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    QVERIFY(!main.isBusy());

    ItemListView *view = main.findChild<ItemListView *>(u"lstTree"_s);
    const QPoint row = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);

    const QString name = QUrl(tree.tag(0)).fileName();
    QTRY_COMPARE(main.lstFiles().count(), 1);
    QString folder = h.app().live().destDir;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QFile downloaded(folder + name);
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    const DemoDirectory::DemoFile *demo = DemoDirectory::find(name);
    QVERIFY(demo);
    QCOMPARE(downloaded.readAll(), DemoDirectory::content(*demo));
    QVERIFY(!main.downloading());
    listener.stop();
}

QTEST_MAIN(tst_frmMainDemo)
#include "tst_frmmain_demo.moc"
