/*
 * Checks the quick help window frmQuickHelp, which is built from a support address and a page
 * address. The tests cover its title, its heading and picture, its five tab captions in order, its
 * fixed frame and its OK button. They find the heading and text labels of every topic by object
 * names made from the tab name, the word Heading or Text, and a one-based topic number. They also
 * check the colours of the four colour-code headings, and that clicking the CLICK HERE label emits
 * openRequested with the page address while the window stays open. Finally, each tab is grabbed to
 * a PNG at one unchanged window size, with the visible labels inside the window. Each test builds
 * its own window, so the tests share no state.
 */
#include "ui/frmQuickHelp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every frmQuickHelp built here gets these two values, and clickHereAsksForThePage expects
// openRequested to carry kPage.
const QString kEmail = u"support@maker.test"_s;
const QString kPage = u"http://maker.test/usenet.htm"_s;

} // namespace

class tst_frmQuickHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void window();
    void topics_data();
    void topics();
    void colourHeadings_data();
    void colourHeadings();
    void clickHereAsksForThePage();
    void grabTabs();
};

void tst_frmQuickHelp::window()
{
    // The window is built without being shown, because titles, object names, fonts and tab
    // captions are all checked before any event loop runs.
    frmQuickHelp help(kEmail, kPage);
    QCOMPARE(help.windowTitle(), u"Haulwave! - Quick Help"_s);
    QCOMPARE(help.findChild<QLabel *>(u"lblHeading"_s)->text(), u"Quick Help"_s);
    QVERIFY(help.findChild<QLabel *>(u"lblHeading"_s)->font().bold());
    // A null pixmap here means the picture was never set or failed to load.
    QVERIFY(!help.findChild<QLabel *>(u"Picture1"_s)->pixmap().isNull());
    QTabWidget *tabs = help.tabs();
    QStringList captions;
    for (int tab = 0; tab < tabs->count(); ++tab)
        captions.append(tabs->tabText(tab));
    // The order matters: topics and grabTabs index tabs by position, and clickHereAsksForThePage
    // relies on index 4 being Usenet.
    QCOMPARE(captions, (QStringList {u"Searching"_s, u"Downloading"_s, u"Setup"_s,
                                     u"Color Codes"_s, u"Usenet"_s}));
    QCOMPARE(tabs->currentIndex(), 0);
    // Only the minimize and maximize hints are required to be absent; other flags are not checked.
    const Qt::WindowFlags flags = help.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    // The frame size and the OK behaviour are checked only after the window is exposed, so the
    // window system has applied the layout.
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QVERIFY(!help.isModal());
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(help.minimumSize(), help.maximumSize()); // a fixed frame
    auto *ok = help.findChild<QPushButton *>(u"cmdOK"_s);
    QCOMPARE(ok->text(), u"&OK"_s);
    // A real mouse click goes through the event system, so the button's connection is covered; the
    // window must end up hidden, and since help lives on the stack, it must not delete itself.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!help.isVisible());
}

