/*
 * Tests a buffer that collects bytes with append and hands out complete lines with takeLine, which
 * gives nothing until a line end has arrived. A line ends at LF, a CR just before that LF is
 * removed, and the bytes are read as UTF-8, or else as one character per byte. pendingBytes counts
 * the bytes held for an unfinished line. Lines longer than kMaxLineBytes are thrown away and
 * counted by droppedLines, and clear forgets a half line.
 */
#include "usenet/LineBuffer.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Drains every line already complete, stopping at the first empty optional.
QStringList takeAll(LineBuffer &buffer)
{
    QStringList lines;
    while (const std::optional<QString> line = buffer.takeLine())
        lines << *line;
    return lines;
}

// Nothing marks the end of the input here, so an unfinished last line stays pending instead of
// being returned.
QStringList feedAll(LineBuffer &buffer, const QList<QByteArray> &pieces)
{
    QStringList lines;
    for (const QByteArray &piece : pieces) {
        buffer.append(piece);
        lines += takeAll(buffer);
    }
    return lines;
}

} // namespace

class tst_LineBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void everySplitGivesTheSameLines();
    void overLongLineIsDroppedWithoutBeingKept();
    void longestLineIsKept();
    void manySmallPiecesOfALongLineStayLinear();
    void clearForgetsAHalfLine();
};

void tst_LineBuffer::lines_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("lines");
    // pending is what pendingBytes must report after all pieces: 10 for 'unfinished', and 2 for
    // 'a' plus its waiting CR.
    QTest::addColumn<qsizetype>("pending");

    QTest::newRow("CR LF lines in one piece")
        << QList<QByteArray> { "a b\r\nc d\r\n" } << QStringList { "a b", "c d" } << qsizetype(0);
    QTest::newRow("split inside a line") << QList<QByteArray> { "a b\r\nc", " d\r\n" }
                                         << QStringList { "a b", "c d" } << qsizetype(0);
    QTest::newRow("split between CR and LF") << QList<QByteArray> { "a b\r", "\nc d\r\n" }
                                             << QStringList { "a b", "c d" } << qsizetype(0);
    QTest::newRow("piece ends exactly at a line end")
        << QList<QByteArray> { "a\r\n", "b\r\n" } << QStringList { "a", "b" } << qsizetype(0);
    QTest::newRow("bare LF ends a line too")
        << QList<QByteArray> { "a\nb\r\n" } << QStringList { "a", "b" } << qsizetype(0);
    // Only a CR right before an LF is removed; one inside a line is kept as text.
    QTest::newRow("a CR inside a line stays")
        << QList<QByteArray> { "a\rb\r\n" } << QStringList { u"a\rb"_s } << qsizetype(0);
    QTest::newRow("empty lines are lines")
        << QList<QByteArray> { "\r\n\r\nx\r\n" } << QStringList { "", "", "x" } << qsizetype(0);
    QTest::newRow("a last line without its end waits")
        << QList<QByteArray> { "a\r\nunfinished" } << QStringList { "a" } << qsizetype(10);
    QTest::newRow("a trailing CR waits for its LF")
        << QList<QByteArray> { "a\r" } << QStringList {} << qsizetype(2);
    // A UTF-8 character split across pieces must come out as one character, so decoding waits for
    // the whole line.
    QTest::newRow("UTF-8 character split between pieces") << QList<QByteArray> { "caf\xc3",
        "\xa9\r\n" } << QStringList { u"caf\u00e9"_s } << qsizetype(0);
    QTest::newRow("not UTF-8: byte for byte")
        << QList<QByteArray> { "caf\xe9\r\n" } << QStringList { u"caf\u00e9"_s } << qsizetype(0);
    QTest::newRow("empty pieces change nothing")
        << QList<QByteArray> { "", "a", "", "\r\n", "" } << QStringList { "a" } << qsizetype(0);
    QTest::newRow("nothing") << QList<QByteArray> {} << QStringList {} << qsizetype(0);
}

void tst_LineBuffer::lines()
{
    QFETCH(QList<QByteArray>, pieces);
    LineBuffer buffer;
    QTEST(feedAll(buffer, pieces), "lines");
    QTEST(buffer.pendingBytes(), "pending");
    QCOMPARE(buffer.droppedLines(), 0);
}

