#include "app/WorkingFolders.h"

#include "app/AppPaths.h"

#include <QDir>
#include <QFileInfo>

void WorkingFolders::prepareTempFolder(const AppPaths &paths)
{
    QDir temp(paths.tempFolder());
    if (!temp.exists() && !QDir().mkpath(paths.tempFolder()))
        return;
    // Plain files only: hidden (dot) files and special files (pipes, sockets, devices)
    // are not the program's leftovers.
    const QFileInfoList files = temp.entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        if (file.isSymLink())
            continue;
        // Measured through an open file: one that cannot be opened is left alone.
        QFile data(file.absoluteFilePath());
        if (!data.open(QIODevice::ReadOnly))
            continue;
        const bool empty = data.size() == 0;
        data.close();
        if (empty)
            data.remove();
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
