#include "websearch/TextArena.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_TextArena : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsComeBackAcrossBlocks();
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

QTEST_GUILESS_MAIN(tst_TextArena)
#include "tst_textarena.moc"
