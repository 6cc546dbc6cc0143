/*
 * Exercises the main window's search modes and its keyword and file-type boxes. MainWindowFixture
 * supplies the window, a settings store (store), live settings (live) and a prompt recorder
 * (prompts), whose answers queue is filled before an action and whose shown list is read after it.
 * A mode switch, through an optS_n radio button or setMode, clears results, captions, status text
 * and the keyword box, then shows, hides or enables controls for the new mode. Usenet mode fills
 * the keyword box from lstGroups and answers keys with group prompts. Results are read from
 * recorded prompts and from spies on the search, group-refresh, group-removal and file-type
 * signals.
 */
#include "MainWindowFixture.h"

#include "components/ItemList.h"
#include "ui/ItemListView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>

using Mode = Shell::Mode;
using Answer = Prompts::Answer;

class tst_frmMainModes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modeSwitch_data();
    void modeSwitch();
    void emptyFileTypeTakesFirstEntryOnlyInFilesMode_data();
    void emptyFileTypeTakesFirstEntryOnlyInFilesMode();
    void usenetWithoutGroupsAsksForRefresh_data();
    void usenetWithoutGroupsAsksForRefresh();
    void usenetFillsKeywordBoxFromGroups_data();
    void usenetFillsKeywordBoxFromGroups();
    void typedKeysInKeywordBox_data();
    void typedKeysInKeywordBox();
    void deleteRemovesShownGroup_data();
    void deleteRemovesShownGroup();
    void pickingGroupWritesItAndStarts();
    void enterInKeywordBox_data();
    void enterInKeywordBox();
    void focusSelectsKeywordText();
    void fileTypeListDiscardsTypedKeys();
    void pickingFileType_data();
    void pickingFileType();
    void modeCannotChangeWhileBusy();
};

void tst_frmMainModes::modeSwitch_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("example");
    QTest::addColumn<bool>("keywordBox");
    QTest::addColumn<bool>("fileType");
    QTest::addColumn<bool>("nvtBox");
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("website");
    QTest::addColumn<bool>("email");
    // After from and mode come the heading and example texts, the visibility of the keyword box,
    // the file-type box and chkE, the enabled state of the download, website and e-mail actions,
    // and the result list's tool tip.
    QTest::addColumn<QString>("listToolTip");

    const QString keywords = QStringLiteral("Enter band, song, subject...");
    const QString toDownload = QStringLiteral("Double-Click Item to Download File");
    const QString toVisit = QStringLiteral("Double-Click Item to Visit Website");
    // Files and Top 100 set their own tool tip, while Websites and Usenet keep the tool tip of the
    // mode they came from, as the expected values show.
    QTest::newRow("files, from top 100")
        << int(Mode::Top100) << int(Mode::Files) << "  Search" << keywords << true << true << true
        << true << true << true << toDownload;
    QTest::newRow("websites keeps the list tool tip of files")
        << int(Mode::Files) << int(Mode::Websites) << "  Search" << keywords << true << false
        << false << false << true << true << toDownload;
    QTest::newRow("usenet keeps the list tool tip of top 100")
        << int(Mode::Top100) << int(Mode::Usenet) << "  Browse" << "Select Newsgroup" << true
        << false << false << true << false << false << toVisit;
    // Top 100 hides the keyword box and leaves the example text empty.
    QTest::newRow("top 100, from files")
        << int(Mode::Files) << int(Mode::Top100) << "  Browse" << "" << false << true << false
        << false << true << true << toVisit;
}

