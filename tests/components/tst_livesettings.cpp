/*
 * Tests how the settings layer moves values between an INI-backed SettingsStore and the in-memory
 * LiveSettings. loadSettings parses each key with its own encoding and default. SaveSettings
 * writes the full set and returns the keys it could not write. upgradeSettings seeds defaults
 * unless the stored version is exactly "3.1", and the immediate writers put single keys straight
 * into the store. Each test gets a fresh temporary folder through init, from which AppPaths
 * derives the settings file, key file, install folder and system folder, so no test sees another's
 * files. Several tests read the file with a separate QSettings reader to confirm what reached
 * disk, and the password tests follow the key file behind NNTP_PW through save, load and its
 * absence.
 */
#include "app/AppPaths.h"
#include "app/Settings.h"
#include "components/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The 21 file-type option keys as the setup dialog has always stored them.
const QStringList kFileTypeKeys {
    QStringLiteral("chkMP3"),
    QStringLiteral("chkMP2"),
    QStringLiteral("chkMP4"),
    QStringLiteral("chkVQF"),
    QStringLiteral("chkAAC"),
    QStringLiteral("chkVOC"),
    QStringLiteral("chkMID"),
    QStringLiteral("chkKAR"),
    QStringLiteral("chkWAV"),
    QStringLiteral("chkMOD"),
    QStringLiteral("chkAU"),
    QStringLiteral("chkASX"),
    QStringLiteral("chkRA"),
    QStringLiteral("chkXDM"),
    QStringLiteral("chkQT"),
    QStringLiteral("chkAVI"),
    QStringLiteral("chkVIVO"),
    QStringLiteral("chkSHOCK"),
    QStringLiteral("chkMP"),
    QStringLiteral("chkAIFF"),
    QStringLiteral("chkVDO"),
};

// The live value that belongs to a settings key.
QVariant liveValueOf(const LiveSettings &live, const QString &key)
{
    // Maps each stored key name to the LiveSettings field that holds its loaded value, so
    // data-driven rows can name a key and compare one field. The table is rebuilt on every call,
    // so it always reflects the current field values.
    const QHash<QString, QVariant> values {
        { QStringLiteral("ProxyHost"), live.proxyHost },
        { QStringLiteral("ProxyPort"), live.proxyPort },
        { QStringLiteral("DestDir"), live.destDir },
        { QStringLiteral("Top"), live.top },
        { QStringLiteral("Left"), live.left },
        { QStringLiteral("Width"), live.width },
        { QStringLiteral("Height"), live.height },
        { QStringLiteral("Conn"), live.connections },
        { QStringLiteral("TFT"), live.tft },
        { QStringLiteral("NVT Only"), live.nvtOnly },
        { QStringLiteral("FindAll"), live.findAll },
        { QStringLiteral("Email"), live.email },
        { QStringLiteral("NNTP_Server"), live.nntpServer },
        { QStringLiteral("NNTP_UID"), live.nntpUid },
        { QStringLiteral("NNTP_PW"), live.nntpPassword },
        { QStringLiteral("FTP_FindSitesG"), live.ftpFindSitesG },
        { QStringLiteral("FTP_FindSitesB"), live.ftpFindSitesB },
        { QStringLiteral("FTP_FindSitesP"), live.ftpFindSitesP },
        { QStringLiteral("AutoVerify"), live.autoVerify },
        { QStringLiteral("chkHTTP"), live.chkHTTP },
        { QStringLiteral("chkFTP"), live.chkFTP },
        { QStringLiteral("chkNNTP"), live.chkNNTP },
        { QStringLiteral("UseSSL"), live.useSSL },
        { QStringLiteral("chkB"), live.chkB },
        { QStringLiteral("FTPClient"), live.ftpClient },
        { QStringLiteral("optALLT"), live.optALLT },
        { QStringLiteral("EMR"), live.emr },
    };
    // Named keys are looked up first; anything else falls through to the per-type options in
    // fileTypes.
    if (values.contains(key))
        return values.value(key);
    if (live.fileTypes.contains(key))
        return live.fileTypes.value(key);
    // A key neither table knows gives an invalid QVariant, so a misspelt row fails its comparison
    // instead of matching by chance. A file-type key that loadSettings left out of fileTypes also
    // lands here, which is why the absent file-type rows prove that every option gets an entry.
    return QVariant();
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns false if the file cannot be opened or fewer bytes than given were written; the default
// empty array leaves an empty file.
bool makeFile(const QString &path, const QByteArray &bytes = QByteArray())
{
    // Parent folders are created first so a path deep inside the temporary folder can be written.
    // A failure here is not checked and shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// The keys in the file, read by a reader of its own rather than through the store.
QStringList storedKeys(const QString &settingsFile)
{
    // Uses its own QSettings rather than SettingsStore, so the result shows which keys actually
    // reached the file under the Settings group.
    QSettings direct(settingsFile, QSettings::IniFormat);
    direct.beginGroup(QStringLiteral("Settings"));
    QStringList keys = direct.childKeys();
    // Sorted so tests compare key sets without depending on the order the store wrote them.
    keys.sort();
    return keys;
}

} // namespace

// QtTest runs each private slot as a test, and each _data slot supplies its rows. The fixture
// state is only the temporary folder and the paths derived from it.
class tst_LiveSettings final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, so each test starts with an empty folder.
    void init();

    void keyLoadsWithItsEncodingAndDefault_data();
    void keyLoadsWithItsEncodingAndDefault();
    void unconvertibleTextKeepsTheLiveValue();
    void fileTypeOptionRestoredFromItsOwnKey_data();
    void fileTypeOptionRestoredFromItsOwnKey();
    void connectionCountIsClamped_data();
    void connectionCountIsClamped();
    void twipsReadBackExactly_data();
    void twipsReadBackExactly();

    void firstStartRunsUpgradeOnce_data();
    void firstStartRunsUpgradeOnce();
    void upgradeRunsUnlessVersionIsExactly31_data();
    void upgradeRunsUnlessVersionIsExactly31();

    void emptyDestDirBecomesDownloadFolderAtOnce();
    void destDirRules_data();
    void destDirRules();

    void fullSaveWritesExactlyItsKeys();
    void fullSaveKeepsKeysItDoesNotWrite();
    void savedValuesComeBackNextRun();
    void immediateWritesLandUnderTheirKeys();

    void clearPasswordIsProtectedAtNextSave();
    void lostKeyFileReadsEmptyPasswordAndWritesNothing();
    void failingPasswordDoesNotStopTheOtherKeys();
    void passwordSurvivesARunWithoutItsKey();
    void unwritableStoreSkipsEveryKey();
    void garbageSettingsFileGivesDefaults();

    void typeSelectionDrivesTheTypeOptions_data();
    void typeSelectionDrivesTheTypeOptions();

private:
    // Builds a new store over the same two files on every call. Tests call it again to stand for a
    // later run that reads what an earlier one wrote.
    SettingsStore store() const
    {
        return SettingsStore(m_paths->settingsFile(), m_paths->keyFile());
    }

    // Owns the temporary folder; assigning a new one in init destroys the previous folder along
    // with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Points into m_dir, so it is rebuilt right after m_dir in init.
    std::unique_ptr<AppPaths> m_paths;
};

