// The compact text of list items: any QString comes back unchanged, and equality and
// containment agree with QString's own whichever way each side is stored, on the heap or
// in a pool.
#include "components/CompactText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_CompactText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void compare_data();
    void compare();
    void copiesAreIndependent();
    void pooledTexts();
    void rehomedTextsOutliveTheirOldPool();
};

void tst_CompactText::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << u"12345 Bench set 7 - \"file000007.mp3\" yEnc (01/10)"_s;
    QTest::newRow("Latin-1") << u"café \u00ff\u0080"_s;
    QTest::newRow("wide") << u"日本語 (1/2)"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u"x"_s;
    QTest::newRow("NUL inside") << QString(u"a\0b"_s);
    QTest::newRow("long") << QString(100000, u'z');
    // Short one-byte texts are kept in the pointer itself; one more character, or one
    // above U+00FF, takes a block.
    QTest::newRow("one character") << u"x"_s;
    QTest::newRow("None") << u"None"_s;
    QTest::newRow("longest kept inline") << QString(CompactText::kInlineSize, u'\u00e9');
    QTest::newRow("one past inline") << QString(CompactText::kInlineSize + 1, u'q');
    QTest::newRow("short but wide") << u"a日"_s;
    QTest::newRow("short with NUL") << QString(u"\0\0"_s);
}

void tst_CompactText::roundTrip()
{
    QFETCH(QString, text);
    CompactText::Pool pool;
    const bool narrow = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
    const CompactText forms[] = {CompactText(text), CompactText(text, pool)};
    for (const CompactText &compact : forms) {
        QCOMPARE(compact.toString(), text);
        QCOMPARE(compact.size(), text.size());
        QCOMPARE(compact.isEmpty(), text.isEmpty());
        QVERIFY(compact.equals(CompactText::Needle(text)));
        // The stored form, as a file writer reads it.
        QCOMPARE(compact.isNarrow(), narrow);
        if (narrow)
            QCOMPARE(QString::fromLatin1(compact.narrowBytes()), text);
        else
            QCOMPARE(compact.wideUnits().toString(), text);
    }
    if (narrow) {
        QCOMPARE(CompactText::fromLatin1(text.toLatin1()).toString(), text);
        QCOMPARE(CompactText::fromLatin1(text.toLatin1(), pool).toString(), text);
    }
}

void tst_CompactText::compare_data()
{
    QTest::addColumn<QString>("hay");
    QTest::addColumn<QString>("needle");

    const QString subject = u"123456 Bench set 9 - \"file000009.mp3\" yEnc (03/10)"_s;
    QTest::newRow("equal") << subject << subject;
    QTest::newRow("article number at the start") << subject << u"123456 "_s;
    QTest::newRow("part marker at the end") << subject << u"(03/10)"_s;
    QTest::newRow("one character") << subject << u"\""_s;
    QTest::newRow("one character absent") << subject << u"#"_s;
    QTest::newRow("absent") << subject << u"(04/10)"_s;
    QTest::newRow("needle longer than the text") << u"abc"_s << u"abcd"_s;
    QTest::newRow("empty needle") << subject << QString();
    QTest::newRow("both empty") << QString() << QString();
    QTest::newRow("empty text") << QString() << u"a"_s;
    // Past the first 16 and 8 positions tested at once, and at the very last position.
    QTest::newRow("after the first block") << QString(40, u'a') + u"needle"_s << u"needle"_s;
    QTest::newRow("first and last character match, middle not")
        << QString(40, u'a') + u"nXXXXe needle"_s << u"needle"_s;
    QTest::newRow("Latin-1 needle in wide text") << u"日本 café"_s << u"café"_s;
    QTest::newRow("wide needle in Latin-1 text") << u"cafe"_s << u"caf日"_s;
    QTest::newRow("wide in wide") << QString(20, u'x') + u"日本語"_s << u"本語"_s;
    QTest::newRow("wide prefix of wide text") << u"日本語 song"_s << u"日本"_s;
    QTest::newRow("same length, different storage") << u"abc"_s << u"ab日"_s;
    QTest::newRow("case matters") << u"Song.MP3"_s << u"song.mp3"_s;
    QTest::newRow("short text holds") << u"None"_s << u"on"_s;
    QTest::newRow("short text equal") << u"None"_s << u"None"_s;
    QTest::newRow("short text, longer needle") << u"None"_s << u"Nonesuch"_s;
    QTest::newRow("short text, wide needle") << u"caf"_s << u"日"_s;
    // A needle too long to narrow on the stack.
    QTest::newRow("long needle, held")
        << QString(300, u'k') + u"café"_s + QString(300, u'k') << QString(290, u'k') + u"caf"_s;
    QTest::newRow("long needle, absent")
        << QString(700, u'k') << QString(290, u'k') + u"x"_s;
}

void tst_CompactText::compare()
{
    QFETCH(QString, hay);
    QFETCH(QString, needle);
    CompactText::Pool pool;
    const CompactText forms[] = {CompactText(hay), CompactText(hay, pool)};
    const CompactText::Needle prepared(needle);
    for (const CompactText &compact : forms) {
        QCOMPARE(compact.equals(prepared), hay == needle);
        QCOMPARE(compact.equals(QStringView(needle)), hay == needle);
        QCOMPARE(compact.contains(prepared), needle.isEmpty() || hay.contains(needle));
        QCOMPARE(compact.contains(QStringView(needle)), needle.isEmpty() || hay.contains(needle));
        QCOMPARE(compact.startsWith(needle), hay.startsWith(needle));
    }
}

