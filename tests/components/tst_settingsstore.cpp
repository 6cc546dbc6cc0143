/*
 * Tests SettingsStore, which keeps text settings in an ini file under a Settings group that
 * QSettings can read, with a key file path passed alongside. init gives each test a fresh folder
 * holding both paths. Most cases write through one instance and read through a second, or read the
 * file directly, so they prove what reached disk. The cases cover text that QSettings would
 * otherwise reinterpret, key spelling and case, defaults for absent keys, hand-edited and garbage
 * files, and writes that cannot reach disk, which must fail without changing later reads.
 * Unwritable locks a file and its folder for one test and undoes the lock when it is destroyed.
 */
#include "components/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class tst_SettingsStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void textComesBackUnchanged_data();
    void textComesBackUnchanged();
    void keyIsKeptAsSpelt_data();
    void keyIsKeptAsSpelt();
    void absentKeyReadsDefault();
    void valuesLiveInSectionSettings();
    void writeReachesTheFileAtOnce();
    void handEditedListReadsAsText();
    void garbageFileReadsDefaultsAndTakesWrites();
    void writeThatCannotReachDiskIsSkipped();
    void failedWriteLeavesTheOldValue();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    QString m_keyFile;
};

void tst_SettingsStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The settings file does not exist until the first successful write.
    m_file = m_dir->filePath(QStringLiteral("Haulwave!.conf"));
    m_keyFile = m_dir->filePath(QStringLiteral("Haulwave!.key"));
}

void tst_SettingsStore::textComesBackUnchanged_data()
{
    QTest::addColumn<QString>("text");

    // A NUL in the middle checks that the value is not cut at the first zero character.
    QString withNul = QStringLiteral("before");
    withNul.append(QChar(u'\0'));
    withNul.append(QStringLiteral("after"));

    QTest::newRow("plain") << QStringLiteral("news.example.net");
    QTest::newRow("comma") << QStringLiteral("a,b");
    QTest::newRow("commas with blanks") << QStringLiteral("Smith, John , Jr");
    QTest::newRow("leading at sign") << QStringLiteral("@home");
    // Text that QSettings itself would parse as a stored variant, or as an invalid value, must
    // come back as plain text.
    QTest::newRow("looks like a QSettings variant") << QStringLiteral("@Variant(abc)");
    QTest::newRow("looks like QSettings invalid") << QStringLiteral("@Invalid()");
    QTest::newRow("double quotes") << QStringLiteral("say \"hi\"");
    QTest::newRow("single quote") << QStringLiteral("it's");
    // Backslashes, line breaks and tabs all take escapes in the ini format.
    QTest::newRow("backslashes of a Windows path")
        << QStringLiteral("C:\\Program Files\\Haulwave\\");
    QTest::newRow("line feed") << QStringLiteral("line1\nline2");
    QTest::newRow("carriage return line feed") << QStringLiteral("line1\r\nline2\r\n");
    QTest::newRow("tab") << QStringLiteral("a\tb");
    QTest::newRow("accented and CJK") << QStringLiteral("Grüße 日本語");
    QTest::newRow("outside the BMP") << QStringLiteral("music 🎵");
    QTest::newRow("leading and trailing blanks") << QStringLiteral("  padded  ");
    // Semicolon, hash, equals and brackets mark comments, assignments and sections in ini syntax,
    // and must not be read back as such.
    QTest::newRow("semicolon and hash like ini comments") << QStringLiteral(";not # a comment");
    QTest::newRow("equals sign") << QStringLiteral("a=b");
    QTest::newRow("brackets like a section") << QStringLiteral("[Settings]");
    QTest::newRow("percent escapes") << QStringLiteral("%20%41");
    // An empty string written must read as empty, not as the default, so an empty value stays
    // distinct from an absent key.
    QTest::newRow("empty") << QString();
    QTest::newRow("NUL inside") << withNul;
    QTest::newRow("file type with star") << QStringLiteral("*Audio Files");
    // Text that looks like a boolean must stay text.
    QTest::newRow("boolean text") << QStringLiteral("True");
}

void tst_SettingsStore::textComesBackUnchanged()
{
    QFETCH(QString, text);
    SettingsStore writer(m_file, m_keyFile);
    QVERIFY(writer.write("Email", text));

    // A second instance reads from the file, so each row proves the on-disk form round-trips.
    const SettingsStore reader(m_file, m_keyFile);
    QCOMPARE(reader.read("Email", QStringLiteral("default")), text);
}

