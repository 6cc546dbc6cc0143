#include "ui/ItemListDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
constexpr int kTextRightMargin = 2;
}

ItemListDelegate::ItemListDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

ItemListDelegate::~ItemListDelegate() = default;

void ItemListDelegate::setItemLayout(int itemHeight, int textIndent, int pictureMargin)
{
    m_itemHeight = std::max(itemHeight, 0);
    m_textIndent = std::max(textIndent, 0);
    m_pictureMargin = std::max(pictureMargin, 0);
}

int ItemListDelegate::rowHeight(const QStyleOptionViewItem &option) const
{
    return m_itemHeight > 0 ? m_itemHeight : option.fontMetrics.height() + 4;
}

QSize ItemListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // No width of its own: a row is as wide as the list and its text is elided to fit, so
    // the list never scrolls sideways to follow one long row.
    return QSize(m_textIndent + kTextRightMargin, rowHeight(option));
}

void ItemListDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    painter->save();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const QRect row = opt.rect;
    const bool selected = opt.state & QStyle::State_Selected;
    if (!opt.icon.isNull()) {
        // The picture never runs under the text: it gets the room between margin and indent
        // when there is some, and a square of the row height otherwise.
        int side = row.height();
        if (m_textIndent > m_pictureMargin)
            side = std::min(side, m_textIndent - m_pictureMargin);
        const QRect pictureRect(row.left() + m_pictureMargin, row.top(), side, row.height());
        opt.icon.paint(painter, pictureRect, Qt::AlignLeft | Qt::AlignVCenter,
            selected ? QIcon::Selected : QIcon::Normal);
    }

    const QRect textRect = row.adjusted(m_textIndent, 0, -kTextRightMargin, 0);
    if (textRect.width() > 0) {
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (opt.state & QStyle::State_Active)                                ? QPalette::Active
                                                 : QPalette::Inactive;
        // A selected row uses the highlight's text colour: a coloured text on the highlight
        // would be unreadable. initStyleOption has put the row's own colour into Text.
        painter->setPen(
            opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        const QString shown
            = opt.fontMetrics.elidedText(opt.text, opt.textElideMode, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.backgroundColor = opt.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}
