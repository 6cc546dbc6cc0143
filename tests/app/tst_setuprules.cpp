/*
 * Table-driven tests for SetupRules, the input rules behind the setup dialog. They cover how the
 * connection count is corrected when its field loses focus and how it is read when saving, which
 * port and email texts are accepted, how toggling a search engine flips its number and picture and
 * may affect usenet settings, and how typed engine fields are stripped of control and separator
 * characters. Every rule is a static function, so no application object is created.
 */
#include "app/SetupRules.h"
#include "websearch/EngineList.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_SetupRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectionsOnLeave_data();
    void connectionsOnLeave();
    void connectionsOnSave_data();
    void connectionsOnSave();
    void portText_data();
    void portText();
    void email_data();
    void email();
    void toggle_data();
    void toggle();
    void engineField_data();
    void engineField();
};

void tst_SetupRules::connectionsOnLeave_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("count");
    // Any text that does not round to 1..10 is replaced by "10" with count 10; text that does
    // stays as typed.
    QTest::newRow("too many") << u"25"_s << u"10"_s << 10;
    QTest::newRow("zero") << u"0"_s << u"10"_s << 10;
    QTest::newRow("letters") << u"abc"_s << u"10"_s << 10;
    QTest::newRow("rounds to zero") << u"0.4"_s << u"10"_s << 10;
    QTest::newRow("negative") << u"-3"_s << u"10"_s << 10;
    QTest::newRow("empty") << QString() << u"10"_s << 10;
    QTest::newRow("in range stays") << u"3"_s << u"3"_s << 3;
    QTest::newRow("lowest") << u"1"_s << u"1"_s << 1;
    QTest::newRow("highest") << u"10"_s << u"10"_s << 10;
    QTest::newRow("just above") << u"11"_s << u"10"_s << 10;
    // The count is the typed value rounded, so 2.6 gives 3, while the shown text keeps "2.6".
    QTest::newRow("fraction rounds up, text kept") << u"2.6"_s << u"2.6"_s << 3;
    // Rounding goes half to even, so 0.5 becomes 0 and falls out of range, while 1.5 becomes 2.
    QTest::newRow("half goes to even: 0.5 is 0") << u"0.5"_s << u"10"_s << 10;
    QTest::newRow("half goes to even: 1.5 is 2") << u"1.5"_s << u"1.5"_s << 2;
    QTest::newRow("10.4 rounds into range") << u"10.4"_s << u"10.4"_s << 10;
    // The range test is applied after rounding: 10.4 gives 10 and is kept, while 10.6 gives 11 and
    // is reset.
    QTest::newRow("10.6 rounds out of range") << u"10.6"_s << u"10"_s << 10;
    QTest::newRow("huge") << u"1e300"_s << u"10"_s << 10;
}

void tst_SetupRules::connectionsOnLeave()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, count);
    const SetupRules::Connections rule = SetupRules::connectionsOnLeave(typed);
    QCOMPARE(rule.text, shown);
    QCOMPARE(rule.count, count);
}

void tst_SetupRules::connectionsOnSave_data()
{
    QTest::addColumn<QString>("typed");
    // Unlike the on-leave rule, saving accepts only text that converts to a whole number once
    // surrounding spaces are trimmed.
    QTest::addColumn<int>("count"); // -1: no value, the live count stays
    QTest::newRow("whole") << u"4"_s << 4;
    QTest::newRow("spaces") << u" 7 "_s << 7;
    QTest::newRow("fraction does not convert") << u"2.6"_s << -1;
    QTest::newRow("letters") << u"abc"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void tst_SetupRules::connectionsOnSave()
{
    QFETCH(QString, typed);
    QFETCH(int, count);
    // value_or(-1) turns an empty optional into -1, matching the row's marker for no value.
    QCOMPARE(SetupRules::connectionsOnSave(typed).value_or(-1), count);
}

void tst_SetupRules::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << u"8080"_s << true << 8080;
    // Empty text is accepted, and its value is 0.
    QTest::newRow("empty") << QString() << true << 0;
    QTest::newRow("letter") << u"80a"_s << false << 0;
    QTest::newRow("minus") << u"-1"_s << false << 0;
    // Eleven digits pass the text check, but a value that cannot be converted gives 0.
    QTest::newRow("too long for a number") << u"99999999999"_s << true << 0;
    QTest::newRow("space") << u"80 80"_s << false << 0;
    // Only ASCII digits count, so a Unicode decimal digit is rejected.
    QTest::newRow("Arabic-Indic digit") << u"\u0661"_s << false << 0;
    // isPortText rejects the padded text, while proxyPortValue still reads 3128 from it.
    QTest::newRow("spaces around are trimmed") << u" 3128 "_s << false << 3128;
}

