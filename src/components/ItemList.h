#pragma once

#include "components/CompactText.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <vector>

// The list component as data: every list of the program, shown or hidden, is one of these.
// An item has a text (shown), a tag (a hidden second text), an item number, a picture id
// (-1 for none) and a selected flag. Indexes run from 0.
//
// Rules every caller may rely on:
// - An index outside 0..count()-1 never crashes: getters return an empty text, item
//   number 0, picture -1 or "not selected"; setters and removeItem() do nothing.
// - insertItem() with a position outside 0..count() appends. In particular -1 (the current
//   index of a list that has none) appends, so a list filled "at its current index" keeps
//   its items in arrival order.
// - findItem() compares exactly and respects letter case, like every text comparison of
//   the program. It looks at the stored text as is, colour mark included.
// - The current index follows its item when items are inserted or removed before it, and
//   becomes -1 when its item is removed or the list is cleared. Setting it to a value
//   outside -1..count()-1 is ignored.
//
// The signals exist for a view. While redraw is off the list emits none of them per item
// (that is what keeps bulk changes fast); when redraw comes back on after a change, one
// aboutToBeReset()/listReset() pair tells a view to read everything again.
class ItemList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemList)

public:
    enum FindMode { TextEquals = 1, TextContains = 2, TagEquals = 5, TagContains = 6 };

    // The colour mark: character 3 followed by one digit at the start of an item text.
    static constexpr char16_t kMarkCharacter = u'\x03';
    // The mark's digit (0-9), or -1 when the text does not start with a mark.
    static int colourMark(QStringView text);
    // The text without a leading colour mark.
    static QStringView withoutColourMark(QStringView text);

    explicit ItemList(QObject *parent = nullptr);
    ~ItemList() override;

    int count() const { return static_cast<int>(m_items.size()); }

    QString text(int index) const;
    // Whether item `index` exists and its text begins with `prefix`, without a QString.
    bool textStartsWith(int index, QStringView prefix) const;
    void setText(int index, const QString &text);
    QString tag(int index) const;
    // Whether item `index` exists and its tag holds `needle`, without a QString.
    bool tagContains(int index, QStringView needle) const;
    void setTag(int index, const QString &tag);
    int itemNumber(int index) const;
    void setItemNumber(int index, int number);
    int picture(int index) const;
    void setPicture(int index, int pictureId);

    // Returns the index the item went to.
    int insertItem(int position, const QString &text, const QString &tag = {}, int itemNumber = 0,
        int picture = -1);
    int appendItem(const QString &text);
    void removeItem(int index);
    void clear();
    // The same as clear() (the same signals, no current index, nothing selected), but the
    // item storage stays for as many items again: for a list refilled at once with about
    // as many, such as a new search's results. Fresh memory costs a page fault per 4 KiB,
    // which a refill of a large list would otherwise pay again each time.
    void clearKeepingMemory();
    // Items the list holds room for without asking for memory.
    int capacity() const { return static_cast<int>(m_items.capacity()); }
    // Bytes the list holds for the texts of its items, in use or kept for a refill
    // (texts of up to 7 one-byte characters and very long ones are not counted).
    qsizetype textMemory() const { return m_pool.bytesHeld(); }

    // First index from `start` on whose text or tag matches, else -1. A negative start
    // searches from 0; an unknown mode finds nothing. An empty text is contained in every
    // text (modes 2 and 6).
    int findItem(const QString &text, int mode, int start = 0) const;

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    int selectedCount() const { return m_selectedCount; }
    bool isSelected(int index) const;
    void setSelected(int index, bool selected);
    // Sets the flag of every item from first to last (clamped to the list).
    void setRangeSelected(int first, int last, bool selected);
    void selectAll();
    void deselectAll();

    // Writes the items (text, tag, item number, picture) atomically; the old file stays as
    // it was when writing fails. Selection and current index are not saved.
    bool saveToFile(const QString &path) const;
    // Replaces the items with those of the file. Returns false when the file is missing or
    // damaged; every complete item before the damage is still loaded.
    bool loadFromFile(const QString &path);

    bool redraw() const { return m_redraw; }
    void setRedraw(bool on);

Q_SIGNALS:
    void itemsAboutToBeInserted(int first, int last);
    void itemsInserted(int first, int last);
    void itemsAboutToBeRemoved(int first, int last);
    void itemsRemoved(int first, int last);
    // Text, tag, item number or picture of these items changed.
    void itemsChanged(int first, int last);
    void aboutToBeReset();
    void listReset();
    void currentIndexChanged(int index);
    // Selected flags of items first..last may have changed.
    void selectionChanged(int first, int last);
    void redrawChanged(bool on);

private:
    // Kept small: a million of these sit in one contiguous vector (32 bytes each), and the
    // texts take one byte a character where they can. An empty tag costs no heap.
    struct Item
    {
        CompactText text;
        CompactText tag;
        int itemNumber = 0;
        int picture = -1;
        bool selected = false;
    };

    bool valid(int index) const { return index >= 0 && index < count(); }
    // Counts the pool bytes of a text the list drops, and moves the texts in use to a
    // fresh pool when the dropped ones outweigh them.
    void dropped(const CompactText &text) { m_poolDropped += text.pooledBytes(); }
    void compactPool();
    // True when per-item signals may be emitted; otherwise records that a reset is owed.
    bool announce();
    // The items and the pool their texts live in.
    void replaceItems(std::vector<Item> &&items, CompactText::Pool &&pool);
    // Around a change of every item: the reset signals when announced, no current index.
    bool beginReset();
    void endReset(bool announced);
    // Parses a saved file's bytes into items; false when damage was found (the items
    // before it are still in `items`).
    static bool readItems(const uchar *data, qint64 size, std::vector<Item> &items,
                          CompactText::Pool &pool);

    // The texts added with their items live here: emptying the list for a refill (a new
    // search's results) then frees nothing one by one. Texts set later, which may change
    // again and again (a download's state), live on the heap. Declared before the items,
    // so it outlives them.
    CompactText::Pool m_pool;
    qsizetype m_poolDropped = 0; // pool bytes of texts no longer in the list
    std::vector<Item> m_items;
    int m_current = -1;
    int m_selectedCount = 0;
    bool m_redraw = true;
    bool m_resetOwed = false;
};
