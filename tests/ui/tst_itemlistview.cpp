/*
 * Checks ItemListView, a list view over an ItemList reached through ItemListModel. The model
 * strips a leading character 3 plus digit from the display text, and reports the digit's colour,
 * the mark and a picture id through roles. The view draws the colours, draws pictures with a set
 * layout, and keeps the ends of long rows in Usenet display. Selection and the current row are
 * mirrored both ways between the list and the view's selection model, and turning redraw off holds
 * every change until one model reset. The view must also report key codes through keyDown and
 * keyPress, treat keyboard moves as clicks, handle a million rows without per-row widgets, and
 * become empty when its list is destroyed.
 */
#include "components/ItemList.h"
#include "ui/ItemListModel.h"
#include "ui/ItemListView.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A shown view over its own list, with no row current or selected.
struct Shown
{
    // Items are appended before setList, so the view starts with every row present and none
    // current or selected.
    explicit Shown(const QStringList &texts = {})
    {
        for (const QString &text : texts)
            list.appendItem(text);
        view.setList(&list);
        view.resize(320, 240);
        view.show();
    }

    // Tests that paint or click call this first; the other tests use the view without waiting.
    bool exposed() { return QTest::qWaitForWindowExposed(&view); }
    QModelIndex index(int row) const { return view.model()->index(row, 0); }
    QRect rect(int row) const { return view.visualRect(index(row)); }
    QImage grab() { return view.viewport()->grab().toImage(); }

    // list is declared before view, so view is destroyed first and never outlives the list it
    // shows.
    ItemList list;
    ItemListView view;
};

// Counts the pixels in area whose RGB exactly equals colour, ignoring alpha; the bounds are
// inclusive, so a 2×3 rectangle scans 6 pixels.
int pixelsOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++found;
    return found;
}

// Builds a square icon of one colour, so after scaling, any pixel of the picture can be recognised
// by its exact colour.
QIcon solid(const QColor &colour, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

class TestItemListView final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourMarkRoles_data();
    void colourMarkRoles();
    void colourMarkDrawnAndHidden_data();
    void colourMarkDrawnAndHidden();
    void pictureDrawnAtLeft_data();
    void pictureDrawnAtLeft();
    void keys_data();
    void keys();
    void mouseAndKeyboardClicks();
    void selectionFollowsBothWays();
    void currentIndexFollowsBothWays();
    void redrawOffSuspendsTheView();
    void usenetDisplayKeepsTheEndOfLongRows();
    void millionItemsWithoutRowWidgets();
    void destroyedListLeavesViewEmpty();
};

void TestItemListView::colourMarkRoles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("colour");

    // Each row pairs the raw text with what DisplayRole must show and the expected ForegroundRole
    // colour; an invalid QColor means there must be no foreground role at all.
    QTest::newRow("1 is blue") << QStringLiteral("\x03"
                                                 "1abc")
                               << "abc" << QColor(0, 0, 255);
    QTest::newRow("2 is red") << QStringLiteral("\x03"
                                                "2abc")
                              << "abc" << QColor(255, 0, 0);
    QTest::newRow("3 is green") << QStringLiteral("\x03"
                                                  "3abc")
                                << "abc" << QColor(0, 128, 0);
    QTest::newRow("4 is purple") << QStringLiteral("\x03"
                                                   "4abc")
                                 << "abc" << QColor(128, 0, 128);
    // Digits 5 and 0 are stripped like the coloured ones but give no colour.
    QTest::newRow("5 is hidden without a colour") << QStringLiteral("\x03"
                                                                    "5abc")
                                                  << "abc" << QColor();
    // The text made of character 3 and "0" becomes empty once the mark is removed.
    QTest::newRow("0 is hidden without a colour") << QStringLiteral("\x03"
                                                                    "0")
                                                  << "" << QColor();
    QTest::newRow("no mark") << "abc"
                             << "abc" << QColor();
    // Only a digit after character 3 makes a mark; otherwise the text is shown untouched.
    QTest::newRow("character 3 without a digit is shown") << QStringLiteral("\x03"
                                                                            "xabc")
                                                          << QStringLiteral("\x03"
                                                                            "xabc")
                                                          << QColor();
}

