#include "index/MemoryFileIndex.h"

#include "index/FileQueryRules.h"
#include "index/KeywordMatch.h"
#include "index/QualityOrder.h"

#include <QScopeGuard>

#include <algorithm>
#include <bit>
#include <bitset>
#include <unordered_map>

namespace {

quint32 trigramAt(std::string_view text, size_t i)
{
    return (quint32(quint8(text[i])) << 16) | (quint32(quint8(text[i + 1])) << 8)
        | quint32(quint8(text[i + 2]));
}

// The distinct trigrams of `text`, sorted, into `out`.
void trigramsOf(std::string_view text, std::vector<quint32> &out)
{
    out.clear();
    for (size_t i = 0; i + 3 <= text.size(); ++i)
        out.push_back(trigramAt(text, i));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Letters and digits, including every byte of a non-ASCII character: a word is a maximal run.
// What a cursor step costs against setting or clearing one bitmap bit, roughly: it decides
// how a keyword of several words tests the driver's rows.
constexpr quint64 kGallopCost = 8;
// A bitmap up to this size stays in a processor's second-level cache.
constexpr size_t kCachedBitmapBytes = 256 * 1024;

bool isWordByte(char c)
{
    const quint8 byte = quint8(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z')
        || (byte >= 'A' && byte <= 'Z');
}

// UTF-16 length of UTF-8 text, as QString::size() counts it.
qsizetype utf16Length(std::string_view text)
{
    qsizetype length = 0;
    for (const char c : text) {
        const quint8 byte = quint8(c);
        if ((byte & 0xC0) != 0x80)
            length += byte >= 0xF0 ? 2 : 1;
    }
    return length;
}

// First position at or after `from` in the sorted `list` whose value is not below `value`.
quint64 gallop(const std::vector<quint32> &list, quint64 end, quint64 from, quint32 value)
{
    quint64 low = from;
    quint64 step = 1;
    quint64 high = from;
    while (high < end && list[high] < value) {
        low = high + 1;
        high += step;
        step *= 2;
    }
    if (high > end)
        high = end;
    return quint64(std::lower_bound(list.begin() + qsizetype(low), list.begin() + qsizetype(high),
                                   value)
                  - list.begin());
}

} // namespace

struct MemoryFileIndexBuilder::Pending
{
    struct File
    {
        qint64 key;
        qint64 size;
        qint64 site;
        quint64 text;
        quint32 foldedLength;
        quint32 nameLength;
        quint32 addressLength;
        quint8 type;
    };
    std::vector<File> files;
    std::vector<char> arena;
    struct PendingSite
    {
        qint64 id;
        QString address;
        QString title;
    };
    std::vector<PendingSite> sites;
    std::vector<std::string> typeCodes;
};

MemoryFileIndexBuilder::MemoryFileIndexBuilder() : m_pending(std::make_unique<Pending>()) {}

MemoryFileIndexBuilder::~MemoryFileIndexBuilder() = default;

void MemoryFileIndexBuilder::addSite(qint64 id, const QString &address, const QString &title)
{
    m_pending->sites.push_back({id, address, title});
}

void MemoryFileIndexBuilder::addFile(qint64 rankKey, qint64 siteId, std::string_view address,
                                       std::string_view name, std::string_view typeCode,
                                       qint64 size)
{
    Pending &p = *m_pending;
    auto code = std::find(p.typeCodes.begin(), p.typeCodes.end(), typeCode);
    if (code == p.typeCodes.end()) {
        if (p.typeCodes.size() > 255)
            return; // no catalogue has that many types; such a row could not be filtered
        code = p.typeCodes.insert(p.typeCodes.end(), std::string(typeCode));
    }
    const std::string folded = MemoryFileIndex::fold(name);
    Pending::File file;
    file.key = rankKey;
    file.size = size;
    file.site = siteId;
    file.text = p.arena.size();
    file.foldedLength = quint32(folded.size());
    file.nameLength = quint32(name.size());
    file.addressLength = quint32(address.size());
    file.type = quint8(code - p.typeCodes.begin());
    p.arena.insert(p.arena.end(), folded.begin(), folded.end());
    p.arena.insert(p.arena.end(), name.begin(), name.end());
    p.arena.insert(p.arena.end(), address.begin(), address.end());
    p.files.push_back(file);
}

std::shared_ptr<const MemoryFileIndex> MemoryFileIndexBuilder::finish()
{
    Pending &p = *m_pending;
    std::shared_ptr<MemoryFileIndex> index(new MemoryFileIndex);
    QHash<qint64, quint32> siteIndex;
    for (const Pending::PendingSite &site : p.sites) {
        siteIndex.insert(site.id, quint32(index->m_sites.size()));
        index->m_sites.push_back({site.address, site.title, site.address.toStdString()});
    }
    for (size_t i = 0; i < p.typeCodes.size(); ++i) {
        const QString code = QString::fromStdString(p.typeCodes[i]);
        index->m_typeCodes.push_back(code);
        index->m_typeIds.insert(code, quint8(i));
    }

    std::sort(p.files.begin(), p.files.end(),
              [](const Pending::File &a, const Pending::File &b) { return a.key < b.key; });
    index->m_rows.reserve(p.files.size());
    index->m_arena.reserve(p.arena.size());
    for (const Pending::File &file : p.files) {
        const auto site = siteIndex.constFind(file.site);
        if (site == siteIndex.cend())
            continue;
        const char *text = p.arena.data() + file.text;
        const std::string_view folded(text, file.foldedLength);
        const std::string_view name(text + file.foldedLength, file.nameLength);
        std::string_view address(text + file.foldedLength + file.nameLength, file.addressLength);
        MemoryFileIndex::Row row;
        row.key = file.key;
        row.size = file.size;
        row.site = *site;
        quint16 scheme = MemoryFileIndex::OtherScheme;
        if (address.substr(0, 6) == "ftp://")
            scheme = MemoryFileIndex::FtpScheme;
        else if (address.substr(0, 7) == "http://" || address.substr(0, 8) == "https://")
            scheme = MemoryFileIndex::HttpScheme;
        index->m_kinds.push_back(quint16(file.type | (scheme << 8)));
        const std::string &siteAddress = index->m_sites[*site].utf8Address;
        if (!siteAddress.empty() && address.starts_with(siteAddress)) {
            row.addressInSite = true;
            address.remove_prefix(siteAddress.size());
        }
        row.text = index->m_arena.size();
        row.foldedLength = quint32(folded.size());
        index->m_arena.insert(index->m_arena.end(), folded.begin(), folded.end());
        if (name != folded) {
            row.nameLength = quint32(name.size());
            index->m_arena.insert(index->m_arena.end(), name.begin(), name.end());
        }
        row.addressLength = quint32(address.size());
        index->m_arena.insert(index->m_arena.end(), address.begin(), address.end());
        index->m_rows.push_back(row);
    }
    p.files = {};
    p.arena = {};

    const size_t rows = index->m_rows.size();
    // The words of every name, each row's distinct word numbers in one list.
    std::unordered_map<std::string_view, quint32> wordIds;
    std::vector<quint32> rowWords;
    std::vector<quint64> rowWordStart(rows + 1, 0);
    std::vector<std::string_view> words;
    for (size_t r = 0; r < rows; ++r) {
        const std::string_view name = index->folded(index->m_rows[r]);
        const size_t first = rowWords.size();
        for (size_t i = 0; i < name.size();) {
            if (!isWordByte(name[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < name.size() && isWordByte(name[end]))
                ++end;
            const std::string_view word = name.substr(i, end - i);
            const auto [at, added] = wordIds.try_emplace(word, quint32(words.size()));
            if (added)
                words.push_back(word);
            rowWords.push_back(at->second);
            i = end;
        }
        std::sort(rowWords.begin() + qsizetype(first), rowWords.end());
        rowWords.erase(std::unique(rowWords.begin() + qsizetype(first), rowWords.end()),
                       rowWords.end());
        rowWordStart[r + 1] = rowWords.size();
    }
    wordIds = {};
    index->m_words.resize(words.size());
    for (const quint32 w : rowWords)
        ++index->m_words[w].count;
    quint64 total = 0;
    const quint32 dense = quint32(rows / 64);
    for (size_t w = 0; w < words.size(); ++w) {
        MemoryFileIndex::Word &word = index->m_words[w];
        word.text = index->m_wordText.size();
        word.length = quint32(words[w].size());
        index->m_wordText.insert(index->m_wordText.end(), words[w].begin(), words[w].end());
        word.begin = total;
        total += word.count;
        if (word.count > dense && word.count > 64) {
            word.bitmap = qint32(index->m_bitmaps.size());
            index->m_bitmaps.emplace_back((rows + 63) / 64, 0);
        }
    }
    index->m_postings.resize(total);
    {
        std::vector<quint64> cursor(words.size());
        for (size_t w = 0; w < words.size(); ++w)
            cursor[w] = index->m_words[w].begin;
        for (size_t r = 0; r < rows; ++r) {
            for (quint64 i = rowWordStart[r]; i < rowWordStart[r + 1]; ++i) {
                const quint32 w = rowWords[i];
                index->m_postings[cursor[w]++] = quint32(r);
                const qint32 bitmap = index->m_words[w].bitmap;
                if (bitmap >= 0)
                    index->m_bitmaps[size_t(bitmap)][r / 64] |= quint64(1) << (r % 64);
            }
        }
    }
    rowWords = {};
    rowWordStart = {};

    // Trigrams of the words: (trigram, word) pairs sorted, so each trigram's words come out
    // ascending.
    std::vector<std::pair<quint32, quint32>> pairs;
    std::vector<quint32> trigrams;
    for (size_t w = 0; w < words.size(); ++w) {
        trigramsOf(index->wordText(index->m_words[w]), trigrams);
        for (const quint32 t : trigrams)
            pairs.emplace_back(t, quint32(w));
    }
    std::sort(pairs.begin(), pairs.end());
    index->m_trigramWords.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i == 0 || pairs[i].first != pairs[i - 1].first) {
            index->m_trigrams.push_back(pairs[i].first);
            index->m_trigramStart.push_back(i);
        }
        index->m_trigramWords.push_back(pairs[i].second);
    }
    index->m_trigramStart.push_back(pairs.size());
    return index;
}

std::string MemoryFileIndex::fold(std::string_view utf8)
{
    std::string out(utf8);
    bool ascii = true;
    for (char &c : out) {
        if (quint8(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    if (!ascii)
        out = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toCaseFolded().toStdString();
    return out;
}


std::string_view MemoryFileIndex::wordText(const Word &word) const
{
    return {m_wordText.data() + word.text, word.length};
}

void MemoryFileIndex::wordsContaining(std::string_view part, std::vector<quint32> &out) const
{
    out.clear();
    std::vector<quint32> trigrams;
    trigramsOf(part, trigrams);
    quint64 begin = 0;
    quint64 end = 0;
    bool first = true;
    for (const quint32 trigram : trigrams) {
        const auto at = std::lower_bound(m_trigrams.begin(), m_trigrams.end(), trigram);
        if (at == m_trigrams.end() || *at != trigram)
            return;
        const size_t t = size_t(at - m_trigrams.begin());
        if (first || m_trigramStart[t + 1] - m_trigramStart[t] < end - begin) {
            begin = m_trigramStart[t];
            end = m_trigramStart[t + 1];
            first = false;
        }
    }
    for (quint64 i = begin; i < end; ++i) {
        const quint32 w = m_trigramWords[i];
        if (wordText(m_words[w]).find(part) != std::string_view::npos)
            out.push_back(w);
    }
}

FileHitText MemoryFileIndex::textOf(const Row &row) const
{
    const char *text = m_arena.data() + row.text;
    const Site &site = m_sites[row.site];
    FileHitText hit;
    hit.name = row.nameLength ? std::string_view(text + row.foldedLength, row.nameLength)
                              : std::string_view(text, row.foldedLength);
    if (row.addressInSite)
        hit.addressHead = site.utf8Address;
    hit.addressTail = {text + row.foldedLength + row.nameLength, row.addressLength};
    hit.siteAddress = &site.address;
    hit.siteTitle = &site.title;
    return hit;
}

qint64 MemoryFileIndex::memoryBytes() const
{
    qint64 bytes = qint64(m_rows.capacity() * sizeof(Row) + m_kinds.capacity() * 2 + m_arena.capacity()
                          + m_words.capacity() * sizeof(Word) + m_wordText.capacity()
                          + m_postings.capacity() * sizeof(quint32)
                          + m_trigrams.capacity() * sizeof(quint32)
                          + m_trigramStart.capacity() * sizeof(quint64)
                          + m_trigramWords.capacity() * sizeof(quint32));
    for (const auto &bitmap : m_bitmaps)
        bytes += qint64(bitmap.capacity() * sizeof(quint64));
    return bytes;
}

bool MemoryFileIndex::findFiles(const FileQuery &query, QVector<FileHit> &hits) const
{
    hits.clear();
    thread_local std::vector<quint32> rows;
    if (!findRows(query, rows))
        return false;
    const auto text = [](std::string_view utf8) {
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    };
    for (const quint32 r : rows) {
        const FileHitText piece = textOf(m_rows[r]);
        FileHit hit;
        hit.name = text(piece.name);
        hit.address = text(piece.addressHead) + text(piece.addressTail);
        hit.siteAddress = *piece.siteAddress;
        hit.siteTitle = *piece.siteTitle;
        hit.size = m_rows[r].size;
        hits.append(hit);
    }
    return true;
}

bool MemoryFileIndex::findFiles(const FileQuery &query, std::vector<FileHitText> &hits) const
{
    hits.clear();
    thread_local std::vector<quint32> rows;
    if (!findRows(query, rows))
        return false;
    for (const quint32 r : rows)
        hits.push_back(textOf(m_rows[r]));
    return true;
}

bool MemoryFileIndex::findRows(const FileQuery &query, std::vector<quint32> &rows) const
{
    rows.clear();
    if (query.matchFolders)
        return false;
    const KeywordMatch match = KeywordMatch::fromKeywords(query.keywords);
    const qint64 limit = std::clamp(query.limit, 0, kMaxLimit);
    const qint64 offset = std::max(query.offset, 0);
    if (match.matchesNothing || limit == 0)
        return true;

    // Row filters: type, link kind, short keywords.
    std::bitset<256> types;
    const QStringList codes = FileQueryRules::typeCodes(query);
    if (codes.isEmpty()) {
        types.set();
    } else {
        for (const QString &code : codes) {
            const auto id = m_typeIds.constFind(code);
            if (id != m_typeIds.cend())
                types.set(*id);
        }
        if (types.none())
            return true;
    }
    std::vector<std::string> longTerms;
    std::vector<std::string> shortTerms;
    for (const QString &term : match.longTerms)
        longTerms.push_back(term.toCaseFolded().toStdString());
    for (const QString &term : match.shortTerms)
        shortTerms.push_back(term.toCaseFolded().toStdString());
    // The filters on a row's kind (one byte of type, one of link kind, in a small array of
    // their own) and on its text (short keywords).
    const quint8 scheme = query.filter == LinkFilter::FtpOnly    ? FtpScheme
                        : query.filter == LinkFilter::HttpOnly ? HttpScheme
                                                               : OtherScheme;
    const bool anyKind = types.all() && scheme == OtherScheme;
    const auto kindPasses = [&](quint32 r) {
        if (anyKind)
            return true; // nothing to read: on a large index each read is a cache miss
        const quint16 kind = m_kinds[r];
        return types.test(kind & 0xFF) && (scheme == OtherScheme || (kind >> 8) == scheme);
    };
    const auto shortTermsPass = [&](std::string_view name) {
        for (const std::string &term : shortTerms) {
            if (name.find(term) == std::string_view::npos)
                return false;
        }
        return true;
    };

    std::vector<quint32> found; // rows passing everything, in quality order
    const qint64 wanted = offset + limit;

    if (longTerms.empty()) {
        // Only short keywords: the rows in quality order, filtered, as far as the page reaches.
        for (quint32 r = 0; r < m_rows.size() && qint64(found.size()) < wanted; ++r) {
            if (kindPasses(r) && shortTermsPass(folded(m_rows[r])))
                found.push_back(r);
        }
        for (qint64 i = offset; i < qint64(found.size()); ++i)
            rows.push_back(found[size_t(i)]);
        return true;
    }

    // Each long keyword's rows: those of the words containing it (or of its longest run of
    // letters and digits). The keyword with the fewest rows drives the walk in row order;
    // the others test each of its rows by a bit or by cursors in their words' sorted rows,
    // so a row's own record and text are read only for a real hit. (Reading them is a cache
    // miss each: what a query costs is the rows it touches.)
    struct Cursor
    {
        quint64 begin, at, end;
    };
    struct Term
    {
        std::vector<quint32> words;
        quint64 rows = 0;       // sum over its words
        bool exact = false;     // its rows are exactly its words' rows
        std::vector<const std::vector<quint64> *> maps;
        std::vector<Cursor> cursors;
    };
    std::vector<Term> terms(longTerms.size());
    size_t driver = terms.size();
    bool textTest = !shortTerms.empty();
    for (size_t t = 0; t < longTerms.size(); ++t) {
        const std::string &text = longTerms[t];
        std::string_view part;
        for (size_t i = 0; i < text.size();) {
            size_t end = i;
            while (end < text.size() && isWordByte(text[end]))
                ++end;
            if (end - i > part.size())
                part = std::string_view(text).substr(i, end - i);
            i = end + 1;
        }
        Term &term = terms[t];
        if (part.size() < 3) {
            textTest = true;
            continue;
        }
        term.exact = part.size() == text.size();
        textTest = textTest || !term.exact;
        wordsContaining(part, term.words);
        if (term.words.empty())
            return true; // no name holds it
        for (const quint32 w : term.words)
            term.rows += m_words[w].count;
        if (driver == terms.size() || term.rows < terms[driver].rows)
            driver = t;
    }
    const bool scanAll = driver == terms.size();
    const quint64 driverRows = scanAll ? m_rows.size() : terms[driver].rows;

    // How a keyword tests a row: the bitmaps its common words keep, plus its other words'
    // rows either as cursors (when the driver is short) or set into a bitmap for this query.
    // Those bitmaps are this thread's, kept zeroed between queries (a fresh one of a large
    // index would cost a page fault per 4 KiB) and cleared again where they were set.
    thread_local std::vector<std::vector<quint64>> scratch;
    const size_t blockCount = (m_rows.size() + 63) / 64;
    if (scratch.size() < terms.size())
        scratch.resize(terms.size()); // before any pointer into it is taken
    std::vector<std::vector<quint32>> scratchWords; // what each scratch bitmap holds
    const auto clearScratch = qScopeGuard([&] {
        for (size_t u = 0; u < scratchWords.size(); ++u) {
            for (const quint32 w : scratchWords[u]) {
                const Word &word = m_words[w];
                for (quint64 i = word.begin; i < word.begin + word.count; ++i)
                    scratch[u][m_postings[i] / 64] = 0;
            }
        }
    });

    // A common driver (or one of many words) is walked as the AND of every keyword's
    // bitmaps, 64 rows a step and in memory order; a rarer one as its sorted rows, each
    // tested by the others. While a bitmap fits in the processor's cache a random bit test
    // is cheap, so "common" is one row in 64; beyond, each test is a cache miss costing
    // about eight 64-row steps of the walk, so it is one row in 512.
    const bool bitmapsCached = blockCount * sizeof(quint64) <= kCachedBitmapBytes;
    const bool bitmapWalk
        = !scanAll
        && (driverRows > m_rows.size() / (bitmapsCached ? 64 : 512)
            || terms[driver].words.size() > 16);
    for (size_t t = 0; t < terms.size(); ++t) {
        Term &term = terms[t];
        if (term.words.empty() || (t == driver && !bitmapWalk))
            continue;
        std::vector<quint32> sparse;
        quint64 sparseRows = 0;
        for (const quint32 w : term.words) {
            if (m_words[w].bitmap >= 0) {
                term.maps.push_back(&m_bitmaps[size_t(m_words[w].bitmap)]);
            } else {
                sparse.push_back(w);
                sparseRows += m_words[w].count;
            }
        }
        if (sparse.empty())
            continue;
        // The walk reads its rare words' rows as it goes (cursors), so nothing is set into a
        // bitmap of the whole index and cleared again.
        if (bitmapWalk || driverRows * sparse.size() * kGallopCost < sparseRows) {
            for (const quint32 w : sparse)
                term.cursors.push_back(
                    {m_words[w].begin, m_words[w].begin, m_words[w].begin + m_words[w].count});
            continue;
        }
        std::vector<quint64> &bits = scratch[scratchWords.size()];
        if (bits.size() < blockCount)
            bits.assign(blockCount, 0);
        for (const quint32 w : sparse) {
            const Word &word = m_words[w];
            for (quint64 i = word.begin; i < word.begin + word.count; ++i)
                bits[m_postings[i] / 64] |= quint64(1) << (m_postings[i] % 64);
        }
        scratchWords.push_back(std::move(sparse));
        term.maps.push_back(&bits);
    }
    const auto holds = [this](Term &term, quint32 r) {
        for (const std::vector<quint64> *map : term.maps) {
            if (((*map)[r / 64] >> (r % 64)) & 1)
                return true;
        }
        for (Cursor &cursor : term.cursors) {
            cursor.at = gallop(m_postings, cursor.end, cursor.at, r);
            if (cursor.at < cursor.end && m_postings[cursor.at] == r)
                return true;
        }
        return false;
    };

    qint64 nameHits = 0;
    // One row that every keyword's words hold: the text tests, the filters. False: stop.
    const auto visit = [&](quint32 r) {
        std::string_view name;
        if (textTest) {
            name = folded(m_rows[r]);
            for (size_t t = 0; t < terms.size(); ++t) {
                if (!terms[t].exact && name.find(longTerms[t]) == std::string_view::npos)
                    return true;
            }
        }
        ++nameHits;
        if (kindPasses(r) && (shortTerms.empty() || shortTermsPass(name)))
            found.push_back(r);
        // Past the ranking limit the answer is the first rows in quality order.
        return !(nameHits > kRankedHitLimit && qint64(found.size()) >= wanted);
    };

    // Rows in order until a visit says stop; false then. A visit reads the row's kind (and
    // its record when the text is tested): on a large index a cache miss each, so they are
    // fetched some rows ahead.
    const auto visitAll = [&](const std::vector<quint32> &list) {
        constexpr size_t kAhead = 16;
        for (size_t k = 0; k < list.size(); ++k) {
            if (k + kAhead < list.size()) {
                const quint32 ahead = list[k + kAhead];
                if (!anyKind)
                    __builtin_prefetch(&m_kinds[ahead]);
                if (textTest)
                    __builtin_prefetch(&m_rows[ahead]);
            }
            if (!visit(list[k]))
                return false;
        }
        return true;
    };

    if (bitmapWalk) {
        // A chunk of 64-row blocks at a time: each keyword's bitmaps ORed with the rows of
        // its rare words that fall in the chunk, the keywords ANDed, in plain loops over
        // small arrays; then the rows.
        constexpr size_t kChunk = 256;
        quint64 all[kChunk];
        quint64 any[kChunk];
        thread_local std::vector<quint32> hitRows;
        // The first keyword's rows go straight into the result, the others are ANDed in.
        std::vector<Term *> active;
        for (Term &term : terms) {
            if (!term.maps.empty() || !term.cursors.empty())
                active.push_back(&term);
        }
        // Local copies and a restrict pointer: a store into `rows` could otherwise be a
        // store into a cursor as far as the compiler knows, reloaded at every row.
        const quint32 *const postings = m_postings.data();
        const auto rowsOf = [&](Term &term, size_t first, size_t n, quint64 *__restrict rows) {
            const quint64 rowEnd = quint64(first + n) * 64;
            std::fill_n(rows, n, 0);
            for (const std::vector<quint64> *map : term.maps) {
                const quint64 *__restrict words = map->data() + first;
                for (size_t i = 0; i < n; ++i)
                    rows[i] |= words[i];
            }
            for (Cursor &cursor : term.cursors) {
                quint64 at = cursor.at;
                const quint64 end = cursor.end;
                for (; at < end && postings[at] < rowEnd; ++at) {
                    const quint32 r = postings[at];
                    rows[r / 64 - first] |= quint64(1) << (r % 64);
                }
                cursor.at = at;
            }
        };
        // A keyword that is one common word is read straight from its bitmap.
        const auto onlyMap = [](const Term &term) -> const quint64 * {
            return term.maps.size() == 1 && term.cursors.empty() ? term.maps.front()->data()
                                                                 : nullptr;
        };
        bool more = true;
        for (size_t first = 0; first < blockCount && more; first += kChunk) {
            const size_t n = std::min(kChunk, blockCount - first);
            if (active.empty())
                std::fill_n(all, n, ~quint64(0));
            else if (const quint64 *only = onlyMap(*active.front()))
                std::copy_n(only + first, n, all);
            else
                rowsOf(*active.front(), first, n, all);
            for (size_t t = 1; t < active.size(); ++t) {
                const quint64 *__restrict words = onlyMap(*active[t]);
                if (!words) {
                    rowsOf(*active[t], first, n, any);
                    words = any;
                } else {
                    words += first;
                }
                for (size_t i = 0; i < n; ++i)
                    all[i] &= words[i];
            }
            // Empty blocks are the common case: eight at a time cost one test (the loops
            // above are plain loops the compiler can vectorise). The rows found are visited
            // after, so what a visit reads is asked for ahead.
            const size_t groups = (n + 7) / 8;
            std::fill(all + n, all + groups * 8, 0);
            hitRows.clear();
            for (size_t g = 0; g < groups; ++g) {
                const quint64 *group = all + g * 8;
                if ((group[0] | group[1] | group[2] | group[3] | group[4] | group[5] | group[6]
                     | group[7]) == 0)
                    continue;
                for (size_t j = 0; j < 8; ++j) {
                    const quint32 base = quint32((first + g * 8 + j) * 64);
                    for (quint64 bits = group[j]; bits; bits &= bits - 1)
                        hitRows.push_back(base + quint32(std::countr_zero(bits)));
                }
            }
            more = visitAll(hitRows);
        }
    } else if (scanAll) {
        for (quint32 r = 0; r < m_rows.size() && visit(r); ++r) {
        }
    } else {
        // Each of the driver's words' rows in turn (at most 16 lists, each ascending), then
        // the rows every keyword holds in row order.
        // Bitmaps beyond the cache: a bit test is a miss, so the bits of a row some rows
        // ahead are asked for early and the misses overlap.
        constexpr quint64 kProbeAhead = 16;
        std::vector<const quint64 *> probeMaps;
        for (size_t t = 0; t < terms.size() && !bitmapsCached; ++t) {
            for (const std::vector<quint64> *map : terms[t].maps) {
                if (t != driver)
                    probeMaps.push_back(map->data());
            }
        }
        std::vector<quint32> matches;
        for (const quint32 w : terms[driver].words) {
            for (Term &term : terms) {
                for (Cursor &cursor : term.cursors)
                    cursor.at = cursor.begin;
            }
            const Word &word = m_words[w];
            const quint64 end = word.begin + word.count;
            for (quint64 i = word.begin; i < end; ++i) {
                const quint32 r = m_postings[i];
                if (!probeMaps.empty() && i + kProbeAhead < end) {
                    const quint32 ahead = m_postings[i + kProbeAhead];
                    for (const quint64 *map : probeMaps)
                        __builtin_prefetch(map + ahead / 64);
                }
                bool pass = true;
                for (size_t t = 0; t < terms.size() && pass; ++t) {
                    if (t != driver && !terms[t].words.empty())
                        pass = holds(terms[t], r);
                }
                if (pass)
                    matches.push_back(r);
            }
        }
        if (terms[driver].words.size() > 1) {
            std::sort(matches.begin(), matches.end());
            matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
        }
        visitAll(matches);
    }

    if (nameHits <= kRankedHitLimit) {
        // Few hits: quality tier and day, then relevance, then quality order (stable).
        struct Ranked
        {
            quint32 row;
            qint64 bucket;
            std::string_view name;
            double score;
        };
        // In passes, so the records and then the texts of all hits are fetched from memory
        // at once instead of one cache miss after the other.
        std::vector<Ranked> ranked(found.size());
        for (size_t i = 0; i < found.size(); ++i)
            __builtin_prefetch(&m_rows[found[i]]);
        for (size_t i = 0; i < found.size(); ++i) {
            const Row &row = m_rows[found[i]];
            ranked[i].row = found[i];
            ranked[i].bucket = row.key >> QualityOrder::kDayShift;
            ranked[i].name = folded(row);
            __builtin_prefetch(ranked[i].name.data());
        }
        constexpr double k1 = 1.2;
        constexpr double b = 0.75;
        constexpr double averageLength = 32;
        for (Ranked &hit : ranked) {
            const std::string_view name = hit.name;
            const double norm = k1 * (1 - b + b * double(utf16Length(name)) / averageLength);
            double score = 0;
            const auto add = [&](const std::string &term) {
                int count = 0;
                for (size_t at = name.find(term); at != std::string_view::npos;
                     at = name.find(term, at + 1))
                    ++count;
                score += count / (count + norm);
            };
            std::for_each(longTerms.begin(), longTerms.end(), add);
            std::for_each(shortTerms.begin(), shortTerms.end(), add);
            hit.score = score;
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &x, const Ranked &y) {
            return x.bucket != y.bucket ? x.bucket < y.bucket : x.score > y.score;
        });
        for (qint64 i = offset; i < std::min<qint64>(wanted, qint64(ranked.size())); ++i)
            rows.push_back(ranked[size_t(i)].row);
        return true;
    }
    for (qint64 i = offset; i < std::min<qint64>(wanted, qint64(found.size())); ++i)
        rows.push_back(found[size_t(i)]);
    return true;
}
