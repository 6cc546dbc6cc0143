/*
 * Qt Test cases for the debug window frmDebug: its caption and child names, where it opens, the
 * geometry of its txtDebug text box, and how showText, flush and the refresh timer turn a stream
 * of texts into few writes. Writes are observed through textChanged and the document's revision.
 * The cases rely on showText only keeping the latest text. The box is written by the timer of a
 * shown window, or at once by flush() or when the window is shown.
 */
#include "ui/frmDebug.h"

#include "app/MainLayout.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

class tst_frmDebug : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionAndNames();
    void placementWhenFirstShown_data();
    void placementWhenFirstShown();
    void textBoxRect_data();
    void textBoxRect();
    void resizeMovesTextBox_data();
    void resizeMovesTextBox();
    void minimisedWindowLeavesTextBox();
    void burstShowsOnlyTheLastText_data();
    void burstShowsOnlyTheLastText();
    void steadyStreamRefreshesEveryInterval();
    void flushPutsPendingTextInAtOnce();
    void replaceOrExtend_data();
    void replaceOrExtend();
    void growingPageKeepsTheView_data();
    void growingPageKeepsTheView();
    void megabytePageArrivingInPieces();
    void hiddenWindowKeepsLatestText();
    void closingEmitsClosedAndHides_data();
    void closingEmitsClosedAndHides();
    void reopeningKeepsTextAndPlace();
};

namespace {

// Returns null when no child has that name, so each caller checks the pointer with QVERIFY before
// using it.
QPlainTextEdit *textBox(frmDebug &dbg)
{
    return dbg.findChild<QPlainTextEdit *>(QStringLiteral("txtDebug"));
}

// Builds count numbered lines, each ending in a newline; lines("a", 2) gives "a 0\na 1\n".
QString lines(const QString &prefix, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 %2\n").arg(prefix).arg(i);
    return text;
}

// Only a shown window refreshes its box through the timer, as the main window uses it.
[[nodiscard]] bool showAndWait(frmDebug &dbg)
{
    dbg.show();
    return QTest::qWaitForWindowExposed(&dbg);
}

} // namespace

void tst_frmDebug::captionAndNames()
{
    frmDebug dbg;
    QCOMPARE(dbg.windowTitle(), QStringLiteral("Debug Window"));
    QCOMPARE(dbg.objectName(), QStringLiteral("frmDebug"));
    QCOMPARE(dbg.windowType(), Qt::Window);
    QCOMPARE(dbg.windowModality(), Qt::NonModal);
    QVERIFY(!dbg.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!dbg.testAttribute(Qt::WA_DeleteOnClose));
    // Resizable: nothing pins the size.
    QCOMPARE(dbg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // A minimum below the current size in both directions leaves room to shrink the window.
    QVERIFY(dbg.minimumSize().width() < dbg.width() && dbg.minimumSize().height() < dbg.height());
    QVERIFY(!dbg.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));

    // 7000 x 6000 twips with the frame, to within half a pixel.
    const int outerWidth = MainLayout::toTwips(dbg.width()) + frmDebug::kFrame.width();
    const int outerHeight = MainLayout::toTwips(dbg.height()) + frmDebug::kFrame.height();
    QVERIFY2(qAbs(outerWidth - 7000) <= 7 && qAbs(outerHeight - 6000) <= 7,
        qPrintable(QStringLiteral("%1 x %2 twips").arg(outerWidth).arg(outerHeight)));

    QPlainTextEdit *box = textBox(dbg);
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &dbg);
    QVERIFY(box->isReadOnly());
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!box->isUndoRedoEnabled());
    QVERIFY(box->toPlainText().isEmpty());

    QVERIFY(showAndWait(dbg));
    QVERIFY(box->verticalScrollBar()->isVisible());
}

void tst_frmDebug::placementWhenFirstShown_data()
{
    QTest::addColumn<QRect>("owner"); // empty: no owner
    QTest::addColumn<QPoint>("movedTo"); // (-1, -1): not moved before showing
    QTest::addColumn<QString>("expected"); // "screen", "owner", "inside", "moved"

    QTest::newRow("no owner: centred on the screen") << QRect() << QPoint(-1, -1) << "screen";
    QTest::newRow("owner off the screen centre: centred on it")
        << QRect(300, 200, 480, 380) << QPoint(-1, -1) << "owner";
    QTest::newRow("owner in a corner: kept on the screen")
        << QRect(0, 0, 200, 150) << QPoint(-1, -1) << "inside";
    // Here the window is moved before it is first shown, so the first-show placement must not
    // override that position.
    QTest::newRow("placed by the owner beforehand: left there")
        << QRect(300, 200, 480, 380) << QPoint(30, 20) << "moved";
}

