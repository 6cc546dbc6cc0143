#include "app/AppConfig.h"

#include <QFileInfo>
#include <QStandardPaths>

AppConfig AppConfig::production()
{
    AppPaths paths = AppPaths::standard();
    // The lock must be the user's own: a folder shared by all users would let one
    // user's run, or its stale lock, keep another user's program from starting.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QFileInfo(paths.settingsFile()).absolutePath();
    return AppConfig(std::move(paths), folder + QStringLiteral("/Haulwave!.lock"));
}

AppConfig AppConfig::forRoot(const QString &root)
{
    return AppConfig(AppPaths(root), root + QStringLiteral("/Haulwave!.lock"));
}
