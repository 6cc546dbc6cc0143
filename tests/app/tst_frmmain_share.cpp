/*
 * Tests the main-window commands that act on the result list without a real search: Find and F3,
 * copying a link, emailing it, visiting a page, support, About and quick help. ShareFixture fills
 * lstTree and lstHTML from rows and installs an opener that records each address, with kMaker as
 * the host. Modal dialogs are driven by a zero-delay timer started before the triggering action,
 * so the script runs inside the dialog's own event loop; withFindDialog wraps this for Find. The
 * last test uses DesktopSandbox and AppHarness to check that the addresses reach the desktop's
 * registered handlers. init puts a known text on the clipboard, so tests can tell whether a
 * command left it alone.
 */
#include "AppHarness.h"
#include "DesktopSandbox.h"
#include "MainWindowFixture.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "ui/frmFind.h"
#include "ui/ItemListView.h"
#include "ui/frmQuickHelp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;
using Mode = Shell::Mode;
using Answer = Prompts::Answer;

namespace {

const QString kMaker = u"maker.test:8470"_s;

struct Row
{
    QString text, tag, page;
};

// Rows 0, 3 and 4 contain "yesterday" in some letter case. Rows 1 and 4 start with a mark that the
// email text drops. Rows 1 and 4 have the page "None", which visit treats as no website.
const QList<Row> kSongs {
    {u"Beatles - Yesterday.mp3"_s, u"ftp://a.example/Yesterday.mp3"_s, u"http://a.example/"_s},
    {u"\x03" u"3Good Day Sunshine.wav"_s, u"http://b.example/gds.wav"_s, u"None"_s},
    {u"readme.txt"_s, u"http://c.example/readme.txt"_s, u"http://c.example/list.html"_s},
    {u"YESTERDAY live.mid"_s, u"http://d.example/y.mid"_s, u"http://d.example/"_s},
    {u"\x03" u"2yesterday (bad link).mp3"_s, u"ftp://e.example/y.mp3"_s, u"None"_s},
};

// The real window in `mode` with `rows` in the result list and their page entries, and
// an open routine that only writes down what it was asked to open.
struct ShareFixture : MainWindowFixture
{
    explicit ShareFixture(Mode mode = Mode::Files, const QList<Row> &rows = kSongs)
    {
        window->lstGroups().appendItem(u"alt.test"_s);
        window->setMode(mode);
        for (const Row &row : rows) {
            window->lstTree().insertItem(-1, row.text, row.tag);
            window->lstHTML().insertItem(-1, row.page, row.page);
        }
        // Each address the window asks to open is appended to opened, in order.
        window->setOpener([this](const QString &target) { opened.append(target); }, kMaker);
    }

    QAction *action(const QString &name) const { return child<QAction>(name); }
    // Scans every row, so the result lists the selected rows in ascending order.
    QList<int> selected() const
    {
        QList<int> rows;
        for (int row = 0; row < window->lstTree().count(); ++row)
            if (window->lstTree().isSelected(row))
                rows.append(row);
        return rows;
    }
    void select(int row)
    {
        // Both the current row and the selection are set, as a click would set them, before copy,
        // email or visit reads the row.
        window->lstTree().setCurrentIndex(row);
        window->lstTree().setSelected(row, true);
    }

    // Opens the find dialog from the menu and runs `script` on it while it is shown; a
    // dialog the script leaves open is cancelled. False when no dialog appeared.
    bool withFindDialog(const std::function<void(frmFind &)> &script)
    {
        bool ran = false;
        // The zero-delay timer fires once the dialog's modal loop is running, so activeModalWidget
        // is then the Find dialog. ran stays false if the menu opened nothing modal.
        QTimer::singleShot(0, window.get(), [&] {
            auto *dialog = qobject_cast<frmFind *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ran = true;
            script(*dialog);
            // Rejecting a dialog the script left open ends its modal loop. Without this, trigger
            // below would never return.
            if (dialog->isVisible())
                dialog->reject();
        });
        action(u"mnuFind"_s)->trigger();
        // trigger blocks until the dialog closes, which is why ran and the captured references are
        // still valid here.
        return ran;
    }

