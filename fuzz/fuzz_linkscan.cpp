// libFuzzer target for the link scan of a web search: the input becomes a result page,
// cut into pieces, fed to a LinkScanner (whose scan is interrupted now and then, as a
// search that gives the event loop a turn does), and every anchor goes through
// LinkClassifier::AddtoTree. Aborts when a rule the search relies on is broken:
//
// - the anchors, and the text left unscanned at the end, are those of a plain reading of
//   the scanning rules over the whole page, however the page was cut;
// - every call adds at most one row, of one kind: a result (one lstTree row and its lstHTML
//   row), a site entry (lstTree only), or a visited page (lstVisited, and lstTemp when it
//   names the keywords);
// - a result is of a wanted type with its own picture, uses a scheme that is on, holds the
//   keywords and is in no earlier tag; a site title is in no earlier text; a visited page is
//   in no earlier one and is not the page itself.
//
// Input: byte 0 the largest piece (1 << (b % 13) bytes), byte 1 seeds the piece sizes,
// byte 2 how often the scan is stopped, byte 3 options (bit 0 HTTP, 1 FTP, 2 NNTP, 3-4 page
// address, 5-7 file-type list entry), bytes 4-6 a run of one byte inserted into the page
// (length in KB when bit 7 is set, byte, place) so long pages, whose scanned part is
// dropped, are read too, byte 7 keyword length (0-15), then the keywords, then the page.
#include "catalogue/MediaCatalogue.h"
#include "catalogue/ResultList.h"
#include "components/ItemList.h"
#include "websearch/LinkClassifier.h"
#include "websearch/LinkScanner.h"
#include "websearch/PageQueue.h"

#include <QByteArray>
#include <QHashSeed>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

// The plain reading of the rules is the yardstick, not code under test: its branches need
// no coverage feedback, and without it long pages are checked several times faster.
#define HAULWAVE_NO_COVERAGE __attribute__((no_sanitize("coverage")))

namespace {

void check(bool ok, const char *rule)
{
    if (!ok) {
        std::fprintf(stderr, "rule broken: %s\n", rule);
        std::abort();
    }
}

struct Anchor
{
    QString link;
    QString text;
    bool operator==(const Anchor &) const = default;
};

HAULWAVE_NO_COVERAGE char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// First place at or after a start where a text occurs (letter case aside), for starts that
// never move back: each search goes on from the last, so a page is read once per text.
class Occurrence
{
public:
    HAULWAVE_NO_COVERAGE Occurrence(QByteArrayView page, const char *needle)
        : m_page(page.data())
        , m_size(page.size())
        , m_needle(needle)
        , m_length(qsizetype(std::strlen(needle)))
    {
    }

