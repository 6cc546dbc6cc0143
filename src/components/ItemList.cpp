#include "components/ItemList.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QtAlgorithms>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>


namespace {

// Saved file: magic "HWLIST", a 16-bit version and a 32-bit item count, then per item the
// text, the tag, the item number and the picture id. All numbers little-endian. A text is a
// 32-bit length followed by its characters: one byte each when every character is below
// U+0100 (the length then has its top bit set), else the UTF-16 units as they are, so that
// any QString, even one holding a lone surrogate, comes back unchanged. Most texts are
// ASCII, and one byte per character halves the file and the time to read it.
constexpr char kMagic[6] = { 'H', 'W', 'L', 'I', 'S', 'T' };
constexpr quint16 kVersion = 1;
constexpr qint64 kSmallestItem = 4 + 4 + 4 + 4; // two empty texts and two numbers
constexpr qsizetype kFlushSize = 1 << 20;
constexpr quint32 kOneByteCharacters = 0x80000000u;

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    out.append(bytes, sizeof bytes);
}

// False for a text too long for its 31-bit length. A list text is written as it is
// stored: one byte a character when it is narrow.
bool appendText(QByteArray &out, const CompactText &text)
{
    const auto units = text.size();
    if (units > qsizetype(~kOneByteCharacters))
        return false;
    const bool oneByte = text.isNarrow();
    appendU32(out, quint32(units) | (oneByte ? kOneByteCharacters : 0));
    if (oneByte) {
        out.append(text.narrowBytes());
    } else {
        const auto at = out.size();
        out.resize(at + units * 2);
        qToLittleEndian<quint16>(text.wideUnits().utf16(), units, out.data() + at);
    }
    return true;
}

// Reads little-endian values and texts from a byte range, refusing any read that would run
// past its end (so a garbage length can never make it allocate more than the file holds).
class Reader
{
public:
    Reader(const uchar *data, qint64 size)
        : m_data(data)
        , m_size(size)
    {
    }

    qint64 remaining() const { return m_size - m_pos; }

    bool u16(quint16 &value)
    {
        if (remaining() < 2)
            return false;
        value = qFromLittleEndian<quint16>(m_data + m_pos);
        m_pos += 2;
        return true;
    }

    bool u32(quint32 &value)
    {
        if (remaining() < 4)
            return false;
        value = qFromLittleEndian<quint32>(m_data + m_pos);
        m_pos += 4;
        return true;
    }

    bool i32(int &value)
    {
        quint32 raw = 0;
        if (!u32(raw))
            return false;
        value = static_cast<int>(raw);
        return true;
    }

    bool text(CompactText &value, CompactText::Pool &pool)
    {
        quint32 length = 0;
        if (!u32(length))
            return false;
        const bool oneByte = length & kOneByteCharacters;
        const qint64 units = length & ~kOneByteCharacters;
        const qint64 bytes = oneByte ? units : units * 2;
        if (bytes > remaining())
            return false;
        if (oneByte) {
            value = CompactText::fromLatin1(
                QByteArrayView(reinterpret_cast<const char *>(m_data + m_pos), units), pool);
        } else {
            QString wide(qsizetype(units), Qt::Uninitialized);
            qFromLittleEndian<quint16>(m_data + m_pos, units, wide.data());
            value = CompactText(wide, pool);
        }
        m_pos += bytes;
        return true;
    }

    bool bytes(const char *expected, qint64 size)
    {
        if (remaining() < size || std::memcmp(m_data + m_pos, expected, size_t(size)) != 0)
            return false;
        m_pos += size;
        return true;
    }

private:
    const uchar *m_data;
    qint64 m_size;
    qint64 m_pos = 0;
};

} // namespace

int ItemList::colourMark(QStringView text)
{
    if (text.size() < 2 || text[0] != QChar(kMarkCharacter))
        return -1;
    const char16_t digit = text[1].unicode();
    return digit >= u'0' && digit <= u'9' ? digit - u'0' : -1;
}

QStringView ItemList::withoutColourMark(QStringView text)
{
    return colourMark(text) >= 0 ? text.mid(2) : text;
}

ItemList::ItemList(QObject *parent)
    : QObject(parent)
{
}

ItemList::~ItemList() = default;

bool ItemList::announce()
{
    if (m_redraw)
        return true;
    m_resetOwed = true;
    return false;
}

QString ItemList::text(int index) const
{
    return valid(index) ? m_items[size_t(index)].text.toString() : QString();
}

bool ItemList::textStartsWith(int index, QStringView prefix) const
{
    return valid(index) && m_items[size_t(index)].text.startsWith(prefix);
}

void ItemList::setText(int index, const QString &text)
{
    if (!valid(index) || m_items[size_t(index)].text.equals(text))
        return;
    dropped(m_items[size_t(index)].text);
    m_items[size_t(index)].text = CompactText(text);
    compactPool();
    if (announce())
        Q_EMIT itemsChanged(index, index);
}