void tst_LiveSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_paths = std::make_unique<AppPaths>(m_dir->path());
}

// Each row names a key, whether any text is stored for it, that text, and the value loadSettings
// must put in the matching live field. Rows come in pairs: the default when the key is absent,
// then how stored text is read.
void tst_LiveSettings::keyLoadsWithItsEncodingAndDefault_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("expected");

    // Absent rows never write, so their stored column stays empty and unused.
    const auto absent = [](const char *name, const char *key, const QVariant &expected) {
        QTest::newRow(name) << QString::fromLatin1(key) << false << QString() << expected;
    };
    const auto stored
        = [](const char *name, const char *key, const char *text, const QVariant &expected) {
              QTest::newRow(name) << QString::fromLatin1(key) << true << QString::fromUtf8(text)
                                  << expected;
          };

    absent("ProxyHost absent: no proxy", "ProxyHost", QString());
    stored("ProxyHost text", "ProxyHost", "proxy.lan", QStringLiteral("proxy.lan"));
    absent("ProxyPort absent: 1080", "ProxyPort", 1080);
    stored("ProxyPort number", "ProxyPort", "8080", 8080);
    // Present but empty text gives 0, not the 1080 used when the key is absent: the absent default
    // applies only when the key is missing.
    stored("ProxyPort empty: 0", "ProxyPort", "", 0);
    // Unparseable text leaves the field as it was (see unconvertibleTextKeepsTheLiveValue), and a
    // fresh LiveSettings holds 0 here.
    stored("ProxyPort not a number: 0", "ProxyPort", "x", 0);
    // A number past 65535 is not taken as a port and also ends as 0.
    stored("ProxyPort beyond any port: 0", "ProxyPort", "70000", 0);
    absent("Top absent: 1000", "Top", 1000.0);
    stored("Top with a fraction of a twip", "Top", "1234.5", 1234.5);
    stored("Top negative on a left-hand monitor", "Top", "-300", -300.0);
    absent("Left absent: 1000", "Left", 1000.0);
    stored("Left number", "Left", "15", 15.0);
    absent("Width absent: 0", "Width", 0.0);
    stored("Width number", "Width", "9000", 9000.0);
    absent("Height absent: 0", "Height", 0.0);
    stored("Height with a fraction", "Height", "7000.25", 7000.25);
    // A damaged or hand-edited file: brought into 8192 pixels either way.
    stored("Left 2e9 clamped", "Left", "2e9", 122880.0);
    stored("Width 2e9 clamped", "Width", "2e9", 122880.0);
    // Positions may be negative, for a monitor left of or above the main one, but no lower than
    // -122880.
    stored("Left near INT_MIN clamped", "Left", "-2147483600", -122880.0);
    stored("Top 1e300 clamped", "Top", "1e300", 122880.0);
    // A size has no negative range, so a negative height becomes 0 rather than -122880.
    stored("Height negative is no size", "Height", "-5000", 0.0);
    absent("TFT absent: all audio", "TFT", QStringLiteral("*Audio Files"));
    stored("TFT a single type", "TFT", "MP3", QStringLiteral("MP3"));
    absent("NVT Only absent: clear", "NVT Only", 0);
    stored("NVT Only ticked", "NVT Only", "1", 1);
    // Only 0 and 1 are accepted as check states; 2 leaves the fresh value 0.
    stored("NVT Only not a check state", "NVT Only", "2", 0);
    absent("FindAll absent: false", "FindAll", false);
    // FindAll ignores letter case for True and False. Any nonzero number, including -1 and 0.5,
    // reads as true and 0 reads as false. A word such as "yes" keeps the fresh false.
    stored("FindAll True", "FindAll", "True", true);
    stored("FindAll lower case true", "FindAll", "true", true);
    stored("FindAll upper case FALSE", "FindAll", "FALSE", false);
    stored("FindAll -1 is true", "FindAll", "-1", true);
    stored("FindAll fraction is true", "FindAll", "0.5", true);
    stored("FindAll zero is false", "FindAll", "0", false);
    stored("FindAll not a boolean", "FindAll", "yes", false);
    absent("Email absent: empty", "Email", QString());
    stored("Email text", "Email", "me@example.net", QStringLiteral("me@example.net"));
    absent("NNTP_Server absent: news", "NNTP_Server", QStringLiteral("news"));
    stored(
        "NNTP_Server text", "NNTP_Server", "news.example.net", QStringLiteral("news.example.net"));
    absent("NNTP_UID absent: empty", "NNTP_UID", QString());
    stored("NNTP_UID text", "NNTP_UID", "reader", QStringLiteral("reader"));
    absent("NNTP_PW absent: empty", "NNTP_PW", QString());
    // Text without the protection prefix is taken as a clear password and loaded as it stands.
    stored("NNTP_PW in the clear from an older version", "NNTP_PW", "oldpass",
        QStringLiteral("oldpass"));
    absent("FTP_FindSitesG absent: ticked", "FTP_FindSitesG", 1);
    stored("FTP_FindSitesG clear", "FTP_FindSitesG", "0", 0);
    absent("FTP_FindSitesB absent: clear", "FTP_FindSitesB", 0);
    stored("FTP_FindSitesB ticked", "FTP_FindSitesB", "1", 1);
    absent("FTP_FindSitesP absent: clear", "FTP_FindSitesP", 0);
    stored("FTP_FindSitesP ticked", "FTP_FindSitesP", "1", 1);
    absent("AutoVerify absent: ticked", "AutoVerify", 1);
    stored("AutoVerify clear", "AutoVerify", "0", 0);
    absent("chkHTTP absent: ticked", "chkHTTP", 1);
    stored("chkHTTP clear", "chkHTTP", "0", 0);
    absent("chkFTP absent: clear", "chkFTP", 0);
    stored("chkFTP ticked", "chkFTP", "1", 1);
    absent("chkNNTP absent: ticked", "chkNNTP", 1);
    stored("chkNNTP clear", "chkNNTP", "0", 0);
    absent("UseSSL absent: clear", "UseSSL", 0);
    stored("UseSSL ticked", "UseSSL", "1", 1);
    absent("chkB absent: clear", "chkB", 0);
    stored("chkB ticked", "chkB", "1", 1);
    absent("FTPClient absent: the browser", "FTPClient", QStringLiteral("Default Browser"));
    stored("FTPClient a program", "FTPClient", "/usr/bin/gftp", QStringLiteral("/usr/bin/gftp"));
    absent("optALLT absent: true", "optALLT", true);
    stored("optALLT False", "optALLT", "False", false);
    absent("EMR absent: 0", "EMR", 0);
    stored("EMR whole number", "EMR", "2", 2);
    stored("EMR not a number", "EMR", "x", 0);
    // Each of the 21 file-type keys loads as false when absent, which also proves loadSettings
    // creates an entry for each.
    for (const QString &key : kFileTypeKeys)
        absent(qPrintable(key + QStringLiteral(" absent: clear")), qPrintable(key), false);
}