    QStringList opened;
};

template <typename T>
T *part(frmFind &dialog, const char *name)
{
    // Finds a dialog child by object name and returns null when there is none.
    return dialog.findChild<T *>(QLatin1String(name));
}

const QString kNotFound = u"Search String Not Found."_s;

} // namespace

class tst_frmMainShare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->setText(u"untouched"_s); }
    void cleanup() { AppHarness::clearPendingExit(); }

    void findOneAtATimeThenF3Wraps();
    void findAllSelectsEveryMatchAndCloses();
    void findDialogOk_data();
    void findDialogOk();
    void findDialogOpensWithTheLastValues();
    void f3BeforeAnyFindTextOnlyClearsTheSelection();
    void findLeavesCurrentRowAndContents();
    void longPastedFindText();
    void findShowsTheMatch_data();
    void findShowsTheMatch();

    void copy_data();
    void copy();
    void ctrlCInTheResultListCopiesTheLink();
    void emailLink_data();
    void emailLink();
    void emailLinkWithoutSelection();
    void visit_data();
    void visit();
    void support();
    void quickHelpIsShownNotModalAndLinks();
    void commandsOpenThroughTheDesktop();
};

void tst_frmMainShare::findOneAtATimeThenF3Wraps()
{
    ShareFixture f;
    QList<QList<int>> steps;
    QStringList captions;
    bool closedAtTheEnd = false;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        QTest::keyClicks(part<QLineEdit>(dialog, "txtSearch"), u"yesterday"_s);
        auto *ok = part<QPushButton>(dialog, "cmdOK");
        // The matches are rows 0, 3 and 4, so a fourth click finds nothing. It shows kNotFound and
        // closes the dialog, and only the first three captions come from an open dialog.
        for (int click = 0; click < 4; ++click) {
            QTest::mouseClick(ok, Qt::LeftButton);
            steps.append(f.selected());
            captions.append(ok->text());
        }
        closedAtTheEnd = !dialog.isVisible();
    }));
    // Each "Next" clears the last match; after the last one the message closes the dialog.
    QCOMPARE(steps, (QList<QList<int>> {{0}, {3}, {4}, {}}));
    QCOMPARE(captions.mid(0, 3), (QStringList {u"Next"_s, u"Next"_s, u"Next"_s}));
    QVERIFY(closedAtTheEnd);
    QCOMPARE(f.prompts.messages(), QStringList {kNotFound});
    QCOMPARE(f.prompts.shown.last().icon, Prompts::Icon::None);
    QCOMPARE(f.prompts.shown.last().buttons, Prompts::Buttons::Ok);
    QCOMPARE(f.store.read(Settings::Key::LastFind, QString()), u"yesterday"_s);

    // F3 starts again at the first row, then goes on.
    f.action(u"mnuFindNext"_s)->trigger();
    QCOMPARE(f.selected(), QList<int> {0});
    f.action(u"mnuFindNext"_s)->trigger();
    QCOMPARE(f.selected(), QList<int> {3});
    QCOMPARE(f.action(u"mnuFindNext"_s)->shortcut(), QKeySequence(Qt::Key_F3));
    // Successful F3 searches add no prompt, so the single message is still the earlier not-found.
    QCOMPARE(f.prompts.messages().size(), 1);
}

void tst_frmMainShare::findAllSelectsEveryMatchAndCloses()
{
    ShareFixture f;
    bool closed = false;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        // Ticking chkAll and pressing Return in the field selects every match at once, regardless
        // of case. It closes the dialog and leaves live.findAll set.
        QTest::mouseClick(part<QCheckBox>(dialog, "chkAll"), Qt::LeftButton);
        QTest::keyClicks(part<QLineEdit>(dialog, "txtSearch"), u"YESTERDAY"_s);
        QTest::keyClick(part<QLineEdit>(dialog, "txtSearch"), Qt::Key_Return);
        closed = !dialog.isVisible();
    }));
    QVERIFY(closed);
    QCOMPARE(f.selected(), (QList<int> {0, 3, 4}));
    QVERIFY(f.live.findAll);
    QCOMPARE(f.prompts.messages(), QStringList());

    // F3 with the flag set finds them all again, from the first row.
    f.window->lstTree().deselectAll();
    f.action(u"mnuFindNext"_s)->trigger();
    QCOMPARE(f.selected(), (QList<int> {0, 3, 4}));
}