void tst_frmQuickHelp::topics_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("heading");
    // A null QString, not an empty one, marks a heading with no text label; topics tests isNull,
    // so QString() and u""_s behave differently here.
    QTest::addColumn<QString>("text"); // null: the heading has no text after it

    // Each row is named like "tabSearching 1", so a failure points at the tab and the topic; the
    // tab is also stored as a QString for findChild.
    const auto row = [](const char *tab, int index, const QString &heading, const QString &text) {
        QTest::addRow("%s %d", tab, index) << QString::fromLatin1(tab) << index << heading << text;
    };
    row("tabSearching", 1, u"Searching for Files"_s,
        u"Enter band name, song name, or subject in SEARCH box and then click the SEARCH "
        "button.  If no results are returned, try a less specific or more specific phrase.  "
        "Remember that you can find more than just songs.  Movies, sound effects, audio "
        "books, radio programs and more are included in our database."_s);
    row("tabSearching", 2, u"Searching for WebSites"_s,
        u"Use this to find websites related to band name, song name, or subject in the SEARCH "
        "box that contain multimedia files (audio/video samples, etc.)."_s);
    row("tabSearching", 3, u"Top 100 Websites"_s,
        u"Use this option to search Norvale Technologies database of websites that contain "
        "the greatest number of filetypes to download, regardless of subject.  For example, "
        "if you want to see websites with the most number of WAV files, select WAV file "
        "type."_s);
    row("tabDownloading", 1, u"FTP Download"_s,
        u"FTP sites are notorious for being either busy because of high traffic or down "
        "because they contain illegal files and have been shut down.  Don't be surprised if "
        "you have a very hard time getting files from FTP sites.  You can tell the file you "
        "are about to download is from an FTP site because the address is shown in the "
        "lower panel as FTP:// when the file is highlighted."_s);
    row("tabDownloading", 2, u"HTTP Download (Web)"_s,
        u"HTTP links are links to files on a website or webpage.  These are much more "
        "reliable because they don't easily go down or offline.  The only problem is that "
        "the webmaster can delete the files at any time."_s);
    row("tabDownloading", 3, u"NNTP Download (Usenet News)"_s,
        u"NNTP files can only be downloaded if you have access to a valid usenet news server "
        "that contains the group from which you are downloading."_s);
    row("tabDownloading", 4, u"Saved Sites"_s,
        u"If you are attempting a download from an FTP site and the site is busy or requires "
        "an upload before a download can take place (ratio), Haulwave! will add the site to "
        "the SITES list so that you can use an external FTP client to perform the download "
        "later."_s);
    row("tabSetup", 1, u"Selecting File Type"_s,
        u"There are many file types to choose from depending on what you are looking for.  "
        "Remember, there are lots of formats besides MP3.  Please note that most of the "
        "'engines' that come with Haulwave! are only for MP3 and VQF so if you are looking "
        "for other types, you may want to select only the Norvale Technologies' engine "
        "(which contains all media types) to use for searching, it will make the search "
        "much faster."_s);
    row("tabSetup", 2, u"Configure Engines"_s,
        u"The 'engines' are used to find files.  Each engine has it's own file type it "
        "returns, for example you may not want to have a MIDI search engine selected if you "
        "are looking for REAL AUDIO files.  Norvale Technologies engine encompasses ALL file "
        "types. Double click an engine to toggle between selected and de-selected."_s);
    row("tabSetup", 3, u"Norvale Technologies Engine"_s,
        u"Our database is constantly updated.  We have tried to provide the widest range of "
        "full multimedia content possible. If there is something you would like added "
        "please feel free to email us at support@maker.test"_s);
    row("tabColors", 1, u"Good / Verified  Links"_s,
        u"Files in GREEN are known to be good and verified links.  All GREEN links are added "
        "to the sites list so that you can visit them with your FTP Client; more files may "
        "be available that were not found by Haulwave!"_s);
    row("tabColors", 2, u"Busy Links"_s,
        u"BLUE links indicate the FTP site is busy, full (of maximum users allowed) or "
        "requires you to upload before downloading.  All BUSY links are added to the site "
        "list so you can visit them with your FTP Client or web browser at a later time."_s);
    row("tabColors", 3, u"Bad or Invalid Links"_s,
        u"RED links indicate the link is invalid due to not being able to connect, bad "
        "ID/Password, or the file no longer exists on the FTP server you are trying to "
        "connect to."_s);
    row("tabColors", 4, u"Valid Site but No File..."_s,
        u"Haulwave! successfully connected to the FTP site but did not find the file you "
        "requested. A link to the site will be added to VERFIED FTP SITES so you can look to "
        "see what other files may be availabe."_s);
    row("tabUsenet", 1, u"What is Usenet?"_s,
        u"Usenet is a lesser known but actually still very alive part of the Internet that is "
        "used for exchanging messages (like a giant bulletin board) where people come to "
        "read and post messages. These 'messages' can contain attachments (like email "
        "messages sometimes do) in the form of music, video or other related content.  "
        "Messages are organized by GROUP NAME, that way if you are looking for specific "
        "discussion or content you can go to a GROUP that reflects the content in the "
        "name."_s);
    row("tabUsenet", 2, u"How Do I Download From These Groups?"_s,
        u"First, enter your news server address provided by your ISP in the USENET tab of "
        "SETUP from the main menu.  After this, choose the USENET tab from the main menu and "
        "then click the REFRESH buton next to the group list box- this will show you "
        "available groups on the server. Choose a group to view and click START.  Haulwave! "
        "will look through all messages for attachments and show them.  To download a song "
        "or attachment simply double click the entry."_s);
    // This is the only row whose text is null, so topics requires that no tabUsenetText3 label
    // exists at all.
    row("tabUsenet", 3, u"How Do I Post and Read Other Usenet Content?"_s, QString());
}

