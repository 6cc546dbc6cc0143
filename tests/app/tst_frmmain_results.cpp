/*
 * Tests how the main window's result list responds to clicks, double clicks, Enter, F2 and Ctrl+A.
 * ResultsFixture builds a shown window in a chosen mode. It fills the result list (lstTree) and
 * the website list (lstHTML) row for row, then sends real mouse events to row centres in the
 * ItemListView viewport. RecordingDispatcher is installed as the window's ResultDispatcher, so the
 * activation tests can count what each mode hands over and can make downloading() report busy.
 * After each event the tests read tool-bar actions, the status label and the dispatcher's records.
 */
#include "MainWindowFixture.h"

#include "components/ItemList.h"
#include "ui/ItemListView.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>

using Mode = Shell::Mode;

namespace {

// The download work as far as the window sees it: it only records what it is handed.
class RecordingDispatcher final : public ResultDispatcher
{
public:
    // Each call appends the (value, row) pair it received. The activation test then compares the
    // first entry with the clicked row's tag and index.
    void downloadResult(const QString &tag, int row) override
    {
        results.append({tag, row});
    }
    void downloadMessage(const QString &messageKey, int row) override
    {
        messages.append({messageKey, row});
    }
    void openSite(const QString &address, int row) override { sites.append({address, row}); }
    // Answers whatever busy holds. The activation test sets busy only after its click, so only the
    // double click or Enter sees the running download.
    bool downloading() const override { return busy; }

    // Separate lists let one data row expect, for example, one site and zero results and messages.
    QList<std::pair<QString, int>> results;
    QList<std::pair<QString, int>> messages;
    QList<std::pair<QString, int>> sites;
    bool busy = false;
};

// A shown window in `mode` whose result list holds `entries` (text, tag, website text).
struct ResultsFixture : MainWindowFixture
{
    struct Entry
    {
        // text is what lstTree shows and tag is stored with it. website becomes both the text and
        // the tag of the matching lstHTML row.
        QString text, tag, website;
    };

    // The tests address rows by entry order: row 1 is always entries[1].
    ResultsFixture(Mode mode, const QList<Entry> &entries)
    {
        window->lstGroups().appendItem(QStringLiteral("alt.test"));
        window->setMode(mode);
        for (const Entry &entry : entries) {
            window->lstTree().insertItem(-1, entry.text, entry.tag);
            window->lstHTML().insertItem(-1, entry.website, entry.website);
        }
        // Mouse events go to this view, found by its object name.
        view = child<ItemListView>(QStringLiteral("lstTree"));
    }

    // Gives the centre of column 0 in viewport coordinates. It is only meaningful once the window
    // is laid out, which is why every test calls showAndWait before clicking.
    QPoint rowCentre(int row) const
    {
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // Item views take mouse input on their viewport, so the click is sent there rather than to
        // the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }
    void doubleClick(int row)
    {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rowCentre(row));
    }
    QString status() const { return child<QLabel>(QStringLiteral("statBar_1"))->text(); }
    QAction *action(const char *name) const { return child<QAction>(QLatin1String(name)); }

    ItemListView *view = nullptr;
};

// kMp3 is an ordinary file link. kIndex uses the nntp scheme, and its path's first segment is the
// group that the status shows for such results.
const QString kMp3 = QStringLiteral("http://music.example/tune.mp3");
const QString kIndex = QStringLiteral("nntp://a1!b2/alt.binaries.sounds.mp3/tune.mp3");

} // namespace

class tst_frmMainResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickShowsResult_data();
    void clickShowsResult();
    void clickWithoutSelection();
    void clickWhileSearchRunningChangesNothing();
    void activation_data();
    void activation();
    void activationWithoutDispatcherDoesNothing_data();
    void activationWithoutDispatcherDoesNothing();
    void f2IsDownloadSelected_data();
    void f2IsDownloadSelected();
    void ctrlASelectsAll();
};