void tst_frmMainModes::modeSwitch()
{
    QFETCH(int, from);
    QFETCH(int, mode);
    MainWindowFixture f;
    // Radio buttons are named optS_ plus the mode's integer value, and clicking one drives the
    // same switch a user makes.
    f.child<QRadioButton>(QStringLiteral("optS_%1").arg(from))->click();
    // A result, a caption, status text, a keyword entry and typed text are planted first, so the
    // switch can be seen clearing every one of them.
    f.window->lstTree().insertItem(-1, QStringLiteral("old result"),
                                   QStringLiteral("http://h/a.mp3"));
    f.window->setResultsCaption(QStringLiteral("  Search Results (1)"));
    f.window->setStatus(QStringLiteral("Done"));
    f.window->setStatusDetail(QStringLiteral("12 files"));
    auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    keywords->addItem(QStringLiteral("earlier keywords"));
    keywords->setEditText(QStringLiteral("typed"));

    f.child<QRadioButton>(QStringLiteral("optS_%1").arg(mode))->click();

    QCOMPARE(int(f.window->mode()), mode);
    QCOMPARE(f.window->lstTree().count(), 0);
    QCOMPARE(f.child<QLabel>(QStringLiteral("lblSearch2"))->text(),
             QStringLiteral("  Search Results (0)"));
    QCOMPARE(f.child<QLabel>(QStringLiteral("statBar_1"))->text(), QString());
    QCOMPARE(f.child<QLabel>(QStringLiteral("statBar_2"))->text(), QString());
    QCOMPARE(keywords->currentText(), QString());
    QCOMPARE(keywords->count(), 0);

    QTEST(f.child<QLabel>(QStringLiteral("lblSearch"))->text(), "heading");
    const auto *example = f.child<QLabel>(QStringLiteral("lblExample"));
    QTEST(example->text(), "example");
    // The example label stays visible in every mode, even when its text is empty.
    QVERIFY(!example->isHidden());
    QTEST(!keywords->isHidden(), "keywordBox");
    QTEST(!f.child<QComboBox>(QStringLiteral("comboFT"))->isHidden(), "fileType");
    QTEST(!f.child<QLabel>(QStringLiteral("lblFT"))->isHidden(), "fileType");
    QTEST(!f.child<QCheckBox>(QStringLiteral("chkE"))->isHidden(), "nvtBox");
    // Each capability is checked on both its toolbar button and its menu entry, so the two must
    // stay in step.
    QTEST(f.child<QAction>(QStringLiteral("Toolbar1_5"))->isEnabled(), "download");
    QTEST(f.child<QMenu>(QStringLiteral("mnuDownload"))->menuAction()->isEnabled(), "download");
    QTEST(f.child<QAction>(QStringLiteral("mnuDownloadSelected"))->isEnabled(), "download");
    QTEST(f.child<QAction>(QStringLiteral("Toolbar1_7"))->isEnabled(), "website");
    QTEST(f.child<QAction>(QStringLiteral("mnuVisit"))->isEnabled(), "website");
    QTEST(f.child<QAction>(QStringLiteral("Toolbar1_9"))->isEnabled(), "email");
    QTEST(f.child<QAction>(QStringLiteral("mnuEmail"))->isEnabled(), "email");
    QTEST(f.child<ItemListView>(QStringLiteral("lstTree"))->toolTip(), "listToolTip");
}

void tst_frmMainModes::emptyFileTypeTakesFirstEntryOnlyInFilesMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileType");
    QTest::newRow("files") << int(Mode::Files) << "*ALL File Types";
    QTest::newRow("top 100") << int(Mode::Top100) << "";
}

void tst_frmMainModes::emptyFileTypeTakesFirstEntryOnlyInFilesMode()
{
    QFETCH(int, mode);
    MainWindowFixture f;
    // Passing through Websites and then setting index -1 leaves no file type chosen; switching to
    // Files then restores the first entry, "*ALL File Types", while Top 100 leaves the box empty.
    f.window->setMode(Mode::Websites);
    auto *types = f.child<QComboBox>(QStringLiteral("comboFT"));
    types->setCurrentIndex(-1);
    f.window->setMode(Mode(mode));
    QTEST(types->currentText(), "fileType");
}