void tst_frmMainShare::findDialogOk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("findAll");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("match one at a time: stays open")
        << u"sunshine"_s << false << QList<int> {1} << true << QStringList();
    QTest::newRow("no match: message, closes")
        << u"polka"_s << false << QList<int>() << false << QStringList {kNotFound};
    QTest::newRow("no match with find all: message, closes")
        << u"polka"_s << true << QList<int>() << false << QStringList {kNotFound};
    // An empty field clears the selection and closes the dialog without a message.
    QTest::newRow("empty field: clears, no message, closes")
        << QString() << false << QList<int>() << false << QStringList();
    // Row 1's text starts with this very mark, yet nothing is found. The search therefore ignores
    // the mark.
    QTest::newRow("colour mark digit is not found")
        << u"\x03" u"3"_s << true << QList<int>() << false << QStringList {kNotFound};
}

void tst_frmMainShare::findDialogOk()
{
    QFETCH(QString, text);
    QFETCH(bool, findAll);
    ShareFixture f;
    f.live.findAll = findAll;
    f.select(2); // a selection that every search clears first
    bool stillOpen = false;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        part<QLineEdit>(dialog, "txtSearch")->setText(text);
        QTest::mouseClick(part<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
        stillOpen = dialog.isVisible();
    }));
    QTEST(f.selected(), "selected");
    QTEST(stillOpen, "stillOpen");
    QTEST(f.prompts.messages(), "messages");
}

void tst_frmMainShare::findDialogOpensWithTheLastValues()
{
    ShareFixture f;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        QTest::keyClicks(part<QLineEdit>(dialog, "txtSearch"), u"readme"_s);
        // Escape closes the dialog without searching, yet the typed text is offered again next
        // time.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }));
    f.live.findAll = true;
    QString caption, text, selectedText;
    bool ticked = false;
    QPoint offset;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        caption = dialog.windowTitle();
        auto *field = part<QLineEdit>(dialog, "txtSearch");
        text = field->text();
        selectedText = field->selectedText();
        ticked = part<QCheckBox>(dialog, "chkAll")->isChecked();
        offset = dialog.pos() - f.window->pos();
    }));
    QCOMPARE(caption, u"Find"_s);
    QCOMPARE(text, u"readme"_s);
    // The reopened field has its whole text selected, so typing replaces it. The check box mirrors
    // live.findAll.
    QCOMPARE(selectedText, u"readme"_s);
    QVERIFY(ticked);
    QCOMPARE(offset, QPoint(33, 33)); // 500 twips
    QCOMPARE(f.selected(), QList<int>()); // Escape searched nothing
}

void tst_frmMainShare::f3BeforeAnyFindTextOnlyClearsTheSelection()
{
    ShareFixture f;
    f.select(1);
    f.action(u"mnuFindNext"_s)->trigger();
    QCOMPARE(f.selected(), QList<int>());
    QCOMPARE(f.prompts.messages(), QStringList());

    // On an empty list a non-empty search still reports kNotFound.
    ShareFixture empty(Mode::Files, {});
    QVERIFY(empty.withFindDialog([&](frmFind &dialog) {
        part<QLineEdit>(dialog, "txtSearch")->setText(u"x"_s);
        QTest::mouseClick(part<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
    }));
    QCOMPARE(empty.prompts.messages(), QStringList {kNotFound});
}

void tst_frmMainShare::findLeavesCurrentRowAndContents()
{
    ShareFixture f;
    f.window->lstTree().setCurrentIndex(2);
    QStringList before;
    for (int row = 0; row < f.window->lstTree().count(); ++row)
        before.append(f.window->lstTree().text(row));
    // With find all, ".mp3" matches rows 0 and 4 only: row 1 is .wav, row 2 .txt and row 3 .mid.
    // The current row stays at 2 and no row text changes.
    f.live.findAll = true;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        QTest::keyClicks(part<QLineEdit>(dialog, "txtSearch"), u".mp3"_s);
        QTest::keyClick(part<QLineEdit>(dialog, "txtSearch"), Qt::Key_Enter);
    }));
    QCOMPARE(f.selected(), (QList<int> {0, 4}));
    QCOMPARE(f.window->lstTree().currentIndex(), 2);
    QStringList after;
    for (int row = 0; row < f.window->lstTree().count(); ++row)
        after.append(f.window->lstTree().text(row));
    QCOMPARE(after, before);
    QVERIFY(f.window->lstTree().redraw());
}

