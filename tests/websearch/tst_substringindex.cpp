/*
 * Tests SubstringIndex, which collects texts through add and answers anyContains, whether any
 * collected text holds a needle. Fixed rows cover exact, suffix, middle and short needles, letter
 * case and the empty cases. A random test compares every answer with a plain scan of the stored
 * list, with a clear() between rounds.
 */
#include "websearch/SubstringIndex.h"

#include <QRandomGenerator>
#include <QTest>

class tst_SubstringIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void agreesWithAScanOnRandomTexts();
};

void tst_SubstringIndex::answers_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("contained");
    const QStringList urls {"http://host.test/dir/song.mp3", "ftp://f.test/pub/x/track01.mp3"};
    QTest::newRow("equal") << urls << "http://host.test/dir/song.mp3" << true;
    QTest::newRow("suffix") << urls << "host.test/dir/song.mp3" << true;
    QTest::newRow("middle, long") << urls << "//f.test/pub/x/track" << true;
    QTest::newRow("short needle") << urls << "song" << true;
    QTest::newRow("letter case counts") << urls << "HTTP://host.test/dir/song.mp3" << false;
    QTest::newRow("longer than any") << urls << "http://host.test/dir/song.mp3x" << false;
    // An empty needle counts as contained only when at least one text is stored.
    QTest::newRow("empty needle, something stored") << urls << "" << true;
    QTest::newRow("empty needle, nothing stored") << QStringList {} << "" << false;
    QTest::newRow("nothing stored") << QStringList {} << "http://host.test/" << false;
}

void tst_SubstringIndex::answers()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, needle);
    SubstringIndex index;
    for (const QString &text : stored)
        index.add(text);
    QTEST(index.anyContains(needle), "contained");
}

void tst_SubstringIndex::agreesWithAScanOnRandomTexts()
{
    // A small alphabet makes containment common, so both answers are exercised.
    QRandomGenerator random(1234);
    const auto randomText = [&random](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + random.bounded(3));
        return text;
    };
    // The second round follows a clear(), as the next search does: the index keeps its
    // memory, and nothing of the first round may be found in it.
    SubstringIndex index;
    for (const int count : {300, 150}) {
        index.clear();
        QStringList stored;
        for (int i = 0; i < count; ++i) {
            // Stored texts are 1 to 39 units long and needles 1 to 29, since the top of bounded is
            // exclusive.
            stored << randomText(random.bounded(1, 40));
            index.add(stored.last());
        }
        int found = 0;
        for (int i = 0; i < 3000; ++i) {
            const QString needle = randomText(random.bounded(1, 30));
            // The expected answer comes from a linear scan with QString::contains over every
            // stored text.
            const bool expected = std::any_of(stored.cbegin(), stored.cend(),
                                              [&](const QString &t) { return t.contains(needle); });
            QCOMPARE(index.anyContains(needle), expected);
            found += expected ? 1 : 0;
        }
        // Between 100 and 2900 of the 3000 needles must be found so that both answers get checked;
        // on failure the count is printed.
        QVERIFY2(found > 100 && found < 2900, qPrintable(QString::number(found)));
    }
}

QTEST_GUILESS_MAIN(tst_SubstringIndex)
#include "tst_substringindex.moc"
