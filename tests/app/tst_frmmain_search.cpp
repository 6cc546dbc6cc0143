/*
 * Tests the main window's search flow inside AppHarness, where the maker host answers HTTP through
 * ScriptedHttpPeer. answerAsSearchServer scripts one reply: its leading text names the maker host
 * as search server, and two result links follow. pressEnterWith types keywords into comboSearch
 * and presses Return. The tests cover the first-start engine list, the two concurrent queries and
 * their parsed results, Stop pressed mid-query, and the debug window following its menu item.
 * cleanup clears any pending exit left by the harness, so that it cannot affect the next test.
 */
#include "AppHarness.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "ui/frmDebug.h"
#include "websearch/EngineList.h"
#include "websearch/SearchController.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// The maker's host plays the search server too: its one reply names itself as the
// server (the text before "<") and carries result links.
void answerAsSearchServer(AppHarness &h)
{
    // The first link's href and text each hold a "~~~" pair. The test below expects lstTree row 0
    // to read a_song.mp3 and lstHTML row 0 to read Song Site, so the part after "~~~" feeds the
    // page list. The second link has no pair.
    h.maker().setReply(ScriptedHttpPeer::reply(
        h.maker().host().toLatin1()
        + "<br>\r\n<a href=\"http://files.test/a_song.mp3~~~http://site.test/\">a_song.mp3~~~Song "
          "Site</a>\r\n<a href=\"http://files.test/b_song.mp3\">B Song</a>\r\n"));
}

void pressEnterWith(frmMain &main, const QString &keywords)
{
    auto *box = main.findChild<QComboBox *>(u"comboSearch"_s);
    // The keywords are set as the edit text, so Return in the combo's line edit starts the search
    // as typing would.
    box->setEditText(keywords);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

QString text(frmMain &main, const QString &label)
{
    return main.findChild<QLabel *>(label)->text();
}

} // namespace

class tst_frmMainSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppHarness::clearPendingExit(); }

    void firstStartInstallsTheDefaultEngines();
    void enterSearchesTheMakersServer();
    void stopFromTheToolBar();
    void debugWindowFollowsItsMenuItem();
};

