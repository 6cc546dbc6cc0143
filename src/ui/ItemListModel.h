#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPointer>

class ItemList;

// Shows an ItemList to Qt's item views. It holds no copy of the items: every row is read
// from the list when asked, so a million rows cost nothing here. The colour mark is turned
// into a colour and hidden from the display text; picture ids are turned into icons through
// a table the owner fills.
class ItemListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemListModel)

public:
    enum Role { TagRole = Qt::UserRole + 1, ColourMarkRole, PictureIdRole };

    // The colour of a colour-mark digit; an invalid colour for digits that have none.
    static QColor markColour(int digit);

    explicit ItemListModel(QObject *parent = nullptr);
    ~ItemListModel() override;

    void setList(ItemList *list);
    ItemList *list() const;

    void setPicture(int pictureId, const QIcon &icon);
    void clearPictures();

    // True while the list is inserting, removing or resetting rows: selection changes the
    // views make on their own during that time are not the user's.
    bool isChanging() const { return m_changing; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void connectList();
    void picturesChanged();

    QPointer<ItemList> m_list;
    QHash<int, QIcon> m_pictures;
    bool m_changing = false;
};
