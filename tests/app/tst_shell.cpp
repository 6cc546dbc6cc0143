/*
 * Checks a recording shell's seconds counter, which each tickSeconds call raises by one from zero
 * and which wraps so that the tick after 32765 reads 0, then checks that resetSeconds clears it.
 * Also checks that cancelFlag and errorFlag start cleared.
 */
#include "app/Shell.h"
#include "RecordingShell.h"

#include <QTest>


class tst_Shell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondsCounter_data();
    void secondsCounter();
    void sharedValuesStartClear();
};

void tst_Shell::secondsCounter_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("expected");
    QTest::newRow("starts at zero") << 0 << 0;
    QTest::newRow("one tick") << 1 << 1;
    QTest::newRow("last value before the wrap") << 32765 << 32765;
    QTest::newRow("tick after 32765 reads 0") << 32766 << 0;
    // 32768 ticks is two past the wrap, so the counter reads 2.
    QTest::newRow("counts on after the wrap") << 32768 << 2;
}

void tst_Shell::secondsCounter()
{
    QFETCH(int, ticks);
    RecordingShell shell;
    for (int i = 0; i < ticks; ++i)
        shell.tickSeconds();
    QTEST(shell.seconds(), "expected");
    shell.resetSeconds();
    QCOMPARE(shell.seconds(), 0);
}

void tst_Shell::sharedValuesStartClear()
{
    RecordingShell shell;
    QCOMPARE(shell.cancelFlag, false);
    QCOMPARE(shell.errorFlag, 0);
}

QTEST_GUILESS_MAIN(tst_Shell)
#include "tst_shell.moc"
