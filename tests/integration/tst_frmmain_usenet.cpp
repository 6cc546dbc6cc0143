// The Usenet mode through the real program against the local INN: entering the mode with
// no group list fetches one, Enter in the group box loads the group's postings into the
// result list, Delete removes the shown group, Stop ends a header fetch.
#include "AppHarness.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/ItemList.h"
#include "components/NntpClient.h"
#include "components/SettingsStore.h"
#include "usenet/UsenetController.h"

#include "ui/ItemListView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Tests the Usenet mode of the real main window against a local news server, through the same
// harness and scripted prompts. Each test's Fixture::start() writes the email and the NNTP server
// address into the store before the harness starts, then finds the group combo box. answer()
// queues replies that the prompts hand out in order. loadShownGroup() performs the mode's search
// by typing a group name and pressing Return. Tests then check the group list, the result rows,
// the files written and the saved group list file. kMainGroup is the group whose postings the
// tests load, stop, delete and download.
const QString kMainGroup = u"alt.binaries.sounds.mp3.test"_s;

struct Fixture
{
    bool start()
    {
        servers = TestServers::fromEnvironment({ u"NNTP_PORT"_s, u"NNTP_ORIGINALS"_s });
        h.store().write(Settings::Key::Email, u"me@example.org"_s);
        h.store().write(
            Settings::Key::NntpServer, u"127.0.0.1:"_s + servers.value(u"NNTP_PORT"_s));
        if (!servers.isValid() || !h.start())
            return false;
        main = h.app().mainWindow();
        box = main->findChild<QComboBox *>(u"comboSearch"_s);
        // start() also fails when the combo box cannot be found, which keeps later box calls off a
        // null pointer.
        return box && QTest::qWaitForWindowExposed(main);
    }

    QStringList boxEntries() const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out.append(box->itemText(i));
        return out;
    }
    QStringList promptTexts()
    {
        QStringList out;
        for (const auto &shown : h.prompts().shown)
            out.append(shown.text);
        return out;
    }
    // Replies are enqueued in the order given, and each prompt the program shows takes the next
    // one.
    void answer(std::initializer_list<Prompts::Answer> answers)
    {
        for (Prompts::Answer a : answers)
            h.prompts().answers.enqueue(a);
    }
    // Enter in the group box: the search of the Usenet mode.
    void loadShownGroup(const QString &group)
    {
        // The edit text is set first because Return in the line edit acts on whatever text the box
        // shows.
        box->setEditText(group);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    }

    AppHarness h;
    TestServers servers;
    frmMain *main = nullptr;
    QComboBox *box = nullptr;
};

} // namespace

class tst_frmMainUsenet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enteringTheModeFetchesTheGroupList();
    void enterLoadsTheGroupAndDeleteRemovesIt();
    void stopEndsTheHeaderFetch();
    void doubleClickDownloadsThePosting();
};

void tst_frmMainUsenet::enteringTheModeFetchesTheGroupList()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    // The group list starts empty, which is what makes entering the mode fetch one.
    QCOMPARE(f.main->lstGroups().count(), 0);
    // Refresh? OK; the beginners' note; complete listing? No; done.
    f.answer(
        { Prompts::Answer::Ok, Prompts::Answer::Ok, Prompts::Answer::No, Prompts::Answer::Ok });

    f.main->setMode(Shell::Mode::Usenet);

    QCOMPARE(f.promptTexts().first(), u"Haulwave! needs to refresh the newsgroup listing."_s);
    QCOMPARE(f.promptTexts().last(), u"Done refreshing group list"_s);
    const QStringList expected { u"alt.binaries.mpeg.video.test"_s,
        u"alt.binaries.multimedia.test"_s, kMainGroup, u"alt.music.mp3.test"_s };
    // The box holds the fetched groups in this order, with the first one shown.
    QCOMPARE(f.boxEntries(), expected);
    QCOMPARE(f.box->currentText(), expected.first());
    QCOMPARE(f.main->findChild<QLabel *>(u"statBar_1"_s)->text(), u"Please Select Group."_s);
    ItemList saved;
    // The fetched list is also saved to the group list file with the same number of entries.
    QVERIFY(saved.loadFromFile(f.h.app().groupListFile()));
    QCOMPARE(saved.count(), expected.size());

    // The next run reads the file and asks nothing.
    f.h.prompts().shown.clear();
    // Prompts are cleared first, and after the restart the group list is filled from the saved
    // file alone.
    QVERIFY(f.h.restart());
    QCOMPARE(f.h.app().mainWindow()->lstGroups().count(), expected.size());
}