void tst_frmMainResults::clickShowsResult_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("website");
    QTest::addColumn<bool>("websiteEnabled");
    QTest::addColumn<QString>("websiteToolTip");
    QTest::addColumn<bool>("emailEnabled");
    QTest::addColumn<QString>("status");
    // Row 0 of the fixture holds a different entry. A click on row 1 can only produce these values
    // if the window reads the clicked row.
    QTest::newRow("file with a site title") << kMp3 << "Tune Fan Page" << true << "Tune Fan Page"
                                            << true << kMp3;
    // An emptied tool tip of a tool-bar button shows its caption.
    QTest::newRow("file without site information") << kMp3 << "None" << false << "Website"
                                                   << true << kMp3;
    // An nntp tag turns off email as well as the website button, and the status shows the group
    // from the tag's path instead of the link.
    QTest::newRow("Usenet index result") << kIndex << "None" << false << "Website" << false
                                         << "Group : alt.binaries.sounds.mp3";
}

void tst_frmMainResults::clickShowsResult()
{
    QFETCH(QString, tag);
    QFETCH(QString, website);
    ResultsFixture f(Mode::Files, {{QStringLiteral("other.mp3"), QStringLiteral("http://x/o.mp3"),
                                    QStringLiteral("Other Site")},
                                   {QStringLiteral("tune.mp3"), tag, website}});
    QVERIFY(f.showAndWait());
    // The action is disabled first, so the later check proves that the click itself enabled it.
    f.action("Toolbar1_5")->setEnabled(false);

    f.click(1);

    QCOMPARE(f.window->lstTree().currentIndex(), 1);
    QVERIFY(f.action("Toolbar1_5")->isEnabled());
    QTEST(f.action("Toolbar1_7")->isEnabled(), "websiteEnabled");
    QTEST(f.action("mnuVisit")->isEnabled(), "websiteEnabled");
    QTEST(f.action("Toolbar1_7")->toolTip(), "websiteToolTip");
    QTEST(f.action("Toolbar1_9")->isEnabled(), "emailEnabled");
    QTEST(f.status(), "status");
}

void tst_frmMainResults::clickWithoutSelection()
{
    ResultsFixture f(Mode::Files, {{QStringLiteral("tune.mp3"), kMp3, QStringLiteral("Site")}});
    QVERIFY(f.showAndWait());
    f.click(0);
    QCOMPARE(f.window->lstTree().selectedCount(), 1);

    // A Ctrl+click on the only selected row deselects it. With nothing selected, the status falls
    // back to the hint, and the website button goes off with its tool tip reset to "Website".
    f.click(0, Qt::ControlModifier);

    QCOMPARE(f.window->lstTree().selectedCount(), 0);
    QCOMPARE(f.status(), QStringLiteral("Double Click Message to Download File"));
    QVERIFY(!f.action("Toolbar1_7")->isEnabled());
    QCOMPARE(f.action("Toolbar1_7")->toolTip(), QStringLiteral("Website"));
}

void tst_frmMainResults::clickWhileSearchRunningChangesNothing()
{
    ResultsFixture f(Mode::Files, {{QStringLiteral("tune.mp3"), kMp3, QStringLiteral("Site")}});
    QVERIFY(f.showAndWait());
    // While a search runs the click handler does nothing. The status stays empty and the tool tip
    // keeps its initial text, not "Website".
    f.window->searchRunning = true;
    f.click(0);
    QCOMPARE(f.status(), QString());
    QCOMPARE(f.action("Toolbar1_7")->toolTip(), QStringLiteral("Visit Item Website"));
}

void tst_frmMainResults::activation_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("searchRunning");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("results");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("sites");
    // Each row sets at most one of searchRunning and downloading, so the expected guard message is
    // unambiguous.
    QTest::newRow("search running") << int(Mode::Files) << true << false << false
                                    << "Please Stop Verify Before Downloading." << 0 << 0 << 0;
    QTest::newRow("download in progress") << int(Mode::Files) << false << true << false
                                          << "Please Wait or Stop Current Download." << 0 << 0
                                          << 0;
    // In Top100 and Websites modes the row goes to openSite instead of a download, and the status
    // reads "Starting Browser".
    QTest::newRow("top 100 starts the browser, no download")
        << int(Mode::Top100) << false << false << false << "Starting Browser" << 0 << 0 << 1;
    QTest::newRow("websites mode starts the browser too")
        << int(Mode::Websites) << false << false << false << "Starting Browser" << 0 << 0 << 1;
    QTest::newRow("file result goes to the dispatcher") << int(Mode::Files) << false << false
                                                        << false << "" << 1 << 0 << 0;
    QTest::newRow("Enter does the same") << int(Mode::Files) << false << false << true << "" << 1
                                         << 0 << 0;
    QTest::newRow("Usenet message goes to the dispatcher")
        << int(Mode::Usenet) << false << false << false << "" << 0 << 1 << 0;
}

