/*
 * Tests ProtectedText, which turns clear text into a stored value beginning with sbox1: and back
 * again, keeping its key in a file whose path is given to the constructor. init points every test
 * function at a key path two folders deep inside a fresh temporary folder, so the first protect
 * must create those folders too. The cases cover round trips through a second instance that shares
 * only the key file, the key file's mode and lifetime, unprefixed values that read as they are,
 * and damage to the key or the value, which must read as empty and leave the disk unchanged. The
 * helpers in the anonymous namespace touch files directly, so the checks never go through the
 * class under test.
 */
#include "components/ProtectedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns an empty array when the file is missing or unreadable, so callers that must tell a
// deleted file from an empty one also check existence.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the whole array was written; a short write counts as a failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// Returns the permission bits, including setuid, setgid and sticky through the 07777 mask, or -1
// when stat fails, so a mode like 0600 compares exactly.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

class tst_ProtectedText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void roundTrip_data();
    void roundTrip();
    void emptyTextNeedsNoKey();
    void keyFileIsOwnerOnlyWhateverTheUmask();
    void keyIsMadeOnceAndKept();
    void clearTextFromOlderVersionReadsAsIs();
    void unopenableValueReadsEmpty_data();
    void unopenableValueReadsEmpty();
    void damagedKeyFileIsReplacedWhenProtecting();
    void keyThatCannotBeStoredProtectsNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_keyFile;
};

void tst_ProtectedText::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Neither folder on this path exists yet.
    m_keyFile = m_dir->filePath(QStringLiteral("config/Haulwave!/Haulwave!.key"));
}

void tst_ProtectedText::roundTrip_data()
{
    QTest::addColumn<QString>("clearText");

    QTest::newRow("simple password") << QStringLiteral("hunter2");
    // The non-ASCII rows check that the text is turned into bytes and decoded back without loss.
    QTest::newRow("non-ASCII") << QStringLiteral("pässwörd-日本");
    QTest::newRow("quotes, commas and backslashes") << QStringLiteral("a\"b,c\\d@e");
    QTest::newRow("single non-ASCII character") << QStringLiteral("é");
    QTest::newRow("long") << QString(1000, QLatin1Char('k'));
}

void tst_ProtectedText::roundTrip()
{
    QFETCH(QString, clearText);
    // The reader is a separate instance with the same key path, so the round trip can rely only on
    // what reached disk.
    const ProtectedText writer(m_keyFile);
    const std::optional<QString> stored = writer.protect(clearText);
    QVERIFY(stored);
    QVERIFY(stored->startsWith(QStringLiteral("sbox1:")));
    QVERIFY(ProtectedText::isProtected(*stored));
    // The clear text must not show up anywhere in the stored value.
    QVERIFY(!stored->contains(clearText));

    const ProtectedText reader(m_keyFile);
    QCOMPARE(reader.reveal(*stored), clearText);
}

void tst_ProtectedText::emptyTextNeedsNoKey()
{
    const ProtectedText protector(m_keyFile);
    // Empty text is expected to give an empty stored value without creating a key file, and
    // revealing empty text gives empty text.
    const std::optional<QString> stored = protector.protect(QString());
    QVERIFY(stored);
    QCOMPARE(*stored, QString());
    QVERIFY(!QFileInfo::exists(m_keyFile));
    QCOMPARE(protector.reveal(QString()), QString());
}

void tst_ProtectedText::keyFileIsOwnerOnlyWhateverTheUmask()
{
    // With no umask at all a file created without an explicit mode would be 0666.
    const mode_t previous = ::umask(0);
    // The protector is built and used while the umask is zero, so the key file's mode can only
    // come from the code under test.
    const ProtectedText protector(m_keyFile);
    const std::optional<QString> stored = protector.protect(QStringLiteral("secret"));
    ::umask(previous);

    QVERIFY(stored);
    // 0600 is owner read and write only, and 32 is the key length in bytes.
    QCOMPARE(modeOf(m_keyFile), 0600);
    QCOMPARE(QFileInfo(m_keyFile).size(), 32);
    // Nothing else was left beside the key (no temporary copy).
    QCOMPARE(QDir(QFileInfo(m_keyFile).absolutePath()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("Haulwave!.key") });
}

void tst_ProtectedText::keyIsMadeOnceAndKept()
{
    const ProtectedText protector(m_keyFile);
    const std::optional<QString> first = protector.protect(QStringLiteral("same"));
    QVERIFY(first);
    // Snapshot of the key after the first protect; the second protect must reuse it rather than
    // make a new key.
    const QByteArray key = fileBytes(m_keyFile);
    const std::optional<QString> second = protector.protect(QStringLiteral("same"));
    QVERIFY(second);

    QCOMPARE(fileBytes(m_keyFile), key);
    QVERIFY2(*first != *second, "each value gets its own nonce");
    // Both differing values reveal with the same single key.
    QCOMPARE(protector.reveal(*first), QStringLiteral("same"));
    QCOMPARE(protector.reveal(*second), QStringLiteral("same"));
}

void tst_ProtectedText::clearTextFromOlderVersionReadsAsIs()
{
    const ProtectedText protector(m_keyFile);
    // A value without the sbox1: prefix is returned unchanged, and reading it must not create a
    // key file.
    QVERIFY(!ProtectedText::isProtected(QStringLiteral("oldpass")));
    QCOMPARE(protector.reveal(QStringLiteral("oldpass")), QStringLiteral("oldpass"));
    QVERIFY(!QFileInfo::exists(m_keyFile));
}

