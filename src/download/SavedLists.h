#pragma once

#include <QObject>
#include <QString>

class ItemList;
class Shell;
class TargetOpener;
struct LiveSettings;

// The commands of the two small lists below the results: the files downloaded in this run
// (open one in its player, delete files) and the saved FTP sites (open one, remove
// entries, export them as text).
//
// A list entry names a file only as a plain name inside the download folder; a name with a
// "/" or a "." / ".." entry is never joined to the folder, so no command reaches a file
// outside it.
class SavedLists final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedLists)

public:
    struct Parts
    {
        Shell &shell;
        ItemList &lstFiles;
        ItemList &lstSites;
        const LiveSettings &live; // the download folder (DestDir)
        TargetOpener &opener;
        QString savedSitesFile; // "Haulwave.fav" in the install folder
    };

    explicit SavedLists(Parts parts, QObject *parent = nullptr);
    ~SavedLists() override;

    // Double-click or Enter in lstFiles: opens the current file when exactly one entry is
    // selected. Animations (.SWF, .DCR) play in the program registered for web pages.
    void openFile();
    // Delete in lstFiles: deletes the selected files after asking, once for several
    // entries or per entry for one.
    void deleteFiles();

    // Double-click or Enter in lstSites: opens the current site.
    void openSite();
    // Delete in lstSites: removes the selected entries without asking and writes the
    // saved-sites file at once.
    void deleteSites();

    // Advanced > "S&ave Verified Sites": the sites as text, one per line, in a file the
    // user picks.
    void saveVerifiedSites();

    // A name that stays inside the folder it is joined to: not empty, no "/", not "."
    // or "..".
    static bool isPlainName(const QString &name);

private:
    // Deletes the downloaded file `name`; true when it is gone (or was already).
    bool removeDownloadedFile(const QString &name) const;

    Shell &m_shell;
    ItemList &m_files;
    ItemList &m_sites;
    const LiveSettings &m_live;
    TargetOpener &m_opener;
    QString m_savedSitesFile;
    // Set while a command that yields to the event loop runs: the lists stay as they are
    // until it ends, so a second Delete cannot walk a list the first is changing.
    bool m_running = false;
};