void tst_frmMainShare::longPastedFindText()
{
    // 10,003 characters go in by paste. Row 1 holds the upper-case copy, so the match also shows
    // that the comparison ignores case and that nothing shortens the field.
    const QString needle = QString(10000, u'q') + u"END"_s;
    ShareFixture f(Mode::Files, {{u"short.mp3"_s, u"http://x/s.mp3"_s, u"None"_s},
                                 {u"a"_s + needle.toUpper() + u".mp3"_s, u"http://x/l.mp3"_s,
                                  u"None"_s}});
    QGuiApplication::clipboard()->setText(needle);
    QString typed;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        auto *field = part<QLineEdit>(dialog, "txtSearch");
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        typed = field->text();
        QTest::mouseClick(part<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
    }));
    QCOMPARE(typed.size(), needle.size());
    QCOMPARE(f.selected(), QList<int> {1});
    QCOMPARE(f.store.read(Settings::Key::LastFind, QString()), needle);
}

void tst_frmMainShare::findShowsTheMatch_data()
{
    QTest::addColumn<bool>("findAll");
    QTest::addColumn<int>("f3Presses"); // after the dialog's "&OK"
    QTest::addColumn<int>("shown");     // the row that must be in sight

    // Rows 150, 230 and 380 hold the word; the view shows some twenty rows at a time.
    QTest::newRow("Ctrl+F, a match far below the top") << false << 0 << 150;
    QTest::newRow("F3, the next match further down") << false << 1 << 230;
    QTest::newRow("F3 twice, the last match") << false << 2 << 380;
    QTest::newRow("FIND ALL: the first match") << true << 0 << 150;
}

// The list shows what was found, and still shows it once the events the search caused
// have all been handled.
void tst_frmMainShare::findShowsTheMatch()
{
    QFETCH(bool, findAll);
    QFETCH(int, f3Presses);
    QFETCH(int, shown);
    QList<Row> rows;
    for (int row = 0; row < 400; ++row) {
        // 400 rows with the word at 150, 230 and 380. The typed "NEEDLE" differs in case from the
        // row text "needle".
        const bool match = row == 150 || row == 230 || row == 380;
        rows.append({u"song %1%2.mp3"_s.arg(row).arg(match ? u" needle"_s : QString()),
                     u"http://x.example/%1.mp3"_s.arg(row), u"None"_s});
    }
    ShareFixture f(Mode::Files, rows);
    QVERIFY(f.showAndWait());
    auto *view = f.child<ItemListView>(u"lstTree"_s);
    const QModelIndex last = view->model()->index(399, 0);
    view->scrollTo(view->model()->index(0, 0));
    // The view is scrolled to the top and row 399 is confirmed out of sight, so the view really
    // scrolls and a match far down starts hidden.
    QVERIFY(!view->viewport()->rect().intersects(view->visualRect(last)));

    f.live.findAll = findAll;
    QVERIFY(f.withFindDialog([&](frmFind &dialog) {
        QTest::keyClicks(part<QLineEdit>(dialog, "txtSearch"), u"NEEDLE"_s);
        QTest::mouseClick(part<QPushButton>(dialog, "cmdOK"), Qt::LeftButton);
    }));
    for (int press = 0; press < f3Presses; ++press)
        f.action(u"mnuFindNext"_s)->trigger();
    // Any scrolling the search queued is handled before the check, so a later event cannot move
    // the match back out of view.
    QCoreApplication::processEvents();
    QCOMPARE(f.selected().contains(shown), true);
    const QRect row = view->visualRect(view->model()->index(shown, 0));
    QVERIFY2(view->viewport()->rect().contains(row),
             qPrintable(u"row %1 at %2..%3, the view shows 0..%4"_s.arg(shown).arg(row.top())
                            .arg(row.bottom()).arg(view->viewport()->height())));
}