void tst_SettingsStore::keyIsKeptAsSpelt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("otherSpelling");

    // Each row pairs a key with a spelling that differs only in blanks or case, and that spelling
    // must read as absent, so keys are neither stripped of blanks nor case-folded.
    QTest::newRow("blank inside") << QStringLiteral("NVT Only") << QStringLiteral("NVTOnly");
    QTest::newRow("blank inside, other case")
        << QStringLiteral("NVT Only") << QStringLiteral("nvt only");
    QTest::newRow("underscore and capitals")
        << QStringLiteral("NNTP_UID") << QStringLiteral("nntp_uid");
    QTest::newRow("lower-case prefix") << QStringLiteral("chkMP3") << QStringLiteral("CHKMP3");
    QTest::newRow("capitalised word") << QStringLiteral("Top") << QStringLiteral("top");
}

void tst_SettingsStore::keyIsKeptAsSpelt()
{
    QFETCH(QString, key);
    QFETCH(QString, otherSpelling);
    SettingsStore store(m_file, m_keyFile);
    QVERIFY(store.write(key, QStringLiteral("stored")));

    QCOMPARE(store.read(key, QStringLiteral("absent")), QStringLiteral("stored"));
    QCOMPARE(store.read(otherSpelling, QStringLiteral("absent")), QStringLiteral("absent"));

    // Another reader of the same ini file sees the key exactly as spelt.
    QSettings direct(m_file, QSettings::IniFormat);
    // childKeys must list exactly the one key, spelt as written, inside the Settings group.
    direct.beginGroup(QStringLiteral("Settings"));
    QCOMPARE(direct.childKeys(), QStringList { key });
}

void tst_SettingsStore::absentKeyReadsDefault()
{
    SettingsStore store(m_file, m_keyFile);
    // Reading an absent key must not create the file.
    QCOMPARE(store.read("Version", QStringLiteral("0")), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(m_file));

    QVERIFY(store.write("Version", QStringLiteral("3.1")));
    QCOMPARE(store.read("ProxyHost", QStringLiteral("none")), QStringLiteral("none"));
    // With no default given, an absent key reads as an empty string.
    QCOMPARE(store.read("ProxyHost"), QString());
}

void tst_SettingsStore::valuesLiveInSectionSettings()
{
    SettingsStore store(m_file, m_keyFile);
    QVERIFY(store.write("ProxyHost", QStringLiteral("proxy.local")));

    QSettings direct(m_file, QSettings::IniFormat);
    // Settings is the only group in the file.
    QCOMPARE(direct.childGroups(), QStringList { QStringLiteral("Settings") });
    QCOMPARE(direct.value(QStringLiteral("Settings/ProxyHost")).toString(),
        QStringLiteral("proxy.local"));
}

void tst_SettingsStore::writeReachesTheFileAtOnce()
{
    SettingsStore store(m_file, m_keyFile);
    QVERIFY(store.write("Version", QStringLiteral("3.1")));

    // Read the bytes, not through QSettings, which shares what it parsed in this process.
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw line Version=3.1 shows the value was stored unquoted and was already on disk when
    // write returned.
    QVERIFY(file.readAll().contains("Version=3.1"));
}

void tst_SettingsStore::handEditedListReadsAsText()
{
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Unquoted comma-separated text, which QSettings alone would return as a string list; the
    // store must hand back the text exactly as written.
    file.write("[Settings]\nEmail=john, mary\nOther=x\n");
    file.close();

    const SettingsStore store(m_file, m_keyFile);
    QCOMPARE(store.read("Email"), QStringLiteral("john, mary"));
    QCOMPARE(store.read("Other"), QStringLiteral("x"));
}

void tst_SettingsStore::garbageFileReadsDefaultsAndTakesWrites()
{
    // Every byte value, a cut-off section header and stray separators.
    QByteArray garbage("[Settin\x01\x02=\n[\n=\\\n\"@Variant(\\0\\x7f\n");
    // Four rounds of 256 bytes. Because 37 is odd, byte*37 runs through all 256 values modulo 256,
    // so each round holds every byte value once, shifted by the round number.
    for (int round = 0; round < 4; ++round)
        for (int byte = 255; byte >= 0; --byte)
            garbage.append(static_cast<char>((byte * 37 + round) & 0xff));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    SettingsStore store(m_file, m_keyFile);
    // No usable key is found in the garbage, so both reads fall back to their defaults, including
    // the key with a blank.
    QCOMPARE(store.read("Version", QStringLiteral("0")), QStringLiteral("0"));
    QCOMPARE(store.read("NVT Only", QStringLiteral("0")), QStringLiteral("0"));

    // A write over the garbage still succeeds, and a second instance reads it back.
    QVERIFY(store.write("Version", QStringLiteral("3.1")));
    const SettingsStore reader(m_file, m_keyFile);
    QCOMPARE(reader.read("Version", QStringLiteral("0")), QStringLiteral("3.1"));
}