void tst_ProtectedText::unopenableValueReadsEmpty_data()
{
    // What happens to the key file, and to the stored value, after it was protected.
    QTest::addColumn<QString>("keyFileChange");
    // Each row changes either the key file or the stored value, never both; an empty string in a
    // column means no change.
    QTest::addColumn<QString>("valueChange");

    QTest::newRow("key file deleted") << QStringLiteral("delete") << QString();
    QTest::newRow("key file replaced by another key") << QStringLiteral("other key") << QString();
    // The short and long rows leave 31 and 33 bytes, one off the 32-byte key length in each
    // direction.
    QTest::newRow("key file cut short") << QStringLiteral("short") << QString();
    QTest::newRow("key file too long") << QStringLiteral("long") << QString();
    QTest::newRow("key file empty") << QStringLiteral("empty") << QString();
    // The remaining rows damage only the stored value, and each must still reveal as empty.
    QTest::newRow("one ciphertext character changed") << QString() << QStringLiteral("flip");
    QTest::newRow("value cut in half") << QString() << QStringLiteral("half");
    QTest::newRow("marker only") << QString() << QStringLiteral("marker only");
    QTest::newRow("not base64 after the marker") << QString() << QStringLiteral("not base64");
    QTest::newRow("shorter than nonce and tag") << QString() << QStringLiteral("tiny");
}

void tst_ProtectedText::unopenableValueReadsEmpty()
{
    QFETCH(QString, keyFileChange);
    QFETCH(QString, valueChange);

    const ProtectedText protector(m_keyFile);
    const std::optional<QString> protectedValue = protector.protect(QStringLiteral("secret"));
    QVERIFY(protectedValue);
    // A copy, so the value rows can edit it.
    QString stored = *protectedValue;

    // The "other key" row writes 32 copies of a single byte: a key of the right length that is not
    // the one used to protect.
    if (keyFileChange == QLatin1String("delete"))
        QVERIFY(QFile::remove(m_keyFile));
    else if (keyFileChange == QLatin1String("other key"))
        QVERIFY(writeBytes(m_keyFile, QByteArray(32, '\x5a')));
    else if (keyFileChange == QLatin1String("short"))
        QVERIFY(writeBytes(m_keyFile, fileBytes(m_keyFile).left(31)));
    else if (keyFileChange == QLatin1String("long"))
        QVERIFY(writeBytes(m_keyFile, fileBytes(m_keyFile) + '\n'));
    else if (keyFileChange == QLatin1String("empty"))
        QVERIFY(writeBytes(m_keyFile, QByteArray()));

    if (valueChange == QLatin1String("flip")) {
        // Eight characters from the end is inside the base64 body and before any '=' padding, so
        // the change alters decoded bytes.
        const qsizetype at = stored.size() - 8;
        // Swapping A and B always produces a different but still valid base64 character.
        stored[at] = stored.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    } else if (valueChange == QLatin1String("half")) {
        stored.truncate(stored.size() / 2);
    } else if (valueChange == QLatin1String("marker only")) {
        stored = QStringLiteral("sbox1:");
    } else if (valueChange == QLatin1String("not base64")) {
        stored = QStringLiteral("sbox1:!!not*base64??");
    } else if (valueChange == QLatin1String("tiny")) {
        // Twenty bytes encode as valid base64 but are too few for the nonce and tag the row names.
        stored = QStringLiteral("sbox1:") + QString::fromLatin1(QByteArray(20, '\1').toBase64());
    }

    // Existence and contents are sampled after the change, so the checks below see only what
    // reveal itself does.
    const bool keyExisted = QFileInfo::exists(m_keyFile);
    const QByteArray keyBefore = fileBytes(m_keyFile);
    // A separate instance, so nothing held by protector can help it open the value.
    QCOMPARE(ProtectedText(m_keyFile).reveal(stored), QString());
    // Failing to open a value changes nothing on disk.
    QCOMPARE(QFileInfo::exists(m_keyFile), keyExisted);
    QCOMPARE(fileBytes(m_keyFile), keyBefore);
}

void tst_ProtectedText::damagedKeyFileIsReplacedWhenProtecting()
{
    // Plants a 5-byte key by hand with mode 0644, readable by group and others.
    QVERIFY(QDir().mkpath(QFileInfo(m_keyFile).absolutePath()));
    QVERIFY(writeBytes(m_keyFile, QByteArray("short")));
    QVERIFY(QFile::setPermissions(m_keyFile,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::ReadOther));

    const ProtectedText protector(m_keyFile);
    const std::optional<QString> stored = protector.protect(QStringLiteral("secret"));
    QVERIFY(stored);
    // protect must replace the bad key with a fresh 32-byte one at mode 0600, rather than keep the
    // short key or its looser mode.
    QCOMPARE(QFileInfo(m_keyFile).size(), 32);
    QCOMPARE(modeOf(m_keyFile), 0600);
    QCOMPARE(protector.reveal(*stored), QStringLiteral("secret"));
}

void tst_ProtectedText::keyThatCannotBeStoredProtectsNothing()
{
    // The key's folder is taken by a plain file.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QVERIFY(writeBytes(blocker, QByteArray("x")));
    // The key path runs through a plain file, so its folder cannot be made and protect returns no
    // value instead of protecting without a stored key.
    const ProtectedText protector(blocker + QStringLiteral("/Haulwave!.key"));
    QVERIFY(!protector.protect(QStringLiteral("secret")));

    // A folder where the key file should be is left alone.
    QVERIFY(QDir().mkpath(m_keyFile));
    QVERIFY(!ProtectedText(m_keyFile).protect(QStringLiteral("secret")));
    // The folder must survive; protect fails rather than removing it.
    QVERIFY(QFileInfo(m_keyFile).isDir());
}

QTEST_GUILESS_MAIN(tst_ProtectedText)
#include "tst_protectedtext.moc"