void tst_CompactText::copiesAreIndependent()
{
    CompactText a(u"first"_s);
    CompactText b(a);
    CompactText c;
    c = a;
    a = CompactText(u"changed"_s);
    QCOMPARE(b.toString(), u"first"_s);
    QCOMPARE(c.toString(), u"first"_s);
    CompactText moved(std::move(b));
    QCOMPARE(moved.toString(), u"first"_s);
    c = c; // self-assignment keeps the text
    QCOMPARE(c.toString(), u"first"_s);

    // The same between texts kept in the pointer and texts with a block of their own.
    CompactText shortText(u"None"_s);
    CompactText longText(u"a longer text"_s);
    CompactText copy(shortText);
    shortText = longText;
    QCOMPARE(copy.toString(), u"None"_s);
    QCOMPARE(shortText.toString(), u"a longer text"_s);
    longText = copy;
    QCOMPARE(longText.toString(), u"None"_s);
    QCOMPARE(shortText.toString(), u"a longer text"_s);
    std::swap(copy, shortText);
    QCOMPARE(copy.toString(), u"a longer text"_s);
    QCOMPARE(shortText.toString(), u"None"_s);
}

void tst_CompactText::pooledTexts()
{
    // Enough texts to fill several chunks; each pooled one counts its share of the pool,
    // and the shares add up to what the pool handed out.
    CompactText::Pool pool;
    std::vector<CompactText> texts;
    QStringList expected;
    qsizetype shares = 0;
    for (int i = 0; i < 5000; ++i) {
        expected << (i % 7 == 0 ? u"日本 %1"_s.arg(i) : u"http://a.test/song_%1.mp3"_s.arg(i));
        texts.emplace_back(expected.last(), pool);
        QVERIFY(texts.back().pooledBytes() > expected.last().size());
        shares += texts.back().pooledBytes();
    }
    QCOMPARE(shares, pool.bytesUsed());
    QVERIFY(pool.bytesHeld() > CompactText::Pool::kChunkSize);
    for (int i = 0; i < 5000; ++i)
        QCOMPARE(texts[size_t(i)].toString(), expected[i]);

    // Texts that need no block, or too large a one, stay out of the pool.
    const CompactText shortText(u"None"_s, pool);
    const CompactText hugeText(QString(CompactText::kLargestPooledBlock, u'h'), pool);
    QCOMPARE(shortText.pooledBytes(), 0);
    QCOMPARE(hugeText.pooledBytes(), 0);
    QCOMPARE(shares, pool.bytesUsed());

    // A copy lives on the heap: it outlasts the pool's reset and the reuse of its memory.
    const CompactText copy(texts[3]);
    CompactText assigned;
    assigned = texts[7];
    QCOMPARE(copy.pooledBytes(), 0);
    const qsizetype held = pool.bytesHeld();
    texts.clear(); // dropping pooled texts frees nothing
    pool.reset();
    QCOMPARE(pool.bytesUsed(), 0);
    QCOMPARE(pool.bytesHeld(), held);
    for (int i = 0; i < 3000; ++i)
        texts.emplace_back(QString(40, u'x'), pool);
    QCOMPARE(pool.bytesHeld(), held); // the kept chunks took them
    QCOMPARE(copy.toString(), expected[3]);
    QCOMPARE(assigned.toString(), expected[7]);
    QCOMPARE(hugeText.toString(), QString(CompactText::kLargestPooledBlock, u'h'));

    // A moved pool takes its texts along.
    CompactText::Pool moved(std::move(pool));
    QCOMPARE(moved.bytesHeld(), held);
    QCOMPARE(texts.front().toString(), QString(40, u'x'));
}

void tst_CompactText::rehomedTextsOutliveTheirOldPool()
{
    CompactText::Pool fresh;
    std::vector<CompactText> texts;
    QStringList expected;
    {
        CompactText::Pool old;
        for (int i = 0; i < 3000; ++i) {
            expected << u"wide 日 and narrow %1 %2"_s.arg(i).arg(QString(i % 50, u'z'));
            if (i % 3 == 0)
                expected.last() = u"café %1"_s.arg(i);
            texts.emplace_back(expected.last(), old);
        }
        texts.emplace_back(u"None"_s, old);
        expected << u"None"_s;
        texts.emplace_back(u"on the heap"_s);
        expected << u"on the heap"_s;
        for (CompactText &text : texts)
            text.rehome(fresh);
        // The old pool's memory is overwritten before it goes, so a text left in it would
        // read garbage (or be caught by a memory checker).
        old.reset();
        for (int i = 0; i < 3000; ++i)
            const CompactText overwrite(QString(60, u'#'), old);
    }
    for (size_t i = 0; i < texts.size(); ++i)
        QCOMPARE(texts[i].toString(), expected[qsizetype(i)]);
    qsizetype shares = 0;
    for (const CompactText &text : texts)
        shares += text.pooledBytes();
    QCOMPARE(shares, fresh.bytesUsed());
}

QTEST_GUILESS_MAIN(tst_CompactText)
#include "tst_compacttext.moc"