void tst_frmMainShare::copy_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("selectedRow"); // -1: nothing selected
    QTest::addColumn<QString>("clipboard");
    // The clipboard receives the row's tag, not its shown text. Row 4 gives its plain link despite
    // the mark.
    QTest::newRow("selected row: its link") << 5 << 3 << u"http://d.example/y.mid"_s;
    QTest::newRow("marked row: its link") << 5 << 4 << u"ftp://e.example/y.mp3"_s;
    QTest::newRow("nothing selected: untouched") << 5 << -1 << u"untouched"_s;
    QTest::newRow("empty list: untouched") << 0 << -1 << u"untouched"_s;
}

void tst_frmMainShare::copy()
{
    QFETCH(int, rows);
    QFETCH(int, selectedRow);
    ShareFixture f(Mode::Files, kSongs.mid(0, rows));
    if (selectedRow >= 0)
        f.select(selectedRow);
    // Ctrl+C is bound to the menu item itself.
    QCOMPARE(f.action(u"mnuCopy"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    f.action(u"mnuCopy"_s)->trigger();
    QTEST(QGuiApplication::clipboard()->text(), "clipboard");
    QCOMPARE(f.prompts.messages(), QStringList());
}

void tst_frmMainShare::ctrlCInTheResultListCopiesTheLink()
{
    // The list view has a copy key of its own (the shown text); the menu's must win.
    ShareFixture f;
    QVERIFY(f.showAndWait());
    f.select(1);
    QWidget *view = f.child<QWidget>(u"lstTree"_s);
    view->setFocus();
    // Focus arrives through the window system, so QTRY waits for it before the key press.
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"http://b.example/gds.wav"_s);
}

void tst_frmMainShare::emailLink_data()
{
    QTest::addColumn<QString>("command"); // the menu item or the tool-bar button
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("firstLines");
    QTest::addColumn<QStringList>("opened");
    // The clipboard gets the shown text without its mark, CRLF, the tag, a blank line, "-", and a
    // footer linking to kMaker. Only OK opens "mailto:".
    QTest::newRow("menu, OK: mail program")
        << u"mnuEmail"_s << 0 << int(Answer::Ok)
        << u"Beatles - Yesterday.mp3\r\nftp://a.example/Yesterday.mp3"_s
        << QStringList {u"mailto:"_s};
    QTest::newRow("button, marked row, OK: mark dropped")
        << u"Toolbar1_9"_s << 1 << int(Answer::Ok)
        << u"Good Day Sunshine.wav\r\nhttp://b.example/gds.wav"_s << QStringList {u"mailto:"_s};
    QTest::newRow("menu, Cancel: clipboard kept, nothing opened")
        << u"mnuEmail"_s << 4 << int(Answer::Cancel)
        << u"yesterday (bad link).mp3\r\nftp://e.example/y.mp3"_s << QStringList();
}

void tst_frmMainShare::emailLink()
{
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(int, answer);
    QFETCH(QString, firstLines);
    ShareFixture f;
    f.select(row);
    f.prompts.answers.enqueue(Answer(answer));
    QAction *trigger = f.action(command);
    trigger->setEnabled(true); // a click on the row enables the button; the rule is tested there
    trigger->trigger();

    // The clipboard is filled even on Cancel, before the question is asked.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             firstLines + u"\r\n\r\n-\r\nThis link courtesy Haulwave! - http://maker.test:8470/\r\n"
                          u"Haulwave! is a product of Norvale Technologies."_s);
    QCOMPARE(f.prompts.shown.size(), 1);
    const auto &question = f.prompts.shown.first();
    QCOMPARE(question.text,
             u"Haulwave! will now start your mail program.  To insert the link press CTRL+V "
             "(CTRL key and V key at the same time) to paste it into the message body."_s);
    QCOMPARE(question.icon, Prompts::Icon::Information);
    QCOMPARE(question.buttons, Prompts::Buttons::OkCancel);
    QTEST(f.opened, "opened");
}