QString ItemList::tag(int index) const
{
    return valid(index) ? m_items[size_t(index)].tag.toString() : QString();
}

bool ItemList::tagContains(int index, QStringView needle) const
{
    return valid(index) && m_items[size_t(index)].tag.contains(needle);
}

void ItemList::setTag(int index, const QString &tag)
{
    if (!valid(index) || m_items[size_t(index)].tag.equals(tag))
        return;
    dropped(m_items[size_t(index)].tag);
    m_items[size_t(index)].tag = CompactText(tag);
    compactPool();
    if (announce())
        Q_EMIT itemsChanged(index, index);
}

int ItemList::itemNumber(int index) const
{
    return valid(index) ? m_items[size_t(index)].itemNumber : 0;
}

void ItemList::setItemNumber(int index, int number)
{
    if (!valid(index) || m_items[size_t(index)].itemNumber == number)
        return;
    m_items[size_t(index)].itemNumber = number;
    if (announce())
        Q_EMIT itemsChanged(index, index);
}

int ItemList::picture(int index) const
{
    return valid(index) ? m_items[size_t(index)].picture : -1;
}

void ItemList::setPicture(int index, int pictureId)
{
    if (!valid(index) || m_items[size_t(index)].picture == pictureId)
        return;
    m_items[size_t(index)].picture = pictureId;
    if (announce())
        Q_EMIT itemsChanged(index, index);
}

int ItemList::insertItem(
    int position, const QString &text, const QString &tag, int itemNumber, int picture)
{
    if (position < 0 || position > count())
        position = count();
    const bool announced = announce();
    if (announced)
        Q_EMIT itemsAboutToBeInserted(position, position);
    m_items.insert(m_items.begin() + position,
        Item { CompactText(text, m_pool), CompactText(tag, m_pool), itemNumber, picture, false });
    // The current index is right before anyone hears of the change; the signal follows.
    const int previous = m_current;
    if (m_current >= position)
        ++m_current;
    if (announced)
        Q_EMIT itemsInserted(position, position);
    if (m_current != previous && announced)
        Q_EMIT currentIndexChanged(m_current);
    return position;
}

int ItemList::appendItem(const QString &text)
{
    return insertItem(count(), text);
}

void ItemList::removeItem(int index)
{
    if (!valid(index))
        return;
    const bool announced = announce();
    if (announced)
        Q_EMIT itemsAboutToBeRemoved(index, index);
    if (m_items[size_t(index)].selected)
        --m_selectedCount;
    dropped(m_items[size_t(index)].text);
    dropped(m_items[size_t(index)].tag);
    m_items.erase(m_items.begin() + index);
    compactPool();
    const int previous = m_current;
    if (m_current == index)
        m_current = -1;
    else if (m_current > index)
        --m_current;
    if (announced)
        Q_EMIT itemsRemoved(index, index);
    if (m_current != previous && announced)
        Q_EMIT currentIndexChanged(m_current);
}

void ItemList::compactPool()
{
    // Worth a pass over the list only when the dropped texts outweigh those in use, so a
    // list that takes items in and out for ever (a queue) holds at most about twice its
    // texts, and each byte dropped costs at most one byte moved.
    constexpr qsizetype kSmallestWorthIt = 1 << 20;
    if (m_poolDropped < kSmallestWorthIt || 2 * m_poolDropped < m_pool.bytesUsed())
        return;
    CompactText::Pool fresh;
    for (Item &item : m_items) {
        item.text.rehome(fresh);
        item.tag.rehome(fresh);
    }
    m_pool = std::move(fresh);
    m_poolDropped = 0;
}

void ItemList::clear()
{
    replaceItems({}, {});
}

void ItemList::clearKeepingMemory()
{
    const bool announced = beginReset();
    m_items.clear(); // destroys the items, keeps the vector's block
    m_pool.reset();  // and the texts' chunks
    m_poolDropped = 0;
    m_selectedCount = 0;
    endReset(announced);
}

bool ItemList::beginReset()
{
    const bool announced = announce();
    if (announced)
        Q_EMIT aboutToBeReset();
    return announced;
}

void ItemList::endReset(bool announced)
{
    const bool currentMoved = m_current != -1;
    m_current = -1;
    if (announced) {
        Q_EMIT listReset();
        if (currentMoved)
            Q_EMIT currentIndexChanged(-1);
    }
}

void ItemList::replaceItems(std::vector<Item> &&items, CompactText::Pool &&pool)
{
    const bool announced = beginReset();
    // Swapping (not clearing) hands the old block back, so a cleared list of a million
    // items does not keep their memory. The old items go before their pool does.
    std::vector<Item>(std::move(items)).swap(m_items);
    m_pool = std::move(pool);
    m_poolDropped = 0;
    m_selectedCount = int(std::count_if(
        m_items.begin(), m_items.end(), [](const Item &item) { return item.selected; }));
    endReset(announced);
}

