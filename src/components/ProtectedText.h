#pragma once

#include <QString>

#include <optional>

// Keeps a secret (the news password) unreadable in the settings file: libsodium's
// secretbox with a random key of this user, kept in a file only the user can read.
// The stored form is "sbox1:" + base64(nonce || ciphertext); anything without that
// marker is clear text written by an older version and is taken as it is.
class ProtectedText
{
public:
    explicit ProtectedText(QString keyFile);

    // The stored form of `clearText`, creating the key file on first use. Empty text
    // stays empty (there is nothing to hide). std::nullopt when no key could be read or
    // made; the caller then leaves the stored value alone rather than write clear text.
    std::optional<QString> protect(const QString &clearText) const;

    // The clear text of a stored value. A protected value that cannot be opened (key
    // file missing, replaced or damaged; value garbled or cut short) reads as empty.
    // Never creates or changes a file.
    QString reveal(const QString &stored) const;

    static bool isProtected(const QString &stored);

    QString keyFile() const { return m_keyFile; }

private:
    QString m_keyFile;
};