void TestItemListView::colourMarkRoles()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QColor, colour);

    ItemList list;
    list.appendItem(text);
    ItemListModel model;
    model.setList(&list);
    const QModelIndex row = model.index(0);
    QCOMPARE(row.data(Qt::DisplayRole).toString(), shown);
    const QVariant foreground = row.data(Qt::ForegroundRole);
    if (colour.isValid())
        QCOMPARE(foreground.value<QBrush>().color(), colour);
    else
        QVERIFY(!foreground.isValid());
    // ColourMarkRole must agree with ItemList::colourMark on the raw text, whatever that function
    // returns.
    QCOMPARE(row.data(ItemListModel::ColourMarkRole).toInt(), ItemList::colourMark(text));
}

void TestItemListView::colourMarkDrawnAndHidden_data()
{
    QTest::addColumn<int>("digit");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("blue") << 1 << QColor(0, 0, 255);
    QTest::newRow("red") << 2 << QColor(255, 0, 0);
    QTest::newRow("green") << 3 << QColor(0, 128, 0);
    QTest::newRow("purple") << 4 << QColor(128, 0, 128);
}

void TestItemListView::colourMarkDrawnAndHidden()
{
    QFETCH(int, digit);
    QFETCH(QColor, colour);

    // Full blocks give solid pixels of the pen's colour, free of antialiasing.
    const QString blocks = QStringLiteral(u"\u2588\u2588\u2588");
    // The mark is character 3 followed by the digit; for example, digit 2 gives "\x03" followed by
    // "2". Digit 7 is expected to be hidden like a mark while adding no colour.
    const QString mark = QString(QChar(u'\x03')) + QString::number(digit);
    const QString noColour = QString(QChar(u'\x03')) + QStringLiteral("7");
    Shown shown({ mark + blocks, blocks, noColour + blocks });
    QVERIFY(shown.exposed());
    const QImage image = shown.grab();

    // The marked row must have more than 20 pixels in the mark's colour, and the plain row none.
    QVERIFY(pixelsOf(image, shown.rect(0), colour) > 20);
    QCOMPARE(pixelsOf(image, shown.rect(1), colour), 0);
    // A mark without a colour draws exactly like no mark: the two characters are hidden.
    const QImage plain = image.copy(shown.rect(1));
    // The images must be exactly equal, so the two hidden characters must take no space at all.
    QCOMPARE(image.copy(shown.rect(2)), plain);
    // The coloured row draws the same shapes at the same places as the plain one.
    const QImage coloured = image.copy(shown.rect(0));
    // The background is sampled at the row's right edge, at mid-height, where three short blocks
    // leave no ink.
    const QRgb background = plain.pixel(plain.width() - 1, plain.height() / 2);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            QCOMPARE(coloured.pixel(x, y) != background, plain.pixel(x, y) != background);
}

void TestItemListView::pictureDrawnAtLeft_data()
{
    QTest::addColumn<int>("itemHeight");
    QTest::addColumn<int>("textIndent");
    QTest::addColumn<int>("pictureMargin");
    QTest::addColumn<int>("firstRedX");
    QTest::addColumn<int>("lastRedX");

    // A 32-pixel picture is shrunk to fit between margin and indent, and to the row height.
    QTest::newRow("result list 16, 24") << 16 << 24 << 2 << 2 << 17;
    QTest::newRow("engine list 20, 20, 3") << 20 << 20 << 3 << 3 << 19;
}

