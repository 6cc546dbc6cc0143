#pragma once

#include "components/ProtectedText.h"

#include <QAnyStringView>
#include <QString>

// The per-user store of named text values, section "Settings" of an ini file handled by
// QSettings. Keys are taken exactly as given (case and blanks kept); values go in and
// come back as the same text. Every write is flushed at once, and QSettings replaces
// the file atomically (a temporary file renamed over it, see
// QSettings::isAtomicSyncRequired), so a crash never leaves half a file.
// Nothing is ever removed from the store.
class SettingsStore
{
public:
    SettingsStore(QString settingsFile, QString keyFile);

    // The stored text, or `defaultText` when the key is absent or its value is not text.
    QString read(QAnyStringView key, const QString &defaultText = QString()) const;

    // False when the file could not be written; the old value then stays.
    bool write(QAnyStringView key, const QString &text);

    // The secret stored under `key`: protected values are opened, clear text from an
    // older version comes back as it is, a value that cannot be opened reads as empty.
    QString readProtected(QAnyStringView key) const;

    // Stores `clearText` protected. False (and nothing written) when it could not be
    // protected or stored.
    bool writeProtected(QAnyStringView key, const QString &clearText);

    QString settingsFile() const { return m_settingsFile; }

private:
    QString m_settingsFile;
    ProtectedText m_protector;
};
