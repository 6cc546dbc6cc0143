#include "websearch/EngineList.h"

#include "components/Prompts.h"
#include "components/Utf8Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Splits off the field before the next separator. Without a separator the whole rest is
// the field, so a short line gives its fields and leaves the missing ones empty.
QByteArrayView takeField(QByteArrayView &rest)
{
    const qsizetype at = rest.indexOf(EngineList::kSeparator);
    const QByteArrayView field = at < 0 ? rest : rest.first(at);
    rest = at < 0 ? QByteArrayView() : rest.sliced(at + 1);
    return field;
}

qint32 readNumber(QByteArrayView field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QString EngineList::missingFileMessage()
{
    return QStringLiteral("ERROR: Missing HWENGINES.LST file or all engines have been deleted, "
                          "file searches will not be available.");
}

bool EngineList::isMakerEngine(const QString &name)
{
    return name.contains(u"Norvale Technologies");
}

EngineRecord EngineList::parseLine(QByteArrayView line)
{
    QByteArrayView rest = line;
    const QByteArrayView name = takeField(rest);
    const QByteArrayView address = takeField(rest);
    EngineRecord record;
    record.UseExplorer = readNumber(takeField(rest));
    // Only the first character counts, so "10" selects.
    if (!rest.isEmpty() && rest.front() >= '0' && rest.front() <= '9')
        record.Selected = rest.front() - '0';

    // The whole line is UTF-8 or, from an old single-byte file, Latin-1; never a mix.
    std::optional<QString> utf8Name = Utf8Text::decode(name);
    std::optional<QString> utf8Address = Utf8Text::decode(address);
    if (utf8Name && utf8Address) {
        record.Name = std::move(*utf8Name);
        record.Address = std::move(*utf8Address);
    } else {
        record.Name = QString::fromLatin1(name);
        record.Address = QString::fromLatin1(address);
    }
    return record;
}

QByteArray EngineList::formatLine(const EngineRecord &record)
{
    QByteArray line;
    for (const QByteArray &field : { record.Name.toUtf8(), record.Address.toUtf8(),
             QByteArray::number(record.UseExplorer), QByteArray::number(record.Selected) })
        line.append(field).append(kSeparator);
    return line.append("\r\n");
}

bool EngineList::installDefault(const QString &installFolder)
{
    const QString target = QDir(installFolder).filePath(fileName());
    if (!QFileInfo::exists(target)) {
        QFile source(defaultFile());
        if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(installFolder))
            return false;
        // Written afresh rather than copied: a copy would keep the resource's read-only mode.
        QSaveFile copy(target);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) != source.size()
            || !copy.commit())
            return false;
    }
    const QFileInfo info(target);
    return info.isFile() && info.isReadable();
}

EngineList::EngineList(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
}

EngineList::~EngineList() = default;

void EngineList::setRecord(int i, const EngineRecord &record)
{
    if (i >= 0 && i < kRows)
        m_table[i] = record;
}

void EngineList::append(const EngineRecord &record)
{
    m_table[m_list.count()] = record;
    m_list.insertItem(m_list.count(), record.Name, record.Address, record.Selected,
        record.Selected != 0 ? kCheckedPicture : kUncheckedPicture);
}

void EngineList::LoadEngines(Prompts &prompts)
{
    if (m_list.count() > 0)
        return;
    if (QFileInfo::exists(m_filePath)) {
        m_table = {};
        QFile file(m_filePath);
        if (file.open(QIODevice::ReadOnly)) {
            // Lines past the table's last row are ignored, so reading stops there.
            while (m_list.count() < kRows && !file.atEnd()) {
                QByteArray line = file.readLine();
                if (line.isEmpty())
                    break; // read error
                if (line.endsWith('\n'))
                    line.chop(1);
                if (line.endsWith('\r'))
                    line.chop(1);
                // A blank line holds no engine; skipping it keeps the file's usual final
                // CR LF and hand-made gaps from turning into empty rows.
                if (!line.isEmpty())
                    append(parseLine(line));
            }
        }
        m_caption = QStringLiteral("             Search Engines (%1)").arg(m_list.count());
    }
    if (m_list.count() == 0)
        prompts.message(missingFileMessage(), Prompts::Icon::Critical);
}

bool EngineList::SaveEngines() const
{
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const EngineRecord &record : m_table) {
        if (!record.Address.isEmpty())
            bytes.append(formatLine(record));
    }
    return file.write(bytes) == bytes.size() && file.commit();
}

void EngineList::StoreEngine(int i, bool useExplorerChecked)
{
    if (i < 0 || i >= kRows || i >= m_list.count())
        return;
    EngineRecord &record = m_table[i];
    record.Name = m_list.text(i);
    record.Address = m_list.tag(i);
    record.Selected = m_list.itemNumber(i);
    record.UseExplorer = useExplorerChecked ? 1 : 0;
}

EngineList::Change EngineList::deleteEngine(int position)
{
    if (position < 0 || position >= m_list.count() || isMakerEngine(m_list.text(position)))
        return Change::Refused;
    for (int k = position; k < kRows - 1; ++k)
        m_table[k] = std::move(m_table[k + 1]);
    m_table[kRows - 1] = {};
    m_list.removeItem(position);
    return SaveEngines() ? Change::Saved : Change::NotSaved;
}

bool EngineList::clearSelection()
{
    for (EngineRecord &record : m_table)
        record.Selected = 0;
    for (int i = 0; i < m_list.count(); ++i) {
        m_list.setItemNumber(i, 0);
        m_list.setPicture(i, kUncheckedPicture);
    }
    return SaveEngines();
}

int EngineList::useExplorerFor(const QString &pageAddress) const
{
    // "http://" is seven characters, so the first "/" from the 8th on ends the host. In
    // "https://" the 8th character is the scheme's second "/"; the search starts after it.
    qsizetype hostStart = 7;
    const qsizetype scheme = pageAddress.indexOf(u"://");
    if (scheme >= 0 && !pageAddress.first(scheme).contains(u'/'))
        hostStart = std::max(hostStart, scheme + 3);
    const qsizetype slash = pageAddress.indexOf(u'/', hostStart);
    const QString site = slash < 0 ? QString() : pageAddress.left(slash + 1);
    const int rows = std::min(m_list.count(), kRows);
    for (int i = 0; i < rows; ++i) {
        const QString &address = m_table[i].Address;
        if (!address.isEmpty() && address.contains(site))
            return m_table[i].UseExplorer;
    }
    return 0;
}

QList<int> EngineList::selectedPositions() const
{
    QList<int> positions;
    for (int i = 0; i < m_list.count(); ++i) {
        if (m_list.itemNumber(i) == 1)
            positions << i;
    }
    return positions;
}
