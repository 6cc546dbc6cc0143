#pragma once

#include <QStyledItemDelegate>

// Draws one list row: the picture at the picture margin, the text at the text indent in the
// row's colour (the colour mark's colour when it has one), all rows one height. Painting
// reads only the row being drawn, which keeps a million-row list as fast as a short one.
class ItemListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemListDelegate)

public:
    explicit ItemListDelegate(QObject *parent = nullptr);
    ~ItemListDelegate() override;

    // Pixels; an item height of 0 follows the font.
    void setItemLayout(int itemHeight, int textIndent, int pictureMargin);
    int itemHeight() const { return m_itemHeight; }
    int textIndent() const { return m_textIndent; }
    int pictureMargin() const { return m_pictureMargin; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int rowHeight(const QStyleOptionViewItem &option) const;

    int m_itemHeight = 0;
    int m_textIndent = 2;
    int m_pictureMargin = 2;
};
