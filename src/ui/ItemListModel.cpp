/*
 * Shows an ItemList as a flat Qt list model. The list's before and after signals are passed on as
 * the model's begin and end calls for inserts, removals and resets, with m_changing true between
 * the two. For each row, data reads text, colour mark, picture number and tag from the list and
 * looks up the row's icon in a table of pictures the model keeps.
 */
#include "ui/ItemListModel.h"

#include "components/ItemList.h"

#include <QBrush>

// Digits 1 to 4 have a colour; any other gives an invalid QColor, for which data returns nothing
// and the view uses its own text colour.
QColor ItemListModel::markColour(int digit)
{
    switch (digit) {
    case 1:
        return QColor(0x00, 0x00, 0xff); // blue: FTP site busy or full
    case 2:
        return QColor(0xff, 0x00, 0x00); // red: bad link
    case 3:
        return QColor(0x00, 0x80, 0x00); // green: fetched or verified
    case 4:
        return QColor(0x80, 0x00, 0x80); // purple: site valid, file missing
    default:
        return QColor();
    }
}

ItemListModel::ItemListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ItemListModel::~ItemListModel() = default;

void ItemListModel::setList(ItemList *list)
{
    // Setting the same list again does not reset the views.
    if (list == m_list)
        return;
    beginResetModel();
    // Every connection from the old list is dropped, so its signals no longer open or close row
    // changes on this model.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (m_list)
        connectList();
    endResetModel();
}

ItemList *ItemListModel::list() const
{
    return m_list;
}

void ItemListModel::connectList()
{
    // Each begin here is closed by the matching end handler; a missing end signal would leave the
    // views in the middle of a change.
    connect(m_list, &ItemList::itemsAboutToBeInserted, this, [this](int first, int last) {
        m_changing = true;
        beginInsertRows(QModelIndex(), first, last);
    });
    connect(m_list, &ItemList::itemsInserted, this, [this] {
        endInsertRows();
        m_changing = false;
    });
    connect(m_list, &ItemList::itemsAboutToBeRemoved, this, [this](int first, int last) {
        m_changing = true;
        beginRemoveRows(QModelIndex(), first, last);
    });
    connect(m_list, &ItemList::itemsRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
    connect(m_list, &ItemList::itemsChanged, this,
        [this](int first, int last) { Q_EMIT dataChanged(index(first), index(last)); });
    connect(m_list, &ItemList::aboutToBeReset, this, [this] {
        m_changing = true;
        beginResetModel();
    });
    connect(m_list, &ItemList::listReset, this, [this] {
        endResetModel();
        m_changing = false;
    });
    connect(m_list, &QObject::destroyed, this, [this] {
        // A reset with nothing in between makes views drop what they hold and ask for the rows
        // again.
        beginResetModel();
        endResetModel();
    });
}

void ItemListModel::setPicture(int pictureId, const QIcon &icon)
{
    // An icon already stored under this number is replaced.
    m_pictures.insert(pictureId, icon);
    picturesChanged();
}

void ItemListModel::clearPictures()
{
    m_pictures.clear();
    picturesChanged();
}

void ItemListModel::picturesChanged()
{
    // One change for all rows: only visible rows are painted again.
    if (m_list && m_list->redraw() && rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), { Qt::DecorationRole });
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has rows; a valid parent has none.
    return parent.isValid() || !m_list ? 0 : m_list->count();
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the list itself: while redraw is off the list changes
    // without telling the view, which may still ask for rows that are gone.
    if (!m_list || !index.isValid() || index.row() >= m_list->count())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        // The text is shown without its colour mark; the mark only sets the foreground colour.
        return ItemList::withoutColourMark(m_list->text(row)).toString();
    case Qt::ForegroundRole: {
        const QColor colour = markColour(ItemList::colourMark(m_list->text(row)));
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::DecorationRole: {
        const auto found = m_pictures.constFind(m_list->picture(row));
        // A picture number with no stored icon gives no picture.
        return found != m_pictures.constEnd() ? QVariant(*found) : QVariant();
    }
    case TagRole:
        return m_list->tag(row);
    case ColourMarkRole:
        return ItemList::colourMark(m_list->text(row));
    case PictureIdRole:
        return m_list->picture(row);
    default:
        return QVariant();
    }
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex &index) const
{
    // Rows can be selected but not edited or dragged.
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