void tst_frmMainShare::emailLinkWithoutSelection()
{
    // The check runs once with a full list and once with an empty one. Each time the Critical
    // message appears and both clipboard and opener stay untouched.
    for (const int rows : {5, 0}) {
        ShareFixture f(Mode::Files, kSongs.mid(0, rows));
        f.action(u"mnuEmail"_s)->trigger();
        QCOMPARE(f.prompts.messages(), QStringList {u"No item selected."_s});
        QCOMPARE(f.prompts.shown.first().icon, Prompts::Icon::Critical);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"untouched"_s);
        QCOMPARE(f.opened, QStringList());
    }
}

void tst_frmMainShare::visit_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("pageList");   // false: lstHTML emptied before the visit
    QTest::addColumn<int>("selectedRow"); // -1: nothing selected
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("messages");
    // Files and Usenet modes open the row's lstHTML page. Top100 and Websites modes open the row's
    // own tag.
    QTest::newRow("files, menu: the row's page")
        << int(Mode::Files) << u"mnuVisit"_s << true << 2
        << QStringList {u"http://c.example/list.html"_s} << QStringList();
    QTest::newRow("files, button: the row's page")
        << int(Mode::Files) << u"Toolbar1_7"_s << true << 3
        << QStringList {u"http://d.example/"_s} << QStringList();
    QTest::newRow("usenet: the row's page")
        << int(Mode::Usenet) << u"mnuVisit"_s << true << 0
        << QStringList {u"http://a.example/"_s} << QStringList();
    QTest::newRow("top 100: the row's own link")
        << int(Mode::Top100) << u"mnuVisit"_s << true << 2
        << QStringList {u"http://c.example/readme.txt"_s} << QStringList();
    QTest::newRow("websites, button: the row's own link")
        << int(Mode::Websites) << u"Toolbar1_7"_s << true << 3
        << QStringList {u"http://d.example/y.mid"_s} << QStringList();
    // The rows differ only in how the page goes missing: an emptied lstHTML or the page "None".
    // Both give the same message.
    QTest::newRow("files, no page list") << int(Mode::Files) << u"mnuVisit"_s << false << 2
                                         << QStringList()
                                         << QStringList {u"No Website for this file."_s};
    QTest::newRow("files, page None") << int(Mode::Files) << u"mnuVisit"_s << true << 1
                                      << QStringList()
                                      << QStringList {u"No Website for this file."_s};
    QTest::newRow("nothing selected") << int(Mode::Top100) << u"mnuVisit"_s << true << -1
                                      << QStringList() << QStringList {u"No Item Selected"_s};
}

void tst_frmMainShare::visit()
{
    QFETCH(int, mode);
    QFETCH(QString, command);
    QFETCH(bool, pageList);
    QFETCH(int, selectedRow);
    QFETCH(QStringList, messages);
    ShareFixture f {Mode(mode)};
    if (!pageList)
        f.window->lstHTML().clear();
    if (selectedRow >= 0)
        f.select(selectedRow);
    QAction *trigger = f.action(command);
    trigger->setEnabled(true); // enabled by the row's click; that rule is tested elsewhere
    trigger->trigger();
    QTEST(f.opened, "opened");
    QCOMPARE(f.prompts.messages(), messages);
    // Only the no-selection message uses the Critical icon. "No Website for this file." has none.
    if (!messages.isEmpty())
        QCOMPARE(f.prompts.shown.first().icon, messages.first() == u"No Item Selected"_s
                     ? Prompts::Icon::Critical : Prompts::Icon::None);
}

void tst_frmMainShare::support()
{
    ShareFixture f;
    QVERIFY(f.action(u"mnuSupport"_s)->isEnabled());
    f.action(u"mnuSupport"_s)->trigger();
    QCOMPARE(f.opened, QStringList {u"http://maker.test:8470/mailform.htm"_s});

    // The About window's "&Support" opens the same page.
    QTimer::singleShot(0, f.window.get(), [] {
        QWidget *about = QApplication::activeModalWidget();
        if (!about)
            return;
        // cmdSupport opens the page, then cmdOK closes the About window so that trigger returns.
        QTest::mouseClick(about->findChild<QPushButton *>(u"cmdSupport"_s), Qt::LeftButton);
        QTest::mouseClick(about->findChild<QPushButton *>(u"cmdOK"_s), Qt::LeftButton);
    });
    f.action(u"mnuAbout"_s)->trigger();
    QCOMPARE(f.opened, QStringList(2, u"http://maker.test:8470/mailform.htm"_s));
}