void tst_frmDebug::placementWhenFirstShown()
{
    QFETCH(QRect, owner);
    QFETCH(QPoint, movedTo);
    QFETCH(QString, expected);

    QWidget ownerWindow;
    if (!owner.isEmpty()) {
        ownerWindow.setGeometry(owner);
        ownerWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ownerWindow));
    }
    frmDebug dbg(owner.isEmpty() ? nullptr : &ownerWindow);
    if (movedTo != QPoint(-1, -1))
        dbg.move(movedTo);
    QVERIFY(showAndWait(dbg));

    const QRect area = dbg.screen()->availableGeometry();
    const QRect frame = dbg.frameGeometry();
    // Window-manager rounding can shift centres and corners, so two pixels either way count as
    // equal.
    const auto near = [](QPoint a, QPoint b) {
        return qAbs(a.x() - b.x()) <= 2 && qAbs(a.y() - b.y()) <= 2;
    };
    const QString where = QStringLiteral("frame at %1,%2 %3x%4")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height());
    if (expected == QLatin1String("screen")) {
        QVERIFY2(near(frame.center(), area.center()), qPrintable(where));
    } else if (expected == QLatin1String("owner")) {
        QVERIFY2(near(frame.center(), ownerWindow.frameGeometry().center()), qPrintable(where));
        // Makes sure a window that was simply centred on the screen does not pass as centred on
        // the owner.
        QVERIFY2(!near(frame.center(), area.center()), qPrintable(where));
    } else if (expected == QLatin1String("inside")) {
        QVERIFY2(area.contains(frame), qPrintable(where));
        // Centring on a 200 x 150 owner in the corner would put the frame above and left of the
        // screen, so the window must be pushed inside, ending at the area's top-left.
        QVERIFY2(near(frame.topLeft(), area.topLeft()), qPrintable(where));
    } else {
        QCOMPARE(dbg.pos(), movedTo);
    }
}

void tst_frmDebug::textBoxRect_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("box");

    // In twips, the box starts at 10,10 and is 150 narrower and 400 shorter than the window,
    // clamped at 0. For example, 7000 x 6000 gives 6850 x 5600, and 151 x 401 leaves 1 x 1.
    QTest::newRow("default size") << QSize(7000, 6000) << QRect(10, 10, 6850, 5600);
    QTest::newRow("full screen") << QSize(28800, 21600) << QRect(10, 10, 28650, 21200);
    QTest::newRow("exactly nothing left") << QSize(150, 400) << QRect(10, 10, 0, 0);
    QTest::newRow("one twip left") << QSize(151, 401) << QRect(10, 10, 1, 1);
    QTest::newRow("too narrow: width 0") << QSize(100, 5000) << QRect(10, 10, 0, 4600);
    QTest::newRow("too short: height 0") << QSize(5000, 300) << QRect(10, 10, 4850, 0);
    QTest::newRow("no size at all") << QSize(0, 0) << QRect(10, 10, 0, 0);
}

void tst_frmDebug::textBoxRect()
{
    QFETCH(QSize, window);
    QFETCH(QRect, box);
    QCOMPARE(frmDebug::textBoxRect(window), box);
}

void tst_frmDebug::resizeMovesTextBox_data()
{
    QTest::addColumn<QSize>("client"); // pixels
    QTest::addColumn<QRect>("box");    // pixels

    // A W x H client area is (15W + 120) x (15H + 390) twips with the frame, so the box
    // runs from (10, 10) to (15W - 20, 15H) twips: one pixel in, flush with the bottom.
    QTest::newRow("larger") << QSize(640, 480) << QRect(1, 1, 638, 479);
    QTest::newRow("smaller") << QSize(200, 120) << QRect(1, 1, 198, 119);
    // A 1 x 1 client leaves nothing after the one-pixel inset, so the box clamps to an empty rect
    // instead of going negative.
    QTest::newRow("too small for the box") << QSize(1, 1) << QRect(1, 1, 0, 0);
}

