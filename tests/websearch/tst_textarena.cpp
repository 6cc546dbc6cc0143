#include "websearch/TextArena.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_TextArena : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsComeBackAcrossBlocks();
    void clearKeepsTheBlocks();
};

void tst_TextArena::textsComeBackAcrossBlocks()
{
    // Enough texts for several blocks, with one longer than a block in the middle and an
    // empty one right after it: each must come back as it went in, however the blocks fell.
    TextArena arena;
    QStringList added;
    const auto add = [&](const QString &text) {
        QCOMPARE(arena.add(text), int(added.size()));
        added << text;
    };
    for (int i = 0; i < 3000; ++i) {
        add(u"http://www.m%1.example.com/mp3/Song_%2.mp3"_s.arg(i % 97).arg(i));
        if (i == 1500) {
            add(QString(TextArena::kBlockUnits + 5, u'x'));
            add(QString());
            add(u"Ж€ after the long one"_s);
        }
    }
    QCOMPARE(arena.count(), added.size());
    for (int id = 0; id < int(added.size()); ++id)
        QCOMPARE(arena.at(id), QStringView(added[id]));
    arena.clear();
    QCOMPARE(arena.count(), 0);
    QCOMPARE(arena.add(u"again"_s), 0);
    QCOMPARE(arena.at(0), u"again");
}

void tst_TextArena::clearKeepsTheBlocks()
{
    // A second search fills the memory of the first: the same blocks in the same order, so
    // it touches no fresh page. A text longer than a block does not end the block in use.
    TextArena arena;
    const QString text = u"http://www.m1.example.com/mp3/Song_1.mp3"_s;
    const QString longText(TextArena::kBlockUnits + 1, u'y');
    std::vector<const char16_t *> starts;
    for (int search = 0; search < 2; ++search) {
        arena.clear();
        QCOMPARE(arena.add(text), 0);
        QCOMPARE(arena.add(longText), 1);
        QCOMPARE(arena.add(text), 2);
        QCOMPARE(arena.at(2).utf16(), arena.at(0).utf16() + text.size());
        for (int i = 3; i < 5000; ++i)
            QCOMPARE(arena.add(text), i);
        QCOMPARE(arena.at(1), QStringView(longText));
        QCOMPARE(arena.at(4999), QStringView(text));
        for (const int id : {0, 2000, 4999}) {
            if (search == 0)
                starts.push_back(arena.at(id).utf16());
            else
                QCOMPARE(arena.at(id).utf16(), starts[size_t(id == 0 ? 0 : id == 2000 ? 1 : 2)]);
        }
    }
}

QTEST_GUILESS_MAIN(tst_TextArena)
#include "tst_textarena.moc"
