/*
 * Tests ShortText's contains and upperAscii, helpers that work in eight-unit steps followed by a
 * shorter tail, as the comments below say. contains is checked on fixed cases and against
 * QString::contains over many random texts. upperAscii is checked for its result flag, for its
 * uppercase output, and for writing nothing beyond the text's length.
 */
#include "websearch/ShortText.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_ShortText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contains_data();
    void contains();
    void containsAgreesWithQtAtEveryLength();
    void upperAscii_data();
    void upperAscii();
};

void tst_ShortText::contains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("held");
    const QString link = u"http://www.m12.example.com/mp3/a12/Artist_12_-_Song_Title_99.mp3"_s;
    // An empty needle is found in any text, even an empty one.
    QTest::newRow("empty needle") << u"abc"_s << QString() << true;
    QTest::newRow("empty needle, empty text") << QString() << QString() << true;
    QTest::newRow("needle longer than the text") << u"ab"_s << u"abc"_s << false;
    QTest::newRow("equal") << link << link << true;
    QTest::newRow("at the start") << link << u"http://"_s << true;
    QTest::newRow("at the very end") << link << u"99.mp3"_s << true;
    QTest::newRow("one unit, last") << link << u"3"_s << true;
    QTest::newRow("one unit, absent") << link << u"Z"_s << false;
    QTest::newRow("two units") << link << u"_-"_s << true;
    // The needle's first and last units match the text, but its middle does not, so checking the
    // ends alone would give a wrong answer.
    QTest::newRow("ends match, middle differs") << link << u"Song_Tixle"_s << false;
    QTest::newRow("letter case counts") << link << u"SONG"_s << false;
    QTest::newRow("found after a near miss") << u"abcabdabce"_s << u"abce"_s << true;
    QTest::newRow("units above U+00FF") << u"Ж€x€Жy"_s << u"€Ж"_s << true;
    // U+0141 has the low byte 0x41, the code of 'A', so comparing only low bytes would wrongly
    // report a match.
    QTest::newRow("high byte is no match") << u"\u0141"_s << u"A"_s << false;
}

void tst_ShortText::contains()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QTEST(ShortText::contains(text, needle), "held");
}

void tst_ShortText::containsAgreesWithQtAtEveryLength()
{
    // Texts of every length up to 40 units over a small alphabet, so that matches start at
    // every position, inside and after the eight-unit steps, and near misses are common.
    QRandomGenerator random(6);
    const auto randomText = [&random](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + random.bounded(3));
        return text;
    };
    int held = 0;
    int asked = 0;
    for (int length = 0; length <= 40; ++length) {
        for (int i = 0; i < 60; ++i) {
            const QString text = randomText(length);
            // Needles are 1 to 6 units long, since the upper bound of bounded is exclusive.
            const QString needle = randomText(random.bounded(1, 7));
            QCOMPARE(ShortText::contains(text, needle), text.contains(needle));
            held += text.contains(needle) ? 1 : 0;
            ++asked;
        }
    }
    // Roughly half the pairs should match; a count outside a quarter to three quarters means the
    // data no longer tests both answers.
    QVERIFY(held > asked / 4 && held < asked * 3 / 4);
}

void tst_ShortText::upperAscii_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<bool>("ascii");
    QTest::newRow("empty") << QString() << QString() << true;
    QTest::newRow("short") << u"mp3"_s << u"MP3"_s << true;
    // '`' and '{' sit right beside 'a' and 'z'; '@' and '[' beside 'A' and 'Z'.
    QTest::newRow("neighbours of the letters, past eight units")
        << u"`az{@AZ[ http://Host.Test/Song.mp3?q=a&b=z"_s
        << u"`AZ{@AZ[ HTTP://HOST.TEST/SONG.MP3?Q=A&B=Z"_s << true;
    QTest::newRow("non-ASCII in the tail") << u"abcdefgh\u00e9"_s << QString() << false;
    QTest::newRow("non-ASCII in a step") << u"\u00e9abcdefgh"_s << QString() << false;
    QTest::newRow("U+0080 itself") << u"abc\u0080"_s << QString() << false;
}

void tst_ShortText::upperAscii()
{
    QFETCH(QString, text);
    QFETCH(bool, ascii);
    // One extra unit past the text, preset to '#', catches any write beyond the text's end.
    std::vector<char16_t> out(size_t(text.size()) + 1, u'#');
    QTEST(ShortText::upperAscii(text, out.data()), "ascii");
    QCOMPARE(out.back(), u'#'); // nothing written past the text
    // When the result is false, the output is not compared; only the flag and the sentinel are
    // checked.
    if (ascii) {
        QFETCH(QString, upper);
        QCOMPARE(QStringView(out.data(), text.size()), QStringView(upper));
    }
}

QTEST_GUILESS_MAIN(tst_ShortText)
#include "tst_shorttext.moc"