void tst_frmDebug::resizeMovesTextBox()
{
    QFETCH(QSize, client);
    QFETCH(QRect, box);

    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    // Even before showing, the box fills the client less one pixel on the left, top and right,
    // with none at the bottom.
    QCOMPARE(txt->geometry(), QRect(QPoint(1, 1), dbg.size() - QSize(2, 1)));
    QVERIFY(showAndWait(dbg));

    dbg.resize(client);
    // Waits for the window system to apply the resize before the box geometry is read.
    QTRY_COMPARE(dbg.size(), client);
    QCOMPARE(txt->geometry(), box);
}

void tst_frmDebug::minimisedWindowLeavesTextBox()
{
    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    QVERIFY(showAndWait(dbg));
    dbg.resize(300, 200);
    QTRY_COMPARE(txt->geometry(), QRect(1, 1, 298, 199));

    // While the window is minimised, the resize reaches it but the box is not laid out again; it
    // keeps 298 x 199 until the state is restored.
    dbg.setWindowState(Qt::WindowMinimized);
    QVERIFY(dbg.isMinimized());
    dbg.resize(500, 400);
    QTRY_COMPARE(dbg.size(), QSize(500, 400));
    QCOMPARE(txt->geometry(), QRect(1, 1, 298, 199));

    // Back from the task bar, the box takes the size it missed.
    dbg.setWindowState(Qt::WindowNoState);
    QVERIFY(!dbg.isMinimized());
    QTRY_COMPARE(txt->geometry(), QRect(1, 1, 498, 399));
}

void tst_frmDebug::burstShowsOnlyTheLastText_data()
{
    QTest::addColumn<bool>("growing");

    QTest::newRow("one page growing") << true;
    QTest::newRow("unrelated texts") << false;
}

void tst_frmDebug::burstShowsOnlyTheLastText()
{
    QFETCH(bool, growing);

    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    QVERIFY(showAndWait(dbg));
    QSignalSpy changed(txt, &QPlainTextEdit::textChanged);
    // The revision counts edits to the document; allowing at most two steps below means the single
    // write was not split into many small edits.
    const int revisionBefore = txt->document()->revision();

    // No event is handled inside the burst, as when a connection's data comes in faster
    // than the refresh interval.
    QString text;
    // All 500 calls run without returning to the event loop, so the refresh timer cannot fire
    // between them.
    for (int i = 0; i < 500; ++i) {
        text = growing ? text + QStringLiteral("piece %1\n").arg(i)
                       : QStringLiteral("reply %1\n").arg(i);
        dbg.showText(text);
    }
    // Nothing reaches the box before the timer runs, because showText only keeps the latest text.
    QCOMPARE(dbg.shownText(), QString());
    QCOMPARE(changed.count(), 0);

    QTRY_COMPARE(dbg.shownText(), text);
    // Nothing more arrives, so nothing more is written.
    QTest::qWait(3 * int(frmDebug::kRefreshInterval.count()));
    QCOMPARE(changed.count(), 1);
    QVERIFY(txt->document()->revision() - revisionBefore <= 2);

    // The next burst is shown too, again in one write.
    const QString next = growing ? text + QStringLiteral("last piece\n") : QStringLiteral("next");
    // The in-between text is replaced before the timer fires, so only next is written, which
    // brings the count to two.
    dbg.showText(QStringLiteral("in between"));
    dbg.showText(next);
    QTRY_COMPARE(dbg.shownText(), next);
    QCOMPARE(changed.count(), 2);
}

