#pragma once

#include "index/IndexStore.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The live files of an index held in memory for the search server's file queries: a query
// costs microseconds here, against milliseconds for a trigram query in a database. It answers
// exactly as the SQLite reader does (SqliteIndexReader::findFiles): every keyword a
// case-insensitive substring of the name, the first kRankedHitLimit + 1 name hits decide
// between ranking (quality tier and day, then KeywordMatch::relevance) and plain quality
// order, short keywords and the type and link choices filter those hits. It does not match
// keywords against folders (FileQuery::matchFolders): the store answers those.
//
// Built once from a store (IndexReader::readLiveFiles) and never changed: a server swaps in a
// new one when the store has changed. Read by many threads at once.
//
// Layout: rows in quality order (the row number is the rank), each row's case-folded name,
// name and address in one byte arena. A name is split into words (runs of letters and
// digits); every distinct word keeps the sorted rows holding it (a word in more than 1/64 of
// the rows also as a bitmap, so testing a row against it is one bit), and a trigram index
// over the words finds the words that contain a keyword. A keyword made of letters and
// digits only can occur only inside one word, so its rows are exactly the rows of the words
// containing it: a substring search that reads a few short lists instead of every name.
// A keyword with other characters is looked up by its longest such run and then checked in
// the names.
class MemoryFileIndex;

// Collects a store's live files, then lays them out as a MemoryFileIndex.
class MemoryFileIndexBuilder
{
public:
    MemoryFileIndexBuilder();
    ~MemoryFileIndexBuilder();
    void addSite(qint64 id, const QString &address, const QString &title);
    // Texts in UTF-8. Rows may come in any order; the rank key orders them.
    void addFile(qint64 rankKey, qint64 siteId, std::string_view address, std::string_view name,
                 std::string_view typeCode, qint64 size);
    std::shared_ptr<const MemoryFileIndex> finish();

private:
    struct Pending;
    std::unique_ptr<Pending> m_pending;
};

class MemoryFileIndex
{
public:
    static constexpr int kRankedHitLimit = 1000;
    static constexpr int kMaxLimit = 1000;

    // False when the query needs the store (it matches folders); else `hits` is the answer.
    bool findFiles(const FileQuery &query, QVector<FileHit> &hits) const;
    // The same answer as pieces of this copy's texts, for writing a page without copies.
    bool findFiles(const FileQuery &query, std::vector<FileHitText> &hits) const;

    qint64 fileCount() const { return qint64(m_rows.size()); }
    // Bytes held, roughly: rows, texts, postings and bitmaps.
    qint64 memoryBytes() const;

    // Lower-case (case-folded) UTF-8 of `text`, as names are searched.
    static std::string fold(std::string_view utf8);

private:
    friend class MemoryFileIndexBuilder;
    struct Row
    {
        qint64 key = 0;
        qint64 size = -1;
        quint64 text = 0;     // arena offset: folded name, name (unless equal), address
        quint32 foldedLength = 0;
        quint32 nameLength = 0; // 0: the name is the folded name itself
        quint32 addressLength = 0;
        quint32 site = 0;       // index into m_sites
        bool addressInSite = false; // the address is the site's address + the stored rest
    };
    enum Scheme : quint8 { OtherScheme, FtpScheme, HttpScheme };
    struct Site
    {
        QString address;
        QString title;
        std::string utf8Address;
    };
    struct Word
    {
        quint64 text = 0;  // into m_wordText
        quint32 length = 0;
        quint32 count = 0; // rows holding it
        quint64 begin = 0; // its rows in m_postings
        qint32 bitmap = -1; // index of its bitmap, or -1
    };
    struct TermRows;

    MemoryFileIndex() = default;

    std::string_view folded(const Row &row) const
    {
        return {m_arena.data() + row.text, row.foldedLength};
    }
    std::string_view wordText(const Word &word) const;
    // The words containing `part` (letters and digits, 3 bytes or more), into `out`.
    void wordsContaining(std::string_view part, std::vector<quint32> &out) const;
    // A row's texts as pieces of this copy: the one place that reads the row's layout.
    FileHitText textOf(const Row &row) const;
    // The rows of the query's answer, in order.
    bool findRows(const FileQuery &query, std::vector<quint32> &rows) const;

    std::vector<Row> m_rows;
    std::vector<quint16> m_kinds; // per row: type (index into m_typeCodes) | Scheme << 8
    std::vector<char> m_arena;
    std::vector<Site> m_sites;
    std::vector<QString> m_typeCodes;
    QHash<QString, quint8> m_typeIds;
    std::vector<Word> m_words;
    std::vector<char> m_wordText;
    std::vector<quint32> m_postings; // rows of each word, ascending
    std::vector<std::vector<quint64>> m_bitmaps;
    // Trigram index over the words: sorted trigrams, their ranges in m_trigramWords.
    std::vector<quint32> m_trigrams;
    std::vector<quint64> m_trigramStart; // one more than m_trigrams
    std::vector<quint32> m_trigramWords; // word numbers, ascending per trigram
};
