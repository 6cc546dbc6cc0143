// The link scan of a web search on one very large result page: a LinkScanner fed in 4 KB
// pieces as they would arrive, every complete anchor classified by LinkClassifier over
// fresh lists. Prints throughput, time per anchor, the counts the classification reached
// and peak memory, for a page of 200,000 anchors (20 MB) and for one twice that size; the
// scanner alone is timed too, so it shows where the time goes. Run by hand.
//
//   bench_linkscan [--anchors N] [--runs N] [--single]
//
// --anchors sets the smaller page (default 200000, about 100 bytes each), --runs the
// repetitions per figure (default 5), --single measures the smaller page only (for a
// profiler: `valgrind --tool=callgrind bench_linkscan --anchors 20000 --runs 1 --single`).
// The two sizes take turns run by run, and the size ratio is also given as the median of
// each round's ratio: on a shared machine whose speed drifts, that is the steadier figure.
//
// The page is generated, deterministically, together with a model of what the
// classification must find on it (distinct results, visited and queued pages). A count
// that differs from the model means the figures measured something else: the program then
// says so and exits with 1.
#include "BenchRandom.h"
#include "catalogue/MediaCatalogue.h"
#include "components/ItemList.h"
#include "websearch/LinkClassifier.h"
#include "websearch/LinkScanner.h"
#include "websearch/PageQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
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
    double heldMiB = 0; // heap the lists and the classifier hold after the page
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

// The page arriving in pieces of kPiece bytes, each scanned at once, as a slot does it.
template<typename Found>
void feed(const QByteArray &bytes, Found &&found)
{
    LinkScanner scanner;
    const QByteArrayView page(bytes);
    for (qsizetype at = 0; at < page.size(); at += kPiece) {
        scanner.append(page.sliced(at, std::min(kPiece, page.size() - at)));
        scanner.scan(found, [] { return false; });
    }
}

// One search over the page: fresh lists and classifier, the page arriving in pieces.
double classifyRun(const QByteArray &bytes, Counts &counts, double &cpuSeconds)
{
    ItemList lstTree;
    ItemList lstHTML;
    ItemList lstVisited;
    ItemList lstTemp;
    PageQueue queue(lstTemp);
    LinkClassifier classifier(lstTree, lstHTML, lstVisited, queue);
    SearchOptions options;
    options.keywords = u"song"_s;
    options.httpLinks = true;
    options.ftpLinks = true;
    options.nntpLinks = true;
    options.types = MediaCatalogue::chooseFileType(MediaCatalogue::kAudioTypes);
    classifier.begin(options);
    lstTree.setRedraw(true); // a file search shows its results as they come

    const double heapBefore = heapInUseMiB();
    qint64 anchors = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadSeconds();
    feed(bytes, [&](QString link, QString text) {
        ++anchors;
        classifier.AddtoTree(std::move(link), std::move(text), kPageAddress, kEngineLabel);
    });
    const double seconds = clock.nsecsElapsed() / 1e9;
    cpuSeconds = threadSeconds() - cpuStart;
    counts = {anchors, lstTree.count(), lstHTML.count(), lstTemp.count(), lstVisited.count(),
        heapInUseMiB() - heapBefore};
    return seconds;
}

// The same feed with nothing classified: the scanner's share, link and text decoding
// included.
double scanRun(const QByteArray &bytes, qint64 &anchors, qint64 &characters, double &cpuSeconds)
{
    anchors = 0;
    characters = 0;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadSeconds();
    feed(bytes, [&](QString link, QString text) {
        ++anchors;
        characters += link.size() + text.size();
    });
    cpuSeconds = threadSeconds() - cpuStart;
    return clock.nsecsElapsed() / 1e9;
}

struct Stats
{
    double best = 0;
    double median = 0;
};

Stats stats(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kB on Linux
}

