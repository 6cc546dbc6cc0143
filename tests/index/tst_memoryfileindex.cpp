// The search server's copy of the files in memory answers every file query exactly as the
// SQLite store does, on a generated index large enough for every way it walks: rare
// keywords (sorted rows, cursors), common ones (their own bitmaps), keywords inside many
// words, keywords with separators, short keywords, more than 1,000 hits (stored order) and
// fewer (ranked), types, link kinds and pages. The hand-made cases of the store's own
// behaviour run against the copy in tst_indexstore.
#include "BenchRandom.h"
#include "index/IndexStore.h"
#include "index/MemoryFileIndex.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFiles = 20000;
constexpr int kWords = 300;

// Pronounceable words; a few with a letter outside ASCII, some short enough to sit inside
// longer ones.
QStringList vocabulary(BenchRng &rng)
{
    static const char16_t *const syllables[] = {u"ba", u"ka", u"lo", u"mi", u"nu", u"re",
                                                u"so", u"ti", u"vé", u"zu", u"da", u"gü"};
    QStringList words;
    while (words.size() < kWords) {
        QString word;
        const int count = 2 + rng.below(3);
        for (int i = 0; i < count; ++i)
            word += QString::fromUtf16(syllables[rng.below(12)]);
        if (!words.contains(word))
            words << word;
    }
    return words;
}

// Zipf-like: a few words are in many names.
int drawRank(BenchRng &rng)
{
    return std::min(kWords - 1, int(std::pow(double(kWords), rng.unit())) - 1);
}

struct Kind
{
    const char *extension;
    const char *code;
};
const Kind kKinds[] = {{".mp3", "MP3"}, {".mp3", "MP3"}, {".wav", "WAV"}, {".avi", "AVI"},
                       {".mpg", "MPEG"}, {".mid", "MID"}};

QStringList names(const QVector<FileHit> &hits)
{
    QStringList out;
    for (const FileHit &hit : hits)
        out << hit.name + u" | "_s + hit.address + u" | "_s + hit.siteTitle;
    return out;
}

// The answer as the server writes it on a page: pieces of the copy's own texts.
QStringList names(const std::vector<FileHitText> &hits)
{
    const auto text = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    };
    QStringList out;
    for (const FileHitText &hit : hits)
        out << text(hit.name) + u" | "_s + text(hit.addressHead) + text(hit.addressTail)
                + u" | "_s + *hit.siteTitle;
    return out;
}

} // namespace

class tst_MemoryFileIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answersAsTheStore_data();
    void answersAsTheStore();
    void declinesFolderQueries();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<IndexStore> m_store;
    std::unique_ptr<IndexReader> m_reader;
    std::shared_ptr<const MemoryFileIndex> m_copy;
    QStringList m_words;
    QStringList m_names;
};

void tst_MemoryFileIndex::initTestCase()
{
    QString error;
    m_store = IndexStore::open(m_dir.filePath(u"index.db"_s), &error);
    QVERIFY2(m_store, qPrintable(error));
    BenchRng rng{2026};
    m_words = vocabulary(rng);
    const QStringList sites{u"http://a.example/"_s, u"ftp://b.example/"_s, u"https://c.example/"_s};
    for (const QString &site : sites)
        QVERIFY2(m_store->upsertSite({site, u"Site "_s + site.mid(site.indexOf(u"//") + 2, 1),
                                      site.startsWith(u"ftp") ? SiteKind::Ftp : SiteKind::Http},
                                     &error),
                 qPrintable(error));
    // Three days and three check outcomes, so ranking has tiers and days to keep apart.
    const QDateTime day = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    static const char *const separators[] = {" ", " ", " ", "-", "_", "."};
    for (int batch = 0; batch < 20; ++batch) {
        QVector<FileRecord> files;
        const QString site = sites[batch % 3];
        for (int i = 0; i < kFiles / 20; ++i) {
            const Kind &kind = kKinds[rng.below(6)];
            FileRecord file;
            file.siteAddress = site;
            file.folder = u"/f%1/"_s.arg(batch);
            QString name = m_words[drawRank(rng)];
            for (int w = 0; w < 1 + rng.below(3); ++w)
                name += QLatin1String(separators[rng.below(6)]) + m_words[drawRank(rng)];
            if (rng.below(4) == 0)
                name[0] = name[0].toUpper();
            name += u' ' + QString::number(batch * 1000 + i) + QLatin1String(kind.extension);
            file.name = name;
            m_names << name;
            file.address = site + file.folder.mid(1) + name;
            file.extension = QString::fromLatin1(kind.extension).toUpper();
            file.typeCode = QLatin1String(kind.code);
            file.size = 1000 + i;
            file.lastCheck = CheckOutcome(rng.below(3));
            files << file;
        }
        QVERIFY2(m_store->upsertFiles(files, day.addDays(batch % 3), &error), qPrintable(error));
    }
    m_reader = m_store->reader(&error);
    QVERIFY2(m_reader, qPrintable(error));
    MemoryFileIndexBuilder builder;
    QVERIFY2(m_reader->readLiveFiles(builder, &error), qPrintable(error));
    m_copy = builder.finish();
    QCOMPARE(m_copy->fileCount(), qint64(kFiles));
}