void tst_frmMainModes::usenetWithoutGroupsAsksForRefresh_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("refreshes");
    QTest::newRow("Cancel does nothing more") << int(Answer::Cancel) << 0;
    QTest::newRow("OK asks for the group list") << int(Answer::Ok) << 1;
}

void tst_frmMainModes::usenetWithoutGroupsAsksForRefresh()
{
    QFETCH(int, answer);
    MainWindowFixture f;
    QSignalSpy refresh(f.window.get(), &frmMain::groupListRefreshRequested);
    // With lstGroups empty, entering Usenet asks a single OK/Cancel question, and the answer is
    // queued first because it is asked during the switch; only OK emits groupListRefreshRequested.
    f.prompts.answers.enqueue(Answer(answer));

    f.window->setMode(Mode::Usenet);

    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].text,
             QStringLiteral("Haulwave! needs to refresh the newsgroup listing."));
    QCOMPARE(f.prompts.shown[0].buttons, Prompts::Buttons::OkCancel);
    QTEST(int(refresh.size()), "refreshes");
    const auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    QCOMPARE(keywords->currentText(), QString());
    QCOMPARE(keywords->count(), 0);
    // Whatever the answer, the keyword box stays empty and the window is not left busy.
    QVERIFY(!f.window->isBusy());
}

void tst_frmMainModes::usenetFillsKeywordBoxFromGroups_data()
{
    QTest::addColumn<QString>("storedGroup");
    QTest::addColumn<QString>("shown");
    QTest::newRow("stored group is shown") << "alt.binaries.sounds.mp3"
                                           << "alt.binaries.sounds.mp3";
    QTest::newRow("no stored group shows the alphabetically first") << ""
                                                                     << "alt.binaries.mpeg";
    QTest::newRow("a stored group gone from the list is still shown") << "alt.removed"
                                                                      << "alt.removed";
}

void tst_frmMainModes::usenetFillsKeywordBoxFromGroups()
{
    QFETCH(QString, storedGroup);
    MainWindowFixture f;
    // The expected order puts "Alt.Binaries.Multimedia" between "alt.binaries.mpeg" and
    // "alt.binaries.sounds.mp3", so the box sorts without regard to case.
    for (const char *group : {"alt.binaries.sounds.mp3", "Alt.Binaries.Multimedia",
                              "alt.binaries.mpeg"})
        f.window->lstGroups().appendItem(QLatin1String(group));
    // Written only when non-empty, so the empty row covers the case with no stored group; the
    // shown text then falls on the first sorted entry.
    if (!storedGroup.isEmpty())
        QVERIFY(Settings::writeNewsGroup(f.store, storedGroup));

    f.window->setMode(Mode::Usenet);

    QCOMPARE(f.prompts.shown.size(), 0);
    const auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    QStringList items;
    for (int i = 0; i < keywords->count(); ++i)
        items << keywords->itemText(i);
    QCOMPARE(items, QStringList({QStringLiteral("alt.binaries.mpeg"),
                                 QStringLiteral("Alt.Binaries.Multimedia"),
                                 QStringLiteral("alt.binaries.sounds.mp3")}));
    // A stored group missing from lstGroups is still shown as the current text, yet the items
    // compared above hold only the three groups.
    QTEST(keywords->currentText(), "shown");
    const QString hint = QStringLiteral("Press space to refresh list, or delete to remove group.");
    QCOMPARE(keywords->toolTip(), hint);
    // The hint set for Usenet stays as the tool tip after switching back to Files.
    f.window->setMode(Mode::Files);
    QCOMPARE(keywords->toolTip(), hint);
}