// Writes the row's text only when it is present, loads into a fresh LiveSettings and compares the
// one field that belongs to the key.
void tst_LiveSettings::keyLoadsWithItsEncodingAndDefault()
{
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(QVariant, expected);

    SettingsStore settings = store();
    if (present)
        QVERIFY(settings.write(key, stored));

    LiveSettings live;
    Settings::loadSettings(settings, *m_paths, live);
    QCOMPARE(liveValueOf(live, key), expected);
}

// Every listed key holds text that none of their encodings can parse, and each live field starts
// from a value other than its default. After loading, every field must still hold that value:
// unparseable text is skipped key by key rather than replaced with the key's default.
void tst_LiveSettings::unconvertibleTextKeepsTheLiveValue()
{
    SettingsStore settings = store();
    for (const char *key :
        { "ProxyPort", "Top", "Width", "NVT Only", "FindAll", "chkB", "EMR", "chkVDO", "optALLT" })
        QVERIFY(settings.write(key, QStringLiteral("garbled")));

    LiveSettings live;
    live.proxyPort = 3128;
    live.top = 42.5;
    live.width = 9999;
    live.nvtOnly = 1;
    live.findAll = true;
    live.chkB = 1;
    live.emr = 5;
    live.fileTypes[QStringLiteral("chkVDO")] = true;
    live.optALLT = false;
    Settings::loadSettings(settings, *m_paths, live);

    QCOMPARE(live.proxyPort, 3128);
    QCOMPARE(live.top, 42.5);
    QCOMPARE(live.width, 9999.0);
    QCOMPARE(live.nvtOnly, 1);
    QCOMPARE(live.findAll, true);
    QCOMPARE(live.chkB, 1);
    QCOMPARE(live.emr, 5);
    QCOMPARE(live.fileTypes.value(QStringLiteral("chkVDO")), true);
    QCOMPARE(live.optALLT, false);
}

void tst_LiveSettings::fileTypeOptionRestoredFromItsOwnKey_data()
{
    QTest::addColumn<QString>("key");
    for (const QString &key : kFileTypeKeys)
        QTest::newRow(qPrintable(key)) << key;
}

// Stores True under one option only. After loading, the map must hold all 21 options with only
// that one on, so options do not bleed into each other and absent ones read false.
void tst_LiveSettings::fileTypeOptionRestoredFromItsOwnKey()
{
    QFETCH(QString, key);
    SettingsStore settings = store();
    QVERIFY(settings.write(key, QStringLiteral("True")));

    LiveSettings live;
    Settings::loadSettings(settings, *m_paths, live);
    QCOMPARE(live.fileTypes.size(), kFileTypeKeys.size());
    for (const QString &other : kFileTypeKeys)
        QCOMPARE(live.fileTypes.value(other), other == key);
}

