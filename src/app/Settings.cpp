/*
 * Converts settings between their stored text and typed live values, and carries the start-up and
 * save sequences. Start-up runs upgradeSettings first, then loadProxy and loadSettings, whose
 * readers fall back to a default when a key is missing and keep the current live value when its
 * text does not convert. SaveSettings writes every full-save key and stamps Version, which stops
 * the next upgradeSettings from running again. The write helpers below it store single values at
 * the moment they change.
 */
#include "app/Settings.h"

#include "app/AppPaths.h"
#include "app/MainLayout.h"
#include "components/ProtectedText.h"
#include "components/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <limits>

namespace Settings {

std::optional<bool> toBoolean(const QString &text)
{
    const QString trimmed = text.trimmed();
    // " TRUE " and "false" are accepted; "-1" gives true and "0" gives false through toNumber;
    // "yes" gives nullopt.
    if (trimmed.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<double> number = toNumber(trimmed))
        return *number != 0.0;
    return std::nullopt;
}

QString fromBoolean(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

std::optional<int> toCheckState(const QString &text)
{
    const std::optional<int> state = toWholeNumber(text);
    // "2" or "-1" is rejected, so readCheckState keeps the live value.
    if (!state || (*state != 0 && *state != 1))
        return std::nullopt;
    return state;
}

QString fromCheckState(int state)
{
    return QString::number(state);
}

std::optional<int> toWholeNumber(const QString &text)
{
    bool ok = false;
    // Texts such as "1.5" or digits beyond int range fail toInt and give nullopt.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> toNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Infinities and NaN are refused so stored metrics stay finite.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString fromNumber(double value)
{
    // Shortest digits that read back to the same double, never an exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QMap<QString, bool> defaultFileTypeOptions()
{
    QMap<QString, bool> options;
    // One entry per distinct settings key; a repeated key would collapse into one.
    for (const MediaType &type : MediaCatalogue::types())
        options.insert(type.settingsKey, false);
    return options;
}

void upgradeSettings(SettingsStore &store, const AppPaths &paths)
{
    // A store without Version reads "0", so a first start always takes the upgrade.
    if (store.read(Key::Version, QStringLiteral("0")) == kCurrentVersion)
        return;
    store.write(Key::TFT, kDefaultFileType);
    store.write(Key::ChkFTP, QStringLiteral("0"));
    store.write(Key::AutoVerify, QStringLiteral("1"));
    // The presence of this one file in the system folder picks 1 connection; otherwise 10.
    const bool oldNetworkStack
        = QFileInfo::exists(paths.systemFolder() + QStringLiteral("/wsock2.vxd"));
    store.write(Key::Conn, oldNetworkStack ? QStringLiteral("1") : QStringLiteral("10"));
}

int connectionCount(const SettingsStore &store)
{
    // A missing key reads as "10". "0", "11" and "abc" all give 10; "4" gives 4.
    const std::optional<int> count
        = toWholeNumber(store.read(Key::Conn, QString::number(kMaxConnections)));
    // The stored count was a byte: outside 0-255 it did not convert at all.
    if (!count || *count < 1 || *count > kMaxConnections)
        return kMaxConnections;
    return *count;
}

QString asDownloadFolder(const QString &folder)
{
    // "D:/Music" becomes "D:/Music/"; a folder that already ends in "/" is returned unchanged.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString resolveDownloadFolder(SettingsStore &store, const AppPaths &paths)
{
    QString folder = store.read(Key::DestDir, QString());
    // The install folder's Download folder is created on every call, whatever DestDir holds.
    QDir().mkpath(paths.installFolder() + QStringLiteral("/Download"));
    if (folder.isEmpty()) {
        folder = paths.defaultDownloadFolder();
        // DestDir is written back only when empty; the replacement below changes just the returned
        // value.
        store.write(Key::DestDir, folder);
    }
    // Downloads never land among the program's own data files.
    if (folder == paths.installFolder() + QLatin1Char('/'))
        folder = paths.defaultDownloadFolder();
    return asDownloadFolder(folder);
}

namespace {

// Each reader leaves `live` alone when the stored text does not convert.
void readText(
    const SettingsStore &store, QLatin1StringView key, const QString &fallback, QString &live)
{
    // Any text is valid here, so readText always assigns: the stored text, or the fallback when
    // the key is missing.
    live = store.read(key, fallback);
}

void readWholeNumber(const SettingsStore &store, QLatin1StringView key, int fallback, int &live)
{
    // The fallback goes in as text, so a missing key converts to the fallback value while a bad
    // stored text keeps `live`.
    if (const std::optional<int> value = toWholeNumber(store.read(key, QString::number(fallback))))
        live = *value;
}

void readNumber(const SettingsStore &store, QLatin1StringView key, double fallback, double &live)
{
    if (const std::optional<double> value = toNumber(store.read(key, fromNumber(fallback))))
        live = *value;
}

void readCheckState(const SettingsStore &store, QLatin1StringView key, int fallback, int &live)
{
    if (const std::optional<int> value = toCheckState(store.read(key, fromCheckState(fallback))))
        live = *value;
}

void readBoolean(const SettingsStore &store, QAnyStringView key, bool fallback, bool &live)
{
    if (const std::optional<bool> value = toBoolean(store.read(key, fromBoolean(fallback))))
        live = *value;
}

} // namespace

void applyTypeSelection(LiveSettings &live, const TypeSelection &selection)
{
    live.tft = selection.comboText;
    live.optALLT = selection.allTypes;
    const bool group = selection.comboText == MediaCatalogue::kAudioTypes
        || selection.comboText == MediaCatalogue::kVideoTypes;
    // A text that names neither a type nor a group leaves the options as they were.
    if (!selection.allTypes && !group && !selection.single)
        return;
    // With a single type only its key ends ticked; for all types or a group every key ends clear.
    for (auto it = live.fileTypes.begin(); it != live.fileTypes.end(); ++it)
        it.value() = selection.single && it.key() == selection.single->settingsKey;
}

void loadProxy(const SettingsStore &store, LiveSettings &live)
{
    readText(store, Key::ProxyHost, QString(), live.proxyHost);
    // A missing port reads as 1080; a value outside 0-65535 or a non-number keeps live.proxyPort.
    const std::optional<int> port
        = toWholeNumber(store.read(Key::ProxyPort, QStringLiteral("1080")));
    if (port && *port >= 0 && *port <= 65535)
        live.proxyPort = *port;
}

void loadSettings(SettingsStore &store, const AppPaths &paths, LiveSettings &live)
{
    loadProxy(store, live);
    readNumber(store, Key::Top, 1000, live.top);
    readNumber(store, Key::Left, 1000, live.left);
    readNumber(store, Key::Width, 0, live.width);
    readNumber(store, Key::Height, 0, live.height);
    // A damaged or hand-edited file must not place the window beyond int arithmetic.
    live.top = MainLayout::clampStoredPosition(live.top);
    live.left = MainLayout::clampStoredPosition(live.left);
    live.width = MainLayout::clampStoredSize(live.width);
    live.height = MainLayout::clampStoredSize(live.height);
    live.connections = connectionCount(store);
    readText(store, Key::TFT, kDefaultFileType, live.tft);
    readCheckState(store, Key::NvtOnly, 0, live.nvtOnly);
    readBoolean(store, Key::FindAll, false, live.findAll);
    readText(store, Key::Email, QString(), live.email);
    readText(store, Key::NntpServer, QStringLiteral("news"), live.nntpServer);
    readText(store, Key::NntpUid, QString(), live.nntpUid);
    // The password bypasses the readers: whatever readProtected returns replaces the live value.
    live.nntpPassword = store.readProtected(Key::NntpPassword);
    readCheckState(store, Key::FtpFindSitesG, 1, live.ftpFindSitesG);
    readCheckState(store, Key::FtpFindSitesB, 0, live.ftpFindSitesB);
    readCheckState(store, Key::FtpFindSitesP, 0, live.ftpFindSitesP);
    readCheckState(store, Key::AutoVerify, 1, live.autoVerify);
    readCheckState(store, Key::ChkHTTP, 1, live.chkHTTP);
    readCheckState(store, Key::ChkFTP, 0, live.chkFTP);
    readCheckState(store, Key::ChkNNTP, 1, live.chkNNTP);
    readCheckState(store, Key::UseSSL, 0, live.useSSL);
    readCheckState(store, Key::ChkB, 0, live.chkB);
    readText(store, Key::FtpClient, kDefaultFtpClient, live.ftpClient);
    readBoolean(store, Key::OptALLT, true, live.optALLT);
    for (const MediaType &type : MediaCatalogue::types()) {
        // Starting from the current entry means a bad stored text keeps the current tick, and
        // insert adds keys the map lacked.
        bool ticked = live.fileTypes.value(type.settingsKey, false);
        readBoolean(store, type.settingsKey, false, ticked);
        live.fileTypes.insert(type.settingsKey, ticked);
    }
    readWholeNumber(store, Key::Emr, 0, live.emr);
    // Read last because resolveDownloadFolder may write DestDir and creates a folder on disk.
    live.destDir = resolveDownloadFolder(store, paths);
}

QStringList SaveSettings(SettingsStore &store, const LiveSettings &live)
{
    QStringList failed;
    // Each failing key is collected and saving continues with the next one.
    const auto save = [&](const QString &key, const QString &text) {
        if (!store.write(key, text))
            failed.append(key);
    };
    save(Key::ProxyHost, live.proxyHost);
    save(Key::ProxyPort, QString::number(live.proxyPort));
    // The stamp makes the next upgradeSettings return at once.
    save(Key::Version, kCurrentVersion);
    save(Key::DestDir, live.destDir);
    save(Key::Top, fromNumber(live.top));
    save(Key::Left, fromNumber(live.left));
    save(Key::Width, fromNumber(live.width));
    save(Key::Height, fromNumber(live.height));
    save(Key::FindAll, fromBoolean(live.findAll));
    save(Key::Conn, QString::number(live.connections));
    save(Key::TFT, live.tft);
    save(Key::NvtOnly, fromCheckState(live.nvtOnly));
    save(Key::NntpServer, live.nntpServer);
    save(Key::NntpUid, live.nntpUid);
    // A stored password that cannot be opened now (its key file lost or unreadable) read
    // as empty; writing that empty text back would destroy it even once the key returns.
    const bool unopened = live.nntpPassword.isEmpty()
        && ProtectedText::isProtected(store.read(Key::NntpPassword))
        && store.readProtected(Key::NntpPassword).isEmpty();
    if (!unopened && !store.writeProtected(Key::NntpPassword, live.nntpPassword))
        failed.append(Key::NntpPassword);
    save(Key::FtpFindSitesG, fromCheckState(live.ftpFindSitesG));
    save(Key::FtpFindSitesB, fromCheckState(live.ftpFindSitesB));
    save(Key::FtpFindSitesP, fromCheckState(live.ftpFindSitesP));
    // One key per media type, absent map entries saved as "False".
    for (const MediaType &type : MediaCatalogue::types())
        save(type.settingsKey, fromBoolean(live.fileTypes.value(type.settingsKey, false)));
    save(Key::ChkFTP, fromCheckState(live.chkFTP));
    save(Key::ChkHTTP, fromCheckState(live.chkHTTP));
    save(Key::ChkNNTP, fromCheckState(live.chkNNTP));
    save(Key::UseSSL, fromCheckState(live.useSSL));
    save(Key::OptALLT, fromBoolean(live.optALLT));
    save(Key::ChkB, fromCheckState(live.chkB));
    save(Key::Email, live.email);
    save(Key::AutoVerify, fromCheckState(live.autoVerify));
    return failed;
}

bool writeConnectionText(SettingsStore &store, const QString &typedText)
{
    // The typed text is stored as it is; connectionCount repairs an out-of-range value when it is
    // read.
    return store.write(Key::Conn, typedText);
}

bool writeFtpClient(SettingsStore &store, const QString &program)
{
    return store.write(Key::FtpClient, program);
}

bool writeLastFind(SettingsStore &store, const QString &findText)
{
    return store.write(Key::LastFind, findText);
}

bool writeNewsGroup(SettingsStore &store, const QString &group)
{
    return store.write(Key::NntpGroup, group);
}

bool writeEmr(SettingsStore &store, int closedCount)
{
    return store.write(Key::Emr, QString::number(closedCount));
}

bool writeEmail(SettingsStore &store, const QString &email)
{
    return store.write(Key::Email, email);
}

QString readNewsGroup(const SettingsStore &store)
{
    // Empty when no group has been stored.
    return store.read(Key::NntpGroup, QString());
}

} // namespace Settings
