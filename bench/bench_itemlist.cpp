// Measures the list component with a million items: append, find, save, load, and a view
// showing the whole list. Prints times in milliseconds and memory figures; run by hand.
#include "components/ItemList.h"
#include "ui/ItemListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kItems = 1'000'000;
constexpr int kTextLength = 60;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Distinct 60-character texts, numbered so the last one can be found only at the end.
// Made in one allocation each, so the memory they take is the text and its header only.
QString makeText(int i)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "Artist %07d - Some Song Title (live).mp3 %-40s", i, "x");
    return QString::fromLatin1(buffer, kTextLength);
}

void print(const char *what, double value, const char *unit)
{
    std::printf("%-58s %12.1f %s\n", what, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer timer;

    std::printf(
        "%d items of %d characters; find times are the median of 5 runs\n\n", kItems, kTextLength);

    // The texts are made first, apart from the list. The list then takes shared copies of
    // them, so the memory it adds is its own cost per item, without the texts.
    const qint64 rssStart = statusKb("VmRSS");
    std::vector<QString> texts;
    texts.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
        texts.push_back(makeText(i));
    const qint64 rssTexts = statusKb("VmRSS");

    ItemList list;
    timer.start();
    for (const QString &text : texts)
        list.appendItem(text);
    print("append 1,000,000 items (texts made beforehand)", timer.nsecsElapsed() / 1e6, "ms");
    const qint64 rssList = statusKb("VmRSS");
    texts.clear();
    texts.shrink_to_fit();

    print("memory of the texts alone, per text (with a 24-byte handle)",
        (rssTexts - rssStart) * 1024.0 / kItems, "bytes");
    print("memory of the list, per item", (rssList - rssTexts) * 1024.0 / kItems, "bytes");
    std::printf("  (VmRSS growth while appending the texts above: the 32-byte item record,\n"
                "   vector slack and the list's own copy of the text, one byte a character)\n");

    // Find: each needle is in the last item only, so every item is looked at.
    const auto medianFind = [&list](const QString &needle, int mode) {
        std::vector<double> times;
        QElapsedTimer clock;
        for (int run = 0; run < 5; ++run) {
            clock.start();
            const int found = list.findItem(needle, mode);
            times.push_back(clock.nsecsElapsed() / 1e6);
            if (found != kItems - 1)
                std::printf("  !! find returned %d\n", found);
        }
        std::sort(times.begin(), times.end());
        return times[2];
    };
    const QString whole = makeText(kItems - 1);
    print("find mode 2, 12-character needle, hit in the last item",
        medianFind(whole.mid(7, 12), ItemList::TextContains), "ms");
    print("find mode 1, whole text, hit in the last item", medianFind(whole, ItemList::TextEquals),
        "ms");
    // Short needles: the skip table helps little, the first character is searched instead.
    QString marked = whole;
    marked.replace(kTextLength - 2, 2, QStringLiteral("#!"));
    list.setText(kItems - 1, marked);
    print("find mode 2, 2-character needle of rare characters",
        medianFind(QStringLiteral("#!"), ItemList::TextContains), "ms");
    marked.replace(kTextLength - 2, 2, QStringLiteral(" #"));
    list.setText(kItems - 1, marked);
    print("find mode 2, 2-character needle starting with a space",
        medianFind(QStringLiteral(" #"), ItemList::TextContains), "ms");
    list.setText(kItems - 1, whole);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.lst"));
    timer.start();
    const bool saved = list.saveToFile(path);
    print("save to file", timer.nsecsElapsed() / 1e6, "ms");
    print("file size", QFile(path).size() / (1024.0 * 1024.0), "MiB");

    ItemList loaded;
    timer.start();
    const bool intact = loaded.loadFromFile(path);
    print("load from file", timer.nsecsElapsed() / 1e6, "ms");
    if (!saved || !intact || loaded.count() != kItems || loaded.text(kItems - 1) != whole)
        std::printf("  !! round trip failed (saved %d, intact %d, count %d)\n", saved, intact,
            loaded.count());

    // A view over the whole list: attach, show, jump to the end.
    ItemListView view;
    view.resize(400, 300);
    timer.start();
    view.setList(&list);
    view.show();
    QApplication::processEvents();
    print("view: attach the list and show it", timer.nsecsElapsed() / 1e6, "ms");
    timer.start();
    view.scrollToBottom();
    QApplication::processEvents();
    print("view: scroll to the end and paint", timer.nsecsElapsed() / 1e6, "ms");
    timer.start();
    list.selectAll();
    QApplication::processEvents();
    print("view: select all items through the list", timer.nsecsElapsed() / 1e6, "ms");
    timer.start();
    list.setRedraw(false);
    for (int i = 0; i < 100'000; ++i)
        list.setText(i, makeText(i + 1));
    list.setRedraw(true);
    QApplication::processEvents();
    print("view: change 100,000 texts with redraw off, then redraw", timer.nsecsElapsed() / 1e6,
        "ms");

    std::printf("\n");
    print("peak memory (VmHWM), whole run with two lists and a view", statusKb("VmHWM") / 1024.0,
        "MiB");
    return 0;
}
