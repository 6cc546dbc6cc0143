#include "app/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The folder named after the program inside each per-user location.
QString programFolder()
{
    return QStringLiteral("/Haulwave!");
}

} // namespace

AppPaths AppPaths::standard()
{
    // The generic locations plus our own folder name, so the layout does not depend on
    // the organisation and application names set on QCoreApplication.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return AppPaths(data + programFolder(), config + programFolder(), QStringLiteral("/usr/lib"));
}

AppPaths::AppPaths(const QString &root)
    : AppPaths(root + QStringLiteral("/data") + programFolder(),
        root + QStringLiteral("/config") + programFolder(), root + QStringLiteral("/system"))
{
}

AppPaths::AppPaths(
    const QString &installFolder, const QString &configFolder, const QString &systemFolder)
    : m_installFolder(QDir::cleanPath(installFolder))
    , m_settingsFile(QDir::cleanPath(configFolder + QStringLiteral("/Haulwave!.conf")))
    , m_keyFile(QDir::cleanPath(configFolder + QStringLiteral("/Haulwave!.key")))
    , m_systemFolder(QDir::cleanPath(systemFolder))
{
}

QString AppPaths::tempFolder() const
{
    return m_installFolder + QStringLiteral("/Temp");
}

QString AppPaths::defaultDownloadFolder() const
{
    return m_installFolder + QStringLiteral("/Download/");
}
