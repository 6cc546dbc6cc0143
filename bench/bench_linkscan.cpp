// The link scan of a web search on one very large result page: a LinkScanner fed in 4 KB
// pieces as they would arrive, every complete anchor classified by LinkClassifier. Prints
// throughput, time per anchor, page faults, the counts the classification reached and the
// memory it holds, for a page of 200,000 anchors (20 MB) and for one twice that size; the
// scanner alone is timed too, so it shows where the time goes; last, one anchor whose link
// begins with a run of 1 or 2 MiB of blanks, quotes or letters, fed in 1460-byte pieces,
// timed with the bytes the scanner read. Run by hand.
//
//   bench_linkscan [--anchors N] [--runs N] [--searches N] [--cpu N] [--single]
//
// --anchors sets the smaller page (default 200000, about 100 bytes each), --runs the rounds
// (default 6), --searches the searches per size and round (default 4), --cpu runs every
// round on that core instead of taking turns over all of them, --single measures
// the smaller page only (for a profiler:
// `valgrind --tool=callgrind bench_linkscan --anchors 20000 --runs 1 --searches 1 --single`).
//
// Each size runs in a process of its own per round (forked once both pages are made), so
// neither size inherits the other's heap: fresh memory costs a page fault per 4 KiB, tens of
// microseconds each on a virtual machine, and a size that found the other's freed memory
// in the heap would be measured without them. In that process the lists and the classifier
// live across searches as the window's and the search controller's do; the first search
// is the process's first (every page it uses is fresh) and is reported on its own, the
// later ones are a search after a search of the same size. The two sizes take turns round
// by round on one core, the rounds take turns over the cores, and the size ratio is the
// median of the rounds' ratios, per core: on a shared machine whose speed drifts, and whose
// cores need not be equally fast, that is the steadier figure.
//
// The page is generated, deterministically, together with a model of what the
// classification must find on it (distinct results, visited and queued pages). A count
// that differs from the model means the figures measured something else: the program then
// says so and exits with 1.
#include "BenchRandom.h"
#include "BenchStats.h"
#include "catalogue/MediaCatalogue.h"
#include "components/ItemList.h"
#include "websearch/LinkClassifier.h"
#include "websearch/LinkScanner.h"
#include "websearch/PageQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <malloc.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kPiece = 4096;
constexpr qsizetype kBytesPerAnchor = 100;
const QString kPageAddress = u"http://engine.test/search?q=song"_s;
const QString kEngineLabel = u"Test Engine"_s;
const std::string kBase = "http://engine.test";

using Rng = BenchRng;