// The valid count runs from 1 to 10. Every other value, including 0, 11, 255, 256, negatives,
// letters and empty text, gives 10, the same as an absent key.
void tst_LiveSettings::connectionCountIsClamped_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("absent") << false << QString() << 10;
    QTest::newRow("three") << true << QStringLiteral("3") << 3;
    QTest::newRow("one, the old network stack") << true << QStringLiteral("1") << 1;
    QTest::newRow("ten, the most") << true << QStringLiteral("10") << 10;
    // Surrounding blanks are trimmed before the number is read.
    QTest::newRow("blanks around a number") << true << QStringLiteral(" 4 ") << 4;
    QTest::newRow("zero") << true << QStringLiteral("0") << 10;
    QTest::newRow("eleven") << true << QStringLiteral("11") << 10;
    QTest::newRow("twenty-five") << true << QStringLiteral("25") << 10;
    QTest::newRow("largest byte") << true << QStringLiteral("255") << 10;
    QTest::newRow("beyond a byte") << true << QStringLiteral("256") << 10;
    QTest::newRow("negative") << true << QStringLiteral("-1") << 10;
    QTest::newRow("letters") << true << QStringLiteral("abc") << 10;
    QTest::newRow("empty") << true << QString() << 10;
}

// Checks the standalone reader connectionCount and loadSettings against the same store.
void tst_LiveSettings::connectionCountIsClamped()
{
    QFETCH(bool, present);
    QFETCH(QString, stored);
    QFETCH(int, expected);

    SettingsStore settings = store();
    // writeConnectionText stores the text as given (immediateWritesLandUnderTheirKeys keeps "1x"),
    // so validation happens only on reading.
    if (present)
        QVERIFY(Settings::writeConnectionText(settings, stored));
    QCOMPARE(Settings::connectionCount(settings), expected);

    LiveSettings live;
    // Unlike other keys, invalid Conn text does not keep the live value: 7 must be replaced by 10
    // in every invalid row.
    live.connections = 7;
    Settings::loadSettings(settings, *m_paths, live);
    QCOMPARE(live.connections, expected);
}

// The rows include values that need every digit of a double, such as 0.1 + 0.2 and a third.
void tst_LiveSettings::twipsReadBackExactly_data()
{
    QTest::addColumn<double>("twips");

    QTest::newRow("whole") << 8115.0;
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1500.0;
    QTest::newRow("half") << 1234.5;
    QTest::newRow("not exact in binary") << 0.1 + 0.2;
    QTest::newRow("small fraction") << 0.001;
    QTest::newRow("a third of a twip") << 12.0 + 1.0 / 3.0;
    QTest::newRow("large") << 123456789.125;
}

// fromNumber must write a plain decimal with no exponent, so 0.001 or 123456789.125 may not come
// out as 1e-03 or 1.23456789125e+08. toNumber must then give back the identical double, not one
// merely close to it.
void tst_LiveSettings::twipsReadBackExactly()
{
    QFETCH(double, twips);
    const QString text = Settings::fromNumber(twips);
    QVERIFY2(!text.contains(QLatin1Char('e')), qPrintable(text));
    const std::optional<double> back = Settings::toNumber(text);
    QVERIFY(back);
    QCOMPARE(*back, twips);
}

// Whether a file named wsock2.vxd sits in the system folder decides the connection count the
// upgrade writes: 1 if it does, 10 otherwise.
void tst_LiveSettings::firstStartRunsUpgradeOnce_data()
{
    QTest::addColumn<bool>("oldStackDriver");
    QTest::addColumn<QString>("expectedConn");

    QTest::newRow("no old network stack driver: ten connections") << false << QStringLiteral("10");
    QTest::newRow("wsock2.vxd in the system folder: one connection") << true << QStringLiteral("1");
}

// With no Version key the upgrade seeds TFT, chkFTP, AutoVerify and Conn but leaves Version
// unwritten. Version "3.1" appears only after the following full save, and a later upgrade then
// changes nothing.
void tst_LiveSettings::firstStartRunsUpgradeOnce()
{
    QFETCH(bool, oldStackDriver);
    QFETCH(QString, expectedConn);
    if (oldStackDriver)
        QVERIFY(makeFile(m_paths->systemFolder() + QStringLiteral("/wsock2.vxd")));

    SettingsStore settings = store();
    Settings::upgradeSettings(settings, *m_paths);
    QCOMPARE(settings.read("TFT"), QStringLiteral("*Audio Files"));
    QCOMPARE(settings.read("chkFTP"), QStringLiteral("0"));
    QCOMPARE(settings.read("AutoVerify"), QStringLiteral("1"));
    QCOMPARE(settings.read("Conn"), expectedConn);
    // The fallback text shows the key is missing, not merely empty, after the upgrade alone.
    QCOMPARE(settings.read("Version", QStringLiteral("absent")), QStringLiteral("absent"));

    LiveSettings live;
    Settings::loadSettings(settings, *m_paths, live);
    QCOMPARE(live.connections, expectedConn.toInt());
    // An empty list means every key was written.
    QCOMPARE(Settings::SaveSettings(settings, live), QStringList());
    QCOMPARE(settings.read("Version"), QStringLiteral("3.1"));

    // The next start finds the current version and leaves the user's choices alone.
    QVERIFY(settings.write("TFT", QStringLiteral("MP3")));
    QVERIFY(settings.write("chkFTP", QStringLiteral("1")));
    Settings::upgradeSettings(settings, *m_paths);
    QCOMPARE(settings.read("TFT"), QStringLiteral("MP3"));
    QCOMPARE(settings.read("chkFTP"), QStringLiteral("1"));
}