    HAULWAVE_NO_COVERAGE qsizetype from(qsizetype start)
    {
        if (m_start >= 0 && start >= m_start && (m_hit < 0 || start <= m_hit))
            return m_hit;
        m_start = start;
        m_hit = -1;
        for (qsizetype i = start; i + m_length <= m_size; ++i) {
            qsizetype k = 0;
            while (k < m_length && upper(m_page[i + k]) == m_needle[k])
                ++k;
            if (k == m_length) {
                m_hit = i;
                break;
            }
        }
        return m_hit;
    }

private:
    const char *m_page;
    qsizetype m_size;
    const char *m_needle;
    qsizetype m_length;
    qsizetype m_start = -1;
    qsizetype m_hit = -1;
};

QString decodeAsDocumented(QByteArrayView bytes)
{
    return bytes.isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// The scanning rules of LinkScanner.h read literally, over the whole page at once.
// `rest` receives where the unscanned text begins.
HAULWAVE_NO_COVERAGE std::vector<Anchor> scanAsDocumented(QByteArrayView page, qsizetype &rest)
{
    Occurrence href(page, "HREF");
    Occurrence equals(page, "=");
    Occurrence greater(page, ">");
    Occurrence end(page, "</A>");
    std::vector<Anchor> anchors;
    qsizetype pos = 0;
    while (true) {
        const qsizetype h = href.from(pos);
        if (h < 0)
            break;
        pos = h;
        const qsizetype e = equals.from(h + 4);
        if (e < 0)
            break;
        qsizetype linkStart = e + 1;
        while (linkStart < page.size() && (page[linkStart] == '"' || page[linkStart] == ' '))
            ++linkStart;
        const qsizetype g = greater.from(linkStart);
        if (g < 0)
            break;
        const qsizetype textEnd = end.from(g + 1);
        if (textEnd < 0)
            break;
        pos = e + 1;
        if (g - linkStart > LinkScanner::kMaxLink)
            continue;
        QByteArrayView link = page.sliced(linkStart, g - linkStart);
        if (link.contains(' ') || link.contains('"')) {
            while (!link.isEmpty() && (link.back() == ' ' || link.back() == '"'))
                link.chop(1);
        }
        while (!link.isEmpty() && (link.front() == '"' || link.front() == '\''))
            link = link.sliced(1);
        while (!link.isEmpty() && (link.back() == '"' || link.back() == '\''))
            link.chop(1);
        Anchor anchor{decodeAsDocumented(link),
                      decodeAsDocumented(page.sliced(g + 1, std::min(textEnd - g - 1, LinkScanner::kMaxText)))};
        if (anchor.text.size() == 1)
            anchor.text.clear();
        if (!anchor.link.isEmpty())
            anchors.push_back(std::move(anchor));
    }
    rest = pos;
    return anchors;
}

// Upper-case extension of a tag, as the classification reads a link's type.
QString extensionOf(const QString &tag)
{
    const qsizetype dot = tag.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return tag.size() - dot > 8 ? u"."_s : tag.mid(dot).toUpper();
}

bool holds(const QString &text, const QString &upperNeedle)
{
    return text.toUpper().contains(upperNeedle);
}

struct Reader
{
    const uint8_t *data;
    size_t size;
    uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QHashSeed::setDeterministicGlobalSeed();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString kAddresses[] = {
        u"http://engine.test/search?q=song"_s,
        u"https://secure.engine.test/cgi/find?q=x&y=1"_s,
        u"http://h."_s,
        u"http://h"_s,
    };
    static const QString kTypes[] = {
        MediaCatalogue::kAudioTypes, MediaCatalogue::kVideoTypes, MediaCatalogue::kAllTypes,
        QString(), u"MP3 Files"_s, u"Shockwave Animation Files"_s, u"RealAudio Files"_s,
        u"no such type"_s,
    };
    static const QString kLabel = u"Engine A"_s;

    Reader in{data, size};
    const qsizetype largestPiece = qsizetype(1) << (in.byte() % 13);
    uint32_t pieceSeed = in.byte() * 2654435761u + 1;
    const int stopEvery = in.byte() % 8;
    const uint8_t flags = in.byte();
    const uint8_t run = in.byte();
    const qsizetype runLength = run & 0x80 ? qsizetype(run & 0x7f) * 1024 : 0;
    const char runByte = char(in.byte());
    const uint8_t runPlace = in.byte();
    const size_t keywordLength = in.byte() % 16;
    QByteArray keywordBytes;
    while (keywordBytes.size() < qsizetype(keywordLength) && in.size > 0)
        keywordBytes.append(char(in.byte()));
    QByteArray page(reinterpret_cast<const char *>(in.data), qsizetype(in.size));
    if (runLength > 0)
        page.insert(page.size() * runPlace / 256, QByteArray(runLength, runByte));

    SearchOptions options;
    options.keywords = QString::fromUtf8(keywordBytes);
    options.httpLinks = flags & 1;
    options.ftpLinks = flags & 2;
    options.nntpLinks = flags & 4;
    const QString &address = kAddresses[(flags >> 3) & 3];
    options.types = MediaCatalogue::chooseFileType(kTypes[flags >> 5]);

    // The scan, piece by piece, stopped every few anchors when asked to.
    LinkScanner scanner;
    scanner.reset();
    std::vector<Anchor> anchors;
    int asked = 0;
    const auto found = [&anchors](QString link, QString text) {
        anchors.push_back({std::move(link), std::move(text)});
    };
    const auto stop = [&asked, stopEvery] { return stopEvery >= 2 && ++asked % stopEvery == 0; };
    for (qsizetype at = 0; at < page.size();) {
        pieceSeed = pieceSeed * 1103515245u + 12345u;
        const qsizetype piece = std::min(page.size() - at, 1 + qsizetype(pieceSeed >> 8) % largestPiece);
        scanner.append(QByteArrayView(page).sliced(at, piece));
        at += piece;
        int rounds = 0;
        while (scanner.scan(found, stop) == LinkScanner::Outcome::Interrupted)
            check(++rounds < 1'000'000, "an interrupted scan goes on at the next call");
    }

    qsizetype rest = 0;
    const std::vector<Anchor> expected = scanAsDocumented(page, rest);
    check(anchors.size() == expected.size(), "as many anchors as the rules give");
    for (size_t i = 0; i < anchors.size(); ++i) {
        check(anchors[i] == expected[i], "each anchor as the rules give");
        check(!anchors[i].link.isEmpty(), "no anchor with an empty link");
        check(anchors[i].text.size() != 1, "a one-character anchor text is empty");
        check(anchors[i].text.size() <= LinkScanner::kMaxText, "anchor texts are cut");
    }
    check(scanner.unscanned() == QByteArrayView(page).sliced(rest),
          "the unscanned text is what the rules leave");

    // The classification, call by call.
    ItemList lstTree;
    ItemList lstHTML;
    ItemList lstVisited;
    ItemList lstTemp;
    PageQueue queue(lstTemp);
    LinkClassifier classifier(lstTree, lstHTML, lstVisited, queue);
    classifier.begin(options);
    const QString upperKeywords = options.keywords.toUpper();
    const QStringList parts = upperKeywords.split(u' ');
    for (const Anchor &anchor : anchors) {
        const int trees = lstTree.count();
        const int htmls = lstHTML.count();
        const int visits = lstVisited.count();
        const int queued = lstTemp.count();
        classifier.AddtoTree(anchor.link, anchor.text, address, kLabel);
        const int addedTree = lstTree.count() - trees;
        const int addedHtml = lstHTML.count() - htmls;
        const int addedVisit = lstVisited.count() - visits;
        const int addedQueue = lstTemp.count() - queued;
        check(addedTree >= 0 && addedTree <= 1 && addedHtml >= 0 && addedHtml <= 1
                  && addedVisit >= 0 && addedVisit <= 1 && addedQueue >= 0 && addedQueue <= 1,
              "one anchor adds at most one row to each list");
        const SearchProgress &progress = classifier.progress();
        check(progress.value <= progress.maximum, "the progress value stays within its maximum");

        if (addedHtml) {
            check(addedTree == 1 && addedVisit == 0 && addedQueue == 0,
                  "a result adds a result row and a website row, nothing else");
            const QString tag = lstTree.tag(trees);
            const QString text = lstTree.text(trees);
            const int picture = lstTree.picture(trees);
            if (picture == ResultList::kUsenetIndexPicture) {
                check(options.nntpLinks && tag.contains(u"nntp://"),
                      "a Usenet result is an nntp link, with NNTP links on");
                for (int j = 0; j < trees; ++j)
                    check(lstTree.text(j) != text, "no two Usenet results share a text");
                continue;
            }
            const MediaCatalogue::ExtensionClass kind =
                MediaCatalogue::classifyExtension(extensionOf(tag));
            check(kind.kind == MediaCatalogue::ExtensionKind::Media
                      && MediaCatalogue::isWanted(*kind.type, options.types),
                  "a result is of a wanted type");
            check(kind.type->pictureSlot == picture, "a result has its type's picture");
            check((options.ftpLinks && holds(tag, u"FTP://"_s))
                      || (options.httpLinks && (holds(tag, u"HTTP://"_s) || holds(tag, u"HTTPS://"_s))),
                  "a result uses a scheme that is on");
            for (const QString &part : parts)
                check(!part.isEmpty() && (holds(tag, part) || holds(text, part)),
                      "a result holds every keyword");
            for (int j = 0; j < trees; ++j)
                check(!lstTree.tag(j).contains(tag), "a result is in no earlier tag");
        } else if (addedTree) {
            check(addedVisit == 0 && addedQueue == 0, "a site entry adds one row, nothing else");
            check(lstTree.picture(trees) == LinkClassifier::kSitePicture,
                  "a site entry has the site picture");
            const QString title = lstTree.text(trees);
            for (int j = 0; j < trees; ++j)
                check(!lstTree.text(j).contains(title), "a site title is in no earlier text");
        } else if (addedVisit) {
            const QString visited = lstVisited.text(visits);
            for (int j = 0; j < visits; ++j)
                check(!lstVisited.text(j).contains(visited), "a visited page is in no earlier one");
            check(!kLabel.contains(visited), "a visited page is in no queued label");
            check(visited != address, "the page itself is not visited again");
            const bool named = holds(visited, upperKeywords);
            check(addedQueue == (named ? 1 : 0), "a visited page is queued when it names the keywords");
            if (addedQueue) {
                check(lstTemp.tag(queued) == visited && lstTemp.text(queued) == kLabel
                          && lstTemp.itemNumber(queued) == 1,
                      "a queued page carries its address, its engine and item number 1");
            }
        } else {
            check(addedQueue == 0, "nothing is queued without being visited");
        }
    }

    // For reading a reproducer: what the input became.
    static const bool verbose = qEnvironmentVariableIsSet("HAULWAVE_FUZZ_VERBOSE");
    if (verbose) {
        std::fprintf(stderr, "page %lld bytes, keywords \"%s\", %zu anchors: %d rows (%d results), "
                             "%d visited, %d queued\n",
                     static_cast<long long>(page.size()), qPrintable(options.keywords),
                     anchors.size(), lstTree.count(), lstHTML.count(), lstVisited.count(),
                     lstTemp.count());
        for (int i = 0; i < lstTree.count(); ++i)
            std::fprintf(stderr, "  row %d [%d] %s | %s\n", i, lstTree.picture(i),
                         qPrintable(lstTree.text(i)), qPrintable(lstTree.tag(i)));
        for (int i = 0; i < lstVisited.count(); ++i)
            std::fprintf(stderr, "  visited %s\n", qPrintable(lstVisited.text(i)));
    }
    return 0;
}
