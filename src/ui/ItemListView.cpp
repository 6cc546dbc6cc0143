/*
 * Keeps a QListView in step with an ItemList in both directions. The list's signals drive
 * showSelection, showCurrent and showEverything, which copy its flags and current index into the
 * selection model with m_showing set. The selection model's signals drive userChangedSelection and
 * userChangedCurrent, which write the user's changes back with m_writing set. following() stops
 * that write-back while the view is copying, while the model's rows are changing and while redraw
 * is off. Key presses are also turned into Windows key codes and typed characters and emitted as
 * signals.
 */
#include "ui/ItemListView.h"

#include "components/ItemList.h"
#include "ui/ItemListDelegate.h"
#include "ui/ItemListModel.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

ItemListView::ItemListView(QWidget *parent)
    : QListView(parent)
    , m_model(new ItemListModel(this))
    , m_delegate(new ItemListDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    // One row is measured for all, which keeps a huge list cheap; setItemLayout asks for a new
    // layout when the height changes.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);

    // The selection model exists only after setModel, so these connections must come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ItemListView::userChangedSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        &ItemListView::userChangedCurrent);
    // Qt's index-carrying signals are re-emitted without the index; keyPressEvent also emits
    // clicked() when a key moves the current row.
    connect(this, &QAbstractItemView::clicked, this, [this] { Q_EMIT clicked(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT doubleClicked(); });
}

ItemListView::~ItemListView() = default;

void ItemListView::setList(ItemList *list)
{
    // Drops every connection from the old list to this view, so its signals no longer reach the
    // handlers below; a destroyed list has already left m_list null.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    // The model connects first, so its rows are up to date when the handlers below run.
    m_model->setList(list);
    if (list) {
        connect(list, &ItemList::selectionChanged, this, [this](int first, int last) {
            // Skips the echo of a change this view is writing right now, since the list signals
            // back while userChangedSelection is still running.
            if (!m_writing)
                showSelection(first, last);
        });
        connect(list, &ItemList::currentIndexChanged, this, [this] {
            if (!m_writing)
                showCurrent();
        });
        // Removing the current row makes the view pick a neighbour; the list says -1.
        connect(list, &ItemList::itemsRemoved, this, &ItemListView::showCurrent);
        connect(list, &ItemList::listReset, this, &ItemListView::showEverything);
        connect(list, &ItemList::redrawChanged, this, &ItemListView::redrawChanged);
    }
    // Rebuilds the view from the new list, or empties its selection and current row when the list
    // is null.
    showEverything();
    setUpdatesEnabled(!list || list->redraw());
}

ItemList *ItemListView::list() const
{
    return m_list;
}

void ItemListView::setPicture(int pictureId, const QIcon &icon)
{
    m_model->setPicture(pictureId, icon);
}

void ItemListView::clearPictures()
{
    m_model->clearPictures();
}

void ItemListView::setItemLayout(int itemHeight, int textIndent, int pictureMargin)
{
    m_delegate->setItemLayout(itemHeight, textIndent, pictureMargin);
    // Uniform item sizes are measured once; a new height needs a new layout.
    scheduleDelayedItemsLayout();
}

int ItemListView::itemHeight() const
{
    return m_delegate->itemHeight();
}

int ItemListView::textIndent() const
{
    return m_delegate->textIndent();
}

int ItemListView::pictureMargin() const
{
    return m_delegate->pictureMargin();
}

void ItemListView::showRow(int row)
{
    // Rows out of range, -1 among them, are ignored rather than turned into an invalid index.
    if (row >= 0 && row < m_model->rowCount())
        scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

void ItemListView::setUsenetDisplay(bool on)
{
    m_usenetDisplay = on;
    setTextElideMode(on ? Qt::ElideMiddle : Qt::ElideRight);
    viewport()->update();
}

bool ItemListView::following() const
{
    // Write-back needs a list with redraw on, a model that is not inserting, removing or resetting
    // rows, and a view that is not copying the list itself.
    return m_list && m_list->redraw() && !m_model->isChanging() && !m_showing;
}

void ItemListView::userChangedSelection(
    const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!following())
        return;
    // Restored to its earlier value when the function returns, so only the list's echo of these
    // writes is ignored.
    const QScopedValueRollback writing(m_writing, true);
    for (const QItemSelectionRange &range : deselected)
        m_list->setRangeSelected(range.top(), range.bottom(), false);
    for (const QItemSelectionRange &range : selected)
        m_list->setRangeSelected(range.top(), range.bottom(), true);
}

void ItemListView::userChangedCurrent(const QModelIndex &current)
{
    if (!following())
        return;
    const QScopedValueRollback writing(m_writing, true);
    // An invalid index, meaning no current row, is written as -1.
    m_list->setCurrentIndex(current.isValid() ? current.row() : -1);
}

void ItemListView::showSelection(int first, int last)
{
    if (!m_list)
        return;
    // Runs of equal flags become one range each, so selecting a million rows is one range.
    QItemSelection on;
    QItemSelection off;
    // Rows 3..7 flagged on, on, off, off, on give the on ranges 3-4 and 7-7 and the off range 5-6.
    for (int row = first; row <= last;) {
        const bool selected = m_list->isSelected(row);
        int end = row;
        while (end < last && m_list->isSelected(end + 1) == selected)
            ++end;
        (selected ? on : off).select(m_model->index(row), m_model->index(end));
        row = end + 1;
    }
    // Set only around the selection-model calls, which fire userChangedSelection; following() is
    // then false and nothing is written back.
    const QScopedValueRollback showing(m_showing, true);
    selectionModel()->select(off, QItemSelectionModel::Deselect);
    selectionModel()->select(on, QItemSelectionModel::Select);
}

void ItemListView::showCurrent()
{
    const QScopedValueRollback showing(m_showing, true);
    const int current = m_list ? m_list->currentIndex() : -1;
    if (current < 0)
        selectionModel()->clearCurrentIndex();
    else if (selectionModel()->currentIndex().row() != current)
        selectionModel()->setCurrentIndex(m_model->index(current), QItemSelectionModel::NoUpdate);
}

void ItemListView::showEverything()
{
    const QScopedValueRollback showing(m_showing, true);
    selectionModel()->clearSelection();
    // An unselected list skips the row scan entirely.
    if (m_list && m_list->selectedCount() > 0) {
        QItemSelection on;
        const int count = m_list->count();
        for (int row = 0; row < count; ++row) {
            if (!m_list->isSelected(row))
                continue;
            int end = row;
            while (end + 1 < count && m_list->isSelected(end + 1))
                ++end;
            on.select(m_model->index(row), m_model->index(end));
            // The loop's ++row then resumes just after the run.
            row = end;
        }
        selectionModel()->select(on, QItemSelectionModel::Select);
    }
    // showCurrent sets m_showing itself; its rollback restores true, so the flag stays set until
    // this function returns.
    showCurrent();
}

void ItemListView::redrawChanged(bool on)
{
    // Re-enabling updates repaints the whole view once.
    setUpdatesEnabled(on);
}

int ItemListView::windowsKeyCode(int qtKey)
{
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey; // Qt uses the upper-case ASCII codes here, as Windows does
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        // 0 tells keyPressEvent to emit no keyDown.
        return 0;
    }
}

