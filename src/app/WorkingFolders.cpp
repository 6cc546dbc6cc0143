#include "app/WorkingFolders.h"

#include "app/AppPaths.h"

#include <QDir>
#include <QFileInfo>

void WorkingFolders::prepareTempFolder(const AppPaths &paths)
{
    QDir temp(paths.tempFolder());
    if (!temp.exists() && !QDir().mkpath(paths.tempFolder()))
        return;
    const QFileInfoList files = temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        if (file.size() == 0 && !file.isSymLink())
            QFile::remove(file.absoluteFilePath());
    }
}

void WorkingFolders::removeLeftovers(const AppPaths &paths)
{
    QDir install(paths.installFolder());
    for (const QString pattern : {QStringLiteral("*.tmp"), QStringLiteral("*.~tmp")}) {
        const QStringList names = install.entryList({pattern}, QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            install.remove(name);
    }
}