void tst_frmDebug::steadyStreamRefreshesEveryInterval()
{
    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    QVERIFY(showAndWait(dbg));
    QSignalSpy changed(txt, &QPlainTextEdit::textChanged);

    // Pieces every few milliseconds for longer than a few intervals: later pieces must
    // not keep pushing the refresh back.
    QString text;
    QElapsedTimer clock;
    clock.start();
    int pieces = 0;
    // For five refresh intervals a longer text arrives every 5 ms, and qWait lets the timer fire
    // during the stream.
    while (clock.elapsed() < 5 * frmDebug::kRefreshInterval.count()) {
        text += QStringLiteral("piece %1\n").arg(pieces++);
        dbg.showText(text);
        QTest::qWait(5);
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(changed.count() >= 1, "nothing shown while the data kept coming");
    // At most one write per elapsed interval plus one; a run of just over five intervals allows at
    // most 6 writes.
    QVERIFY2(changed.count() <= elapsed / frmDebug::kRefreshInterval.count() + 1,
        qPrintable(QStringLiteral("%1 writes in %2 ms").arg(changed.count()).arg(elapsed)));
    QVERIFY(changed.count() < pieces);
    QTRY_COMPARE(dbg.shownText(), text);
}

void tst_frmDebug::flushPutsPendingTextInAtOnce()
{
    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    QSignalSpy changed(txt, &QPlainTextEdit::textChanged);

    // The window is never shown here, so only flush() puts text in the box, and it writes just the
    // latest of the two.
    dbg.showText(QStringLiteral("first"));
    dbg.showText(QStringLiteral("second"));
    dbg.flush();
    QCOMPARE(dbg.shownText(), QStringLiteral("second"));
    QCOMPARE(changed.count(), 1);

    // Nothing waiting: the box is left alone.
    dbg.flush();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(dbg.shownText(), QStringLiteral("second"));

    // An empty text empties the box.
    dbg.showText(QString());
    dbg.flush();
    QCOMPARE(dbg.shownText(), QString());
    QCOMPARE(changed.count(), 2);
}

void tst_frmDebug::replaceOrExtend_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("writes");

    // Each row gives the text before and after, what the box must show, and how many textChanged
    // signals the second text may cause. CR LF shows as \n, even when the CR ends one piece and
    // the LF starts the next.
    QTest::newRow("page grows") << "<html>\n<head>" << "<html>\n<head>\n<body>"
                                << "<html>\n<head>\n<body>" << 1;
    QTest::newRow("another page") << "<html>one" << "HTTP/1.1 200 OK" << "HTTP/1.1 200 OK" << 1;
    QTest::newRow("shorter text") << "abcdef" << "abc" << "abc" << 1;
    QTest::newRow("same start, then different") << "abcdef" << "abcxyz!" << "abcxyz!" << 1;
    QTest::newRow("emptied") << "abc" << "" << "" << 1;
    // Identical text expects zero writes: the box is left untouched.
    QTest::newRow("same text again: not rewritten") << "abc" << "abc" << "abc" << 0;
    QTest::newRow("line break split between pieces") << "a\r" << "a\r\nb" << "a\nb" << 1;
    QTest::newRow("CRLF page grows") << "a\r\nb" << "a\r\nb\r\nc" << "a\nb\nc" << 1;
}

void tst_frmDebug::replaceOrExtend()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    QFETCH(int, writes);

    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    dbg.showText(before);
    dbg.flush();
    // The spy is made after the first flush, so it counts only the change from before to after.
    QSignalSpy changed(txt, &QPlainTextEdit::textChanged);

    dbg.showText(after);
    dbg.flush();
    QCOMPARE(dbg.shownText(), shown);
    QCOMPARE(changed.count(), writes);
    // The same text once more is never a second write.
    dbg.showText(after);
    dbg.flush();
    QCOMPARE(changed.count(), writes);
}

void tst_frmDebug::growingPageKeepsTheView_data()
{
    QTest::addColumn<bool>("samePage");

    QTest::newRow("more of the same page: the view stays") << true;
    QTest::newRow("another page: back to the top") << false;
}

void tst_frmDebug::growingPageKeepsTheView()
{
    QFETCH(bool, samePage);

    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    QVERIFY(showAndWait(dbg));
    const QString first = lines(QStringLiteral("line"), 400);
    dbg.showText(first);
    dbg.flush();
    QScrollBar *bar = txt->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100);
    // The middle position can be told apart both from the top (0) and from the end, where a
    // growing page might leave the view.
    const int readingAt = bar->maximum() / 2;
    bar->setValue(readingAt);
    QCOMPARE(bar->value(), readingAt);

    // The same-page text begins with the whole first text, so it extends the box; the other text
    // begins differently, so it replaces it.
    const QString next = samePage ? first + lines(QStringLiteral("more"), 400)
                                  : lines(QStringLiteral("other"), 800);
    dbg.showText(next);
    dbg.flush();
    QCOMPARE(dbg.shownText(), next);
    // Lets the scroll bar take in the new document size before its value is read.
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), samePage ? readingAt : 0);
}

