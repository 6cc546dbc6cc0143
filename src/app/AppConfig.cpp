#include "app/AppConfig.h"

#include <QStandardPaths>

AppConfig AppConfig::production()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return AppConfig(AppPaths::standard(), runtime + QStringLiteral("/Haulwave!.lock"));
}

AppConfig AppConfig::forRoot(const QString &root)
{
    return AppConfig(AppPaths(root), root + QStringLiteral("/Haulwave!.lock"));
}