void tst_frmMainUsenet::enterLoadsTheGroupAndDeleteRemovesIt()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    // Filling lstGroups directly skips the listing fetch, so entering the mode shows no prompt.
    for (const QString &group : { kMainGroup, u"alt.binaries.misc.test"_s })
        f.main->lstGroups().insertItem(-1, group);
    f.main->setMode(Shell::Mode::Usenet);
    QVERIFY(f.h.prompts().shown.isEmpty());

    f.loadShownGroup(kMainGroup);
    ItemList &tree = f.main->lstTree();
    QVERIFY(tree.count() > 5);
    QVERIFY(tree.findItem(u"POST: \"three.mp3\" (1/3)"_s, ItemList::TextEquals) >= 0);
    // Result rows carry the controller's message picture, and lstMessages has at least one entry
    // per row.
    QCOMPARE(tree.picture(0), UsenetController::kMessagePicture);
    QVERIFY(f.main->lstMessages().count() >= tree.count());
    // One load from the server, not a second one from the cache behind it (a shown load
    // from the cache leaves the message-ID list empty).
    QVERIFY(f.main->lstMSGID().count() > 0);
    // The cache of the group is written for the next selection in this run.
    QVERIFY(QFile::exists(
        f.h.app().config().paths.installFolder() + u"/alt_binaries_sounds_mp3_test_2.~tmp"_s));
    QVERIFY(f.h.prompts().shown.isEmpty());

    // Delete on the shown group: Yes removes it, empties the results and rewrites the file.
    f.answer({ Prompts::Answer::Yes });
    f.box->setEditText(kMainGroup);
    // Delete with the group's name in the edit text asks about that group, and the queued Yes
    // confirms it.
    QTest::keyClick(f.box->lineEdit(), Qt::Key_Delete);
    QCOMPARE(f.promptTexts().last(), u"Delete group "_s + kMainGroup + u" from your list?"_s);
    QCOMPARE(tree.count(), 0);
    QCOMPARE(f.main->findChild<QLabel *>(u"lblSearch2"_s)->text(), u"  Search Results (0)"_s);
    ItemList saved;
    QVERIFY(saved.loadFromFile(f.h.app().groupListFile()));
    // Only the other group is left in the rewritten file.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.text(0), u"alt.binaries.misc.test"_s);
}

void tst_frmMainUsenet::stopEndsTheHeaderFetch()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    f.main->lstGroups().insertItem(-1, kMainGroup);
    f.main->setMode(Shell::Mode::Usenet);
    NntpClient &nntp = f.h.app().usenet().nntp();
    bool stopped = false;
    // Connected without a context object, so the lambda lives as long as nntp and captures f and
    // stopped by reference. The stopped flag makes the first data transfer the only one that calls
    // cmdStop_Click().
    QObject::connect(&nntp, &NntpClient::dataTransfer, [&](const NntpTransfer &transfer) {
        if (transfer.kind == NntpTransfer::Data && !stopped) {
            stopped = true;
            f.main->cmdStop_Click();
        }
    });

    f.loadShownGroup(kMainGroup);

    QVERIFY(stopped);
    QCOMPARE(nntp.connectionStateText(), u"Disconnected"_s);
    QCOMPARE(f.main->lstMSGID().count(), 0); // the Message-ID fetch never began
    // Rows received before the stop stay in the result list.
    QVERIFY(f.main->lstTree().count() > 0);
    QVERIFY(!f.main->isBusy());
}

void tst_frmMainUsenet::doubleClickDownloadsThePosting()
{
    Fixture f;
    QVERIFY2(f.start(), qPrintable(f.servers.errorString()));
    f.main->lstGroups().insertItem(-1, kMainGroup);
    f.main->setMode(Shell::Mode::Usenet);
    f.loadShownGroup(kMainGroup);
    ItemList &tree = f.main->lstTree();
    const int index = tree.findItem(u"\"a b.mp3\""_s, ItemList::TextContains);
    QVERIFY(index >= 0);
    ItemListView *view = f.main->findChild<ItemListView *>(u"lstTree"_s);
    QVERIFY(view);
    // The posting may lie below the visible rows, so the view scrolls to it before its rectangle
    // is taken; otherwise the clicks could miss the viewport.
    view->scrollTo(view->model()->index(index, 0));
    const QPoint row = view->visualRect(view->model()->index(index, 0)).center();

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);

    QString folder = f.h.app().live().destDir;
    // A trailing '/' is added only when missing, so the decoded file's path is right either way.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // Fetching and decoding the posting finish after the double click returns, so this polls until
    // one file is listed.
    QTRY_COMPARE(f.main->lstFiles().count(), 1);
    QCOMPARE(f.main->lstFiles().text(0), u"a b.mp3"_s);
    QFile decoded(folder + u"a b.mp3"_s);
    QFile original(f.servers.value(u"NNTP_ORIGINALS"_s) + u"/a b.mp3"_s);
    QVERIFY(decoded.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    // The decoded file must match the original byte for byte, including the name with a space.
    QCOMPARE(decoded.readAll(), original.readAll());
    QCOMPARE(f.main->findChild<QGroupBox *>(u"frameFiles"_s)->title(), u"Files Downloaded (1)"_s);
    QCOMPARE(f.main->findChild<QLabel *>(u"statBar_1"_s)->text(), u"Done."_s);
    // colourMark must return -1 for this row, unlike the 3 expected after the FTP and HTTP
    // downloads.
    QCOMPARE(ItemList::colourMark(tree.text(index)), -1);
    QVERIFY(!f.main->isBusy());
    QVERIFY(!f.main->downloading());
}

QTEST_MAIN(tst_frmMainUsenet)
#include "tst_frmmain_usenet.moc"
