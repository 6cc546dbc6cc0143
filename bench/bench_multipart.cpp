// Collecting the parts of a posting (msgMultipart) in a big group: a subject list of
// 1,000,000 rows (lstMessages as an ItemList), a 500-part posting in it, the time one
// collection takes. Prints the median of several runs for the posting's rows at the end
// of the list (the whole list is read), spread over it (every 2,000th row) and at its
// start (the reading stops after the posting), then a posting of kMaxParts parts, and the
// plain way once for comparison: two finds of the whole list per part through
// ItemList::findItem. Goal: under 1 second for 500 parts. Run by hand.
//
//   bench_multipart [--rows N] [--runs N] [--no-plain]
//
// The list is generated, deterministically: postings of 2 to 60 parts, subjects of about
// 60 characters in the usual spellings ("(3/12)", "[03/12]", "(003/120)"), all of them in
// the shape of the measured posting so every row costs the full check. Each figure is
// checked against the articles the posting was given; a wrong answer stops the program
// with exit code 1, so a figure always measures a correct collection.
#include "BenchStats.h"
#include "components/ItemList.h"
#include "usenet/PartCollector.h"
#include "usenet/SubjectRules.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    int rows = 1'000'000;
    int runs = 5;
    bool plain = true;
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--rows"_s && i + 1 < arguments.size())
            options.rows = std::max(10'000, arguments[++i].toInt());
        else if (argument == u"--runs"_s && i + 1 < arguments.size())
            options.runs = std::max(1, arguments[++i].toInt());
        else if (argument == u"--no-plain"_s)
            options.plain = false;
    }
    return options;
}

// One subject row: "number Artist nnnnn - Title nnnn (part/total) - track.mp3 yEnc".
QString subjectRow(int article, int posting, int part, int total, int style)
{
    const int width = int(QString::number(total).size());
    const QString partText
        = style == 0 ? QString::number(part) : u"%1"_s.arg(part, width, 10, QChar(u'0'));
    const QChar open = style == 2 ? u'[' : u'(';
    const QChar close = style == 2 ? u']' : u')';
    return u"%1 Artist %2 - Title %3 "_s.arg(article)
               .arg(posting, 5, 10, QChar(u'0'))
               .arg(posting % 7919, 4, 10, QChar(u'0'))
        + open + partText + u'/' + QString::number(total) + close + u" - track.mp3 yEnc"_s;
}

// The subject list, with the measured posting's parts at the rows `placeAt` gives; the
// posting's part i is article 900,000,000 + i, so a wrong row shows.
struct Group
{
    ItemList list;
    QString clicked; // the row of its part 1
    std::vector<qint32> articles;
};

void build(Group &group, int rows, int parts, const std::vector<int> &placeAt)
{
    group.list.setRedraw(false);
    group.list.clear();
    group.articles.clear();
    std::vector<int> partAtRow(size_t(rows), 0);
    for (int i = 0; i < parts; ++i)
        partAtRow[size_t(placeAt[size_t(i)])] = i + 1;

    int article = 1;
    int posting = 1;
    int part = 1;
    int total = 2;
    std::srand(42);
    for (int row = 0; row < rows; ++row) {
        if (const int measured = partAtRow[size_t(row)]) {
            const qint32 number = 900'000'000 + measured;
            const QString text = subjectRow(number, 99'999, measured, parts, 1);
            group.list.appendItem(text);
            group.articles.push_back(number);
            if (measured == 1)
                group.clicked = text;
            continue;
        }
        if (part > total) {
            ++posting;
            part = 1;
            total = 2 + std::rand() % 59;
        }
        group.list.appendItem(subjectRow(article++, posting, part++, total, posting % 3));
    }
    std::sort(group.articles.begin(), group.articles.end());
    group.list.setRedraw(true);
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::printf("WRONG ANSWER: %s\n", what);
        std::exit(1);
    }
}

double measure(const Group &group, int runs, const char *what)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const PartCollector::Collection got
            = PartCollector::msgMultipart(group.clicked, group.list);
        times.push_back(timer.nsecsElapsed() / 1e6);
        check(got.outcome == PartCollector::Outcome::Complete && got.articles == group.articles,
            what);
    }
    return median(times);
}

void print(const char *what, double value, const char *unit)
{
    std::printf("%-66s %10.1f %s\n", what, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    const int parts = 500;
    std::printf("subject list of %d rows; msgMultipart times are the median of %d runs\n\n",
        options.rows, options.runs);

    Group group;
    std::vector<int> rows(static_cast<size_t>(parts));

    for (int i = 0; i < parts; ++i)
        rows[size_t(i)] = options.rows - parts + i;
    build(group, options.rows, parts, rows);
    print("500 parts, the posting's rows at the end of the list",
        measure(group, options.runs, "at the end"), "ms");

    // The plain way is measured on this layout, where every find reads the whole list.
    if (options.plain) {
        const SubjectRules::PostingTemplate posting = SubjectRules::postingTemplate(group.clicked);
        QElapsedTimer timer;
        timer.start();
        std::vector<qint32> found;
        for (int part = 1; part <= parts; ++part) {
            int row = group.list.findItem(posting.candidate(part, true), ItemList::TextContains);
            if (row < 0)
                row = group.list.findItem(posting.candidate(part, false), ItemList::TextContains);
            check(row >= 0, "plain way");
            found.push_back(group.list.text(row).section(u' ', 0, 0).toInt());
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        check(found == group.articles, "plain way");
        print("  the plain way: up to two finds of the whole list per part (one run)", ms, "ms");
    }

    for (int i = 0; i < parts; ++i)
        rows[size_t(i)] = (i + 1) * (options.rows / (parts + 1));
    build(group, options.rows, parts, rows);
    print("500 parts spread over the list (about every 2,000th row)",
        measure(group, options.runs, "spread"), "ms");

    for (int i = 0; i < parts; ++i)
        rows[size_t(i)] = 1000 + i;
    build(group, options.rows, parts, rows);
    print("500 parts near the start (reading stops after the last part)",
        measure(group, options.runs, "at the start"), "ms");

    const int most = PartCollector::kMaxParts;
    rows.resize(size_t(most));
    for (int i = 0; i < most; ++i)
        rows[size_t(i)] = options.rows - most + i;
    build(group, options.rows, most, rows);
    print("kMaxParts (10,000) parts at the end of the list", measure(group, options.runs, "most"),
        "ms");
    return 0;
}