int ItemList::findItem(const QString &text, int mode, int start) const
{
    start = std::max(start, 0);
    const auto last = m_items.size();
    const CompactText::Needle needle(text);
    switch (mode) {
    case TextEquals:
        for (size_t i = size_t(start); i < last; ++i)
            if (m_items[i].text.equals(needle))
                return int(i);
        return -1;
    case TagEquals:
        for (size_t i = size_t(start); i < last; ++i)
            if (m_items[i].tag.equals(needle))
                return int(i);
        return -1;
    case TextContains:
        for (size_t i = size_t(start); i < last; ++i)
            if (m_items[i].text.contains(needle))
                return int(i);
        return -1;
    case TagContains:
        for (size_t i = size_t(start); i < last; ++i)
            if (m_items[i].tag.contains(needle))
                return int(i);
        return -1;
    default:
        return -1;
    }
}

void ItemList::setCurrentIndex(int index)
{
    if (index < -1 || index >= count() || index == m_current)
        return;
    m_current = index;
    if (announce())
        Q_EMIT currentIndexChanged(index);
}

bool ItemList::isSelected(int index) const
{
    return valid(index) && m_items[size_t(index)].selected;
}

void ItemList::setSelected(int index, bool selected)
{
    if (valid(index))
        setRangeSelected(index, index, selected);
}

void ItemList::setRangeSelected(int first, int last, bool selected)
{
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    int firstChanged = -1;
    int lastChanged = -1;
    for (int i = first; i <= last; ++i) {
        Item &item = m_items[size_t(i)];
        if (item.selected == selected)
            continue;
        item.selected = selected;
        m_selectedCount += selected ? 1 : -1;
        if (firstChanged < 0)
            firstChanged = i;
        lastChanged = i;
    }
    if (firstChanged >= 0 && announce())
        Q_EMIT selectionChanged(firstChanged, lastChanged);
}

void ItemList::selectAll()
{
    setRangeSelected(0, count() - 1, true);
}

void ItemList::deselectAll()
{
    setRangeSelected(0, count() - 1, false);
}

void ItemList::setRedraw(bool on)
{
    if (on == m_redraw)
        return;
    m_redraw = on;
    if (on && m_resetOwed) {
        m_resetOwed = false;
        Q_EMIT aboutToBeReset();
        Q_EMIT listReset();
    }
    Q_EMIT redrawChanged(on);
}

bool ItemList::saveToFile(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    buffer.reserve(kFlushSize + 4096);
    buffer.append(kMagic, sizeof kMagic);
    char version[2];
    qToLittleEndian<quint16>(kVersion, version);
    buffer.append(version, sizeof version);
    appendU32(buffer, quint32(m_items.size()));
    for (const Item &item : m_items) {
        if (!appendText(buffer, item.text) || !appendText(buffer, item.tag))
            return false;
        appendU32(buffer, quint32(item.itemNumber));
        appendU32(buffer, quint32(item.picture));
        if (buffer.size() >= kFlushSize) {
            if (file.write(buffer) != buffer.size())
                return false;
            buffer.resize(0); // keeps the block for the next round
        }
    }
    if (file.write(buffer) != buffer.size())
        return false;
    return file.commit();
}

bool ItemList::readItems(const uchar *data, qint64 size, std::vector<Item> &items,
                         CompactText::Pool &pool)
{
    Reader in(data, size);
    quint16 version = 0;
    quint32 stored = 0;
    if (!in.bytes(kMagic, sizeof kMagic) || !in.u16(version) || version != kVersion
        || !in.u32(stored))
        return false;
    // The count comes from the file, so it may be garbage: reserve no more than the bytes
    // left could possibly hold.
    const qint64 expected
        = std::min<qint64>({ qint64(stored), in.remaining() / kSmallestItem, qint64(INT_MAX) });
    items.reserve(size_t(expected));
    for (quint32 i = 0; i < stored; ++i) {
        Item item;
        if (!in.text(item.text, pool) || !in.text(item.tag, pool) || !in.i32(item.itemNumber)
            || !in.i32(item.picture) || items.size() >= size_t(INT_MAX))
            return false;
        items.push_back(std::move(item));
    }
    return in.remaining() == 0;
}

bool ItemList::loadFromFile(const QString &path)
{
    std::vector<Item> items;
    CompactText::Pool pool;
    bool intact = false;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        // Mapping spares a copy of a file that may hold a million items; reading is the
        // fallback for files that cannot be mapped.
        if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
            intact = readItems(mapped, size, items, pool);
            file.unmap(mapped);
        } else {
            const QByteArray all = file.readAll();
            intact = readItems(
                reinterpret_cast<const uchar *>(all.constData()), all.size(), items, pool);
        }
    }
    replaceItems(std::move(items), std::move(pool));
    return intact;
}