void tst_MemoryFileIndex::answersAsTheStore_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<int>("types");  // FileQuery::Types
    QTest::addColumn<int>("filter"); // LinkFilter
    QTest::addColumn<int>("offset");

    const QStringList &words = m_words; // initTestCase has run
    const auto word = [&](BenchRng &r) { return words[drawRank(r)]; };
    BenchRng draw{11};
    for (int i = 0; i < 300; ++i) {
        QStringList keywords;
        const int count = 1 + draw.below(2) + (draw.below(5) == 0 ? 1 : 0);
        for (int k = 0; k < count; ++k) {
            const QString w = word(draw);
            switch (draw.below(8)) {
            case 0: // a piece of a word: inside many words
                keywords << w.mid(draw.below(2), 3 + draw.below(2));
                break;
            case 1: // short: only the names' text can tell
                keywords << w.left(2);
                break;
            case 2: { // across a separator, as a name has it
                const QString &name = m_names[draw.below(int(m_names.size()))];
                const qsizetype at = name.indexOf(u'-');
                keywords << (at > 3 ? name.mid(at - 3, 6) : w);
                break;
            }
            case 3:
                keywords << w.toUpper();
                break;
            case 4:
                keywords << QString::number(draw.below(20) * 1000 + draw.below(40));
                break;
            default:
                keywords << w;
            }
        }
        QTest::addRow("%d: %s", i, qPrintable(keywords.join(u' ')))
            << keywords << draw.below(4) << draw.below(3) << (draw.below(4) == 0 ? 51 : 0);
    }
    QTest::newRow("the commonest word: more than 1,000 hits")
        << QStringList{words[0]} << int(FileQuery::Types::All) << 0 << 0;
    QTest::newRow("the two commonest, second page")
        << QStringList{words[0], words[1]} << int(FileQuery::Types::All) << 0 << 51;
    QTest::newRow("no such word") << QStringList{u"qqqq"_s} << 0 << 0 << 0;
    QTest::newRow("extension only") << QStringList{u".mid"_s} << int(FileQuery::Types::All) << 0 << 0;
}

void tst_MemoryFileIndex::answersAsTheStore()
{
    QFETCH(QStringList, keywords);
    QFETCH(int, types);
    QFETCH(int, filter);
    QFETCH(int, offset);
    FileQuery query;
    query.keywords = keywords;
    query.types = FileQuery::Types(types);
    query.typeCode = u"MP3"_s;
    query.filter = LinkFilter(filter);
    query.offset = offset;
    query.limit = 51;
    QVector<FileHit> fromStore;
    QVector<FileHit> fromMemory;
    QString error;
    QVERIFY2(m_reader->findFiles(query, fromStore, &error), qPrintable(error));
    QVERIFY(m_copy->findFiles(query, fromMemory));
    QCOMPARE(names(fromMemory), names(fromStore));
    std::vector<FileHitText> texts;
    QVERIFY(m_copy->findFiles(query, texts));
    QCOMPARE(names(texts), names(fromStore));
}

void tst_MemoryFileIndex::declinesFolderQueries()
{
    FileQuery query;
    query.keywords = {m_words[0]};
    query.matchFolders = true;
    QVector<FileHit> hits{FileHit{}};
    QVERIFY(!m_copy->findFiles(query, hits));
    QVERIFY(hits.isEmpty());
}

QTEST_GUILESS_MAIN(tst_MemoryFileIndex)
#include "tst_memoryfileindex.moc"