void TestItemListView::pictureDrawnAtLeft()
{
    QFETCH(int, itemHeight);
    QFETCH(int, textIndent);
    QFETCH(int, pictureMargin);
    QFETCH(int, firstRedX);
    QFETCH(int, lastRedX);

    const QColor red(255, 0, 0);
    Shown shown;
    // setPicture gives a picture only to id 7, so row 0 gets one; row 2's id 99 has no picture, so
    // nothing may be drawn there.
    shown.list.insertItem(0, QStringLiteral("with picture"), {}, 0, 7);
    shown.list.insertItem(1, QStringLiteral("no picture"));
    shown.list.insertItem(2, QStringLiteral("unknown picture id"), {}, 0, 99);
    shown.view.setPicture(7, solid(red, 32));
    shown.view.setItemLayout(itemHeight, textIndent, pictureMargin);
    QVERIFY(shown.exposed());
    // QTRY_COMPARE is used because the new row height may take effect only after the event loop
    // relays out the view.
    QTRY_COMPARE(shown.rect(0).height(), itemHeight);

    const QImage image = shown.grab();
    const QRect row = shown.rect(0);
    const int middle = row.center().y();
    // Along the row's middle line, red must start exactly at firstRedX and end exactly at
    // lastRedX.
    QCOMPARE(image.pixelColor(row.left() + firstRedX, middle), red);
    QCOMPARE(image.pixelColor(row.left() + lastRedX, middle), red);
    QVERIFY(image.pixelColor(row.left() + firstRedX - 1, middle) != red);
    QVERIFY(image.pixelColor(row.left() + lastRedX + 1, middle) != red);
    // No red is allowed from textIndent onward, so the picture stays left of the text.
    QCOMPARE(pixelsOf(image, row.adjusted(textIndent, 0, 0, 0), red), 0);
    QCOMPARE(pixelsOf(image, shown.rect(1), red), 0);
    QCOMPARE(pixelsOf(image, shown.rect(2), red), 0);
    QCOMPARE(shown.index(0).data(ItemListModel::PictureIdRole).toInt(), 7);
}

void TestItemListView::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    // keyDowns lists the codes keyDown must report for one click, with a held modifier's code
    // first; keyPresses lists the codes keyPress must report, and stays empty for keys that send
    // no text.
    QTest::addColumn<QList<int>>("keyDowns");
    QTest::addColumn<QList<int>>("keyPresses");

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QStringLiteral("") << none
                            << QList<int> { 46 } << QList<int> {};
    QTest::newRow("F2") << int(Qt::Key_F2) << QStringLiteral("") << none << QList<int> { 113 }
                        << QList<int> {};
    QTest::newRow("F3") << int(Qt::Key_F3) << QStringLiteral("") << none << QList<int> { 114 }
                        << QList<int> {};
    QTest::newRow("F4") << int(Qt::Key_F4) << QStringLiteral("") << none << QList<int> { 115 }
                        << QList<int> {};
    // Return and keypad Enter both report 13 through both signals.
    QTest::newRow("Enter") << int(Qt::Key_Return) << QStringLiteral("\r") << none
                           << QList<int> { 13 } << QList<int> { 13 };
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << QStringLiteral("\r") << none
                                  << QList<int> { 13 } << QList<int> { 13 };
    // Ctrl+A sends the text "\x01", so keyPress reports 1 while keyDown reports 17 and then 65.
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << QStringLiteral("\x01") << ctrl
                            << QList<int> { 17, 65 } << QList<int> { 1 };
    QTest::newRow("Space") << int(Qt::Key_Space) << QStringLiteral(" ") << none << QList<int> { 32 }
                           << QList<int> { 32 };
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QStringLiteral("\x1b") << none
                            << QList<int> { 27 } << QList<int> { 27 };
    QTest::newRow("Left") << int(Qt::Key_Left) << QStringLiteral("") << none << QList<int> { 37 }
                          << QList<int> {};
    QTest::newRow("Up") << int(Qt::Key_Up) << QStringLiteral("") << none << QList<int> { 38 }
                        << QList<int> {};
    QTest::newRow("Right") << int(Qt::Key_Right) << QStringLiteral("") << none << QList<int> { 39 }
                           << QList<int> {};
    QTest::newRow("Down") << int(Qt::Key_Down) << QStringLiteral("") << none << QList<int> { 40 }
                          << QList<int> {};
    QTest::newRow("letter b") << int(Qt::Key_B) << QStringLiteral("b") << none << QList<int> { 66 }
                              << QList<int> { 'b' };
    QTest::newRow("Shift+B") << int(Qt::Key_B) << QStringLiteral("B") << shift
                             << QList<int> { 16, 66 } << QList<int> { 'B' };
    QTest::newRow("digit 7") << int(Qt::Key_7) << QStringLiteral("7") << none << QList<int> { 55 }
                             << QList<int> { '7' };
    // Ctrl+Home sends no text, so keyPress must not be emitted.
    QTest::newRow("Ctrl+Home types nothing") << int(Qt::Key_Home) << QStringLiteral("") << ctrl
                                             << QList<int> { 17, 36 } << QList<int> {};
}

