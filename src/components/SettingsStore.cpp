#include "components/SettingsStore.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace {

constexpr QLatin1StringView kSection("Settings");

} // namespace

SettingsStore::SettingsStore(QString settingsFile, QString keyFile)
    : m_settingsFile(std::move(settingsFile))
    , m_protector(std::move(keyFile))
{
}

// A QSettings per call: its status() keeps the first error it ever met, so a fresh one
// is the only way to learn whether this very write went to disk. QSettings shares the
// parsed file between instances, so this costs a stat of the file, not a parse.
QString SettingsStore::read(QAnyStringView key, const QString &defaultText) const
{
    if (key.isEmpty())
        return defaultText;
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.beginGroup(kSection);
    if (!settings.contains(key))
        return defaultText;
    const QVariant value = settings.value(key);
    // QSettings writes a text with commas in quotes, but a hand-edited "a, b" comes
    // back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    if (!value.canConvert<QString>())
        return defaultText;
    return value.toString();
}

bool SettingsStore::write(QAnyStringView key, const QString &text)
{
    if (key.isEmpty())
        return false;
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.beginGroup(kSection);
    const bool existed = settings.contains(key);
    const QVariant previous = settings.value(key);
    settings.setValue(key, text);
    settings.sync();
    // A FormatError only says the old file held lines QSettings could not parse; the
    // write itself went through.
    if (settings.status() != QSettings::AccessError)
        return true;
    // QSettings keeps a change it could not write in its shared copy of the file, where
    // later reads would see it and the next successful write would store it. Putting
    // the earlier state back keeps the failed value out of both. Removing a key the
    // file never held deletes nothing.
    if (existed)
        settings.setValue(key, previous);
    else
        settings.remove(key);
    return false;
}

QString SettingsStore::readProtected(QAnyStringView key) const
{
    return m_protector.reveal(read(key));
}

bool SettingsStore::writeProtected(QAnyStringView key, const QString &clearText)
{
    const std::optional<QString> stored = m_protector.protect(clearText);
    return stored && write(key, *stored);
}