void tst_frmMainSearch::firstStartInstallsTheDefaultEngines()
{
    AppHarness h;
    h.store().write(Settings::Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    // A first start writes the engine list file. It puts two entries first and selects both,
    // without showing any prompt.
    QVERIFY(QFile::exists(h.app().engineListFile()));
    const ItemList &engines = h.app().engines().lstEngines();
    QVERIFY(engines.count() >= 2);
    QCOMPARE(engines.text(0), u"Norvale Technologies"_s);
    QCOMPARE(engines.text(1), u"Norvale Technologies - Usenet Search"_s);
    QCOMPARE(h.app().engines().selectedPositions(), (QList<int> {0, 1}));
    QCOMPARE(h.prompts().messages(), QStringList());
}

void tst_frmMainSearch::enterSearchesTheMakersServer()
{
    AppHarness h;
    answerAsSearchServer(h);
    h.store().write(Settings::Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    QCOMPARE(h.app().searchServerHost(), h.maker().host());
    frmMain &main = *h.app().mainWindow();
    h.app().live().autoVerify = 0;

    pressEnterWith(main, u"song"_s);

    QStringList requests;
    for (const QByteArray &line : h.maker().requestLines())
        requests << QString::fromLatin1(line);
    // The first request is the discovery at start-up; the two queries run side by side.
    requests = requests.mid(1);
    // The two queries run concurrently and may arrive in either order. Sorting makes the
    // comparison stable.
    requests.sort();
    QCOMPARE(requests,
             (QStringList {u"GET /search.asp?T1=song&V=3.1&P=M&HTTP=1&Audio=1& HTTP/1.1"_s,
                           u"GET /search.asp?T1=song&V=3.1&P=M&SERVER=news&U=1& HTTP/1.1"_s}));
    const ItemList &tree = main.lstTree();
    // Results come back already parsed when pressEnterWith returns. The first row is current and
    // selected, and the keywords are saved at the top of the combo's list.
    QCOMPARE(tree.count(), 2);
    QCOMPARE(tree.text(0), u"a_song.mp3"_s);
    QCOMPARE(tree.tag(1), u"http://files.test/b_song.mp3"_s);
    QCOMPARE(main.lstHTML().text(0), u"Song Site"_s);
    QCOMPARE(text(main, u"lblSearch2"_s), u"  Search Results (2)"_s);
    QCOMPARE(text(main, u"statBar_1"_s), u"Done"_s);
    QVERIFY(!main.isBusy());
    QVERIFY(main.findChild<QWidget *>(u"lstTree"_s)->isEnabled());
    QCOMPARE(tree.currentIndex(), 0);
    QVERIFY(tree.isSelected(0));
    QCOMPARE(main.findChild<QComboBox *>(u"comboSearch"_s)->itemText(0), u"song"_s);
    QCOMPARE(h.prompts().messages(), QStringList());
}

void tst_frmMainSearch::stopFromTheToolBar()
{
    AppHarness h;
    answerAsSearchServer(h);
    h.store().write(Settings::Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    frmMain &main = *h.app().mainWindow();
    // With the peer silent the queries stay open, so the window is still busy when Stop arrives.
    h.maker().setSilent(true);
    auto *toolbar = main.findChild<QToolBar *>(u"Toolbar1"_s);
    auto *search = main.findChild<QAction *>(u"Toolbar1_3"_s);
    // The connection and the timer are tied to context, so both end when the test returns.
    QObject context;
    // Both queries reach the silent server; Stop once, at the first.
    connect(&h.maker(), &ScriptedHttpPeer::requested, &context, [&] {
        // Requests that arrive before the window is busy, or after cancelling, are skipped.
        // Disconnecting at the first qualifying request makes Stop fire exactly once.
        if (main.cancelFlag || !main.isBusy())
            return;
        disconnect(&h.maker(), &ScriptedHttpPeer::requested, &context, nullptr);
        // The press is deferred to the event loop so that it does not run inside the peer's
        // requested emission.
        QTimer::singleShot(0, &context, [&] {
            QVERIFY(main.isBusy());
            QCOMPARE(search->text(), u"Stop"_s);
            // While busy, Toolbar1_3 is captioned "Stop". Emitting actionTriggered for it is
            // treated as a press of that button.
            Q_EMIT toolbar->actionTriggered(search);
        });
    });
    pressEnterWith(main, u"song"_s);
    // pressEnterWith returns only after the search ends. That is why the Stop has to be driven
    // from inside it, through the requested signal.
    QCOMPARE(text(main, u"statBar_1"_s), u"Cancelled."_s);
    QCOMPARE(search->text(), u"Search"_s);
    QVERIFY(!main.isBusy());
    QVERIFY(!main.TimerH().isActive());
    QCOMPARE(h.prompts().messages(), QStringList());
}

void tst_frmMainSearch::debugWindowFollowsItsMenuItem()
{
    AppHarness h;
    answerAsSearchServer(h);
    h.store().write(Settings::Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    frmMain &main = *h.app().mainWindow();
    h.app().live().autoVerify = 0;
    auto *item = main.findChild<QAction *>(u"mnuDebug"_s);
    auto *window = main.findChild<frmDebug *>(u"frmDebug"_s);
    QVERIFY(item && window);
    QVERIFY(item->isEnabled());
    QVERIFY(!window->isVisible());

    // Triggering the item both checks it and shows the debug window. The search text then reaches
    // the window later, so QTRY polls for it.
    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(window->isVisible());
    pressEnterWith(main, u"song"_s);
    QTRY_VERIFY(window->shownText().contains(u"b_song.mp3"_s));

    // Closing the window by itself unchecks the menu item.
    window->close();
    QVERIFY(!item->isChecked());
}

QTEST_MAIN(tst_frmMainSearch)
#include "tst_frmmain_search.moc"