void TestItemListView::keys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, keyDowns);
    QFETCH(QList<int>, keyPresses);

    Shown shown({ "a", "b", "c" });
    QSignalSpy downs(&shown.view, &ItemListView::keyDown);
    QSignalSpy presses(&shown.view, &ItemListView::keyPress);
    // The text is what a keyboard sends with the key.
    QTest::sendKeyEvent(
        QTest::Click, &shown.view, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));

    QList<int> downCodes;
    // Each spy entry is one emission, and its first argument is the key code.
    for (const QList<QVariant> &signal : downs)
        downCodes << signal.at(0).toInt();
    QList<int> pressCodes;
    for (const QList<QVariant> &signal : presses)
        pressCodes << signal.at(0).toInt();
    QCOMPARE(downCodes, keyDowns);
    QCOMPARE(pressCodes, keyPresses);
}

void TestItemListView::mouseAndKeyboardClicks()
{
    Shown shown({ "a", "b", "c", "d" });
    QVERIFY(shown.exposed());
    QSignalSpy clicked(&shown.view, &ItemListView::clicked);
    QSignalSpy doubleClicked(&shown.view, &ItemListView::doubleClicked);

    // Clicking row 2 must make it current and the list's only selected item, and emit clicked
    // once.
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, shown.rect(2).center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(shown.list.currentIndex(), 2);
    QCOMPARE(shown.list.selectedCount(), 1);
    QVERIFY(shown.list.isSelected(2));

    // A real double-click is a click followed by the double-click event.
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, {}, shown.rect(1).center());
    // mouseDClick sends only the double-click event, so a click is sent first, as a real mouse
    // would.
    QTest::mouseDClick(shown.view.viewport(), Qt::LeftButton, {}, shown.rect(1).center());
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(shown.list.currentIndex(), 1);

    // Below the last row there is nothing to click.
    const int clicksBefore = int(clicked.count());
    // A point 40 pixels below row 3 is empty viewport, since four rows fill only part of the
    // 240-pixel view.
    QTest::mouseClick(
        shown.view.viewport(), Qt::LeftButton, {}, QPoint(10, shown.rect(3).bottom() + 40));
    QCOMPARE(clicked.count(), clicksBefore);

    // Moving the current row with the keyboard counts as a click.
    QTest::keyClick(&shown.view, Qt::Key_Down);
    QCOMPARE(shown.list.currentIndex(), 2);
    QCOMPARE(clicked.count(), clicksBefore + 1);

    // Changes made through the list are not the user's.
    shown.list.setCurrentIndex(0);
    QCOMPARE(shown.view.currentIndex().row(), 0);
    QCOMPARE(clicked.count(), clicksBefore + 1);
}