void tst_frmDebug::megabytePageArrivingInPieces()
{
    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    QVERIFY(showAndWait(dbg));

    // 4 MB of page in 64 KB pieces, each refresh showing everything so far.
    const QString line = QStringLiteral("<tr><td>0123456789abcdef</td><td>%1</td></tr>\n");
    QString page;
    page.reserve(4 * 1024 * 1024 + 1024);
    // Lines with an 8-digit zero-padded counter are appended until the page holds at least 4 Mi
    // characters.
    for (int i = 0; page.size() < 4 * 1024 * 1024; ++i)
        page += line.arg(i, 8, 10, QLatin1Char('0'));
    constexpr qsizetype piece = 64 * 1024;
    // received runs 64 Ki, 128 Ki and so on, up to the first multiple at or past the page size;
    // left() caps that last piece at the whole page, so the final call shows everything.
    for (qsizetype received = piece; received < page.size() + piece; received += piece) {
        dbg.showText(page.left(received));
        dbg.flush();
    }
    QCOMPARE(dbg.shownText().size(), page.size());
    QVERIFY(dbg.shownText() == page);
    // The page ends in a newline, so the box has one block more than there are line breaks: the
    // empty last line.
    QCOMPARE(txt->blockCount(), int(page.count(QLatin1Char('\n'))) + 1);
}

void tst_frmDebug::hiddenWindowKeepsLatestText()
{
    frmDebug dbg;
    QPlainTextEdit *txt = textBox(dbg);
    QVERIFY(txt);
    QSignalSpy changed(txt, &QPlainTextEdit::textChanged);

    dbg.showText(QStringLiteral("page one"));
    dbg.showText(QStringLiteral("page two"));
    // Nobody sees the box, so nothing is laid out yet...
    QTest::qWait(3 * int(frmDebug::kRefreshInterval.count()));
    QCOMPARE(changed.count(), 0);

    // ...and the window opens on the latest text.
    dbg.show();
    // Showing the window writes the pending text at once, without waiting for an interval, hence
    // exactly one write.
    QCOMPARE(dbg.shownText(), QStringLiteral("page two"));
    QCOMPARE(changed.count(), 1);
}

void tst_frmDebug::closingEmitsClosedAndHides_data()
{
    QTest::addColumn<bool>("byWindowSystem");

    QTest::newRow("close box of the frame") << true;
    QTest::newRow("close() from the program") << false;
}

void tst_frmDebug::closingEmitsClosedAndHides()
{
    QFETCH(bool, byWindowSystem);

    // Allocated on the heap and watched by QPointer, so a deletion on close would leave a null
    // pointer once the deferred deletes run.
    QPointer<frmDebug> dbg = new frmDebug;
    QVERIFY(showAndWait(*dbg));
    QSignalSpy closed(dbg.data(), &frmDebug::closed);

    if (byWindowSystem)
        dbg->windowHandle()->close();
    else
        QVERIFY(dbg->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!dbg->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dbg); // hidden, not deleted

    // Closing the hidden window again closes nothing the user sees.
    dbg->close();
    QCOMPARE(closed.count(), 1);
    delete dbg;

    // Nor does closing a window that was never opened.
    frmDebug neverShown;
    QSignalSpy neverClosed(&neverShown, &frmDebug::closed);
    // A window that was never shown emits no closed signal when closed.
    neverShown.close();
    QCOMPARE(neverClosed.count(), 0);
}

void tst_frmDebug::reopeningKeepsTextAndPlace()
{
    frmDebug dbg;
    QVERIFY(showAndWait(dbg));
    QSignalSpy closed(&dbg, &frmDebug::closed);
    dbg.showText(QStringLiteral("received so far"));
    dbg.flush();
    // Waits for the window manager to apply the move before the window is closed.
    dbg.move(40, 30);
    QTRY_COMPARE(dbg.pos(), QPoint(40, 30));

    QVERIFY(dbg.close());
    QCOMPARE(closed.count(), 1);
    // Data keeps coming while the window is closed.
    dbg.showText(QStringLiteral("received so far, and more"));

    // Reopening puts in the text that arrived while closed and keeps the position, instead of
    // placing the window again as on its first showing.
    QVERIFY(showAndWait(dbg));
    QVERIFY(dbg.isVisible());
    QCOMPARE(dbg.shownText(), QStringLiteral("received so far, and more"));
    QCOMPARE(dbg.pos(), QPoint(40, 30)); // where the user left it, not centred again

    dbg.windowHandle()->close();
    QCOMPARE(closed.count(), 2);
    QVERIFY(!dbg.isVisible());
}

QTEST_MAIN(tst_frmDebug)
#include "tst_frmdebug.moc"