void tst_frmMainModes::typedKeysInKeywordBox_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offers");
    QTest::addColumn<int>("refreshes");
    // In Usenet the box takes no typed text: a letter, space or backspace leaves "alt.test" and
    // offers one refresh question, and only the space row, answered Yes, expects a refresh
    // request. Arrow keys make no offer. In Files a letter simply types.
    QTest::newRow("usenet: a letter is discarded, No") << int(Mode::Usenet) << int(Qt::Key_A)
                                                       << int(Answer::No) << "alt.test" << 1 << 0;
    QTest::newRow("usenet: space is discarded, Yes asks for a refresh")
        << int(Mode::Usenet) << int(Qt::Key_Space) << int(Answer::Yes) << "alt.test" << 1 << 1;
    QTest::newRow("usenet: backspace is discarded") << int(Mode::Usenet) << int(Qt::Key_Backspace)
                                                    << int(Answer::No) << "alt.test" << 1 << 0;
    QTest::newRow("usenet: arrow keys are no typed character")
        << int(Mode::Usenet) << int(Qt::Key_Left) << int(Answer::No) << "alt.test" << 0 << 0;
    QTest::newRow("files: a letter types") << int(Mode::Files) << int(Qt::Key_A)
                                           << int(Answer::No) << "a" << 0 << 0;
}

void tst_frmMainModes::typedKeysInKeywordBox()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, answer);
    MainWindowFixture f;
    f.window->lstGroups().appendItem(QStringLiteral("alt.test"));
    f.window->setMode(Mode(mode));
    // The spy and the answer are set after setMode, so only the effect of the key press is
    // counted.
    QSignalSpy refresh(f.window.get(), &frmMain::groupListRefreshRequested);
    f.prompts.answers.enqueue(Answer(answer));
    auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    // With the cursor at the end and nothing selected, an accepted key would append rather than
    // replace, so unchanged text shows the key was dropped.
    keywords->lineEdit()->end(false);

    QTest::keyClick(keywords->lineEdit(), Qt::Key(key));

    QTEST(keywords->currentText(), "text");
    QTEST(int(f.prompts.messages().count(QStringLiteral("Would you like to refresh your group list?"))),
          "offers");
    QTEST(int(refresh.size()), "refreshes");
    // Typing never adds to or removes from the group list.
    QCOMPARE(f.window->lstGroups().count(), 1);
}

void tst_frmMainModes::deleteRemovesShownGroup_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("groupsAfter");
    QTest::addColumn<int>("removedSignals");
    QTest::newRow("Yes removes it") << int(Answer::Yes) << QStringList {QStringLiteral("alt.b")}
                                    << 1;
    QTest::newRow("No keeps it") << int(Answer::No)
                                 << QStringList {QStringLiteral("alt.a"), QStringLiteral("alt.b")}
                                 << 0;
}

void tst_frmMainModes::deleteRemovesShownGroup()
{
    QFETCH(int, answer);
    QFETCH(QStringList, groupsAfter);
    MainWindowFixture f;
    f.window->lstGroups().appendItem(QStringLiteral("alt.a"));
    f.window->lstGroups().appendItem(QStringLiteral("alt.b"));
    f.window->setMode(Mode::Usenet);
    QSignalSpy removed(f.window.get(), &frmMain::groupRemoved);
    f.prompts.answers.enqueue(Answer(answer));
    auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    // On entering Usenet the box shows the first group, alt.a, which is the group Delete acts on.
    QCOMPARE(keywords->currentText(), QStringLiteral("alt.a"));

    // Delete asks one Yes/No question naming the shown group; Yes removes it from lstGroups and
    // from the box, while No changes nothing.
    QTest::keyClick(keywords->lineEdit(), Qt::Key_Delete);

    QCOMPARE(f.prompts.messages(), QStringList {QStringLiteral("Delete group alt.a from your list?")});
    QCOMPARE(f.prompts.shown[0].buttons, Prompts::Buttons::YesNo);
    QStringList groups;
    for (int i = 0; i < f.window->lstGroups().count(); ++i)
        groups << f.window->lstGroups().text(i);
    QCOMPARE(groups, groupsAfter);
    QCOMPARE(keywords->count(), groupsAfter.size());
    // After Yes the box shows the remaining alt.b; after No it still shows alt.a.
    QCOMPARE(keywords->currentText(), groupsAfter.first());
    QTEST(int(removed.size()), "removedSignals");
    if (!removed.isEmpty())
        QCOMPARE(removed[0][0].toString(), QStringLiteral("alt.a"));
}

