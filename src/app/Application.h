#pragma once

#include "app/AppConfig.h"

#include <QObject>
#include <QPixmap>

#include <memory>

class DownloadController;
class EngineList;
class VerifyController;
class MimeRegistry;
class SavedLists;
class SearchController;
class TargetOpener;
class UsenetController;
class ArticleDownload;
class frmMain;
class frmCfg;
class Prompts;
class QLockFile;
class SettingsStore;
struct LiveSettings;

// The composition root: builds every long-lived object from an AppConfig, runs the
// start-up in its fixed order, shows the main window, and owns the one way out.
//
// Tests build the same Application on a temporary root with a scripted Prompts and a
// local maker host, and reach every control of mainWindow() by its name.
class Application final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    explicit Application(AppConfig config, QObject *parent = nullptr);
    ~Application() override;

    // Runs the whole start-up and shows the main window. False when the program must end
    // instead: another instance runs (nothing is shown), or the search server could not
    // be found; ended() then tells the two apart from success.
    bool start();

    frmMain *mainWindow() const;
    const AppConfig &config() const { return m_config; }
    SettingsStore &store() const;
    LiveSettings &live() const;
    QString searchServerHost() const { return m_searchServerHost; }
    // The engine list (the setup dialog edits it) and the web search.
    EngineList &engines() const;
    SearchController &search() const;
    // The Usenet session, group list and message list (and the one news client).
    UsenetController &usenet() const;
    // The setup dialog, built hidden by the start-up and kept for the run.
    frmCfg &setupDialog() const;

    // Stop, the full save (settings, then the saved-sites file), and the end.
    void shutDown();

    // The one way the program ends: emits ending(), then asks every running event loop
    // to return with `exitCode`. Never ends the process by itself.
    void end(int exitCode = 0);
    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    // "Haulwave.fav", "Haulwave.GRP" and "HWEngines.lst" in the install folder.
    QString savedSitesFile() const;
    QString groupListFile() const;
    QString engineListFile() const;

Q_SIGNALS:
    void ending(int exitCode);

private:
    bool acquireInstanceLock();
    void buildSearch();
    void buildSavedLists();
    void buildDownloads();
    void buildVerification();
    void buildUsenet();
    void splashSteps();
    void offerProductUpdates();
    void initialise();
    void buildSetup();
    void loadSavedSites();
    void askForEmail();

    AppConfig m_config;
    std::unique_ptr<Prompts> m_ownPrompts;
    Prompts *m_prompts = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<LiveSettings> m_live;
    std::unique_ptr<EngineList> m_engines;
    std::unique_ptr<frmMain> m_main;
    std::unique_ptr<SearchController> m_search; // uses the window's parts: goes first
    std::unique_ptr<MimeRegistry> m_mimeRegistry;
    std::unique_ptr<TargetOpener> m_opener;
    std::unique_ptr<SavedLists> m_savedLists; // uses the window's lists and the opener
    std::unique_ptr<DownloadController> m_downloads; // the window's dispatcher
    std::unique_ptr<VerifyController> m_verify;
    std::unique_ptr<UsenetController> m_usenet; // owns the news client
    std::unique_ptr<ArticleDownload> m_articles; // uses m_usenet
    std::unique_ptr<frmCfg> m_setup; // a child of the main window: goes before it
    QPixmap m_splashPicture;
    QString m_searchServerHost;
    bool m_ended = false;
    int m_exitCode = 0;
};
