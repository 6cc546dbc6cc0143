/*
 * Table-driven tests for ResultList's static decision functions. click turns list state, mode and
 * the selected row's tag and site text into an outcome whose members are optional. activate picks
 * what opening the current entry does. groupOfTag takes the newsgroup out of an index link. Each
 * data function declares typed columns and adds rows, and its slot fetches a row, builds the
 * input, calls the function and compares every outcome member through asVariant. An unset member
 * must therefore match an invalid QVariant in the table.
 */
#include "catalogue/ResultList.h"

#include <QTest>

using Mode = Shell::Mode;
using Activation = ResultList::Activation;

namespace {

// An unset outcome member reads as an invalid QVariant, so a table row can say "left
// alone" as well as "set to this".
template <typename T>
QVariant asVariant(const std::optional<T> &value)
{
    // A set optional is wrapped with QVariant::fromValue. An empty one gives a default-constructed
    // QVariant, and two of those compare equal, so an unset member matches a table cell of
    // "unset".
    return value ? QVariant::fromValue(*value) : QVariant();
}

// One shared invalid QVariant. Rows stream it into any output column to say that click must leave
// that member alone.
const QVariant unset;

} // namespace

class tst_ResultList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void click_data();
    void click();
    void groupOfTag_data();
    void groupOfTag();
    void activate_data();
    void activate();
    void usenetIndexPictureIsNoMediaSlot();
};