void tst_frmMainModes::pickingGroupWritesItAndStarts()
{
    MainWindowFixture f;
    f.window->lstGroups().appendItem(QStringLiteral("alt.b"));
    f.window->lstGroups().appendItem(QStringLiteral("alt.a"));
    f.window->setMode(Mode::Usenet);
    QSignalSpy search(f.window.get(), &frmMain::searchRequested);
    auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    // Index 0 is alt.a, which the sorted box lists first even though it was added second.
    keywords->setCurrentIndex(0);

    // Down moves to alt.b, and that change alone stores the group and emits searchRequested once,
    // with no prompt.
    QTest::keyClick(keywords->lineEdit(), Qt::Key_Down);

    QCOMPARE(keywords->currentText(), QStringLiteral("alt.b"));
    QCOMPARE(Settings::readNewsGroup(f.store), QStringLiteral("alt.b"));
    QCOMPARE(search.size(), 1);
    QCOMPARE(f.prompts.shown.size(), 0);
}

void tst_frmMainModes::enterInKeywordBox_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("searches");
    const QStringList none;
    const QStringList askForKeyword {QStringLiteral("Please enter Keyword for search.")};
    // An empty box gives one message and no search; keywords in Files or a group in Usenet emit
    // searchRequested once.
    QTest::newRow("empty box asks for a keyword") << int(Mode::Files) << "" << askForKeyword << 0;
    QTest::newRow("keywords start the search") << int(Mode::Files) << "beatles" << none << 1;
    QTest::newRow("a group starts loading it") << int(Mode::Usenet) << "alt.test" << none << 1;
}

void tst_frmMainModes::enterInKeywordBox()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    MainWindowFixture f;
    f.window->lstGroups().appendItem(QStringLiteral("alt.test"));
    f.window->setMode(Mode(mode));
    auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    keywords->setEditText(text);
    // The spy starts after the text is set, so only the Return key's effect is counted.
    QSignalSpy search(f.window.get(), &frmMain::searchRequested);

    QTest::keyClick(keywords->lineEdit(), Qt::Key_Return);

    QTEST(f.prompts.messages(), "messages");
    // Every shown prompt must carry the title "Haulwave!" and only an OK button; rows that show
    // none pass the loop unchecked.
    for (const auto &shown : f.prompts.shown) {
        QCOMPARE(shown.title, QStringLiteral("Haulwave!"));
        QCOMPARE(shown.buttons, Prompts::Buttons::Ok);
    }
    QTEST(int(search.size()), "searches");
    QCOMPARE(keywords->currentText(), text);
    // Whatever the outcome, the text stays and ends fully selected; only in Usenet does the box
    // hold an item, the single group.
    QCOMPARE(keywords->lineEdit()->selectedText(), text);
    QCOMPARE(keywords->count(), mode == int(Mode::Usenet) ? 1 : 0);
}

void tst_frmMainModes::focusSelectsKeywordText()
{
    MainWindowFixture f;
    QVERIFY(f.showAndWait());
    auto *keywords = f.child<QComboBox>(QStringLiteral("comboSearch"));
    keywords->setEditText(QStringLiteral("pink floyd"));
    // Deselecting first and moving focus away means the regained focus must itself select all of
    // "pink floyd".
    keywords->lineEdit()->deselect();
    f.child<QComboBox>(QStringLiteral("comboFT"))->setFocus();
    QTRY_VERIFY(!keywords->hasFocus());

    keywords->setFocus(Qt::MouseFocusReason);

    QTRY_COMPARE(keywords->lineEdit()->selectedText(), QStringLiteral("pink floyd"));
}