void TestItemListView::selectionFollowsBothWays()
{
    Shown shown({ "a", "b", "c", "d", "e" });
    QItemSelectionModel *selection = shown.view.selectionModel();

    shown.list.setSelected(1, true);
    shown.list.setSelected(3, true);
    QVERIFY(selection->isRowSelected(1, {}));
    QVERIFY(selection->isRowSelected(3, {}));
    QCOMPARE(selection->selectedRows().size(), 2);

    // Removing row 1 moves the former row 3 to row 2, and its selection moves with it.
    shown.list.removeItem(1);
    QCOMPARE(selection->selectedRows().size(), 1);
    QVERIFY(selection->isRowSelected(2, {}));

    shown.list.selectAll();
    QCOMPARE(selection->selectedRows().size(), 4);
    shown.list.deselectAll();
    QVERIFY(!selection->hasSelection());

    // A selection made through the view's selection model must reach the list.
    selection->select(shown.index(0), QItemSelectionModel::Select);
    QVERIFY(shown.list.isSelected(0));
    QCOMPARE(shown.list.selectedCount(), 1);

    QVERIFY(shown.exposed());
    // Ctrl-click toggles: the first click adds row 3, the second removes row 0, leaving one row
    // selected.
    QTest::mouseClick(
        shown.view.viewport(), Qt::LeftButton, Qt::ControlModifier, shown.rect(3).center());
    QCOMPARE(shown.list.selectedCount(), 2);
    QVERIFY(shown.list.isSelected(3));
    QTest::mouseClick(
        shown.view.viewport(), Qt::LeftButton, Qt::ControlModifier, shown.rect(0).center());
    QCOMPARE(shown.list.selectedCount(), 1);
    QVERIFY(!shown.list.isSelected(0));

    // Ctrl+A in the view must select every item in the list.
    QTest::keyClick(&shown.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(shown.list.selectedCount(), shown.list.count());
}

void TestItemListView::currentIndexFollowsBothWays()
{
    Shown shown({ "a", "b", "c", "d" });
    QItemSelectionModel *selection = shown.view.selectionModel();
    QVERIFY(!shown.view.currentIndex().isValid());

    shown.list.setCurrentIndex(3);
    QCOMPARE(shown.view.currentIndex().row(), 3);
    // Inserting above the current row shifts it from 3 to 4, in both the list and the view.
    shown.list.insertItem(0, QStringLiteral("new"));
    QCOMPARE(shown.list.currentIndex(), 4);
    QCOMPARE(shown.view.currentIndex().row(), 4);

    // The view would move to a neighbour; the list has no current item any more.
    shown.list.removeItem(4);
    QCOMPARE(shown.list.currentIndex(), -1);
    QVERIFY(!shown.view.currentIndex().isValid());

    // NoUpdate moves the current row without selecting it; the list follows the current row, and
    // its selection stays unchanged.
    selection->setCurrentIndex(shown.index(2), QItemSelectionModel::NoUpdate);
    QCOMPARE(shown.list.currentIndex(), 2);
    QVERIFY(!shown.list.isSelected(2));

    // Clearing the list must empty the model and leave no current index.
    shown.list.clear();
    QVERIFY(!shown.view.currentIndex().isValid());
    QCOMPARE(shown.view.model()->rowCount(), 0);
}

void TestItemListView::redrawOffSuspendsTheView()
{
    Shown shown({ "a", "b" });
    QVERIFY(shown.exposed());
    QAbstractItemModel *model = shown.view.model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // With redraw off, the view stops painting and the model emits none of the row signals,
    // however many changes are made.
    shown.list.setRedraw(false);
    QVERIFY(!shown.view.updatesEnabled());
    for (int i = 0; i < 500; ++i)
        shown.list.appendItem(QString::number(i));
    shown.list.setText(0, QStringLiteral("A"));
    shown.list.selectAll();
    shown.list.setCurrentIndex(10);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);

    // Turning redraw back on reports all held changes as one reset: 2 + 500 = 502 rows, with the
    // selection and the current row carried over.
    shown.list.setRedraw(true);
    QVERIFY(shown.view.updatesEnabled());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model->rowCount(), 502);
    QCOMPARE(shown.index(0).data().toString(), QStringLiteral("A"));
    QCOMPARE(shown.view.selectionModel()->selectedRows().size(), 502);
    QCOMPARE(shown.view.currentIndex().row(), 10);

    // With redraw on again each change reaches the view on its own.
    shown.list.appendItem(QStringLiteral("one more"));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model->rowCount(), 503);
}