void tst_ResultList::click_data()
{
    // Inputs are the first six columns and expected outputs the last five. Every row below must
    // stream its values in exactly this order and with these types, or QFETCH fails. The mode
    // travels as a plain int and is cast back with Mode(mode) in click.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("listEmpty");
    QTest::addColumn<bool>("searchRunning");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("anySelected");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("websiteText");
    // Output columns are QVariant rather than bool or QString, so a cell can hold either a value
    // or the invalid "unset".
    QTest::addColumn<QVariant>("downloadEnabled");
    QTest::addColumn<QVariant>("websiteEnabled");
    QTest::addColumn<QVariant>("websiteToolTip");
    QTest::addColumn<QVariant>("emailEnabled");
    QTest::addColumn<QVariant>("status");

    const QString mp3 = QStringLiteral("http://music.example/songs/tune.mp3");
    // An index link: the key sits between "//" and the next slash, and the group is the following
    // path segment. Row "Usenet index result" expects its status to read "Group :
    // alt.binaries.sounds.mp3".
    const QString index = QStringLiteral("nntp://abc!def/alt.binaries.sounds.mp3/tune.mp3");
    const QString noSelection = QStringLiteral("Double Click Message to Download File");

    // Baseline file case: selected, not downloading, site text other than "None". Download,
    // Website and Email Link are all enabled, the site text becomes the tool tip and the status
    // shows the tag itself.
    QTest::newRow("file result with a site title enables Website with the title as tool tip")
        << int(Mode::Files) << false << false << false << true << mp3 << "Band Home Page"
        << QVariant(true) << QVariant(true) << QVariant("Band Home Page") << QVariant(true)
        << QVariant(mp3);
    // The literal site text "None" is treated like no site: Website is disabled and its tool tip
    // set to an empty string rather than left alone.
    QTest::newRow("file result whose site is None disables Website")
        << int(Mode::Files) << false << false << false << true << mp3 << "None"
        << QVariant(true) << QVariant(false) << QVariant("") << QVariant(true) << QVariant(mp3);
    QTest::newRow("file result without site text disables Website")
        << int(Mode::Files) << false << false << false << true << mp3 << ""
        << QVariant(true) << QVariant(false) << QVariant("") << QVariant(true) << QVariant(mp3);
    // The scheme is written "Ftp", so this row checks that the link is still shown and Email Link
    // enabled with a mixed-case scheme.
    QTest::newRow("ftp link in mixed case shows the link and enables Email Link")
        << int(Mode::Files) << false << false << false << true << "Ftp://host/pub/a.wav" << "None"
        << QVariant(true) << QVariant(false) << QVariant("") << QVariant(true)
        << QVariant("Ftp://host/pub/a.wav");
    // An index tag changes two things against the baseline: Email Link is disabled and the status
    // shows the group from groupOfTag instead of the raw tag.
    QTest::newRow("Usenet index result shows its group and disables Email Link")
        << int(Mode::Files) << false << false << false << true << index << "Some Site"
        << QVariant(true) << QVariant(true) << QVariant("Some Site") << QVariant(false)
        << QVariant("Group : alt.binaries.sounds.mp3");
    // With nothing selected, Website is disabled even though site text exists. Email Link is left
    // unset, and the status becomes the double-click hint.
    QTest::newRow("no selection in file mode asks for a double click and disables Website")
        << int(Mode::Files) << false << false << false << false << mp3 << "Band Home Page"
        << QVariant(true) << QVariant(false) << QVariant("") << unset << QVariant(noSelection);
    QTest::newRow("no selection in Usenet mode asks for a double click")
        << int(Mode::Usenet) << false << false << false << false << "<1@host>" << ""
        << QVariant(true) << unset << unset << unset << QVariant(noSelection);
    // In websites mode with no selection, only Download is touched (disabled). Status, Website and
    // Email Link keep whatever they had.
    QTest::newRow("no selection in websites mode only disables Download")
        << int(Mode::Websites) << false << false << false << false << "http://site.example" << ""
        << QVariant(false) << unset << unset << unset << unset;
    // Top-100 mode always reports Download disabled, but with a selection it enables Email Link
    // and shows the site address as status.
    QTest::newRow("site in top-100 mode shows its address, Download stays disabled")
        << int(Mode::Top100) << false << false << false << true << "http://site.example" << ""
        << QVariant(false) << unset << unset << QVariant(true) << QVariant("http://site.example");
    // A Usenet message key, with no scheme, disables Email Link and leaves the status unset rather
    // than showing the key.
    QTest::newRow("Usenet message key disables Email Link and shows nothing")
        << int(Mode::Usenet) << false << false << false << true << "<1@host>" << ""
        << QVariant(true) << unset << unset << QVariant(false) << unset;
    // While a download runs, the Download button and the status belong to the download. Only the
    // Website fields are updated from the click.
    QTest::newRow("during a download only the Website button follows the click")
        << int(Mode::Files) << false << false << true << true << mp3 << "Band Home Page"
        << unset << QVariant(true) << QVariant("Band Home Page") << unset << unset;
    // Both guards (empty list here, running search in the next row) return an outcome with every
    // member unset, whatever the other inputs say.
    QTest::newRow("empty list changes nothing")
        << int(Mode::Files) << true << false << false << false << "" << ""
        << unset << unset << unset << unset << unset;
    QTest::newRow("running search changes nothing")
        << int(Mode::Files) << false << true << false << true << mp3 << "Band Home Page"
        << unset << unset << unset << unset << unset;
}

void tst_ResultList::click()
{
    QFETCH(int, mode);
    ResultList::ClickInput in;
    // ClickInput is filled field by field from the fetched row. Mode is cast back from the int
    // column.
    in.mode = Mode(mode);
    QFETCH(bool, listEmpty);
    QFETCH(bool, searchRunning);
    QFETCH(bool, downloading);
    QFETCH(bool, anySelected);
    QFETCH(QString, tag);
    QFETCH(QString, websiteText);
    in.listEmpty = listEmpty;
    in.searchRunning = searchRunning;
    in.downloading = downloading;
    in.anySelected = anySelected;
    in.tag = tag;
    in.websiteText = websiteText;

    // All five optional members are compared, so a row also fails if click sets a member the table
    // expects to be left alone.
    const ResultList::ClickOutcome out = ResultList::click(in);
    QTEST(asVariant(out.downloadEnabled), "downloadEnabled");
    QTEST(asVariant(out.websiteEnabled), "websiteEnabled");
    QTEST(asVariant(out.websiteToolTip), "websiteToolTip");
    QTEST(asVariant(out.emailEnabled), "emailEnabled");
    QTEST(asVariant(out.status), "status");
}

