#pragma once

#include "catalogue/MediaCatalogue.h"

#include <QLatin1StringView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class AppPaths;
class SettingsStore;

// The settings of the program: the key names (the one place they are spelt), their
// text encodings, the live values, the start-up rules and the full save.
namespace Settings {

// Keys exactly as the store has always held them, blanks and case included.
namespace Key {
inline constexpr QLatin1StringView Version("Version");
inline constexpr QLatin1StringView ProxyHost("ProxyHost");
inline constexpr QLatin1StringView ProxyPort("ProxyPort");
inline constexpr QLatin1StringView DestDir("DestDir");
inline constexpr QLatin1StringView Top("Top");
inline constexpr QLatin1StringView Left("Left");
inline constexpr QLatin1StringView Width("Width");
inline constexpr QLatin1StringView Height("Height");
inline constexpr QLatin1StringView Conn("Conn");
inline constexpr QLatin1StringView TFT("TFT");
inline constexpr QLatin1StringView NvtOnly("NVT Only");
inline constexpr QLatin1StringView FindAll("FindAll");
inline constexpr QLatin1StringView LastFind("LastFind");
inline constexpr QLatin1StringView Email("Email");
inline constexpr QLatin1StringView NntpServer("NNTP_Server");
inline constexpr QLatin1StringView NntpUid("NNTP_UID");
inline constexpr QLatin1StringView NntpPassword("NNTP_PW");
inline constexpr QLatin1StringView NntpGroup("NNTP_Group");
inline constexpr QLatin1StringView FtpFindSitesG("FTP_FindSitesG");
inline constexpr QLatin1StringView FtpFindSitesB("FTP_FindSitesB");
inline constexpr QLatin1StringView FtpFindSitesP("FTP_FindSitesP");
inline constexpr QLatin1StringView AutoVerify("AutoVerify");
inline constexpr QLatin1StringView ChkHTTP("chkHTTP");
inline constexpr QLatin1StringView ChkFTP("chkFTP");
inline constexpr QLatin1StringView ChkNNTP("chkNNTP");
// Talk to the news server over TLS (port 563 unless NNTP_Server names one): most providers
// accept nothing else now.
inline constexpr QLatin1StringView UseSSL("UseSSL");
inline constexpr QLatin1StringView ChkB("chkB");
inline constexpr QLatin1StringView FtpClient("FTPClient");
inline constexpr QLatin1StringView OptALLT("optALLT");
inline constexpr QLatin1StringView Emr("EMR");
} // namespace Key


// The version the full save stamps; a store stamped otherwise gets the upgrade.
inline constexpr QLatin1StringView kCurrentVersion("3.1");

inline constexpr QLatin1StringView kDefaultFileType("*Audio Files");
inline constexpr QLatin1StringView kDefaultFtpClient("Default Browser");
inline constexpr int kMaxConnections = 10;

// Text encodings. The readers give std::nullopt for a text that does not convert;
// the caller then keeps the value it had.
std::optional<bool> toBoolean(const QString &text); // "True"/"False" any case, or a number
QString fromBoolean(bool value); // "True" / "False"
std::optional<int> toCheckState(const QString &text); // "0" clear or "1" ticked
QString fromCheckState(int state);
std::optional<int> toWholeNumber(const QString &text);
std::optional<double> toNumber(const QString &text);
QString fromNumber(double value); // decimal text that reads back the same

// Every file-type option key (the settings key of each media type), all clear.
QMap<QString, bool> defaultFileTypeOptions();

} // namespace Settings

// The live value of every setting, what the rest of the program reads. Member defaults
// are the values before anything is read; the table defaults come with the reading.
// Check states are 0 (clear) or 1 (ticked); window metrics are in twips.
struct LiveSettings
{
    QString proxyHost;
    int proxyPort = 0;
    QString destDir;
    // destDir with one "/" at its end (empty stays empty), ready for a file name.
    QString downloadFolder() const
    {
        return destDir.isEmpty() || destDir.endsWith(u'/') ? destDir : destDir + u'/';
    }
    double top = 1000;
    double left = 1000;
    double width = 0;
    double height = 0;
    int connections = Settings::kMaxConnections;
    QString tft = Settings::kDefaultFileType;
    int nvtOnly = 0;
    bool findAll = false;
    QString email;
    QString nntpServer = QStringLiteral("news"); // a host, or host:port (NewsServerAddress)
    QString nntpUid;
    QString nntpPassword;
    int ftpFindSitesG = 1;
    int ftpFindSitesB = 0;
    int ftpFindSitesP = 0;
    int autoVerify = 1;
    int chkHTTP = 1;
    int chkFTP = 0;
    int chkNNTP = 1;
    int useSSL = 0; // news server over TLS
    int chkB = 0;
    int chkAdv = 0; // "Search for Keyword in URL": a setup option for this run, never stored
    QString ftpClient = Settings::kDefaultFtpClient;
    bool optALLT = true;
    QMap<QString, bool> fileTypes = Settings::defaultFileTypeOptions(); // by settings key
    int emr = 0;
};

namespace Settings {

// First step of start-up: a store not stamped with the current version gets the file
// type, FTP links and auto-verify reset, and a connection count that suits the
// network stack found in the system folder. The version is stamped by the next full save.
void upgradeSettings(SettingsStore &store, const AppPaths &paths);

// Conn as a count of 1 to 10; anything else stored there (a bad number, 0, too many)
// gives 10, which is how a value typed into the setup dialog gets repaired.
int connectionCount(const SettingsStore &store);

// The live download folder from DestDir, always ending in "/". Creates the Download
// folder in the install folder, stores it as DestDir on a first start, and turns a
// DestDir pointing at the install folder itself into its Download folder.
QString resolveDownloadFolder(SettingsStore &store, const AppPaths &paths);

// A folder chosen in the setup dialog as a download folder: a "/" is added when missing.
QString asDownloadFolder(const QString &folder);

// The file type chosen in the main window, applied to the live values it governs: the
// stored file type, the all-types option and the 21 type options, which behave as one
// group of option buttons (choosing one clears the others; a group clears them all).
void applyTypeSelection(LiveSettings &live, const TypeSelection &selection);

// The proxy host and port alone: start-up needs them before anything else is read.
void loadProxy(const SettingsStore &store, LiveSettings &live);

// Reads every live value with its default, the connection count through its clamp and
// the download folder through resolveDownloadFolder. A stored text that does not
// convert leaves that live value as it was.
void loadSettings(SettingsStore &store, const AppPaths &paths, LiveSettings &live);

// The full save: every key of the full-save list from the live values, each written on
// its own so a failing key does not stop the others, the news password protected and
// Version stamped. Returns the keys that could not be written. The saved-sites file
// that belongs to the same moment is the caller's to write afterwards.
QStringList SaveSettings(SettingsStore &store, const LiveSettings &live);

// Values written the moment they change rather than at the full save.
bool writeConnectionText(SettingsStore &store, const QString &typedText);
bool writeFtpClient(SettingsStore &store, const QString &program);
bool writeLastFind(SettingsStore &store, const QString &findText);
bool writeNewsGroup(SettingsStore &store, const QString &group);
bool writeEmr(SettingsStore &store, int closedCount);
bool writeEmail(SettingsStore &store, const QString &email);

// The last newsgroup picked in Usenet mode, read when that mode is entered.
QString readNewsGroup(const SettingsStore &store);

} // namespace Settings
