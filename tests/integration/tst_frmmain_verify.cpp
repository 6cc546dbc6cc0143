// A file search with "Auto Verify after Search" on, through the real program: the maker's
// server (played by the scripted peer) names links on the real local HTTP server, and the
// search ends with them verified.
#include "AppHarness.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

class tst_frmMainVerify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row and clears the exit that AppHarness left pending, so the next row's
    // harness starts without it.
    void cleanup() { AppHarness::clearPendingExit(); }
    void searchEndsVerified_data();
    void searchEndsVerified();
};

void tst_frmMainVerify::searchEndsVerified_data()
{
    QTest::addColumn<bool>("autoVerify");
    QTest::newRow("auto verify on") << true;
    QTest::newRow("auto verify off") << false;
}

void tst_frmMainVerify::searchEndsVerified()
{
    QFETCH(bool, autoVerify);
    const TestServers servers = TestServers::fromEnvironment({"HTTP_PORT", "HTTP_ROOT"});
    QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
    // A real 2048-byte file backs the good link, so it passes the check and is later listed with
    // its size shown as (2k).
    QFile song(servers.httpRoot() + u"/song_good.mp3"_s);
    QVERIFY(song.open(QIODevice::WriteOnly));
    song.write(QByteArray(2048, 's'));
    song.close();

    AppHarness h;
    const QByteArray good = servers.httpUrl(u"/song_good.mp3"_s).toLatin1();
    const QByteArray missing = servers.httpUrl(u"/gone_song.mp3"_s).toLatin1();
    // The maker's reply is the host line, then two anchors whose href and text each pair a value
    // with a site using "~~~". The first points at the file written above; the second names a path
    // that was never created.
    h.maker().setReply(ScriptedHttpPeer::reply(h.maker().host().toLatin1() + "<br>\r\n<a href=\""
        + good + "~~~http://site.test/\">song_good.mp3~~~Good Site</a>\r\n<a href=\"" + missing
        + "~~~http://gone.test/\">gone_song.mp3~~~Gone Site</a>\r\n"));
    h.store().write(Settings::Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    frmMain &main = *h.app().mainWindow();
    // The row's switch goes into the live settings once the window exists, before any search
    // starts.
    h.app().live().autoVerify = autoVerify ? 1 : 0;
    auto *label = main.findChild<QLabel *>(u"lblV"_s);
    auto *download = main.findChild<QToolBar *>(u"Toolbar1"_s)->findChild<QAction *>(u"Toolbar1_5"_s);
    auto *status = main.findChild<QLabel *>(u"statBar_1"_s);

    // What the window looks like while the links are checked, and what a download
    // request gets then.
    bool sawVerifying = false;
    bool downloadOffMeanwhile = false;
    QString refusal;
    QTimer watch;
    // Polls every 5 ms and acts only the first time lblV shows. At that moment it records whether
    // Download is off while the window is busy, asks to download everything, and keeps the status
    // text that request produced.
    QObject::connect(&watch, &QTimer::timeout, &main, [&] {
        if (!label->isVisible() || sawVerifying)
            return;
        sawVerifying = true;
        downloadOffMeanwhile = !download->isEnabled() && main.isBusy();
        main.lstTree().selectAll();
        main.findChild<QAction *>(u"mnuDownloadSelected"_s)->trigger();
        refusal = status->text();
    });
    watch.start(5);

    auto *box = main.findChild<QComboBox *>(u"comboSearch"_s);
    box->setEditText(u"song"_s);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);

    const ItemList &tree = main.lstTree();
    // With auto verify off, the label never shows and both links stay listed; colourMark gives -1
    // for each, meaning neither carries a mark.
    if (!autoVerify) {
        QVERIFY(!sawVerifying);
        QCOMPARE(tree.count(), 2);
        QCOMPARE(ItemList::colourMark(tree.text(0)), -1);
        QCOMPARE(ItemList::colourMark(tree.text(1)), -1);
        return;
    }
    QVERIFY(sawVerifying);
    QVERIFY(downloadOffMeanwhile);
    QCOMPARE(refusal, u"Please Stop Verify Before Downloading."_s);
    // With auto verify on, only the reachable link is left. Its text is ItemList's mark character,
    // then "3", then the name and the (2k) size of the 2048-byte file.
    QCOMPARE(tree.count(), 1);
    QCOMPARE(tree.text(0), QString(QChar(ItemList::kMarkCharacter)) + u"3song_good.mp3   *(2k)"_s);
    // Only the good site's name remains in the HTML list.
    QCOMPARE(main.lstHTML().count(), 1);
    QCOMPARE(main.lstHTML().text(0), u"Good Site"_s);
    // After the check the window is back to rest: the status reads Done, the label is hidden, and
    // no search or download is running.
    QCOMPARE(status->text(), u"Done"_s);
    QVERIFY(!label->isVisible());
    QVERIFY(!main.isBusy());
    QVERIFY(!main.searchRunning);
    QVERIFY(!main.downloading());
}

QTEST_MAIN(tst_frmMainVerify)
#include "tst_frmmain_verify.moc"