void tst_LineBuffer::everySplitGivesTheSameLines()
{
    // The text mixes CR LF and bare LF ends, an empty line and a two-byte UTF-8 character, so the
    // cuts fall in all those places.
    const QByteArray text = "200 ok\r\nalt.binaries.x 1 2 y\r\n\r\nna\xc3\xafve\nlast\r\n.\r\n";
    const QStringList expected { "200 ok", "alt.binaries.x 1 2 y", "", u"na\u00efve"_s, "last",
        "." };

    // Two cut points give three pieces, empty ones included; every pair must give the same six
    // lines and leave nothing pending.
    for (qsizetype first = 0; first <= text.size(); ++first) {
        for (qsizetype second = first; second <= text.size(); ++second) {
            LineBuffer buffer;
            const QList<QByteArray> pieces { text.left(first), text.mid(first, second - first),
                text.mid(second) };
            QCOMPARE(feedAll(buffer, pieces), expected);
            QCOMPARE(buffer.pendingBytes(), 0);
        }
    }

    LineBuffer byteByByte;
    QList<QByteArray> bytes;
    for (const char c : text)
        bytes << QByteArray(1, c);
    QCOMPARE(feedAll(byteByByte, bytes), expected);
}

void tst_LineBuffer::overLongLineIsDroppedWithoutBeingKept()
{
    LineBuffer buffer;
    const QByteArray chunk(64 * 1024, 'x');
    buffer.append("before\r\n");
    QCOMPARE(takeAll(buffer), QStringList { "before" });

    qsizetype mostPending = 0;
    // More than three times the limit arrives as one line with no end. takeLine must give nothing,
    // and pendingBytes must never exceed the limit plus one chunk, so bytes past the limit are not
    // held.
    for (qsizetype sent = 0; sent <= LineBuffer::kMaxLineBytes * 3; sent += chunk.size()) {
        buffer.append(chunk);
        QVERIFY(takeAll(buffer).isEmpty());
        mostPending = std::max(mostPending, buffer.pendingBytes());
    }
    QVERIFY2(mostPending <= LineBuffer::kMaxLineBytes + chunk.size(),
        qPrintable(QString::number(mostPending)));

    // The line end throws away the rest of the long line, its tail included, and counts it once;
    // 'after' comes out as the next line.
    buffer.append("tail of it\r\nafter\r\n");
    QCOMPARE(takeAll(buffer), QStringList { "after" });
    QCOMPARE(buffer.droppedLines(), 1);

    // A line that is too long but arrives with its end in one piece goes the same way.
    buffer.append(QByteArray(LineBuffer::kMaxLineBytes + 1, 'y') + "\r\nnext\r\n");
    QCOMPARE(takeAll(buffer), QStringList { "next" });
    QCOMPARE(buffer.droppedLines(), 2);
}

void tst_LineBuffer::longestLineIsKept()
{
    LineBuffer buffer;
    // A line of exactly kMaxLineBytes, split over two appends, is kept whole, while the line one
    // byte longer above is dropped, so the limit is inclusive.
    const QByteArray longest(LineBuffer::kMaxLineBytes, 'z');
    buffer.append(longest.left(1000));
    buffer.append(longest.mid(1000) + "\r\n");
    const QStringList lines = takeAll(buffer);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].size(), LineBuffer::kMaxLineBytes);
    QCOMPARE(buffer.droppedLines(), 0);
}

void tst_LineBuffer::manySmallPiecesOfALongLineStayLinear()
{
    // 100,000 pieces of a 1,000,000-byte line: searching the whole line again for each
    // piece would read 50 GB; resuming where the last search stopped reads 1 MB.
    LineBuffer buffer;
    const QByteArray piece(10, 'w');
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 100'000; ++i) {
        buffer.append(piece);
        QVERIFY(!buffer.takeLine());
    }
    buffer.append("\r\n");
    const std::optional<QString> line = buffer.takeLine();
    QVERIFY(line);
    QCOMPARE(line->size(), 1'000'000);
    // The clock covers all 100,001 appends and takeLine calls.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void tst_LineBuffer::clearForgetsAHalfLine()
{
    LineBuffer buffer;
    buffer.append("half of a li");
    buffer.clear();
    buffer.append("ne\r\nwhole\r\n");
    // The half line is gone, so 'ne' comes out as a line of its own.
    QCOMPARE(takeAll(buffer), (QStringList { "ne", "whole" }));
}

// No application object is needed.
QTEST_APPLESS_MAIN(tst_LineBuffer)
#include "tst_linebuffer.moc"
