// Start-up to the main window shown, with a large group list and many saved sites.
// The splash window's fixed wait is set to 0: it is a deliberate pause, not work.
#include "AppHarness.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Writes the group list and the saved-sites file into the harness's install folder and sets two
// settings before the start, so that h.start() finds them on disk; main then checks the loaded
// counts against the same numbers.
void prepare(AppHarness &h, int groups, int sites)
{
    const QString install = h.config().paths.installFolder();
    QDir().mkpath(install);
    ItemList list;
    list.setRedraw(false);
    for (int i = 0; i < groups; ++i)
        list.appendItem(QStringLiteral("alt.binaries.sounds.mp3.group%1").arg(i));
    list.saveToFile(install + QStringLiteral("/Haulwave.GRP"));
    // The same list is reused, so it is emptied first; otherwise the sites file would also hold
    // every group row.
    list.clear();
    for (int i = 0; i < sites; ++i)
        list.appendItem(QStringLiteral("\x03" "3ftp://ftp%1.example.net").arg(i));
    list.saveToFile(install + QStringLiteral("/Haulwave.fav"));

    SettingsStore &s = h.store();
    s.write(Settings::Key::Version, QStringLiteral("3.1"));
    s.write(Settings::Key::Email, QStringLiteral("me@example.org"));
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform lets the main window be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kGroups = 10000;
    constexpr int kSites = 500;
    constexpr int kRounds = 7;

    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        AppHarness h;
        h.config().splashDelayMs = 0;
        prepare(h, kGroups, kSites);
        QElapsedTimer timer;
        // Only h.start() is timed; preparing the files is left out.
        timer.start();
        const bool started = h.start();
        const double ms = timer.nsecsElapsed() / 1e6;
        // A start-up that loaded fewer rows fails the run rather than giving a faster figure.
        if (!started || h.app().mainWindow()->lstGroups().count() != kGroups
            || h.app().mainWindow()->lstSites().count() != kSites) {
            std::fprintf(stderr, "start-up did not complete as expected\n");
            return 1;
        }
        times.push_back(ms);
        std::printf("round %d: %.1f ms\n", round + 1, ms);
    }
    // Sorting makes times[size / 2] the median; with 7 rounds that is index 3, the fourth of the
    // seven.
    std::sort(times.begin(), times.end());
    std::printf("start-up to main window shown (%d groups, %d saved sites, splash wait 0): "
                "median %.1f ms, best %.1f ms, worst %.1f ms (goal < 300 ms)\n",
                kGroups, kSites, times[times.size() / 2], times.front(), times.back());
    return 0;
}