// One page and what its runs measured.
struct Subject
{
    Page page;
    double megabytes = 0;
    std::vector<double> full;
    std::vector<double> scan;
    std::vector<double> fullCpu; // processor time of the same runs
    std::vector<double> scanCpu;
    Counts counts;
    qint64 scanned = 0;
    bool consistent = true;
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

void classifyOnce(Subject &subject)
{
    Counts counts;
    double cpu = 0;
    subject.full.push_back(classifyRun(subject.page.bytes, counts, cpu));
    subject.fullCpu.push_back(cpu);
    if (subject.full.size() > 1
        && (counts.results != subject.counts.results || counts.visited != subject.counts.visited
            || counts.queued != subject.counts.queued)) {
        subject.consistent = false;
    }
    subject.counts = counts;
}

void scanOnce(Subject &subject)
{
    qint64 characters = 0;
    double cpu = 0;
    subject.scan.push_back(scanRun(subject.page.bytes, subject.scanned, characters, cpu));
    subject.scanCpu.push_back(cpu);
}

// Prints the figures of one page; false when its counts are not what the page holds.
bool report(const Subject &subject)
{
    const Page &page = subject.page;
    const Counts &counts = subject.counts;
    const Stats full = stats(subject.full);
    const Stats scan = stats(subject.scan);
    std::printf("\n== page of %.2f MB, %lld anchors ==\n", subject.megabytes,
        static_cast<long long>(page.anchors));
    const auto line = [&](const char *what, double seconds) {
        std::printf("  %-36s %9.1f ms %9.1f MB/s %9.0f ns/anchor\n", what, seconds * 1e3,
            subject.megabytes / seconds,
            seconds * 1e9 / double(std::max<qint64>(1, counts.anchors)));
    };
    line("scan + classify, best", full.best);
    line("scan + classify, median", full.median);
    line("scanner alone, best", scan.best);
    line("scanner alone, median", scan.median);
    line("classification (median difference)", std::max(1e-9, full.median - scan.median));
    line("scan + classify, processor time, median", stats(subject.fullCpu).median);
    line("scanner alone, processor time, median", stats(subject.scanCpu).median);

    std::printf("  heap held by the lists, indexes and scanner after the page: %.1f MiB\n",
        counts.heldMiB);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, even into a file
    qint64 anchors = 200'000;
    int runs = 5;
    bool single = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--anchors" && i + 1 < argc)
            anchors = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--runs" && i + 1 < argc)
            runs = QByteArray(argv[++i]).toInt();
        else if (arg == "--single")
            single = true;
        else {
            std::fprintf(stderr, "usage: %s [--anchors N] [--runs N] [--single]\n", argv[0]);
            return 2;
        }
    }
    if (anchors < 100 || runs < 1) {
        std::fprintf(stderr, "need at least 100 anchors and one run\n");
        return 2;
    }

    std::printf("Link scan of one result page, fed in %lld-byte pieces; keyword \"song\", "
                "\"*Audio Files\", HTTP and FTP links on.\nMB = 10^6 bytes; best and median of "
                "%d runs.\n",
        static_cast<long long>(kPiece), runs);

    // Both pages are made first and their runs take turns, so a machine that slows down
    // for a while slows both sizes alike and the ratio stays meaningful.
    std::vector<Subject> subjects;
    subjects.push_back(makeSubject(anchors));
    if (!single)
        subjects.push_back(makeSubject(anchors * 2));
    std::printf("peak memory with the pages made (ru_maxrss): %.1f MiB\n", peakMiB());
    std::vector<double> roundRatios;
    std::vector<double> roundCpuRatios;
    for (int run = 0; run < runs; ++run) {
        for (Subject &subject : subjects)
            classifyOnce(subject);
        for (Subject &subject : subjects)
            scanOnce(subject);
        if (!single) {
            roundRatios.push_back(subjects[1].full.back() / subjects[0].full.back());
            roundCpuRatios.push_back(subjects[1].fullCpu.back() / subjects[0].fullCpu.back());
        }
    }
    bool plausible = true;
    for (const Subject &subject : subjects)
        plausible = report(subject) && plausible;

    if (!single) {
        const Subject &small = subjects[0];
        const Subject &large = subjects[1];
        const Stats smallFull = stats(small.full);
        const Stats largeFull = stats(large.full);
        const Stats smallScan = stats(small.scan);
        const Stats largeScan = stats(large.scan);
        const double ratio = stats(roundRatios).median;
        std::printf("\n== summary ==\n");
        std::printf("  time(%.0f MB) / time(%.0f MB), scan + classify: median of the runs' "
                    "ratios %.2f;\n    of the medians %.2f, of the bests %.2f (goal: at most 2.2)\n",
            large.megabytes, small.megabytes, ratio, largeFull.median / smallFull.median,
            largeFull.best / smallFull.best);
        std::printf("  time(%.0f MB) / time(%.0f MB), scanner alone: of the medians %.2f, of the "
                    "bests %.2f\n",
            large.megabytes, small.megabytes, largeScan.median / smallScan.median,
            largeScan.best / smallScan.best);
        const double slowest = std::min(small.megabytes / smallFull.median,
            large.megabytes / largeFull.median);
        std::printf("  throughput, median: %.1f MB/s (%.0f MB), %.1f MB/s (%.0f MB) (goal: at "
                    "least 100)\n",
            small.megabytes / smallFull.median, small.megabytes,
            large.megabytes / largeFull.median, large.megabytes);
        std::printf("  goals: throughput %s, ratio %s\n", slowest >= 100 ? "met" : "MISSED",
            ratio <= 2.2 ? "met" : "MISSED");
        // The same figures in processor time: what the scan costs once it has a core, the
        // figure to compare when other work shares the machine (see the load average).
        const double smallCpu = stats(small.fullCpu).median;
        const double largeCpu = stats(large.fullCpu).median;
        double load[3] = {};
        getloadavg(load, 3);
        std::printf("  processor time: ratio %.2f (median of the runs' ratios), %.1f MB/s (%.0f MB), "
                    "%.1f MB/s (%.0f MB); load average %.2f\n",
            stats(roundCpuRatios).median, small.megabytes / smallCpu, small.megabytes,
            large.megabytes / largeCpu, large.megabytes, load[0]);
    }
    std::printf("\npeak memory (ru_maxrss), whole run, pages included: %.1f MiB\n", peakMiB());
    return plausible ? 0 : 1;
}