void TestItemListView::usenetDisplayKeepsTheEndOfLongRows()
{
    // Two long subjects that differ only at their end.
    const QString start = QStringLiteral("Some long posting subject ").repeated(8);
    Shown shown(
        { start + QStringLiteral("part.mp3 (1/12)"), start + QStringLiteral("other.mp3 (2/9)") });
    QVERIFY(shown.exposed());
    const auto rowImage = [&shown](int row) {
        const QImage image = shown.grab();
        return image.copy(shown.rect(row));
    };

    QVERIFY(!shown.view.usenetDisplay());
    // Without Usenet display, both rows are cut to the same visible start, so their images match.
    QCOMPARE(rowImage(0), rowImage(1)); // both cut before their end

    shown.view.setUsenetDisplay(true);
    QVERIFY(shown.view.usenetDisplay());
    QVERIFY(rowImage(0) != rowImage(1)); // the ends show
    // Usenet display changes only the drawing; the list's text and DisplayRole stay the same.
    QCOMPARE(shown.list.findItem(QStringLiteral("(2/9)"), ItemList::TextContains), 1);
    QCOMPARE(shown.index(1).data().toString(), shown.list.text(1));

    shown.view.setUsenetDisplay(false);
    QCOMPARE(rowImage(0), rowImage(1));
}

void TestItemListView::millionItemsWithoutRowWidgets()
{
    constexpr int kItems = 1'000'000;
    Shown small({ "a", "b", "c" });
    QVERIFY(small.exposed());
    // This is the number of child widgets the view has with three items; the million-row view must
    // have the same.
    const auto smallWidgets = small.view.findChildren<QWidget *>().size();

    Shown shown;
    // With redraw off, a million appends reach the view as a single reset when redraw is turned
    // back on.
    shown.list.setRedraw(false);
    for (int i = 0; i < kItems; ++i)
        shown.list.appendItem(QStringLiteral("item %1").arg(i));
    shown.list.setRedraw(true);
    QVERIFY(shown.exposed());
    QCOMPARE(shown.view.model()->rowCount(), kItems);

    // processEvents lets the scroll and the layout finish before any row rectangles are read.
    shown.view.scrollToBottom();
    QCoreApplication::processEvents();
    const QRect last = shown.rect(kItems - 1);
    QVERIFY(shown.view.viewport()->rect().contains(last));
    QCOMPARE(shown.view.indexAt(last.center()).row(), kItems - 1);
    QCOMPARE(shown.view.indexAt(last.center()).data().toString(), QStringLiteral("item 999999"));
    // The first row must have scrolled completely out of the viewport.
    QVERIFY(!shown.view.viewport()->rect().intersects(shown.rect(0)));

    // There are no per-row widgets: the child count matches the three-row view.
    QCOMPARE(shown.view.findChildren<QWidget *>().size(), smallWidgets);
    QVERIFY(shown.view.viewport()->findChildren<QWidget *>().isEmpty());
    QCOMPARE(shown.view.indexWidget(shown.index(kItems - 1)), nullptr);

    shown.list.setCurrentIndex(kItems - 1);
    shown.list.selectAll();
    // selectAll must produce one range covering every row, not one range per row.
    QCOMPARE(shown.view.selectionModel()->selection().size(), 1); // one range, not a million
    // Removing row 0 shifts the current row from 999999 to 999998.
    shown.list.removeItem(0);
    QCOMPARE(shown.view.model()->rowCount(), kItems - 1);
    QCOMPARE(shown.view.currentIndex().row(), kItems - 2);
}

void TestItemListView::destroyedListLeavesViewEmpty()
{
    ItemListView view;
    auto list = std::make_unique<ItemList>();
    list->appendItem(QStringLiteral("a"));
    view.setList(list.get());
    QCOMPARE(view.model()->rowCount(), 1);
    // Destroying the list while the view still shows it must leave the model empty and the view's
    // list null; showing the view afterwards must not touch the destroyed list.
    list.reset();
    QCOMPARE(view.model()->rowCount(), 0);
    QCOMPARE(view.list(), nullptr);
    view.resize(100, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

QTEST_MAIN(TestItemListView)
#include "tst_itemlistview.moc"
