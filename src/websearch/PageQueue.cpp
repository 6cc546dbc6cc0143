/*
 * Keeps a front-to-back queue of pages in a shared item list, with a count per label beside it.
 * Every entry point first calls recount. Recount rebuilds the label counts whenever the list's
 * size differs from the size the queue last saw, so the counts follow edits made straight to the
 * list.
 */
#include "websearch/PageQueue.h"

#include "components/ItemList.h"

PageQueue::PageQueue(ItemList &list)
    : m_list(list)
{
    recount();
}

int PageQueue::count() const
{
    return m_list.count();
}

void PageQueue::clear()
{
    m_list.clearKeepingMemory(); // a new search queues about as many pages again
    m_labels.clear();
    m_counted = 0;
}

void PageQueue::append(const QString &label, const QString &address, int itemNumber)
{
    recount();
    m_list.insertItem(-1, label, address, itemNumber);
    ++m_labels[label];
    ++m_counted;
}

bool PageQueue::takeFirst(QString *label, QString *address)
{
    recount();
    if (m_list.count() == 0)
        return false;
    *label = m_list.text(0);
    *address = m_list.tag(0);
    m_list.removeItem(0);
    // Each taken entry lowers its label's count, and at zero the label leaves the hash, so
    // anyLabelContains stops matching it.
    if (--m_labels[*label] <= 0)
        m_labels.remove(*label);
    --m_counted;
    return true;
}

bool PageQueue::anyLabelContains(const QString &text) const
{
    recount();
    for (auto it = m_labels.cbegin(); it != m_labels.cend(); ++it) {
        if (it.key().contains(text))
            return true;
    }
    return false;
}

void PageQueue::recount() const
{
    if (m_counted == m_list.count())
        return;
    m_labels.clear();
    for (int i = 0; i < m_list.count(); ++i)
        ++m_labels[m_list.text(i)];
    m_counted = m_list.count();
}
