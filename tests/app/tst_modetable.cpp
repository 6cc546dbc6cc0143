/*
 * Qt tests for ModeTable, which turns a Shell::Mode or a busy flag into a plain description of
 * what the main window shows. forMode rows give each of the four modes' heading, example text,
 * visible boxes, enabled actions and optional result tool tip. forBusy rows check the search/stop
 * button and whether the other controls are locked. Each row's mode is stored as an int and cast
 * back to Shell::Mode before the call.
 */
#include "app/ModeTable.h"

#include <QTest>

using Mode = Shell::Mode;

class tst_ModeTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forMode_data();
    void forMode();
    void forBusy_data();
    void forBusy();
};

void tst_ModeTable::forMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("example");
    QTest::addColumn<bool>("keywordBox");
    QTest::addColumn<bool>("groupList");
    QTest::addColumn<bool>("fileType");
    QTest::addColumn<bool>("fileTypeTakesFirst");
    QTest::addColumn<bool>("nvtBox");
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("website");
    QTest::addColumn<bool>("email");
    QTest::addColumn<bool>("usenetDisplay");
    // An invalid QVariant stands for an empty optional, so a row can state that no tool tip is
    // set.
    QTest::addColumn<QVariant>("resultToolTip"); // invalid: the list keeps its tool tip

    const QString keywords = QStringLiteral("Enter band, song, subject...");
    // Files is the only mode with the file-type box taking first place, the NVT box shown and
    // download enabled.
    QTest::newRow("0 Search for Files")
        << int(Mode::Files) << "  Search" << keywords << true << false << true << true << true
        << true << true << true << false << QVariant("Double-Click Item to Download File");
    QTest::newRow("1 Search for Websites")
        << int(Mode::Websites) << "  Search" << keywords << true << false << false << false
        << false << false << true << true << false << QVariant();
    // Usenet alone swaps the keyword example for a group list and turns on the usenet display.
    QTest::newRow("2 Browse Usenet Groups")
        << int(Mode::Usenet) << "  Browse" << "Select Newsgroup" << true << true << false << false
        << false << true << false << false << true << QVariant();
    // Top 100 shows no keyword box and an empty example, but it does show the file type.
    QTest::newRow("3 View Top 100 Websites")
        << int(Mode::Top100) << "  Browse" << "" << false << false << true << false << false
        << false << true << true << false << QVariant("Double-Click Item to Visit Website");
}

void tst_ModeTable::forMode()
{
    QFETCH(int, mode);
    const ModeTable::View view = ModeTable::forMode(Mode(mode));
    QTEST(view.searchHeading, "heading");
    QTEST(view.example, "example");
    QTEST(view.keywordBoxShown, "keywordBox");
    QTEST(view.groupList, "groupList");
    QTEST(view.fileTypeShown, "fileType");
    QTEST(view.fileTypeTakesFirst, "fileTypeTakesFirst");
    QTEST(view.nvtBoxShown, "nvtBox");
    QTEST(view.downloadEnabled, "download");
    QTEST(view.websiteEnabled, "website");
    QTEST(view.emailEnabled, "email");
    QTEST(view.usenetDisplay, "usenetDisplay");
    // The optional is turned into a QVariant so that an absent tool tip compares equal to the
    // row's invalid QVariant.
    QTEST(view.resultToolTip ? QVariant(*view.resultToolTip) : QVariant(), "resultToolTip");
}

void tst_ModeTable::forBusy_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("searchEnabled");
    QTest::addColumn<bool>("stopEnabled");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("controlsEnabled");
    // The image column holds the button image index as an int: 3 when idle and 5 when busy.
    QTest::newRow("idle offers Search") << false << true << false << 3 << "Search"
                                        << "Start Search" << true;
    QTest::newRow("busy offers Stop and locks the controls") << true << false << true << 5
                                                             << "Stop" << "Stop" << false;
}

void tst_ModeTable::forBusy()
{
    QFETCH(bool, busy);
    const ModeTable::BusyView view = ModeTable::forBusy(busy);
    QTEST(view.searchEnabled, "searchEnabled");
    QTEST(view.stopEnabled, "stopEnabled");
    QTEST(view.searchButtonImage, "image");
    QTEST(view.searchButtonCaption, "caption");
    QTEST(view.searchButtonToolTip, "toolTip");
    QTEST(view.controlsEnabled, "controlsEnabled");
}

QTEST_GUILESS_MAIN(tst_ModeTable)
#include "tst_modetable.moc"