void tst_frmMainModes::fileTypeListDiscardsTypedKeys()
{
    MainWindowFixture f;
    auto *types = f.child<QComboBox>(QStringLiteral("comboFT"));
    QSignalSpy chosen(f.window.get(), &frmMain::fileTypeChosen);
    // Letters and space leave the current entry on "*Audio Files" and emit no fileTypeChosen.
    for (const Qt::Key key : {Qt::Key_M, Qt::Key_V, Qt::Key_Space})
        QTest::keyClick(types, key);
    QCOMPARE(types->currentText(), QStringLiteral("*Audio Files"));
    QCOMPARE(chosen.size(), 0);

    // Down moves one entry to "*Video Files" and emits fileTypeChosen once.
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentText(), QStringLiteral("*Video Files"));
    QCOMPARE(chosen.size(), 1);
}

void tst_frmMainModes::pickingFileType_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("allTypes");
    QTest::addColumn<QString>("optionOn"); // the one type option left on, if any
    QTest::addColumn<int>("searches");
    // "*ALL File Types" and the "*Video Files" group clear every type option, a single type turns
    // on just its own option (for example "SND Files" gives chkAU), and only Top 100 starts a
    // search as soon as a type is picked.
    QTest::newRow("all types") << int(Mode::Files) << "*ALL File Types" << true << "" << 0;
    QTest::newRow("video group clears every option") << int(Mode::Files) << "*Video Files"
                                                     << false << "" << 0;
    QTest::newRow("Quicktime selects chkQT") << int(Mode::Files) << "Quicktime Files" << false
                                             << "chkQT" << 0;
    QTest::newRow("SND selects chkAU") << int(Mode::Files) << "SND Files" << false << "chkAU" << 0;
    QTest::newRow("top 100 starts the search at once") << int(Mode::Top100) << "MP3 Files"
                                                       << false << "chkMP3" << 1;
}

void tst_frmMainModes::pickingFileType()
{
    QFETCH(int, mode);
    QFETCH(QString, picked);
    QFETCH(QString, optionOn);
    MainWindowFixture f;
    // chkWAV starts out on, so each row also shows it being switched off when it is not the picked
    // option.
    f.live.fileTypes[QStringLiteral("chkWAV")] = true;
    f.window->setMode(Mode(mode));
    QSignalSpy search(f.window.get(), &frmMain::searchRequested);
    auto *types = f.child<QComboBox>(QStringLiteral("comboFT"));
    // The picked text must be an entry in the list.
    const int index = types->findText(picked);
    QVERIFY(index >= 0);

    // As the list's popup does when an entry is clicked.
    types->setCurrentIndex(index);
    Q_EMIT types->activated(index);

    QCOMPARE(f.live.tft, picked);
    QTEST(f.live.optALLT, "allTypes");
    // Each option in live.fileTypes must be on exactly when its key equals optionOn, and an empty
    // optionOn means all are off; QVERIFY2 names the failing key.
    for (auto it = f.live.fileTypes.cbegin(); it != f.live.fileTypes.cend(); ++it)
        QVERIFY2(it.value() == (it.key() == optionOn), qPrintable(it.key()));
    // The window's type selection must equal what MediaCatalogue::chooseFileType returns for the
    // same text.
    QCOMPARE(f.window->typeSelection(), MediaCatalogue::chooseFileType(picked));
    QTEST(int(search.size()), "searches");
}

void tst_frmMainModes::modeCannotChangeWhileBusy()
{
    MainWindowFixture f;
    f.window->lstTree().appendItem(QStringLiteral("result"));
    // While busy, setMode is ignored: the Files mode stays, optS_0 remains checked and the
    // existing result is kept.
    f.window->setBusy(true);
    f.window->setMode(Mode::Top100);
    QCOMPARE(f.window->mode(), Mode::Files);
    QVERIFY(f.child<QRadioButton>(QStringLiteral("optS_0"))->isChecked());
    QCOMPARE(f.window->lstTree().count(), 1);
}

QTEST_MAIN(tst_frmMainModes)
#include "tst_frmmain_modes.moc"
