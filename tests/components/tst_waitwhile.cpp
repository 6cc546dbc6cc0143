/*
 * Tests waitWhile, which runs the event loop while a condition holds. It returns true once the
 * condition stops holding, or false once the flag behind an optional cancel pointer is set.
 * QTimer::singleShot timers change the condition or the flag during the wait, so each case shows
 * which of the two ends it and that events are handled meanwhile. The cases also bound how often
 * the condition is asked, and check that a null cancel pointer is ignored, that socket traffic
 * moves during a wait and that waits can nest.
 */
#include "components/waitWhile.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

class tst_WaitWhile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsOnCondition_data();
    void endsOnCondition();
    void endsOnCancel();
    void withoutCancelFlagIgnoresIt();
    void runsSocketEvents();
    void nestedWaitsBothEnd();
};

void tst_WaitWhile::endsOnCondition_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("alreadyDone");
    QTest::newRow("condition false from the start") << 0 << true;
    QTest::newRow("condition turned false by a zero timer") << 0 << false;
    QTest::newRow("condition turned false by a later timer") << 80 << false;
}

void tst_WaitWhile::endsOnCondition()
{
    QFETCH(int, delayMs);
    QFETCH(bool, alreadyDone);
    bool waiting = !alreadyDone;
    bool cancel = false;
    int checks = 0;
    QTimer::singleShot(delayMs, this, [&] { waiting = false; });
    QVERIFY(waitWhile([&] { ++checks; return waiting; }, &cancel));
    QVERIFY(!waiting);
    QVERIFY(checks >= 1);
    // The loop blocks between events instead of polling the condition.
    QVERIFY2(checks < 50, qPrintable(QString::number(checks)));
}

void tst_WaitWhile::endsOnCancel()
{
    bool cancel = false;
    QTimer::singleShot(30, this, [&] { cancel = true; });
    // The condition never turns false, so only the cancel timer can end this wait, and the wait
    // then returns false.
    QVERIFY(!waitWhile([] { return true; }, &cancel));
    QVERIFY(cancel);

    // A cancel flag that is already set ends the wait before the condition is asked.
    bool asked = false;
    QVERIFY(!waitWhile([&] { asked = true; return true; }, &cancel));
    QVERIFY(!asked);
}

void tst_WaitWhile::withoutCancelFlagIgnoresIt()
{
    bool cancel = false;
    bool waiting = true;
    QTimer::singleShot(10, this, [&] { cancel = true; });
    QTimer::singleShot(60, this, [&] { waiting = false; });
    // With a null cancel pointer, the flag set at 10 ms is never looked at, so only the condition
    // turning false at 60 ms ends the wait, which returns true.
    QVERIFY(waitWhile([&] { return waiting; }, nullptr));
    QVERIFY(cancel);
    QVERIFY(!waiting);
}

void tst_WaitWhile::runsSocketEvents()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    bool cancel = false;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    // Connect, accept and the read below all progress only through the events that each wait
    // processes.
    QVERIFY(waitWhile([&] { return client.state() != QAbstractSocket::ConnectedState; }, &cancel));
    QVERIFY(waitWhile([&] { return !server.hasPendingConnections(); }, &cancel));
    QTcpSocket *peer = server.nextPendingConnection();
    QVERIFY(peer);
    peer->write("hello");
    QVERIFY(waitWhile([&] { return client.bytesAvailable() < 5; }, &cancel));
    QCOMPARE(client.readAll(), QByteArray("hello"));
}

void tst_WaitWhile::nestedWaitsBothEnd()
{
    // A handler that waits inside an outer wait (as a Stop or an event handler does)
    // must not keep the outer wait from seeing its own condition afterwards.
    bool cancel = false;
    bool outer = true;
    bool inner = true;
    bool innerEnded = false;
    // The timer's handler starts an inner wait, and outer turns false only after that inner wait
    // has returned.
    QTimer::singleShot(10, this, [&] {
        QTimer::singleShot(30, this, [&] { inner = false; });
        innerEnded = waitWhile([&] { return inner; }, &cancel);
        outer = false;
    });
    QVERIFY(waitWhile([&] { return outer; }, &cancel));
    QVERIFY(innerEnded);
}

QTEST_GUILESS_MAIN(tst_WaitWhile)
#include "tst_waitwhile.moc"