void tst_SetupRules::portText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, value);
    QCOMPARE(SetupRules::isPortText(text), accepted);
    QCOMPARE(SetupRules::proxyPortValue(text), value);
}

void tst_SetupRules::email_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("address") << u"me@example.org"_s << true;
    // Acceptance rests only on an '@' being present, so a lone "@" passes and empty text fails.
    QTest::newRow("bare at") << u"@"_s << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("no at") << u"me.example.org"_s << false;
}

void tst_SetupRules::email()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(SetupRules::isAcceptableEmail(text), accepted);
}

void tst_SetupRules::toggle_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("notesShown");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("tickNntp");
    QTest::addColumn<bool>("notes");
    const QString usenet = u"Norvale Technologies USENET SEARCH"_s;
    // Number 0 turns into 1 (on) and 1 into 0; the expected picture is the checked one only when
    // the result is 1.
    QTest::newRow("on") << 0 << u"Lycos"_s << false << 1 << false << false;
    QTest::newRow("off") << 1 << u"Lycos"_s << false << 0 << false << false;
    QTest::newRow("usenet on: tick, no notes") << 0 << usenet << false << 1 << true << false;
    // Notes are requested only when a usenet engine is switched off and notesShown is still false.
    QTest::newRow("usenet off first time") << 1 << usenet << false << 0 << true << true;
    QTest::newRow("usenet off again") << 1 << usenet << true << 0 << true << false;
    // A name counts as usenet if it contains "usenet search" in any letter case, with exactly one
    // space between the words.
    QTest::newRow("any case") << 1 << u"my usenet search"_s << false << 0 << true << true;
    QTest::newRow("words apart do not count") << 1 << u"USENET  SEARCH"_s << false << 0 << false
                                              << false;
    // Any number other than 0 is treated like 1 and ends up as 0.
    QTest::newRow("other number counts as on") << 2 << u"Lycos"_s << false << 0 << false
                                               << false;
}

void tst_SetupRules::toggle()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(bool, notesShown);
    QFETCH(int, after);
    QFETCH(bool, tickNntp);
    QFETCH(bool, notes);
    const SetupRules::EngineToggle t = SetupRules::toggleEngine(number, name, notesShown);
    QCOMPARE(t.number, after);
    QCOMPARE(t.picture,
             after == 1 ? EngineList::kCheckedPicture : EngineList::kUncheckedPicture);
    QCOMPARE(t.tickNntp, tickNntp);
    QCOMPARE(t.showUsenetNotes, notes);
}

void tst_SetupRules::engineField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << u"Lycos"_s << u"Lycos"_s;
    QTest::newRow("CR LF") << u"Ly\r\ncos"_s << u"Lycos"_s;
    QTest::newRow("bare LF") << u"a\nb"_s << u"ab"_s;
    // CR, LF, tab, NUL, the C1 next-line character and the Unicode line and paragraph separators
    // are all removed.
    QTest::newRow("tab and NUL") << (u"a\tb"_s + QChar(0) + u"c"_s) << u"abc"_s;
    QTest::newRow("C1 next line") << u"a\u0085b"_s << u"ab"_s;
    QTest::newRow("line separator") << u"a\u2028b\u2029c"_s << u"abc"_s;
    // U+00FF is kept because its UTF-8 form is C3 BF, which does not contain the byte 0xFF.
    QTest::newRow("y diaeresis is a letter") << u"\u00ffber"_s << u"\u00ffber"_s;
    // Printable punctuation, including the '|' of a search template, passes through unchanged.
    QTest::newRow("template kept") << u"http://e.test/?q=|&x=1"_s << u"http://e.test/?q=|&x=1"_s;
}

void tst_SetupRules::engineField()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    const QString clean = SetupRules::engineField(typed);
    QCOMPARE(clean, kept);
    // Whatever was typed, the bytes written can neither end the line nor the field.
    const QByteArray bytes = clean.toUtf8();
    // A well-formed UTF-8 encoding never contains byte 0xFF, so only CR and LF could appear
    // through a bad character.
    QVERIFY(!bytes.contains('\r') && !bytes.contains('\n') && !bytes.contains('\xff'));
}

// QTEST_APPLESS_MAIN runs the tests with no QApplication at all.
QTEST_APPLESS_MAIN(tst_SetupRules)
#include "tst_setuprules.moc"