// Version is compared as exact text, so "3.10", " 3.1", "0" and an empty value all count as out of
// date.
void tst_LiveSettings::upgradeRunsUnlessVersionIsExactly31_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("upgraded");

    QTest::newRow("3.1") << QStringLiteral("3.1") << false;
    QTest::newRow("older 3.0") << QStringLiteral("3.0") << true;
    QTest::newRow("3.10 is not 3.1") << QStringLiteral("3.10") << true;
    QTest::newRow("blank before 3.1") << QStringLiteral(" 3.1") << true;
    QTest::newRow("the default 0") << QStringLiteral("0") << true;
    QTest::newRow("empty") << QString() << true;
}

void tst_LiveSettings::upgradeRunsUnlessVersionIsExactly31()
{
    QFETCH(QString, version);
    QFETCH(bool, upgraded);

    SettingsStore settings = store();
    QVERIFY(settings.write("Version", version));
    QVERIFY(settings.write("TFT", QStringLiteral("MP3")));
    QVERIFY(settings.write("AutoVerify", QStringLiteral("0")));
    QVERIFY(settings.write("Conn", QStringLiteral("4")));
    // When the upgrade runs it overwrites the preset TFT, AutoVerify and Conn with its defaults.
    // In every row it leaves Version itself as stored.
    Settings::upgradeSettings(settings, *m_paths);

    QCOMPARE(
        settings.read("TFT"), upgraded ? QStringLiteral("*Audio Files") : QStringLiteral("MP3"));
    QCOMPARE(settings.read("AutoVerify"), upgraded ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(settings.read("Conn"), upgraded ? QStringLiteral("10") : QStringLiteral("4"));
    QCOMPARE(settings.read("Version"), version);
}

// On an empty store resolveDownloadFolder returns the default download folder under data in the
// temporary root, ending in a slash. It stores that path in DestDir at once and creates the folder
// on disk.
void tst_LiveSettings::emptyDestDirBecomesDownloadFolderAtOnce()
{
    SettingsStore settings = store();
    const QString expected = m_dir->path() + QStringLiteral("/data/Haulwave!/Download/");
    QCOMPARE(Settings::resolveDownloadFolder(settings, *m_paths), expected);
    QCOMPARE(settings.read("DestDir"), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

// Rows use a placeholder that the test swaps for the real install folder, since that path differs
// on every run.
void tst_LiveSettings::destDirRules_data()
{
    // "<install>" stands for the install folder.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expectedLive");

    QTest::newRow("install folder itself becomes its Download folder")
        << QStringLiteral("<install>/") << QStringLiteral("<install>/Download/");
    QTest::newRow("chosen folder kept")
        << QStringLiteral("/srv/music/") << QStringLiteral("/srv/music/");
    QTest::newRow("slash added when missing")
        << QStringLiteral("/srv/music") << QStringLiteral("/srv/music/");
    QTest::newRow("folder inside the install folder kept")
        << QStringLiteral("<install>/Temp/") << QStringLiteral("<install>/Temp/");
}

// Loading applies the folder rules to the live value only; the stored text stays until the next
// full save.
void tst_LiveSettings::destDirRules()
{
    QFETCH(QString, stored);
    QFETCH(QString, expectedLive);
    stored.replace(QStringLiteral("<install>"), m_paths->installFolder());
    expectedLive.replace(QStringLiteral("<install>"), m_paths->installFolder());

    SettingsStore settings = store();
    QVERIFY(settings.write("DestDir", stored));
    LiveSettings live;
    Settings::loadSettings(settings, *m_paths, live);

    QCOMPARE(live.destDir, expectedLive);
    // Only the live folder moves; the stored one changes with the next full save.
    QCOMPARE(settings.read("DestDir"), stored);
    // In every row, including those that keep their own folder, the install folder's Download
    // subfolder exists after loading.
    QVERIFY(QFileInfo(m_paths->installFolder() + QStringLiteral("/Download")).isDir());
}

// A full save on an empty store must write exactly 26 named keys plus the 21 file-type keys, 47 in
// all. LastFind, EMR, NNTP_Group and FTPClient are not among them.
void tst_LiveSettings::fullSaveWritesExactlyItsKeys()
{
    SettingsStore settings = store();
    LiveSettings live;
    live.nntpPassword = QStringLiteral("secret");
    QCOMPARE(Settings::SaveSettings(settings, live), QStringList());

    QStringList expected {
        QStringLiteral("ProxyHost"),
        QStringLiteral("ProxyPort"),
        QStringLiteral("Version"),
        QStringLiteral("DestDir"),
        QStringLiteral("Top"),
        QStringLiteral("Left"),
        QStringLiteral("Width"),
        QStringLiteral("Height"),
        QStringLiteral("FindAll"),
        QStringLiteral("Conn"),
        QStringLiteral("TFT"),
        QStringLiteral("NVT Only"),
        QStringLiteral("NNTP_Server"),
        QStringLiteral("NNTP_UID"),
        QStringLiteral("NNTP_PW"),
        QStringLiteral("FTP_FindSitesG"),
        QStringLiteral("FTP_FindSitesB"),
        QStringLiteral("FTP_FindSitesP"),
        QStringLiteral("chkFTP"),
        QStringLiteral("chkHTTP"),
        QStringLiteral("chkNNTP"),
        QStringLiteral("UseSSL"),
        QStringLiteral("optALLT"),
        QStringLiteral("chkB"),
        QStringLiteral("Email"),
        QStringLiteral("AutoVerify"),
    };
    expected += kFileTypeKeys;
    expected.sort();
    QCOMPARE(storedKeys(m_paths->settingsFile()), expected);
}

// Keys left by the immediate writers, and a key the code does not know, must survive a load
// followed by a full save. The full save therefore updates keys in place rather than replacing the
// file.
void tst_LiveSettings::fullSaveKeepsKeysItDoesNotWrite()
{
    SettingsStore settings = store();
    QVERIFY(Settings::writeLastFind(settings, QStringLiteral("beatles")));
    QVERIFY(Settings::writeEmr(settings, 2));
    QVERIFY(Settings::writeNewsGroup(settings, QStringLiteral("alt.binaries.sounds.mp3")));
    QVERIFY(Settings::writeFtpClient(settings, QStringLiteral("/usr/bin/gftp")));
    QVERIFY(settings.write("Unknown Key", QStringLiteral("kept")));

    LiveSettings live;
    Settings::loadSettings(settings, *m_paths, live);
    QCOMPARE(Settings::SaveSettings(settings, live), QStringList());

    // A new store reads what is now on disk rather than anything the saving store still holds.
    const SettingsStore reader = store();
    QCOMPARE(reader.read("LastFind"), QStringLiteral("beatles"));
    QCOMPARE(reader.read("EMR"), QStringLiteral("2"));
    QCOMPARE(reader.read("NNTP_Group"), QStringLiteral("alt.binaries.sounds.mp3"));
    QCOMPARE(reader.read("FTPClient"), QStringLiteral("/usr/bin/gftp"));
    QCOMPARE(reader.read("Unknown Key"), QStringLiteral("kept"));
}

// Sets every saved field to a value other than its default, then loads it back in a later run and
// compares field by field.
void tst_LiveSettings::savedValuesComeBackNextRun()
{
    LiveSettings saved;
    saved.proxyHost = QStringLiteral("proxy.lan");
    saved.proxyPort = 3128;
    saved.destDir = QStringLiteral("/srv/music/");
    saved.top = 1234.5;
    saved.left = -15;
    saved.width = 9000;
    saved.height = 7200.75;
    saved.connections = 4;
    saved.tft = QStringLiteral("*Video Files");
    saved.nvtOnly = 1;
    saved.findAll = true;
    saved.email = QStringLiteral("me@example.net");
    saved.nntpServer = QStringLiteral("news.example.net");
    saved.nntpUid = QStringLiteral("reader");
    // Non-ASCII letters, a comma and quotes check that the protected password and the INI quoting
    // round-trip unchanged.
    saved.nntpPassword = QStringLiteral("pässword, \"quoted\"");
    saved.ftpFindSitesG = 0;
    saved.ftpFindSitesB = 1;
    saved.ftpFindSitesP = 1;
    saved.autoVerify = 0;
    saved.chkHTTP = 0;
    saved.chkFTP = 1;
    saved.chkNNTP = 0;
    saved.useSSL = 1;
    saved.chkB = 1;
    saved.optALLT = false;
    // Ticks every other option, indexes 0, 2, …, 20: 11 options including chkVDO. chkAIFF at index
    // 19 is added, making 12 ticked, and odd ones such as chkMP2 stay off.
    for (qsizetype i = 0; i < kFileTypeKeys.size(); i += 2)
        saved.fileTypes[kFileTypeKeys.at(i)] = true;
    saved.fileTypes[QStringLiteral("chkAIFF")] = true;
    saved.fileTypes[QStringLiteral("chkVDO")] = true;

    SettingsStore settings = store();
    QCOMPARE(Settings::SaveSettings(settings, saved), QStringList());

    // The encodings as they stand in the store.
    QCOMPARE(settings.read("FindAll"), QStringLiteral("True"));
    QCOMPARE(settings.read("optALLT"), QStringLiteral("False"));
    QCOMPARE(settings.read("chkB"), QStringLiteral("1"));
    QCOMPARE(settings.read("chkNNTP"), QStringLiteral("0"));
    QCOMPARE(settings.read("UseSSL"), QStringLiteral("1"));
    QCOMPARE(settings.read("Top"), QStringLiteral("1234.5"));
    QCOMPARE(settings.read("Left"), QStringLiteral("-15"));
    QCOMPARE(settings.read("Conn"), QStringLiteral("4"));
    QCOMPARE(settings.read("chkVDO"), QStringLiteral("True"));
    QCOMPARE(settings.read("chkMP2"), QStringLiteral("False"));

    SettingsStore nextRun = store();
    LiveSettings loaded;
    Settings::loadSettings(nextRun, *m_paths, loaded);
    // EMR and FTPClient are left out because the full save does not write them.
    for (const QString &key : { QStringLiteral("ProxyHost"), QStringLiteral("ProxyPort"),
             QStringLiteral("DestDir"), QStringLiteral("Top"), QStringLiteral("Left"),
             QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Conn"),
             QStringLiteral("TFT"), QStringLiteral("NVT Only"), QStringLiteral("FindAll"),
             QStringLiteral("Email"), QStringLiteral("NNTP_Server"), QStringLiteral("NNTP_UID"),
             QStringLiteral("NNTP_PW"), QStringLiteral("FTP_FindSitesG"),
             QStringLiteral("FTP_FindSitesB"), QStringLiteral("FTP_FindSitesP"),
             QStringLiteral("AutoVerify"), QStringLiteral("chkHTTP"), QStringLiteral("chkFTP"),
             QStringLiteral("chkNNTP"), QStringLiteral("UseSSL"), QStringLiteral("chkB"),
             QStringLiteral("optALLT") })
        QVERIFY2(liveValueOf(loaded, key) == liveValueOf(saved, key), qPrintable(key));
    // Compares the whole map, so both the 12 ticked options and every false one must come back.
    QCOMPARE(loaded.fileTypes, saved.fileTypes);
}

// Each immediate writer stores its text under its own key at once, with no full save. A separate
// QSettings reader confirms what is in the file.
void tst_LiveSettings::immediateWritesLandUnderTheirKeys()
{
    SettingsStore settings = store();
    QVERIFY(Settings::writeConnectionText(settings, QStringLiteral("1x")));
    QVERIFY(Settings::writeFtpClient(settings, QStringLiteral("Default Browser")));
    QVERIFY(Settings::writeLastFind(settings, QStringLiteral("pink floyd")));
    QVERIFY(Settings::writeNewsGroup(settings, QStringLiteral("alt.binaries.mp3")));
    QVERIFY(Settings::writeEmr(settings, 3));
    QVERIFY(Settings::writeEmail(settings, QStringLiteral("me@example.net")));

    QSettings direct(m_paths->settingsFile(), QSettings::IniFormat);
    direct.beginGroup(QStringLiteral("Settings"));
    QCOMPARE(direct.value(QStringLiteral("Conn")).toString(), QStringLiteral("1x"));
    QCOMPARE(
        direct.value(QStringLiteral("FTPClient")).toString(), QStringLiteral("Default Browser"));
    QCOMPARE(direct.value(QStringLiteral("LastFind")).toString(), QStringLiteral("pink floyd"));
    QCOMPARE(
        direct.value(QStringLiteral("NNTP_Group")).toString(), QStringLiteral("alt.binaries.mp3"));
    QCOMPARE(direct.value(QStringLiteral("EMR")).toString(), QStringLiteral("3"));
    QCOMPARE(direct.value(QStringLiteral("Email")).toString(), QStringLiteral("me@example.net"));
    // readNewsGroup reads back through the store what writeNewsGroup put under NNTP_Group.
    QCOMPARE(Settings::readNewsGroup(settings), QStringLiteral("alt.binaries.mp3"));
}

// A clear-text password from the store loads as it stands, and reading alone creates no key file.
// The next full save must replace the clear text with a value starting "sbox1:", create the key
// file, and still load the same password afterwards.
void tst_LiveSettings::clearPasswordIsProtectedAtNextSave()
{
    SettingsStore settings = store();
    QVERIFY(settings.write("NNTP_PW", QStringLiteral("oldpass")));

    LiveSettings live;
    Settings::loadSettings(settings, *m_paths, live);
    QCOMPARE(live.nntpPassword, QStringLiteral("oldpass"));
    QVERIFY2(!QFileInfo::exists(m_paths->keyFile()), "reading creates no key");

    QCOMPARE(Settings::SaveSettings(settings, live), QStringList());
    QVERIFY(!fileBytes(m_paths->settingsFile()).contains("oldpass"));
    QVERIFY(settings.read("NNTP_PW").startsWith(QStringLiteral("sbox1:")));
    // Only owner read and write bits may be set; ReadUser and WriteUser appear because the test
    // process owns the file.
    QCOMPARE(QFileInfo(m_paths->keyFile()).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);

    LiveSettings nextRun;
    Settings::loadSettings(settings, *m_paths, nextRun);
    QCOMPARE(nextRun.nntpPassword, QStringLiteral("oldpass"));
}

// After a save creates the key file, the test deletes it. Loading must then give an empty
// password, recreate no key, and leave the settings file byte for byte as it was.
void tst_LiveSettings::lostKeyFileReadsEmptyPasswordAndWritesNothing()
{
    SettingsStore settings = store();
    LiveSettings live;
    live.nntpPassword = QStringLiteral("secret");
    // A stored download folder that is not empty gives the load no DestDir to fill in, so the byte
    // comparison only sees the password path.
    live.destDir = m_paths->defaultDownloadFolder();
    QCOMPARE(Settings::SaveSettings(settings, live), QStringList());
    QVERIFY(QFile::remove(m_paths->keyFile()));
    const QByteArray before = fileBytes(m_paths->settingsFile());

    LiveSettings loaded;
    Settings::loadSettings(settings, *m_paths, loaded);
    QCOMPARE(loaded.nntpPassword, QString());
    QVERIFY(!QFileInfo::exists(m_paths->keyFile()));
    QCOMPARE(fileBytes(m_paths->settingsFile()), before);
}

void tst_LiveSettings::passwordSurvivesARunWithoutItsKey()
{
    // The key file is away for one run (a half-restored config folder): that run reads an
    // empty password, and its save at exit must not wipe the stored one.
    SettingsStore settings = store();
    LiveSettings first;
    first.nntpPassword = QStringLiteral("secret");
    first.destDir = m_paths->defaultDownloadFolder();
    QCOMPARE(Settings::SaveSettings(settings, first), QStringList());
    const QString aside = m_paths->keyFile() + QStringLiteral(".aside");
    QVERIFY(QFile::rename(m_paths->keyFile(), aside));

    LiveSettings keyless;
    Settings::loadSettings(settings, *m_paths, keyless);
    QCOMPARE(keyless.nntpPassword, QString());
    QCOMPARE(Settings::SaveSettings(settings, keyless), QStringList());
    QVERIFY(!QFileInfo::exists(m_paths->keyFile()));

    QVERIFY(QFile::rename(aside, m_paths->keyFile()));
    LiveSettings restored;
    Settings::loadSettings(settings, *m_paths, restored);
    QCOMPARE(restored.nntpPassword, QStringLiteral("secret"));
}

// SaveSettings must report only NNTP_PW as failed and keep the earlier stored value. All other
// keys are still written: 46 written plus the earlier NNTP_PW makes 47.
void tst_LiveSettings::failingPasswordDoesNotStopTheOtherKeys()
{
    // A folder stands where the key file belongs, so the password cannot be protected.
    QVERIFY(QDir().mkpath(m_paths->keyFile()));
    SettingsStore settings = store();
    QVERIFY(settings.write("NNTP_PW", QStringLiteral("sbox1:earlier")));

    LiveSettings live;
    live.nntpPassword = QStringLiteral("secret");
    live.tft = QStringLiteral("MP3");
    QCOMPARE(Settings::SaveSettings(settings, live), QStringList { QStringLiteral("NNTP_PW") });

    QCOMPARE(settings.read("NNTP_PW"), QStringLiteral("sbox1:earlier"));
    QCOMPARE(settings.read("TFT"), QStringLiteral("MP3"));
    QCOMPARE(settings.read("AutoVerify"), QStringLiteral("1"));
    QCOMPARE(storedKeys(m_paths->settingsFile()).size(), 47);
}

void tst_LiveSettings::unwritableStoreSkipsEveryKey()
{
    // A plain file stands where the settings folder belongs.
    QVERIFY(makeFile(QFileInfo(m_paths->settingsFile()).absolutePath()));
    SettingsStore settings = store();

    // Upgrade, load and save must all still run. Loading gives the defaults, 10 connections and
    // the default download folder, save reports all 47 keys as failed, and Version stays absent.
    Settings::upgradeSettings(settings, *m_paths);
    LiveSettings live;
    live.nntpPassword = QStringLiteral("secret");
    Settings::loadSettings(settings, *m_paths, live);
    QCOMPARE(live.connections, 10);
    QCOMPARE(live.destDir, m_paths->defaultDownloadFolder());
    QCOMPARE(Settings::SaveSettings(settings, live).size(), 47);
    QCOMPARE(settings.read("Version", QStringLiteral("0")), QStringLiteral("0"));
}

// Whatever bytes the settings file holds, loading must not fail and every field must end at its
// default.
void tst_LiveSettings::garbageSettingsFileGivesDefaults()
{
    QByteArray garbage("\xff\xfe[Sett\x00ings\n=\n\\\\\\\n@Variant(\\0\n[Settings\n", 40);
    // The filler is computed from the loop index, so the file is identical on every run.
    for (int byte = 0; byte < 512; ++byte)
        garbage.append(static_cast<char>((byte * 91 + 7) & 0xff));
    QVERIFY(makeFile(m_paths->settingsFile(), garbage));
    SettingsStore settings = store();

    LiveSettings live;
    Settings::loadSettings(settings, *m_paths, live);
    // A fresh LiveSettings supplies the defaults the test does not spell out itself.
    const LiveSettings defaults;
    QCOMPARE(live.proxyHost, QString());
    QCOMPARE(live.proxyPort, 1080);
    QCOMPARE(live.top, defaults.top);
    QCOMPARE(live.width, defaults.width);
    QCOMPARE(live.connections, 10);
    QCOMPARE(live.tft, QStringLiteral("*Audio Files"));
    QCOMPARE(live.nntpServer, QStringLiteral("news"));
    QCOMPARE(live.nntpPassword, QString());
    QCOMPARE(live.autoVerify, 1);
    QCOMPARE(live.optALLT, true);
    QCOMPARE(live.fileTypes, defaults.fileTypes);
    QCOMPARE(live.destDir, m_paths->defaultDownloadFolder());
}

using namespace Qt::StringLiterals;

// Each row gives the chosen text, whether optALLT must end true, and the one option left on (empty
// when none is).
void tst_LiveSettings::typeSelectionDrivesTheTypeOptions_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("allTypes");
    QTest::addColumn<QString>("ticked"); // the one option left on, empty for none
    QTest::newRow("single type ticks its own key only")
        << u"Quicktime Files"_s << false << u"chkQT"_s;
    QTest::newRow("MIDI option is stored as chkMID") << u"MIDI Files"_s << false << u"chkMID"_s;
    QTest::newRow("all types clears every option") << u"*ALL File Types"_s << true << QString();
    QTest::newRow("a group clears every option") << u"*Video Files"_s << false << QString();
    QTest::newRow("unknown text leaves the options") << u"Nonsense"_s << false << u"chkMP3"_s;
}

// applyTypeSelection copies the chosen text into tft and sets optALLT only for "*ALL File Types".
// A single type ticks its own option and clears every other one, including the preset chkMP3 and
// chkAVI. A group or all types clears every option.
void tst_LiveSettings::typeSelectionDrivesTheTypeOptions()
{
    QFETCH(QString, chosen);
    QFETCH(QString, ticked);
    LiveSettings live;
    live.fileTypes[u"chkMP3"_s] = true;
    live.fileTypes[u"chkAVI"_s] = true; // two on at once: whatever came from the store
    if (chosen == u"Nonsense"_s)
        live.fileTypes[u"chkAVI"_s] = false;
    Settings::applyTypeSelection(live, MediaCatalogue::chooseFileType(chosen));
    QCOMPARE(live.tft, chosen);
    QTEST(live.optALLT, "allTypes");
    QStringList on;
    // Collects every option left on; at most one is expected, so iteration order does not matter.
    for (auto it = live.fileTypes.cbegin(); it != live.fileTypes.cend(); ++it) {
        if (it.value())
            on.append(it.key());
    }
    QCOMPARE(on, ticked.isEmpty() ? QStringList() : QStringList{ticked});
    // The map must still hold one entry per catalogue type, so clearing never removes entries.
    QCOMPARE(live.fileTypes.size(), MediaCatalogue::kTypeCount);
}

// Runs the tests without a GUI application object. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_LiveSettings)
#include "tst_livesettings.moc"
