// The keyword rules on their own: which keywords reach the trigram index and in what form,
// which become LIKE patterns, and when a query matches nothing. (What the stores then find is
// in tst_indexstore.)
#include "index/KeywordMatch.h"

#include <QTest>

// Data-driven tests of KeywordMatch: each `_data` slot fills a table of rows and its partner slot
// runs once per row, fetching the columns by name.
class KeywordMatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data();
    void split();
    void ftsQuery_data();
    void ftsQuery();
    void likePattern_data();
    void likePattern();
    void relevance_data();
    void relevance();
};

// Each row gives typed keywords and the two lists `fromKeywords` must produce, plus whether the
// whole query must match nothing; the rows show that a keyword of three or more characters becomes
// a long term and one of one or two characters a short term.
void KeywordMatchTest::split_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("longTerms");
    QTest::addColumn<QStringList>("shortTerms");
    QTest::addColumn<bool>("nothing");
    QTest::newRow("long and short") << QStringList{"song", "ab"} << QStringList{"song"}
                                    << QStringList{"ab"} << false;
    QTest::newRow("trimmed, blanks dropped") << QStringList{" song ", "", "\t"}
                                             << QStringList{"song"} << QStringList{} << false;
    // Repeats are found without regard to case and the first spelling is kept, so "Song" survives
    // rather than "song".
    QTest::newRow("repeats in any case") << QStringList{"Song", "SONG", "song"}
                                         << QStringList{"Song"} << QStringList{} << false;
    // Containment is also checked without regard to case and removes short keywords too: "so" and
    // "son" are inside "Songs" and vanish, while "x" is inside no other keyword and stays short.
    QTest::newRow("contained in a longer one") << QStringList{"so", "son", "Songs", "x"}
                                               << QStringList{"Songs"} << QStringList{"x"} << false;
    // Length is counted in characters, not UTF-16 units: "a", the emoji and "b" are four units but
    // three characters, so the keyword is long.
    QTest::newRow("three characters, not units") << QStringList{QStringLiteral("a\U0001F600b")}
                                                 << QStringList{QStringLiteral("a\U0001F600b")}
                                                 << QStringList{} << false;
    // Two emoji take four UTF-16 units but are two characters, so the keyword stays short.
    QTest::newRow("two characters in four units")
        << QStringList{QStringLiteral("\U0001F600\U0001F601")} << QStringList{}
        << QStringList{QStringLiteral("\U0001F600\U0001F601")} << false;
    // Fixed-width, zero-padded names such as "w007x" are all the same length and distinct, so no
    // keyword is inside another and containment leaves all kMaxKeywords in place.
    QStringList atCap;
    for (int i = 0; i < KeywordMatch::kMaxKeywords; ++i)
        atCap.append(QStringLiteral("w%1x").arg(i, 3, 10, QLatin1Char('0')));
    QTest::newRow("at the cap") << atCap << atCap << QStringList{} << false;
    // One keyword over the cap does not drop the extra keyword; it voids the whole query and
    // empties both lists.
    QTest::newRow("over the cap") << (atCap + QStringList{"one more"}) << QStringList{}
                                  << QStringList{} << true;
    QTest::newRow("longest keyword") << QStringList{QString(KeywordMatch::kMaxKeywordLength, u'a')}
                                     << QStringList{QString(KeywordMatch::kMaxKeywordLength, u'a')}
                                     << QStringList{} << false;
    // A single overlong keyword voids the query even though "ok" on its own would be valid.
    QTest::newRow("too long") << QStringList{"ok", QString(KeywordMatch::kMaxKeywordLength + 1, u'a')}
                              << QStringList{} << QStringList{} << true;
    // A NUL character inside any keyword also voids the whole query.
    QTest::newRow("NUL") << QStringList{"song", QStringLiteral("a") + QChar(0) + "b"}
                         << QStringList{} << QStringList{} << true;
    // No keywords at all is not the same as matching nothing: the flag stays false and both lists
    // are empty.
    QTest::newRow("nothing typed") << QStringList{} << QStringList{} << QStringList{} << false;
}