int ItemListView::keyCharacter(const QKeyEvent &event)
{
    // These keys give their control codes whatever modifiers are held.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl without Alt types a control character, Ctrl+A 1, Ctrl+C 3, Ctrl+Z 26, and any other
    // Ctrl key types none; Ctrl with Alt falls through to the event's text.
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) {
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
            return event.key() - Qt::Key_A + 1;
        return -1;
    }
    const QString text = event.text();
    // Control characters and DEL type nothing; otherwise the first UTF-16 unit of the text is the
    // character, Space giving 32.
    if (text.isEmpty() || text[0].unicode() < 32 || text[0].unicode() == 127)
        return -1;
    return text[0].unicode();
}

void ItemListView::keyPressEvent(QKeyEvent *event)
{
    // One press can emit both signals: Ctrl+C emits keyDown(67) and then keyPress(3).
    if (const int code = windowsKeyCode(event->key()))
        Q_EMIT keyDown(code);
    if (const int character = keyCharacter(*event); character >= 0)
        Q_EMIT keyPress(character);
    // Enter belongs to the list's owner (it opens the current row); passed on, it would
    // also press a dialog's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    // Measured after the handlers above, which may have changed the list themselves.
    const int before = m_list ? m_list->currentIndex() : -1;
    QListView::keyPressEvent(event);
    // Only a change of current row made by Qt's own key handling counts as a click; Home on the
    // first row emits nothing.
    if (m_list && m_list->currentIndex() != before)
        Q_EMIT clicked();
}