void tst_frmMainShare::quickHelpIsShownNotModalAndLinks()
{
    ShareFixture f;
    QVERIFY(f.showAndWait());
    QCOMPARE(f.action(u"mnuQuickHelp"_s)->shortcut(), QKeySequence(Qt::Key_F1));
    f.action(u"mnuQuickHelp"_s)->trigger();
    auto *help = f.window->findChild<frmQuickHelp *>(u"frmQuickHelp"_s);
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // Quick help opens without being modal and starts on its "Searching" tab.
    QVERIFY(!help->isModal());
    QCOMPARE(help->windowTitle(), u"Haulwave! - Quick Help"_s);
    QCOMPARE(help->tabs()->tabText(help->tabs()->currentIndex()), u"Searching"_s);
    // The maker's engine text ends with the support address on the maker's host.
    QVERIFY(help->findChild<QLabel *>(u"tabSetupText3"_s)->text().endsWith(
        u"please feel free to email us at support@maker.test"_s));

    // Clicking the label opens the usenet page on kMaker through the same opener.
    QTest::mouseClick(help->findChild<QLabel *>(u"lblClickHere"_s), Qt::LeftButton);
    QCOMPARE(f.opened, QStringList {u"http://maker.test:8470/usenet.htm"_s});

    // F1 again brings back the same window after "&OK".
    QTest::mouseClick(help->findChild<QPushButton *>(u"cmdOK"_s), Qt::LeftButton);
    QVERIFY(!help->isVisible());
    f.action(u"mnuQuickHelp"_s)->trigger();
    QVERIFY(help->isVisible());
    // A second F1 shows the same hidden window again instead of creating another.
    QCOMPARE(f.window->findChildren<frmQuickHelp *>().size(), 1);
}

void tst_frmMainShare::commandsOpenThroughTheDesktop()
{
    // The whole program: its open routine hands the addresses to the desktop's programs.
    DesktopSandbox desktop;
    QVERIFY(desktop.isValid());
    // Recorder programs are registered as the default handlers for http and mailto, so each launch
    // can be inspected.
    desktop.addRecorder(u"browser"_s);
    desktop.setDefault(u"x-scheme-handler/http"_s, u"browser"_s);
    desktop.addRecorder(u"mailer"_s);
    desktop.setDefault(u"x-scheme-handler/mailto"_s, u"mailer"_s);
    AppHarness h;
    h.store().write(Settings::Key::Email, u"me@example.org"_s);
    QVERIFY(h.start());
    frmMain *main = h.app().mainWindow();
    QVERIFY(main->findChild<QAction *>(u"mnuSupport"_s)->isEnabled());
    main->findChild<QAction *>(u"mnuSupport"_s)->trigger();
    // The desktop runs the handler outside the test's control, so QTRY polls. Any prompts are
    // printed if it never runs.
    QTRY_VERIFY2(desktop.hasRun(u"browser"_s), qPrintable(h.prompts().messages().join(u'|')));
    QCOMPARE(desktop.recorded(u"browser"_s),
             QStringList {u"http://"_s + h.config().makerHost + u"/mailform.htm"_s});

    main->lstTree().insertItem(-1, u"song.mp3"_s, u"http://files.example/song.mp3"_s);
    main->lstTree().setCurrentIndex(0);
    main->lstTree().setSelected(0, true);
    // The email question is modal and is answered from this queue, so Ok must be queued before the
    // trigger.
    h.prompts().answers.enqueue(Answer::Ok);
    main->findChild<QAction *>(u"mnuEmail"_s)->trigger();
    QTRY_VERIFY(desktop.hasRun(u"mailer"_s));
    // Only "mailto:" goes to the mailer. The link itself travels on the clipboard.
    QCOMPARE(desktop.recorded(u"mailer"_s), QStringList {u"mailto:"_s});
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(
        u"song.mp3\r\nhttp://files.example/song.mp3\r\n\r\n-\r\n"
        "This link courtesy Haulwave! - http://"_s + h.config().makerHost + u"/\r\n"_s));
}

QTEST_MAIN(tst_frmMainShare)
#include "tst_frmmain_share.moc"