void KeywordMatchTest::split()
{
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, longTerms);
    QFETCH(QStringList, shortTerms);
    QFETCH(bool, nothing);
    const KeywordMatch match = KeywordMatch::fromKeywords(keywords);
    QCOMPARE(match.matchesNothing, nothing);
    QCOMPARE(match.longTerms, longTerms);
    QCOMPARE(match.shortTerms, shortTerms);
}

// Without the folder, each long term is restricted to the name column with "name : "; with it, the
// bare quoted strings search every column; several terms are joined with AND.
void KeywordMatchTest::ftsQuery_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one word, name only") << QStringList{"song"} << false << R"(name : "song")";
    QTest::newRow("one word, with folder") << QStringList{"song"} << true << R"("song")";
    QTest::newRow("all must match") << QStringList{"rock", "song"} << false
                                    << R"(name : "rock" AND name : "song")";
    // A double quote inside a keyword is doubled, so the keyword stays one quoted string.
    QTest::newRow("quotes doubled") << QStringList{R"(say "hi")"} << true << R"("say ""hi""")";
    // Every keyword is quoted whole, so FTS syntax such as NEAR, a leading minus, a trailing star,
    // a column prefix or OR is taken as plain text.
    QTest::newRow("operators stay inside the string")
        << QStringList{"NEAR(a b)", "-x*", "name:y", "^z OR"} << true
        << R"x("NEAR(a b)" AND "-x*" AND "name:y" AND "^z OR")x";
    // Short keywords are left out of the FTS query and are matched by LIKE patterns instead.
    QTest::newRow("short keywords are not in it") << QStringList{"ab", "song"} << false
                                                  << R"(name : "song")";
}

void KeywordMatchTest::ftsQuery()
{
    QFETCH(QStringList, keywords);
    QFETCH(bool, withFolder);
    QFETCH(QString, expected);
    QCOMPARE(KeywordMatch::fromKeywords(keywords).ftsQuery(withFolder), expected);
}

// The term is wrapped in % on both sides; %, _ and the backslash itself get a backslash in front,
// while a single quote passes through unchanged.
void KeywordMatchTest::likePattern_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "ab" << "%ab%";
    QTest::newRow("percent") << "%" << R"(%\%%)";
    QTest::newRow("underscore") << "a_" << R"(%a\_%)";
    QTest::newRow("backslash") << R"(\)" << R"(%\\%)";
    QTest::newRow("quote is plain") << "'" << "%'%";
}

void KeywordMatchTest::likePattern()
{
    QFETCH(QString, term);
    QFETCH(QString, expected);
    QCOMPARE(KeywordMatch::likePattern(term), expected);
}

// Each row needs `better` to score strictly above `worse` for the same keywords and folder.
void KeywordMatchTest::relevance_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("better");
    QTest::addColumn<QString>("worse");
    QTest::addColumn<QString>("folder"); // given to both, or none
    QTest::newRow("shorter name") << QStringList{"song"} << "song.mp3"
                                  << "a much longer name around the song.mp3" << QString();
    QTest::newRow("more occurrences") << QStringList{"la"} << "la la la.mp3" << "la da da.mp3"
                                      << QString();
    QTest::newRow("any case") << QStringList{"SONG"} << "Song.mp3" << "other.mp3" << QString();
    QTest::newRow("more keywords found") << QStringList{"rock", "song"} << "rock song.mp3"
                                         << "rock tune.mp3" << QString();
    QTest::newRow("folder counts when given") << QStringList{"rock"} << "rock.mp3" << "tune.mp3"
                                              << "/rock/";
}

void KeywordMatchTest::relevance()
{
    QFETCH(QStringList, keywords);
    QFETCH(QString, better);
    QFETCH(QString, worse);
    QFETCH(QString, folder);
    const KeywordMatch match = KeywordMatch::fromKeywords(keywords);
    // On failure the message prints both scores, for example "0.5 vs 0.5".
    QVERIFY2(match.relevance(better, folder) > match.relevance(worse, folder),
             qPrintable(QStringLiteral("%1 vs %2").arg(match.relevance(better, folder))
                            .arg(match.relevance(worse, folder))));
    // A name containing none of the keywords scores exactly zero when no folder is given.
    QCOMPARE(match.relevance(QStringLiteral("nothing here.mp3")), 0.0);
}

QTEST_GUILESS_MAIN(KeywordMatchTest)
#include "tst_keywordmatch.moc"