void tst_SettingsStore::writeThatCannotReachDiskIsSkipped()
{
    // The settings folder is taken by a plain file, so the store can never be created.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    // An empty plain file called blocker stands where the settings folder would be.
    QFile block(blocker);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();

    SettingsStore store(blocker + QStringLiteral("/Haulwave!.conf"), m_keyFile);
    // write reports the failure, and the failed value is not served from memory either, so the
    // read gives the default.
    QVERIFY(!store.write("Conn", QStringLiteral("3")));
    QCOMPARE(store.read("Conn", QStringLiteral("10")), QStringLiteral("10"));
}

namespace {

// Makes a file impossible to replace, also for root (who ignores mode bits): the
// immutable attribute on the file and its folder. Undone when it goes.
class Unwritable
{
public:
    // Drops every write bit, leaving folders with owner read and search and files with owner read
    // only. When running as root, where mode bits do not stop writes, it also sets the immutable
    // attribute with chattr. The test afterwards probes whether the lock actually holds.
    explicit Unwritable(QStringList paths)
        : m_paths(std::move(paths))
    {
        for (const QString &path : std::as_const(m_paths)) {
            QFile::setPermissions(path,
                QFileInfo(path).isDir() ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                        : QFileDevice::ReadOwner);
            if (geteuid() == 0)
                QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), path });
        }
    }
    // Clears the immutable attribute first, because an immutable file's mode cannot be changed,
    // then gives back owner read, write and execute so QTemporaryDir can delete everything.
    ~Unwritable()
    {
        for (const QString &path : std::as_const(m_paths)) {
            if (geteuid() == 0)
                QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), path });
            QFile::setPermissions(
                path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    // Not copyable, so each lock is undone exactly once.
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

private:
    QStringList m_paths;
};

} // namespace

void tst_SettingsStore::failedWriteLeavesTheOldValue()
{
    // A subfolder of its own, so the lock touches nothing else in the temporary folder.
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Haulwave!.conf");
    {
        // The first store lives in its own scope and is gone before the lock is set.
        SettingsStore store(file, m_keyFile);
        QVERIFY(store.write("TFT", QStringLiteral("MP3")));
    }
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytesBefore = original.readAll();
    original.close();

    {
        // The folder is locked as well, so the file cannot be replaced by writing a new file
        // beside it and renaming.
        const Unwritable lock({ file, folder });
        QFile probe(file);
        // If the probe can still append, the lock has no effect on this system, and the test is
        // skipped rather than failed.
        if (probe.open(QIODevice::WriteOnly | QIODevice::Append))
            QSKIP("this file system lets the test user write a locked file");

        SettingsStore store(file, m_keyFile);
        QVERIFY(!store.write("TFT", QStringLiteral("*Video Files")));
        // The failed write leaves the earlier value in place, and a key written only during the
        // lock reads as absent.
        QCOMPARE(store.read("TFT"), QStringLiteral("MP3"));
        QVERIFY(!store.write("NVT Only", QStringLiteral("1")));
        QCOMPARE(store.read("NVT Only", QStringLiteral("absent")), QStringLiteral("absent"));
    }

    QVERIFY(original.open(QIODevice::ReadOnly));
    // The file is byte-for-byte what it was before the lock.
    QCOMPARE(original.readAll(), bytesBefore);
    original.close();

    // Once the file can be written again, the values that failed do not come back
    // with the next write.
    SettingsStore store(file, m_keyFile);
    QVERIFY(store.write("Email", QStringLiteral("me@example.net")));
    // A new instance reads only what is on disk.
    const SettingsStore reader(file, m_keyFile);
    QCOMPARE(reader.read("TFT"), QStringLiteral("MP3"));
    QCOMPARE(reader.read("NVT Only", QStringLiteral("absent")), QStringLiteral("absent"));
    QCOMPARE(reader.read("Email"), QStringLiteral("me@example.net"));
}

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