void tst_frmMainResults::activation()
{
    QFETCH(int, mode);
    QFETCH(bool, searchRunning);
    QFETCH(bool, downloading);
    QFETCH(bool, byEnter);
    QFETCH(int, results);
    QFETCH(int, messages);
    QFETCH(int, sites);
    ResultsFixture f(Mode(mode), {{QStringLiteral("first"), QStringLiteral("http://a/1.mp3"), {}},
                                  {QStringLiteral("second"), QStringLiteral("http://b/2.mp3"), {}}});
    QVERIFY(f.showAndWait());
    RecordingDispatcher dispatcher;
    f.window->setDispatcher(&dispatcher);
    // The click comes before the flags are armed, because a click during a search is ignored.
    // Clearing the status leaves only the activation's own message to compare.
    f.click(1);
    f.window->setStatus(QString());
    f.window->searchRunning = searchRunning;
    dispatcher.busy = downloading;

    // Enter on the focused view must take the same path as a double click on the current row.
    if (byEnter)
        QTest::keyClick(f.view, Qt::Key_Return);
    else
        f.doubleClick(1);

    QTEST(f.status(), "status");
    QCOMPARE(dispatcher.results.size(), results);
    QCOMPARE(dispatcher.messages.size(), messages);
    QCOMPARE(dispatcher.sites.size(), sites);
    const auto expected = std::pair {QStringLiteral("http://b/2.mp3"), 1};
    if (sites)
        QCOMPARE(dispatcher.sites.first(), expected);
    if (results)
        QCOMPARE(dispatcher.results.first(), expected);
    if (messages)
        QCOMPARE(dispatcher.messages.first(), expected);
}

void tst_frmMainResults::activationWithoutDispatcherDoesNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("file mode") << int(Mode::Files);
    QTest::newRow("top 100 mode does not claim to start a browser") << int(Mode::Top100);
}

void tst_frmMainResults::activationWithoutDispatcherDoesNothing()
{
    QFETCH(int, mode);
    // No dispatcher is set here. A double click must change neither the status nor the list, and
    // in Top100 mode it must not report starting a browser.
    ResultsFixture f(Mode(mode), {{QStringLiteral("tune.mp3"), kMp3, {}}});
    QVERIFY(f.showAndWait());
    f.click(0);
    f.window->setStatus(QStringLiteral("unchanged"));
    f.doubleClick(0);
    QCOMPARE(f.status(), QStringLiteral("unchanged"));
    QCOMPARE(f.window->lstTree().count(), 1);
}

void tst_frmMainResults::f2IsDownloadSelected_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("downloads");
    QTest::newRow("file mode") << int(Mode::Files) << 1;
    QTest::newRow("websites mode, where the menu item is disabled") << int(Mode::Websites) << 0;
}

void tst_frmMainResults::f2IsDownloadSelected()
{
    QFETCH(int, mode);
    ResultsFixture f(Mode(mode), {{QStringLiteral("tune.mp3"), kMp3, {}}});
    QVERIFY(f.showAndWait());
    // QSignalSpy counts each emission of downloadSelectedRequested. F2 emits it in Files mode but
    // not in Websites mode, where the download menu item is disabled.
    QSignalSpy downloads(f.window.get(), &frmMain::downloadSelectedRequested);
    f.click(0);
    QTest::keyClick(f.view, Qt::Key_F2);
    QTEST(int(downloads.size()), "downloads");
}

void tst_frmMainResults::ctrlASelectsAll()
{
    ResultsFixture f(Mode::Files, {{QStringLiteral("a"), kMp3, {}},
                                   {QStringLiteral("b"), kMp3, {}},
                                   {QStringLiteral("c"), kMp3, {}}});
    QVERIFY(f.showAndWait());
    f.click(1);
    QCOMPARE(f.window->lstTree().selectedCount(), 1);
    // After one plain click, Ctrl+A on the view extends the selection from one row to all three.
    QTest::keyClick(f.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.window->lstTree().selectedCount(), 3);
}

QTEST_MAIN(tst_frmMainResults)
#include "tst_frmmain_results.moc"