std::string format(const char *fmt, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

void add(QByteArray &out, const std::string &text)
{
    out.append(text.data(), qsizetype(text.size()));
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// What the generator put on the page and what the classification must make of it.
struct Page
{
    QByteArray bytes;
    qint64 anchors = 0;         // anchors written (one more is the style sheet's href)
    qint64 mediaAnchors = 0;
    qint64 duplicateAnchors = 0; // media anchors repeating an earlier one
    qint64 followAnchors = 0;
    qint64 junkAnchors = 0;
    qint64 expectedResults = 0;
    qint64 expectedVisited = 0;
    qint64 expectedQueued = 0;
};

// One media file: its anchor is a function of its number, so a duplicate is the same
// anchor written again further down.
struct Media
{
    std::string anchor;
    bool result = false; // a wanted type, a scheme that is on, and the keyword somewhere
};

Media makeMedia(uint64_t id, uint64_t seed)
{
    Rng r{seed ^ (id * 0xD1B54A32D192ED03ull)};
    static const char *const kWanted[] = {".mp3", ".wav", ".mid", ".ra", ".MP3"};
    static const char *const kVideo[] = {".avi", ".mpg"};
    const uint32_t e = r.below(100);
    bool wanted = true;
    const char *ext;
    if (e < 78)
        ext = kWanted[0];
    else if (e < 83)
        ext = kWanted[1];
    else if (e < 87)
        ext = kWanted[2];
    else if (e < 90)
        ext = kWanted[3];
    else if (e < 93)
        ext = kWanted[4];
    else {
        ext = kVideo[e % 2];
        wanted = false;
    }

    const unsigned artist = unsigned(id % 997);
    const unsigned long long n = static_cast<unsigned long long>(id);
    std::string name;
    std::string text;
    bool nameHasKeyword = true;
    bool textHasKeyword = true;
    const uint32_t v = r.below(100);
    if (v < 55) {
        name = format("Artist_%u_-_Song_Title_%llu", artist, n);
        text = format("Artist %u - <b>Song</b> Title %llu", artist, n);
    } else if (v < 70) {
        // Rips share a long tail: the dedup index must cope with it.
        name = format("song_%llu_128kbps", n);
        text = format("song %llu <font size=-1>(128kbps)</font>", n);
    } else if (v < 80) {
        name = format("Song%%20Title%%20%llu", n);
        text = format("Song Title %llu", n);
    } else if (v < 95) {
        name = format("track_%llu", n);
        nameHasKeyword = false;
        text = format("Great <b>Song</b> %llu", n);
    } else {
        name = format("track_%llu", n);
        nameHasKeyword = false;
        text = format("Track %llu", n);
        textHasKeyword = false;
    }
    const uint32_t t = r.below(100);
    if (t < 4)
        text = "Caf\xC3\xA9 " + text; // UTF-8 takes the slow, upper-casing path
    else if (t < 9)
        text = "Rock &amp; Roll - " + text;
    else if (t < 14)
        text = "\n" + text;
    else if (t < 17) {
        text = "<img src=\"/i/dl.gif\" alt=\"\" border=0>"; // no text: the link stands in
        textHasKeyword = false;
    }

    const std::string file = format("/mp3/a%u/", artist) + name + ext;
    const unsigned host = unsigned(id % 500);
    const std::string http = format("http://www.m%u.example.com", host) + file;
    std::string link;
    const uint32_t f = r.below(100);
    if (f < 45)
        link = http;
    else if (f < 55)
        link = format("https://www.m%u.example.com", host) + file;
    else if (f < 65)
        link = format("ftp://ftp%u.example.org/pub", host) + file;
    else if (f < 80)
        link = "/files" + file; // relative to the result page's host
    else if (f < 95)
        link = format("http://e.test/r?a=%u&url=", unsigned(id % 9)) + http;
    else
        link = "http://e.test/cgi-bin/download.cgi?" + http;

    Media media;
    media.result = wanted && (nameHasKeyword || textHasKeyword);
    const uint32_t q = r.below(100);
    if (q < 10)
        media.anchor = "<A HREF=\"" + link + "\">" + text + "</A>";
    else if (q < 20)
        media.anchor = "<a href='" + link + "'>" + text + "</a>";
    else if (q < 27)
        media.anchor = "<a href=" + link + ">" + text + "</a>";
    else if (q < 50)
        media.anchor = "<a href=\"" + link + "\" class=\"r\">" + text + "</a>";
    else if (q < 55)
        media.anchor = "<a href=\"" + link + "\"\n target=\"_blank\">" + text + "</a>";
    else
        media.anchor = "<a href=\"" + link + "\">" + text + "</a>";
    return media;
}

Page makePage(qint64 anchorCount, uint64_t seed)
{
    Page page;
    QByteArray &out = page.bytes;
    const qint64 target = anchorCount * kBytesPerAnchor;
    out.reserve(target + 64 * 1024);
    Rng r{seed};
    const uint32_t pages = uint32_t(std::max<qint64>(10, anchorCount / 50));
    std::set<std::string> visited; // addresses of visited pages, as the classifier stores them
    auto visit = [&](const std::string &address) {
        // The addresses all start with the host, so "contained in a visited address" is
        // "a prefix of one".
        const auto it = visited.lower_bound(address);
        if (it != visited.end() && startsWith(*it, address))
            return;
        visited.insert(address);
        ++page.expectedVisited;
        std::string upper = address;
        for (char &c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper.find("SONG") != std::string::npos)
            ++page.expectedQueued;
    };
    bool helpSeen = false;
    bool advancedSeen = false;
    uint64_t nextMedia = 0;

    out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>"
           "<title>song - Search results</title>\n"
           "<link rel=\"stylesheet\" href=\"/style.css\" type=\"text/css\">\n"
           "<script language=\"JavaScript\" src=\"/s.js\"></script></head>\n"
           "<body bgcolor=\"#FFFFFF\"><form action=\"/search\"><input name=q value=\"song\">"
           "</form>\n<table width=\"100%\" cellpadding=2>\n";

    static const char *const kFill[] = {
        "\n", "<td>&nbsp;</td>", " <!-- r -->", "<br>\n",
        "<p class=\"d\">Free music archive, updated daily. Bitrate 128-320 kbps.</p>\n",
        "<td class=\"s\" align=right>4.2&nbsp;MB</td>", "</tr><tr>",
    };
    for (qint64 i = 0; i < anchorCount; ++i) {
        const uint32_t kind = r.below(100);
        if (kind < 45) {
            ++page.mediaAnchors;
            const bool repeat = nextMedia > 0 && r.below(100) < 12;
            const uint64_t id = repeat ? r.next() % nextMedia : nextMedia++;
            const Media media = makeMedia(id, seed);
            if (repeat)
                ++page.duplicateAnchors;
            else if (media.result)
                ++page.expectedResults;
            out += "<tr><td>";
            add(out, media.anchor);
            out += r.below(2) ? "<br><i>4.2 MB</i></td></tr>\n" : "</td></tr>\n";
        } else if (kind < 65) {
            ++page.followAnchors;
            const unsigned n = 1 + r.below(pages);
            const uint32_t v = r.below(100);
            std::string link;
            std::string address;
            if (v < 45) {
                link = format("/search?q=song&amp;page=%u", n);
                address = kBase + link;
            } else if (v < 65) {
                link = format("/search?q=song&start=%u0&hl=en", n);
                address = kBase + link;
            } else if (v < 80) {
                link = format("search?q=song&page=%u", n);
                address = kBase + "/" + link;
            } else if (v < 92) {
                link = format("http://engine.test/search?q=song&page=%u&lang=de", n);
                address = link;
            } else {
                // Sorting and new-window links are not further pages.
                link = v < 96 ? format("/search?q=song&sort=date&page=%u", n)
                              : format("/search?q=song&page=%u&target=new", n);
            }
            if (!address.empty())
                visit(address);
            add(out, format(r.below(4) ? "<a href=\"%s\">%u</a> " : "<a href=\"%s\"><b>Next</b></a>\n",
                link.c_str(), n));
        } else if (kind < 99) {
            ++page.junkAnchors;
            const unsigned n = r.below(100000);
            switch (r.below(10)) {
            case 0: out += "<a href=\"/\">Home</a> | "; break;
            case 1: out += "<a href=\"#top\">Top</a>\n"; break;
            case 2: out += "<a href=\"mailto:webmaster@engine.test\">Contact us</a>\n"; break;
            case 3: out += "<a href=\"javascript:void(0)\" onclick=\"more()\">More</a> "; break;
            case 4:
                add(out, format("<a href=\"/img/cover_%u.jpg\"><img src=\"/img/t_%u.jpg\" width=60 "
                              "height=60></a>", n, n));
                break;
            case 5: add(out, format("<a href=\"/files/pack_%u.zip\">Song pack %u (ZIP)</a>\n", n, n)); break;
            case 6:
                add(out, format("<a href=\"http://ads.test/click?id=%u&amp;zone=3\" target=\"_blank\">"
                              "Sponsored</a>\n", n));
                break;
            case 7: add(out, format("<a href=\"http://other%u.example.net/\">other site</a> ", n % 300)); break;
            case 8: add(out, format("<a href=\"/img/song_banner_%u.gif\">banner</a>", n % 50)); break;
            default: add(out, format("<a href=\"/cache?id=%u\">cached</a> - ", n)); break;
            }
        } else {
            ++page.junkAnchors;
            if (r.below(2)) {
                out += "Click <a href=\"/help.html\">here</a> for help.\n";
                if (!helpSeen)
                    visit("/help.html");
                helpSeen = true;
            } else {
                out += "Or use the <a href=\"/search?q=song&amp;adv=1\">here</a> form.\n";
                if (!advancedSeen)
                    visit("/search?q=song&amp;adv=1");
                advancedSeen = true;
            }
        }
        ++page.anchors;
        // Filler between anchors brings the page to its planned size.
        const qint64 due = target * (i + 1) / anchorCount;
        while (out.size() < due)
            out += kFill[r.below(std::size(kFill))];
    }
    out += "</table>\n<p>Results by Test Engine</p></body></html>\n";
    return page;
}

struct Counts
{
    qint64 anchors = 0; // handed over by the scanner
    int results = 0;    // lstTree
    int sites = 0;      // lstHTML
    int queued = 0;     // lstTemp
    int visited = 0;    // lstVisited
};

// One search over the page, as measured.
struct SearchRun
{
    double seconds = 0;
    double cpuSeconds = 0;
    long faults = 0;     // minor page faults: fresh pages the search touched
    double heldMiB = 0;  // heap in use after it, over what the process held before its first
    Counts counts;
};

// The scanner alone over the page.
struct ScanRun
{
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 anchors = 0;
};

// Heap bytes in use (allocated and not freed), mapped blocks included.
double heapInUseMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Processor time of this thread: on a machine shared with builds, wall time also counts
// the time the scan waited for a core; this does not.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The page arriving in pieces of `piece` bytes, each scanned at once, as a slot does it;
// returns the bytes the scanner read.
template<typename Found>
qint64 feed(const QByteArray &bytes, Found &&found, qsizetype piece = kPiece)
{
    LinkScanner scanner;
    const QByteArrayView page(bytes);
    for (qsizetype at = 0; at < page.size(); at += piece) {
        scanner.append(page.sliced(at, std::min(piece, page.size() - at)));
        scanner.scan(found, [] { return false; });
    }
    return scanner.bytesRead();
}

// One anchor whose link begins with a long run, arriving in pieces of one TCP segment
// (1460 bytes): blanks and double quotes after "=" are skipped, letters are not, and
// either way the scan must read the run about once, not once per piece.
void reportRuns()
{
    constexpr qsizetype kSegment = 1460;
    std::printf("\n== one anchor whose link begins with a run of 1 or 2 MiB, in %lld-byte "
                "pieces ==\n", static_cast<long long>(kSegment));
    for (const char fill : {' ', '"', 'x'}) {
        for (const qsizetype size : {qsizetype(1) << 20, qsizetype(2) << 20}) {
            const QByteArray page = "<a href=" + QByteArray(size, fill) + "song.mp3>Song</a>";
            int anchors = 0;
            QElapsedTimer clock;
            clock.start();
            const qint64 read = feed(page, [&](QString, QString) { ++anchors; }, kSegment);
            const double seconds = clock.nsecsElapsed() / 1e9;
            std::printf("  %-14s %lld MiB: %8.4f s, %5.2f bytes read per byte of the page, "
                        "%d anchor(s)\n",
                fill == ' ' ? "blanks" : fill == '"' ? "double quotes" : "letters",
                static_cast<long long>(size >> 20), seconds, double(read) / double(page.size()),
                anchors);
        }
    }
}

// What a search controller keeps from one search to the next: the lists (the window's)
// and the classifier.
struct SearchState
{
    ItemList lstTree;
    ItemList lstHTML;
    ItemList lstVisited;
    ItemList lstTemp;
    PageQueue queue {lstTemp};
    LinkClassifier classifier {lstTree, lstHTML, lstVisited, queue};
};

// One search over the page: the lists emptied and the classifier begun as StartSearch
// does it, then the page arriving in pieces.
SearchRun searchRun(SearchState &state, const QByteArray &bytes, double heapAtStart)
{
    state.queue.clear();
    state.lstTree.clearKeepingMemory();
    state.lstVisited.clearKeepingMemory();
    state.lstHTML.clearKeepingMemory();
    SearchOptions options;
    options.keywords = u"song"_s;
    options.httpLinks = true;
    options.ftpLinks = true;
    options.nntpLinks = true;
    options.types = MediaCatalogue::chooseFileType(MediaCatalogue::kAudioTypes);
    state.classifier.begin(options);
    state.lstTree.setRedraw(true); // a file search shows its results as they come

    SearchRun run;
    qint64 anchors = 0;
    const long faultsBefore = minorFaults();
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadSeconds();
    feed(bytes, [&](QString link, QString text) {
        ++anchors;
        state.classifier.AddtoTree(std::move(link), std::move(text), kPageAddress, kEngineLabel);
    });
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.cpuSeconds = threadSeconds() - cpuStart;
    run.faults = minorFaults() - faultsBefore;
    run.heldMiB = heapInUseMiB() - heapAtStart;
    run.counts = {anchors, state.lstTree.count(), state.lstHTML.count(), state.lstTemp.count(),
        state.lstVisited.count()};
    return run;
}

// The same feed with nothing classified: the scanner's share, link and text decoding
// included.
ScanRun scanRun(const QByteArray &bytes)
{
    ScanRun run;
    qint64 characters = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadSeconds();
    feed(bytes, [&](QString link, QString text) {
        ++run.anchors;
        characters += link.size() + text.size();
    });
    run.cpuSeconds = threadSeconds() - cpuStart;
    run.seconds = clock.nsecsElapsed() / 1e9;
    return run;
}

// What one size's process sends back: its searches (the first one cold), scanner runs and
// its peak memory.
struct RoundResult
{
    std::vector<SearchRun> searches;
    std::vector<ScanRun> scans;
    double peakMiB = 0;
};

bool readAll(int fd, void *data, size_t size)
{
    auto *at = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const void *data, size_t size)
{
    const auto *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// Runs `searches` searches and as many scanner runs over the page in a child process that
// starts with the parent's heap as it is now (the pages made, nothing classified yet).
// The records are plain values, sent back through a pipe.
bool runRound(const QByteArray &bytes, int searches, int cpu, RoundResult &result)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(fds[0]);
        if (cpu >= 0) {
            cpu_set_t only;
            CPU_ZERO(&only);
            CPU_SET(cpu, &only);
            if (::sched_setaffinity(0, sizeof only, &only) != 0)
                ::_exit(1);
        }
        const double heapAtStart = heapInUseMiB();
        std::vector<SearchRun> runs;
        std::vector<ScanRun> scans;
        {
            SearchState state;
            for (int i = 0; i < searches; ++i)
                runs.push_back(searchRun(state, bytes, heapAtStart));
            for (int i = 0; i < searches; ++i)
                scans.push_back(scanRun(bytes));
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double peak = usage.ru_maxrss / 1024.0; // kB on Linux
        const bool ok = writeAll(fds[1], runs.data(), runs.size() * sizeof(SearchRun))
            && writeAll(fds[1], scans.data(), scans.size() * sizeof(ScanRun))
            && writeAll(fds[1], &peak, sizeof peak);
        ::_exit(ok ? 0 : 1); // no destructors or atexit work of the parent's objects
    }
    ::close(fds[1]);
    result.searches.resize(size_t(searches));
    result.scans.resize(size_t(searches));
    const bool read = readAll(fds[0], result.searches.data(), size_t(searches) * sizeof(SearchRun))
        && readAll(fds[0], result.scans.data(), size_t(searches) * sizeof(ScanRun))
        && readAll(fds[0], &result.peakMiB, sizeof result.peakMiB);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Stats
{
    double best = 0;
    double median = 0;
};

Stats stats(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2]};
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kB on Linux
}

// One page and what its rounds measured.
struct Subject
{
    Page page;
    double megabytes = 0;
    std::vector<double> cold;    // each round's first search (wall time)
    std::vector<double> coldCpu;
    std::vector<double> warm;    // each round's later searches: their median (wall time)
    std::vector<double> warmCpu;
    std::vector<double> coldFaults;
    std::vector<double> warmFaults;
    std::vector<double> scan;
    std::vector<double> scanCpu;
    std::vector<int> cpus; // the core each round ran on (-1: wherever it was put)
    Counts counts;
    qint64 scanned = 0;
    double heldMiB = 0;
    double peakMiB = 0;
    bool consistent = true;
    bool haveCounts = false;
};

Subject makeSubject(qint64 anchorCount)
{
    Subject subject;
    QElapsedTimer clock;
    clock.start();
    subject.page = makePage(anchorCount, 0x4857'6176'6521ull);
    subject.megabytes = subject.page.bytes.size() / 1e6;
    const Page &page = subject.page;
    std::printf("page of %.2f MB, %lld anchors, made in %.0f ms: %lld media (%lld of them repeat an "
                "earlier one),\n  %lld further-page links, %lld other links\n",
        subject.megabytes, static_cast<long long>(page.anchors), clock.nsecsElapsed() / 1e6,
        static_cast<long long>(page.mediaAnchors), static_cast<long long>(page.duplicateAnchors),
        static_cast<long long>(page.followAnchors), static_cast<long long>(page.junkAnchors));
    return subject;
}

bool sameCounts(const Counts &a, const Counts &b)
{
    return a.anchors == b.anchors && a.results == b.results && a.sites == b.sites
        && a.queued == b.queued && a.visited == b.visited;
}

// One round of one size; false when the child process failed.
bool measure(Subject &subject, int searches, int cpu)
{
    RoundResult round;
    if (!runRound(subject.page.bytes, searches, cpu, round))
        return false;
    subject.cpus.push_back(cpu);
    std::vector<double> warm;
    std::vector<double> warmCpu;
    std::vector<double> warmFaults;
    for (size_t i = 0; i < round.searches.size(); ++i) {
        const SearchRun &run = round.searches[i];
        if (!subject.haveCounts)
            subject.counts = run.counts;
        subject.haveCounts = true;
        subject.consistent = subject.consistent && sameCounts(run.counts, subject.counts);
        subject.heldMiB = std::max(subject.heldMiB, run.heldMiB);
        if (i == 0) {
            subject.cold.push_back(run.seconds);
            subject.coldCpu.push_back(run.cpuSeconds);
            subject.coldFaults.push_back(double(run.faults));
        } else {
            warm.push_back(run.seconds);
            warmCpu.push_back(run.cpuSeconds);
            warmFaults.push_back(double(run.faults));
        }
    }
    if (!warm.empty()) {
        subject.warm.push_back(median(warm));
        subject.warmCpu.push_back(median(warmCpu));
        subject.warmFaults.push_back(median(warmFaults));
    }
    for (const ScanRun &scan : round.scans) {
        subject.scan.push_back(scan.seconds);
        subject.scanCpu.push_back(scan.cpuSeconds);
        subject.scanned = scan.anchors;
    }
    subject.peakMiB = std::max(subject.peakMiB, round.peakMiB);
    return true;
}

// Prints the figures of one page; false when its counts are not what the page holds.
bool report(const Subject &subject)
{
    const Page &page = subject.page;
    const Counts &counts = subject.counts;
    std::printf("\n== page of %.2f MB, %lld anchors ==\n", subject.megabytes,
        static_cast<long long>(page.anchors));
    const auto line = [&](const char *what, double seconds) {
        std::printf("  %-44s %9.1f ms %9.1f MB/s %7.0f ns/anchor\n", what, seconds * 1e3,
            subject.megabytes / seconds,
            seconds * 1e9 / double(std::max<qint64>(1, counts.anchors)));
    };
    if (!subject.warm.empty()) {
        const Stats warm = stats(subject.warm);
        line("scan + classify, a later search, best", warm.best);
        line("scan + classify, a later search, median", warm.median);
        line("  the same in processor time, median", median(subject.warmCpu));
    }
    const Stats cold = stats(subject.cold);
    line("scan + classify, a process's first, best", cold.best);
    line("scan + classify, a process's first, median", cold.median);
    line("  the same in processor time, median", median(subject.coldCpu));
    const Stats scan = stats(subject.scan);
    line("scanner alone, best", scan.best);
    line("scanner alone, median", scan.median);
    line("scanner alone, processor time, median", median(subject.scanCpu));
    if (!subject.warm.empty())
        line("classification (later search minus scanner)",
            std::max(1e-9, median(subject.warm) - scan.median));

    std::printf("  page faults (fresh 4 KiB pages), median: first search %.0f, a later one %.0f\n",
        median(subject.coldFaults), subject.warmFaults.empty() ? 0.0 : median(subject.warmFaults));
    std::printf("  heap held by the lists, indexes and scanner after a search: %.1f MiB; peak "
                "memory of the process (pages included): %.1f MiB\n",
        subject.heldMiB, subject.peakMiB);
    std::printf("  anchors handed over: %lld (scanner alone: %lld)\n",
        static_cast<long long>(counts.anchors), static_cast<long long>(subject.scanned));
    std::printf("  %-22s %9s %9s\n", "", "found", "expected");
    std::printf("  %-22s %9d %9lld\n", "results (lstTree)", counts.results,
        static_cast<long long>(page.expectedResults));
    std::printf("  %-22s %9d %9lld\n", "site rows (lstHTML)", counts.sites,
        static_cast<long long>(page.expectedResults));
    std::printf("  %-22s %9d %9lld\n", "queued pages (lstTemp)", counts.queued,
        static_cast<long long>(page.expectedQueued));
    std::printf("  %-22s %9d %9lld\n", "visited (lstVisited)", counts.visited,
        static_cast<long long>(page.expectedVisited));

    // The style sheet's href in the head is an anchor too, as far as the scanner knows.
    const bool ok = subject.consistent && counts.anchors == page.anchors + 1
        && subject.scanned == counts.anchors && page.duplicateAnchors > 0 && counts.results > 0
        && counts.queued > 0 && counts.results == page.expectedResults
        && counts.sites == page.expectedResults && counts.queued == page.expectedQueued
        && counts.visited == page.expectedVisited;
    if (!ok)
        std::printf("  !! the counts are not what the page holds (or differ between runs): these "
                    "figures measure something else\n");
    return ok;
}

// Median over the rounds of large / small, for one series of both subjects.
double roundRatio(const std::vector<double> &small, const std::vector<double> &large)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(small.size(), large.size()); ++i)
        ratios.push_back(large[i] / small[i]);
    return median(ratios);
}

