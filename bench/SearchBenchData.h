#pragma once

// The synthetic index and query mix of the search server's benchmarks (bench_search_server
// over HTTP, bench_memory_index in process), so both measure the same thing.
#include "BenchRandom.h"
#include "index/IndexStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace SearchBenchData {

using namespace Qt::StringLiterals;

inline constexpr int kVocabulary = 20000;
inline constexpr int kSites = 2000;
inline constexpr int kBatch = 1000;

using Rng = BenchRng;

// Made-up pronounceable words; drawn with Zipf-like frequencies (log-uniform rank), so a
// few words are in a large share of names, as in real file names.
inline QStringList vocabulary()
{
    static const char *consonants[] = {"b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z"};
    static const char *vowels[] = {"a", "e", "i", "o", "u"};
    QStringList words;
    QSet<QString> seen;
    Rng rng {42};
    while (words.size() < kVocabulary) {
        QString word;
        const int syllables = 2 + rng.below(3);
        for (int s = 0; s < syllables; ++s)
            word += QLatin1String(consonants[rng.below(14)]) + QLatin1String(vowels[rng.below(5)]);
        if (!seen.contains(word)) {
            seen.insert(word);
            words << word;
        }
    }
    return words;
}

inline int zipfRank(Rng &rng)
{
    return std::min(kVocabulary - 1, int(std::pow(double(kVocabulary), rng.unit())) - 1);
}

inline bool buildIndex(const QString &path, qint64 rows)
{
    QString error;
    std::unique_ptr<IndexStore> store = IndexStore::open(path, &error);
    if (!store) {
        std::fprintf(stderr, "index: %s\n", qPrintable(error));
        return false;
    }
    const QStringList words = vocabulary();
    struct Kind { const char *ext; const char *code; };
    static const Kind kinds[] = {{".mp3", "MP3"}, {".mp3", "MP3"}, {".mp3", "MP3"}, {".wav", "WAV"},
                                 {".avi", "AVI"}, {".mpg", "MPEG"}, {".mov", "MOV"}, {".mid", "MID"}};
    for (int s = 0; s < kSites; ++s) {
        SiteRecord site;
        site.address = u"http://site%1.test/"_s.arg(s);
        site.title = words[s % kVocabulary] + u" archive"_s;
        if (!store->upsertSite(site, &error))
            return false;
    }
    Rng rng {7};
    QElapsedTimer timer;
    timer.start();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (qint64 done = 0; done < rows;) {
        QVector<FileRecord> batch;
        const int site = rng.below(kSites);
        const QString folder = u"/music/"_s + words[zipfRank(rng)] + u'/';
        for (int i = 0; i < kBatch && done < rows; ++i, ++done) {
            const Kind &kind = kinds[rng.below(8)];
            FileRecord file;
            file.siteAddress = u"http://site%1.test/"_s.arg(site);
            file.folder = folder;
            file.name = words[zipfRank(rng)] + u' ' + words[zipfRank(rng)] + u' '
                + words[zipfRank(rng)] + u' ' + QString::number(done) + QLatin1String(kind.ext);
            file.address = file.siteAddress + folder.mid(1)
                + QString::fromLatin1(QUrl::toPercentEncoding(file.name));
            file.extension = QString::fromLatin1(kind.ext).toUpper();
            file.typeCode = QLatin1String(kind.code);
            file.size = 1000000 + rng.below(5000000);
            batch.append(file);
        }
        if (!store->upsertFiles(batch, now, &error)) {
            std::fprintf(stderr, "index: %s\n", qPrintable(error));
            return false;
        }
        if (done % 100000 == 0)
            std::fprintf(stderr, "  %lld rows, %.0f rows/s\n", qint64(done),
                         done / std::max(0.001, timer.elapsed() / 1000.0));
    }
    std::printf("index: %lld rows loaded at %.0f rows/s, %.0f bytes/row\n", rows,
                rows / std::max(0.001, timer.elapsed() / 1000.0),
                double(QFileInfo(path).size()) / double(rows));
    return true;
}

// `path` as given, or a file in `dir`; loaded with `rows` synthetic files when it is not
// there yet. False when loading failed.
inline bool ensureIndex(QString &path, qint64 rows, const QTemporaryDir &dir)
{
    if (path.isEmpty())
        path = dir.filePath(u"index.db"_s);
    if (QFileInfo::exists(path))
        return true;
    std::fprintf(stderr, "loading %lld rows into %s\n", rows, qPrintable(path));
    return buildIndex(path, rows);
}

// Two-keyword queries as people type them: one word of any frequency and one common one.
inline QStringList queries(int count)
{
    const QStringList words = vocabulary();
    Rng rng {99};
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString a = words[zipfRank(rng)];
        const QString b = words[rng.below(50)];
        out << u"/search.asp?T1="_s + a + u'+' + b + u"&V=3.1&P=M&"_s
                + (i % 3 == 0 ? u"MP3=1&"_s : (i % 3 == 1 ? u"Audio=1&"_s : u"ALL=1&"_s));
    }
    // The commonest words alone and together: the expensive case for ranking.
    out << u"/search.asp?T1="_s + words[0] + u'+' + words[1] + u"&V=3.1&P=M&ALL=1&"_s;
    out << u"/search.asp?T1="_s + words[0] + u'+' + words[2] + u"&V=3.1&P=M&MP3=1&"_s;
    return out;
}

} // namespace SearchBenchData
