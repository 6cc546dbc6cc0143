#pragma once

#include <QString>

// Every place on disk the program uses, decided once at start-up and handed to whoever
// needs a path. Folder paths use "/"; the download folder ends with "/" like the
// stored DestDir does, the other folders do not.
//
// The system folder is where the old network-stack check looks for "wsock2.vxd", a
// driver that marked a stack unable to hold ten connections. That folder was the
// operating system's own library and driver folder; on Debian the counterpart is
// /usr/lib. No Linux system carries that driver, so the check always finds the modern
// stack there, while a test can still point the folder somewhere else.
class AppPaths
{
public:
    // The per-user layout from QStandardPaths: install folder $XDG_DATA_HOME/Haulwave!,
    // settings $XDG_CONFIG_HOME/Haulwave!/Haulwave!.conf with the key file beside it.
    static AppPaths standard();

    // The same layout below `root`, so a test owns every file it touches without
    // changing the environment: root/data/Haulwave!, root/config/Haulwave!/...,
    // and root/system as the system folder.
    explicit AppPaths(const QString &root);

    QString installFolder() const { return m_installFolder; }
    QString tempFolder() const;
    QString defaultDownloadFolder() const;
    QString settingsFile() const { return m_settingsFile; }
    QString keyFile() const { return m_keyFile; }
    QString systemFolder() const { return m_systemFolder; }

private:
    AppPaths(
        const QString &installFolder, const QString &configFolder, const QString &systemFolder);

    QString m_installFolder;
    QString m_settingsFile;
    QString m_keyFile;
    QString m_systemFolder;
};
