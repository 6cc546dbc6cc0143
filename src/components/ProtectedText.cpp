#include "components/ProtectedText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#include <array>

namespace {

constexpr QLatin1StringView kMarker("sbox1:");

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The key lives only as long as one call and is wiped when it goes.
struct SecretKey
{
    std::array<unsigned char, crypto_secretbox_KEYBYTES> bytes {};
    SecretKey() = default;
    SecretKey(const SecretKey &) = delete;
    SecretKey &operator=(const SecretKey &) = delete;
    ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

void wipe(QByteArray &buffer)
{
    if (!buffer.isEmpty())
        sodium_memzero(buffer.data(), static_cast<size_t>(buffer.size()));
}

bool loadKey(const QString &path, SecretKey &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.read(static_cast<qint64>(key.bytes.size()) + 1);
    const bool ok = data.size() == static_cast<qsizetype>(key.bytes.size());
    if (ok)
        std::copy(data.cbegin(), data.cend(), key.bytes.begin());
    wipe(data);
    return ok;
}

// The file is made owner-only before any key byte is written: an empty 0600 file first
// when there is none, so that QSaveFile, which copies the permissions of the file it
// replaces, writes the key into a 0600 temporary file and renames it into place.
bool createKey(const QString &path, SecretKey &key)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return false;
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    if (!info.exists()) {
        QFile placeholder(path);
        if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            return false;
    }
    if (!QFile::setPermissions(path, kOwnerOnly))
        return false;

    crypto_secretbox_keygen(key.bytes.data());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(key.bytes.size());
    if (file.write(reinterpret_cast<const char *>(key.bytes.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

ProtectedText::ProtectedText(QString keyFile)
    : m_keyFile(std::move(keyFile))
{
}

bool ProtectedText::isProtected(const QString &stored)
{
    return stored.startsWith(kMarker);
}

std::optional<QString> ProtectedText::protect(const QString &clearText) const
{
    if (clearText.isEmpty())
        return QString();
    if (!sodiumReady())
        return std::nullopt;

    // A missing key file is made; one of the wrong size can open nothing any more, so
    // it is replaced. A key file that exists but cannot be read right now is left alone:
    // replacing it would make every secret stored with it unreadable for good.
    SecretKey key;
    if (!loadKey(m_keyFile, key)) {
        const QFileInfo info(m_keyFile);
        if (info.exists() && info.size() == static_cast<qint64>(key.bytes.size()))
            return std::nullopt;
        if (!createKey(m_keyFile, key))
            return std::nullopt;
    }

    QByteArray message = clearText.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(),
        Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(message.constData()),
        static_cast<unsigned long long>(message.size()), nonce, key.bytes.data());
    wipe(message);
    return QString(kMarker) + QString::fromLatin1(box.toBase64());
}

QString ProtectedText::reveal(const QString &stored) const
{
    if (!isProtected(stored))
        return stored;
    if (!sodiumReady())
        return QString();

    const auto decoded = QByteArray::fromBase64Encoding(
        stored.mid(kMarker.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    const QByteArray &box = *decoded;
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (box.size() < overhead)
        return QString();

    SecretKey key;
    if (!loadKey(m_keyFile, key))
        return QString();

    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const auto *cipher = nonce + crypto_secretbox_NONCEBYTES;
    QByteArray message(box.size() - overhead, Qt::Uninitialized);
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
        cipher, static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES), nonce,
        key.bytes.data());
    QString clearText = opened == 0 ? QString::fromUtf8(message) : QString();
    wipe(message);
    return clearText;
}