void tst_frmQuickHelp::topics()
{
    QFETCH(QString, tab);
    QFETCH(int, index);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    frmQuickHelp help(kEmail, kPage);
    // The page is found anywhere in the window by object name; the labels are then looked up only
    // under it, so a label on another tab cannot match.
    auto *page = help.findChild<QWidget *>(tab);
    QVERIFY(page);
    // Object names are joined as tab, "Heading" and the index; for example "tabColors", "Heading"
    // and "2" give "tabColorsHeading2".
    auto *headingLabel = page->findChild<QLabel *>(tab + u"Heading"_s + QString::number(index));
    QVERIFY(headingLabel);
    QCOMPARE(headingLabel->text(), heading);
    QVERIFY(headingLabel->font().bold());
    auto *textLabel = page->findChild<QLabel *>(tab + u"Text"_s + QString::number(index));
    // A null expected text demands that the label be absent, not merely empty.
    if (text.isNull()) {
        QVERIFY(!textLabel);
    } else {
        QVERIFY(textLabel);
        QCOMPARE(textLabel->text(), text);
        // Word wrap is required here because grabTabs also requires the visible labels to fit
        // inside the fixed window.
        QVERIFY(textLabel->wordWrap());
    }
    // No topic beyond the table's on this tab.
    const int topics = int(page->findChildren<QLabel *>(QRegularExpression(u"Heading\\d+$"_s)).size());
    // These are the topic counts per tab, equal to the number of rows topics_data gives each tab;
    // a tab missing from the map would make value() return 0.
    const QMap<QString, int> expected {{u"tabSearching"_s, 3}, {u"tabDownloading"_s, 4},
        {u"tabSetup"_s, 3}, {u"tabColors"_s, 4}, {u"tabUsenet"_s, 3}};
    QCOMPARE(topics, expected.value(tab));
}

void tst_frmQuickHelp::colourHeadings_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("colour");
    // The green is (0, 128, 0), not (0, 255, 0); QColor values are compared exactly, so each
    // component must match.
    QTest::newRow("good: green") << 1 << QColor(0, 128, 0);
    QTest::newRow("busy: blue") << 2 << QColor(0, 0, 255);
    QTest::newRow("bad: red") << 3 << QColor(255, 0, 0);
    QTest::newRow("no file: purple") << 4 << QColor(128, 0, 128);
}

void tst_frmQuickHelp::colourHeadings()
{
    QFETCH(int, index);
    frmQuickHelp help(kEmail, kPage);
    // The colour is read from the palette's WindowText role, the role a QLabel draws its text
    // with, so a colour set some other way would not show here.
    auto *heading = help.findChild<QLabel *>(u"tabColorsHeading"_s + QString::number(index));
    // QTEST compares against the "colour" column of the current data row directly, so no QFETCH is
    // needed for it.
    QTEST(heading->palette().color(QPalette::WindowText), "colour");
}

void tst_frmQuickHelp::clickHereAsksForThePage()
{
    frmQuickHelp help(kEmail, kPage);
    // The spy is attached before the window is shown, so no emission can be missed.
    QSignalSpy opened(&help, &frmQuickHelp::openRequested);
    help.show();
    // Index 4 is the Usenet tab, as the window test checks, and the link lies on it; that tab must
    // be current for the click to reach the label.
    help.tabs()->setCurrentIndex(4);
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    auto *link = help.findChild<QLabel *>(u"lblClickHere"_s);
    QCOMPARE(link->text(), u"CLICK HERE"_s);
    // Underline and a pointing-hand cursor are what make the plain label look like a link.
    QVERIFY(link->font().underline());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened.count(), 1);
    // The signal's first argument must be the exact page string given to the constructor; opening
    // it is left to whatever is connected to openRequested.
    QCOMPARE(opened.first().first().toString(), kPage);
    // Following the link must not close the help window.
    QVERIFY(help.isVisible());
}

void tst_frmQuickHelp::grabTabs()
{
    frmQuickHelp help(kEmail, kPage);
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // The pictures go beside the test executable, one per tab, named frmquickhelp-tab0.png through
    // frmquickhelp-tab4.png for the five tabs.
    const QString folder = QCoreApplication::applicationDirPath();
    const QSize size = help.size();
    for (int tab = 0; tab < help.tabs()->count(); ++tab) {
        help.tabs()->setCurrentIndex(tab);
        // Grabbing renders the window with the current tab showing; the size check that follows
        // catches a tab that grows the window.
        const QPixmap picture = help.grab();
        QCOMPARE(picture.size(), help.size());
        const QString file = folder + u"/frmquickhelp-tab%1.png"_s.arg(tab);
        // The file path is the failure message, so a failed save names the path that could not be
        // written.
        QVERIFY2(picture.save(file), qPrintable(file));
    }
    // One size whatever tab is shown, and every text fits inside the window.
    QCOMPARE(help.size(), size);
    for (const QLabel *label : help.findChildren<QLabel *>()) {
        // Labels on hidden tabs are skipped; after the loop the last tab is current, so only its
        // labels and the labels shared by all tabs are checked.
        if (!label->isVisible())
            continue;
        // The rectangle is the label's own rectangle moved into window coordinates, so contains()
        // holds only when the whole label lies inside the window.
        const QRect inWindow(label->mapTo(&help, QPoint(0, 0)), label->size());
        QVERIFY2(help.rect().contains(inWindow), qPrintable(label->objectName()));
    }
}

QTEST_MAIN(tst_frmQuickHelp)
#include "tst_frmquickhelp.moc"
