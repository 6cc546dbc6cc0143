#pragma once

#include <QListView>
#include <QPointer>

class ItemList;
class ItemListDelegate;
class ItemListModel;
class QKeyEvent;

// Shows one ItemList. The list stays the truth: its selected flags and current index are
// mirrored into the view and every change the user makes in the view is written back.
//
// Rows are one height, no row owns a widget and a row is read only when it is painted, so
// a list of a million items scrolls like a short one. While the list's redraw is off the
// view neither repaints nor follows the list; it reads everything again when redraw comes
// back on.
//
// Usenet display (turned on by the main window in the Usenet mode) elides long rows in the
// middle instead of at the end. Posting subjects are long and end with what tells them
// apart, the file name and the part count "(1/12)"; eliding in the middle keeps both ends
// visible. It changes only the drawing, never an index or a text.
class ItemListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemListView)

public:
    explicit ItemListView(QWidget *parent = nullptr);
    ~ItemListView() override;

    // The list is not owned; a destroyed list leaves the view empty.
    void setList(ItemList *list);
    ItemList *list() const;

    // The table from the items' picture ids to what is drawn for them.
    void setPicture(int pictureId, const QIcon &icon);
    void clearPictures();

    // Pixels: result list 16, 24 (picture margin left at its default); engine list 20, 20, 3.
    // An item height of 0 follows the font.
    void setItemLayout(int itemHeight, int textIndent, int pictureMargin);
    int itemHeight() const;
    int textIndent() const;
    int pictureMargin() const;

    // Scrolls as little as needed to bring `row` into sight; the current row and the
    // selection stay as they are.
    void showRow(int row);

    void setUsenetDisplay(bool on);
    bool usenetDisplay() const { return m_usenetDisplay; }

    // The Windows virtual-key code of a Qt key (Delete 46, F2 113, Enter 13, arrows 37-40,
    // letters and digits as their upper-case ASCII code), 0 for keys without one.
    static int windowsKeyCode(int qtKey);
    // The character a key press types (Enter 13, Escape 27, Ctrl+A..Ctrl+Z 1..26, Space
    // and printable characters as their code), -1 when it types none.
    static int keyCharacter(const QKeyEvent &event);

Q_SIGNALS:
    // The user clicked a row, or moved the current row with the keyboard. Not emitted for
    // changes made through the list.
    void clicked();
    void doubleClicked();
    void keyDown(int keyCode);
    void keyPress(int character);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool following() const;
    void userChangedSelection(const QItemSelection &selected, const QItemSelection &deselected);
    void userChangedCurrent(const QModelIndex &current);
    void showSelection(int first, int last);
    void showCurrent();
    void showEverything();
    void redrawChanged(bool on);

    ItemListModel *m_model;
    ItemListDelegate *m_delegate;
    QPointer<ItemList> m_list;
    bool m_usenetDisplay = false;
    // Set while the view is copying the list's state, so those changes are not written back.
    bool m_showing = false;
    // Set while the view is writing the user's changes, so they are not shown back.
    bool m_writing = false;
};