// The values of `series` (the same number for each round) measured on `cpu`; `cpus` holds
// each round's core.
std::vector<double> onCore(const std::vector<double> &series, const std::vector<int> &cpus, int cpu)
{
    std::vector<double> picked;
    const size_t perRound = cpus.empty() ? 0 : series.size() / cpus.size();
    for (size_t i = 0; perRound > 0 && i < series.size(); ++i)
        if (cpus[i / perRound] == cpu)
            picked.push_back(series[i]);
    return picked;
}

// The cores this process may run on, in order.
std::vector<int> allowedCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cores.push_back(cpu);
    return cores;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, even into a file
    qint64 anchors = 200'000;
    int runs = 6;
    int searches = 4;
    int onlyCore = -1;
    bool single = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--anchors" && i + 1 < argc)
            anchors = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--runs" && i + 1 < argc)
            runs = QByteArray(argv[++i]).toInt();
        else if (arg == "--searches" && i + 1 < argc)
            searches = QByteArray(argv[++i]).toInt();
        else if (arg == "--cpu" && i + 1 < argc)
            onlyCore = QByteArray(argv[++i]).toInt();
        else if (arg == "--single")
            single = true;
        else {
            std::fprintf(stderr,
                "usage: %s [--anchors N] [--runs N] [--searches N] [--cpu N] [--single]\n",
                argv[0]);
            return 2;
        }
    }
    if (anchors < 100 || runs < 1 || searches < 1) {
        std::fprintf(stderr, "need at least 100 anchors, one round and one search\n");
        return 2;
    }
    std::vector<int> cores = allowedCores();
    if (onlyCore >= 0) {
        if (std::find(cores.begin(), cores.end(), onlyCore) == cores.end()) {
            std::fprintf(stderr, "core %d is not one this process may run on\n", onlyCore);
            return 2;
        }
        cores = {onlyCore};
    }
    if (cores.empty())
        cores = {-1};

    std::printf("Link scan of one result page, fed in %lld-byte pieces; keyword \"song\", "
                "\"*Audio Files\", HTTP and FTP links on.\nMB = 10^6 bytes; %d rounds, each size "
                "in a fresh process per round doing %d searches\n(the first one the process's "
                "first, the others a search after a search).\n",
        static_cast<long long>(kPiece), runs, searches);

    // Both pages are made first and the rounds take turns, so a machine that slows down
    // for a while slows both sizes alike and the ratio stays meaningful. Both sizes of a
    // round run on the same core, and the rounds take turns over the cores: on a virtual
    // machine one core can run half again as slow as the other for hours (a neighbour on
    // the host), and a round that put its sizes on different cores would measure that.
    std::vector<Subject> subjects;
    subjects.push_back(makeSubject(anchors));
    if (!single)
        subjects.push_back(makeSubject(anchors * 2));
    std::printf("peak memory with the pages made (ru_maxrss): %.1f MiB\n", peakMiB());
    for (int run = 0; run < runs; ++run) {
        const int core = cores[size_t(run) % cores.size()];
        for (Subject &subject : subjects) {
            if (!measure(subject, searches, core)) {
                std::fprintf(stderr, "a measuring process failed\n");
                return 1;
            }
        }
    }
    bool plausible = true;
    for (const Subject &subject : subjects)
        plausible = report(subject) && plausible;

    if (!single) {
        const Subject &small = subjects[0];
        const Subject &large = subjects[1];
        double load[3] = {};
        getloadavg(load, 3);
        std::printf("\n== summary (load average %.2f) ==\n", load[0]);
        std::printf("  both sizes of a round ran on one core; the ratio is the median of the "
                    "rounds' ratios\n");
        QStringList metOn;
        QStringList missedOn;
        for (const int core : cores) {
            const auto pick = [&](const Subject &subject, const std::vector<double> &series) {
                return onCore(series, subject.cpus, core);
            };
            const std::vector<double> smallWarm = pick(small, small.warm);
            const std::vector<double> largeWarm = pick(large, large.warm);
            const std::vector<double> smallScan = pick(small, small.scan);
            const std::vector<double> largeScan = pick(large, large.scan);
            const QString name = core < 0 ? u"any core"_s : u"core %1"_s.arg(core);
            std::printf("  %s, %zu rounds:\n", qPrintable(name), pick(small, small.cold).size());
            const auto sizes = [&](const char *what, const std::vector<double> &smallSeries,
                                   const std::vector<double> &largeSeries) {
                std::printf("    %-28s ratio %.2f; median %.1f MB/s (%.0f MB), %.1f MB/s (%.0f MB)\n",
                    what, roundRatio(smallSeries, largeSeries),
                    small.megabytes / median(smallSeries), small.megabytes,
                    large.megabytes / median(largeSeries), large.megabytes);
            };
            if (searches > 1) {
                sizes("a later search, wall time:", smallWarm, largeWarm);
                sizes("  in processor time:", pick(small, small.warmCpu),
                    pick(large, large.warmCpu));
                const bool met = roundRatio(smallWarm, largeWarm) <= 2.2
                    && small.megabytes / median(smallWarm) >= 100;
                (met ? metOn : missedOn).append(name);
            }
            sizes("a process's first:", pick(small, small.cold),
                pick(large, large.cold));
            sizes("scanner alone:", smallScan, largeScan);
            // The scanner alone reads each byte once: a ratio far from 2 is the host's, and
            // the other ratios on this core carry the same error.
            const double control = roundRatio(smallScan, largeScan);
            if (std::abs(control - 2.0) > 0.2)
                std::printf("    the scanner alone, linear by construction, gave a ratio of %.2f "
                            "here: the host ran one size slower than the other, so the ratios on "
                            "this core are off by about as much; run again\n",
                    control);
        }
        if (searches > 1)
            std::printf("  goals for a later search (ratio at most 2.2, at least 100 MB/s on the "
                        "%.0f MB page): met on %s; missed on %s\n",
                small.megabytes, metOn.isEmpty() ? "none" : qPrintable(metOn.join(u", "_s)),
                missedOn.isEmpty() ? "none" : qPrintable(missedOn.join(u", "_s)));
        else
            std::printf("  goals for a later search: not measured (--searches 1)\n");
    }
    if (!single)
        reportRuns();
    std::printf("\npeak memory (ru_maxrss) of this process, pages included: %.1f MiB\n", peakMiB());
    return plausible ? 0 : 1;
}
