#pragma once

#include <QHash>
#include <QString>

class ItemList;

// The page queue of a web search over its list (lstTemp): text = the label of the
// engine or server the page belongs to, tag = the page's address, item number 1 for
// follow-up pages. Pages are taken from the front and added at the end.
//
// The follow-up test asks whether any queued text contains a link; the texts are labels,
// so the queue counts its distinct labels and answers from those, not from every entry.
class PageQueue
{
public:
    explicit PageQueue(ItemList &list);

    ItemList &list() const { return m_list; }
    int count() const;
    bool isEmpty() const { return count() == 0; }
    // Empties the queue; the list keeps its storage for the next search's pages.
    void clear();
    void append(const QString &label, const QString &address, int itemNumber = 0);
    // Takes the front entry; false when the queue is empty.
    bool takeFirst(QString *label, QString *address);
    bool anyLabelContains(const QString &text) const;

private:
    // Someone changed the list behind the queue's back: count its labels again.
    void recount() const;

    ItemList &m_list;
    mutable QHash<QString, int> m_labels;
    mutable int m_counted = 0;
};