void tst_ResultList::groupOfTag_data()
{
    // Cases for group extraction: the scheme is matched without regard to case, the key runs to
    // the first slash after "//", and the group runs to the next slash or to the end of the text.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("group");
    QTest::newRow("index link") << "nntp://key/alt.binaries.x/file.mp3" << "alt.binaries.x";
    QTest::newRow("upper-case scheme") << "NNTP://key/alt.test/rest" << "alt.test";
    // The key part may contain "!", and it must not end the key early. Only the slash does.
    QTest::newRow("key with ! where the message id had %")
        << "nntp://part1!of2/alt.binaries.sounds/f" << "alt.binaries.sounds";
    QTest::newRow("no slash after the group gives the rest") << "nntp://key/alt.test"
                                                              << "alt.test";
    // Without a slash after the key there is no group segment at all, so the result is an empty
    // string.
    QTest::newRow("no slash after the key gives nothing") << "nntp://key" << "";
    // Here the segment between the two slashes is empty, so the result is empty rather than "x".
    QTest::newRow("empty group between two slashes") << "nntp://key//x" << "";
}

void tst_ResultList::groupOfTag()
{
    QFETCH(QString, tag);
    QTEST(ResultList::groupOfTag(tag), "group");
}

void tst_ResultList::activate_data()
{
    // The rows fix a precedence. A running search wins over a download in progress, which wins
    // over the mode. Only when neither is active does the mode pick between browser and download,
    // and with no current entry nothing happens.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("searchRunning");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("hasCurrent");
    QTest::addColumn<int>("activation");
    QTest::addColumn<QString>("status");

    const QString stopVerify = QStringLiteral("Please Stop Verify Before Downloading.");
    QTest::newRow("search running") << int(Mode::Files) << true << false << true
                                    << int(Activation::StopVerifyFirst) << stopVerify;
    // Both a search and a download are active, and the search message is the one given.
    QTest::newRow("search running is told before a download in progress")
        << int(Mode::Usenet) << true << true << true << int(Activation::StopVerifyFirst)
        << stopVerify;
    QTest::newRow("download in progress")
        << int(Mode::Files) << false << true << true << int(Activation::WaitForDownload)
        << "Please Wait or Stop Current Download.";
    // Top-100 and website entries open in the browser and set the "Starting Browser" status. The
    // two download activations leave the status empty.
    QTest::newRow("top-100 site opens in the browser") << int(Mode::Top100) << false << false
                                                       << true << int(Activation::OpenInBrowser)
                                                       << "Starting Browser";
    QTest::newRow("website opens in the browser") << int(Mode::Websites) << false << false << true
                                                  << int(Activation::OpenInBrowser)
                                                  << "Starting Browser";
    QTest::newRow("file result is downloaded") << int(Mode::Files) << false << false << true
                                               << int(Activation::DownloadResult) << "";
    QTest::newRow("Usenet message is downloaded") << int(Mode::Usenet) << false << false << true
                                                  << int(Activation::DownloadMessage) << "";
    // With no current entry and nothing running, activate returns None, and activationStatus gives
    // an empty string for it.
    QTest::newRow("no current entry does nothing") << int(Mode::Files) << false << false << false
                                                   << int(Activation::None) << "";
}

void tst_ResultList::activate()
{
    QFETCH(int, mode);
    QFETCH(bool, searchRunning);
    QFETCH(bool, downloading);
    QFETCH(bool, hasCurrent);
    const Activation activation =
        ResultList::activate(Mode(mode), searchRunning, downloading, hasCurrent);
    // Both the chosen activation and the status text activationStatus derives from it are checked
    // against the same row.
    QTEST(int(activation), "activation");
    QTEST(ResultList::activationStatus(activation), "status");
}

void tst_ResultList::usenetIndexPictureIsNoMediaSlot()
{
    // Walks every media type in the catalogue. The display name is the failure message, so a clash
    // names the offending type.
    for (const MediaType &type : MediaCatalogue::types())
        QVERIFY2(type.pictureSlot != ResultList::kUsenetIndexPicture,
                 qPrintable(type.displayName));
}

// GUILESS_MAIN runs the tests under a QCoreApplication, because nothing here needs widgets. The
// moc include is needed because the test class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_ResultList)
#include "tst_resultlist.moc"
