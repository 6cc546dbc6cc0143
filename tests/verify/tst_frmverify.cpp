// The verification engine's own rules, without a network: the pending list, the tick
// wait and the unload.
#include "RecordingShell.h"
#include "app/Settings.h"
#include "components/FtpClient.h"
#include "components/ItemList.h"
#include "verify/frmVerify.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The mark character as a one-character string; test rows put it in front of their text followed
// by a digit, and in the unload test the rows starting with the mark and "2" are the ones removed.
const QString kMark = QString(QChar(ItemList::kMarkCharacter));

// Holds the fakes the engine is built from; each engine in this file is made from a fresh rig, so
// no state crosses tests.
struct Rig
{
    Rig() { live.email = u"me@example.org"_s; }
    // Passes the rig's shell, settings and three lists to the engine, with an empty string as the
    // last part.
    frmVerify::Parts parts() { return {shell, live, tree, html, sites, QString()}; }
    // Keeps tree and html in step: each call appends one row to both, so row i in either list is
    // the same item, which the unload test relies on when it checks html after tree rows are
    // removed.
    void add(const QString &text, const QString &link)
    {
        tree.insertItem(-1, text, link);
        html.appendItem(u"html "_s + text);
    }
    RecordingShell shell;
    LiveSettings live;
    ItemList tree, html, sites;
};

} // namespace

class tst_frmVerify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadingClampsTheSlotsAndClearsStop_data();
    void loadingClampsTheSlotsAndClearsStop();
    void movetoTempTakesOneScheme();
    void waitTicks();
    void unloadRemovesRedRows_data();
    void unloadRemovesRedRows();
};

void tst_frmVerify::loadingClampsTheSlotsAndClearsStop_data()
{
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("slots");
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("zero is one") << 0 << 1;
    QTest::newRow("more than ten is ten") << 25 << 10;
}

// The constructor clamps the connection count into 1..10 (0 gives 1, 25 gives 10), clears the
// cancel flag and leaves both timers idle.
void tst_frmVerify::loadingClampsTheSlotsAndClearsStop()
{
    QFETCH(int, connections);
    QFETCH(int, slots);
    Rig rig;
    rig.live.connections = connections;
    // Set before construction so the check below shows the constructor, not the test, cleared it.
    rig.shell.cancelFlag = true;
    frmVerify engine(rig.parts());
    QCOMPARE(engine.slotCount(), slots);
    QVERIFY(!rig.shell.cancelFlag);
    // The last slot's client carries its slot number as its instance.
    QCOMPARE(engine.FTP1(slots).instance(), slots);
    QVERIFY(!engine.TimerVH().isActive());
    QVERIFY(!engine.TimerVF().isActive());
}

void tst_frmVerify::movetoTempTakesOneScheme()
{
    Rig rig;
    rig.add(u"a.mp3"_s, u"http://h.test/a.mp3"_s);
    rig.add(u"b.mp3"_s, u"FTP://user%64h.test/b.mp3"_s);
    rig.add(kMark + u"3c%64.mp3"_s, u"ftp://h.test/c.mp3"_s);
    rig.add(u"d.mp3"_s, u"nntp://<id>/alt.test/d.mp3"_s);
    rig.add(u"e.mp3"_s, u"Http://h.test/e.mp3"_s);
    frmVerify engine(rig.parts());

    engine.MovetoTemp(u"ftp://"_s);
    const ItemList &temp = engine.lstTemp();
    QCOMPARE(temp.count(), 2);
    QCOMPARE(temp.text(0), u"FTP://user@h.test/b.mp3"_s);
    QCOMPARE(temp.tag(1), kMark + u"3c@.mp3"_s);
    QCOMPARE(rig.shell.progressMaximum, qint64(3));
    QCOMPARE(rig.shell.progressValue, qint64(0));
    // The result list itself keeps its texts.
    QCOMPARE(rig.tree.tag(1), u"FTP://user%64h.test/b.mp3"_s);

    // Each call starts the temp list afresh: two http rows (a and e) replace the two ftp rows
    // rather than adding to them, and the copy keeps the link's own letter case.
    engine.MovetoTemp(u"HTTP://"_s);
    QCOMPARE(temp.count(), 2);
    QCOMPARE(temp.text(1), u"Http://h.test/e.mp3"_s);
}

void tst_frmVerify::waitTicks()
{
    Rig rig;
    frmVerify engine(rig.parts());

    // Two ticks of 500 ms have to pass after the call: more than 1 s, less than 2 s.
    QElapsedTimer clock;
    clock.start();
    engine.WaitTicks(2);
    QVERIFY2(clock.elapsed() >= 1000 && clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

    clock.restart();
    engine.WaitTicks(-1);
    QVERIFY(clock.elapsed() < 100);

    // Stop ends the wait.
    QTimer::singleShot(50, &engine, [&rig] { rig.shell.cancelFlag = true; });
    clock.restart();
    engine.WaitTicks(100);
    QVERIFY(clock.elapsed() < 1000);
}

void tst_frmVerify::unloadRemovesRedRows_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("finished") << false;
    QTest::newRow("stopped") << true;
}

// unload removes every row marked with "2" from tree and html alike, keeps plain and other marked
// rows, asks the tree to redraw, clears the status detail and writes "Verify Cancelled" only when
// stop was set.
void tst_frmVerify::unloadRemovesRedRows()
{
    QFETCH(bool, stopped);
    Rig rig;
    rig.add(kMark + u"2bad1.mp3"_s, u"http://h.test/1"_s);
    rig.add(kMark + u"3good.mp3   *(1.00k)"_s, u"http://h.test/2"_s);
    rig.add(kMark + u"2bad2.mp3"_s, u"http://h.test/3"_s);
    rig.add(u"plain.mp3"_s, u"http://h.test/4"_s);
    rig.add(kMark + u"4gone.mp3"_s, u"ftp://h.test/5"_s);
    rig.add(kMark + u"2bad3.mp3"_s, u"ftp://h.test/6"_s);
    rig.shell.setStatusDetail(u"something"_s);
    {
        frmVerify engine(rig.parts());
        // Set after construction, because the constructor clears the flag.
        rig.shell.cancelFlag = stopped;
        engine.unload();
        QVERIFY(rig.tree.redraw());
    }
    QCOMPARE(rig.tree.count(), 3);
    QCOMPARE(rig.html.count(), 3);
    QCOMPARE(rig.html.text(0), u"html "_s + kMark + u"3good.mp3   *(1.00k)"_s);
    QCOMPARE(rig.html.text(1), u"html plain.mp3"_s);
    QCOMPARE(rig.html.text(2), u"html "_s + kMark + u"4gone.mp3"_s);
    QCOMPARE(rig.shell.detail, QString());
    QCOMPARE(rig.shell.status, stopped ? u"Verify Cancelled"_s : QString());
}

QTEST_MAIN(tst_frmVerify)
#include "tst_frmverify.moc"
