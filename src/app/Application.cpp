/*
 * Builds and wires every long-lived object, then runs the start-up in a fixed order. The
 * constructor makes the settings store, the live settings and the prompts. start() then takes the
 * instance lock and creates the main window. The build steps connect the controllers to the
 * window's signals and to each other. Inside the splash, splashSteps() finds the search server;
 * after it, the settings, engines, setup dialog and saved sites are loaded, an e-mail address is
 * asked for, and the window is shown. Every exit goes through shutDown() and end(), and m_ended
 * makes end() act once.
 */
#include "app/Application.h"

#include "app/Settings.h"
#include "app/SignUpRequest.h"
#include "app/WorkingFolders.h"
#include "app/frmMain.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "components/MimeRegistry.h"
#include "components/SettingsStore.h"
#include "download/DownloadController.h"
#include "download/SavedLists.h"
#include "download/TargetOpener.h"
#include "ui/Artwork.h"
#include "ui/QtPrompts.h"
#include "usenet/ArticleDownload.h"
#include "usenet/UsenetController.h"
#include "verify/VerifyController.h"
#include "ui/frmCfg.h"
#include "ui/frmEmail.h"
#include "ui/frmSplash.h"
#include "websearch/EngineList.h"
#include "websearch/SearchController.h"
#include "websearch/ServerDiscovery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace {

// What the e-mail prompt accepts: it becomes the anonymous FTP password.
bool isUsableEmail(const QString &answer)
{
    // Only checks that the characters are present, not their order: "a@b" is refused for lacking a
    // dot, while "a.b@c" passes.
    return !answer.isEmpty() && answer.contains(u'@') && answer.contains(u'.');
}

} // namespace

Application::Application(AppConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_store(std::make_unique<SettingsStore>(m_config.paths.settingsFile(),
                                              m_config.paths.keyFile()))
    , m_live(std::make_unique<LiveSettings>())
{
    // A prompts object from the config is borrowed and never deleted; otherwise a QtPrompts is
    // owned here. Either way m_prompts is non-null after construction.
    if (m_config.prompts) {
        m_prompts = m_config.prompts;
    } else {
        m_ownPrompts = std::make_unique<QtPrompts>();
        m_prompts = m_ownPrompts.get();
    }
}

Application::~Application()
{
    // The destructor body runs before members are destroyed in reverse order, so m_downloads
    // (declared after m_main) goes before the window. Clearing the dispatcher here keeps the
    // window from reaching a destroyed controller during its own teardown.
    if (m_main)
        m_main->setDispatcher(nullptr);
}

frmMain *Application::mainWindow() const
{
    return m_main.get();
}

SettingsStore &Application::store() const
{
    return *m_store;
}

LiveSettings &Application::live() const
{
    return *m_live;
}

QString Application::savedSitesFile() const
{
    return m_config.paths.installFolder() + u"/Haulwave.fav"_s;
}

QString Application::groupListFile() const
{
    return m_config.paths.installFolder() + u"/Haulwave.GRP"_s;
}

QString Application::engineListFile() const
{
    return m_config.paths.installFolder() + u"/HWEngines.lst"_s;
}

EngineList &Application::engines() const
{
    return *m_engines;
}

SearchController &Application::search() const
{
    return *m_search;
}

UsenetController &Application::usenet() const
{
    return *m_usenet;
}

bool Application::acquireInstanceLock()
{
    // QLockFile cannot create its file in a folder that does not exist, as on a first run or in a
    // fresh test root.
    QDir().mkpath(QFileInfo(m_config.lockFile).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_config.lockFile);
    // Never stale by age: a long run keeps its lock. A lock whose process is gone (a
    // crashed run) is recognised by QLockFile and taken over.
    m_lock->setStaleLockTime(0);
    // A zero timeout returns at once; false means a live process already holds the lock.
    return m_lock->tryLock(0);
}

bool Application::start()
{
    if (!acquireInstanceLock()) {
        // Another instance is running: end with code 0 and show nothing, so ended() is true while
        // exitCode() stays 0.
        end(0);
        return false;
    }
    QDir().mkpath(m_config.paths.installFolder());

    // Before the first window: every window without its own icon (the small windows,
    // message boxes, the product-updates window's icon spot) takes this one.
    QApplication::setWindowIcon(Artwork::programIcon());
    m_main = std::make_unique<frmMain>(*m_prompts, *m_store, *m_live, m_config.paths);
    // Only the program's own QtPrompts is reparented, so its dialogs belong to the main window; a
    // scripted Prompts from a test is left as it is.
    if (auto *qtPrompts = dynamic_cast<QtPrompts *>(m_prompts))
        qtPrompts->setParent(m_main.get());
    // Exit and close take the same path: save everything, then end with code 0.
    connect(m_main.get(), &frmMain::exitRequested, this, [this] {
        shutDown();
        end(0);
    });
    connect(m_main.get(), &frmMain::closeRequested, this, [this] {
        shutDown();
        end(0);
    });
    // The order matters. buildVerification and buildUsenet call setters on m_search, and
    // buildUsenet hands m_articles to m_downloads. m_opener, created in buildSavedLists, is
    // reached through lambdas in downloads and setup.
    buildSearch();
    buildSavedLists();
    buildDownloads();
    buildVerification();
    buildUsenet();

    {
        // splashSteps needs m_splashPicture, so it is taken before exec(). The block destroys the
        // splash before m_ended is checked.
        frmSplash splash([this] { splashSteps(); }, m_config.splashDelayMs);
        m_splashPicture = splash.picture();
        splash.exec();
    }
    // Set when splashSteps could not find the search server; end(1) has already recorded the exit
    // code.
    if (m_ended)
        return false;

    offerProductUpdates();
    WorkingFolders::prepareTempFolder(m_config.paths);
    WorkingFolders::removeLeftovers(m_config.paths);
    initialise();

    m_main->setWindowTitle(frmMain::caption());
    m_main->applyProxy();
    m_main->applyDisplay();
    askForEmail();
    m_main->show();
    return true;
}

void Application::buildSearch()
{
    m_engines = std::make_unique<EngineList>(engineListFile());
    frmMain &window = *m_main;
    // One HttpClient per page slot, kPageSlots in all, owned by the window.
    QList<HttpClient *> slots;
    for (int slot = 0; slot < frmMain::kPageSlots; ++slot)
        slots.append(&window.pageSlot(slot));
    m_search = std::make_unique<SearchController>(SearchController::Parts {
        window, window.lstTree(), window.lstHTML(), window.lstVisited(), window.lstTemp(),
        *m_engines, slots, window.TimerH(), *m_live});
    // The lambda asks the window on every call, so the search always sees the current downloading
    // state.
    m_search->setDownloadingQuery([this] { return m_main->downloading(); });
    connect(&window, &frmMain::searchRequested, m_search.get(), &SearchController::StartSearch);
    connect(&window, &frmMain::stopped, m_search.get(), &SearchController::stop);
}

void Application::buildSavedLists()
{
    frmMain &window = *m_main;
    m_mimeRegistry = std::make_unique<MimeRegistry>();
    m_opener = std::make_unique<TargetOpener>(window, *m_live, *m_mimeRegistry);
    // The lambda reads m_opener when called, not when it is stored.
    window.setOpener([this](const QString &target) { m_opener->OpenTarget(target); },
                     m_config.makerHost);
    m_savedLists = std::make_unique<SavedLists>(SavedLists::Parts {
        window, window.lstFiles(), window.lstSites(), *m_live, *m_opener, savedSitesFile()});
    SavedLists *lists = m_savedLists.get();
    connect(&window, &frmMain::downloadedFileOpenRequested, lists, &SavedLists::openFile);
    connect(&window, &frmMain::downloadedFilesDeleteRequested, lists, &SavedLists::deleteFiles);
    connect(&window, &frmMain::savedSiteOpenRequested, lists, &SavedLists::openSite);
    connect(&window, &frmMain::savedSitesDeleteRequested, lists, &SavedLists::deleteSites);
    connect(&window, &frmMain::saveSitesRequested, lists, &SavedLists::saveVerifiedSites);
}

void Application::buildDownloads()
{
    frmMain &window = *m_main;
    m_downloads = std::make_unique<DownloadController>(window, *m_live, window.lstTree(),
        window.lstFiles(), window.lstSites(), window.FTP1(), window.HTTPM());
    m_downloads->setOpener([this](const QString &target) { m_opener->OpenTarget(target); });
    window.setDispatcher(m_downloads.get());
    DownloadController *downloads = m_downloads.get();
    connect(&window, &frmMain::downloadSelectedRequested, downloads,
        &DownloadController::downloadSelected);
    connect(&window, &frmMain::downloadAllRequested, downloads, &DownloadController::downloadAll);
    connect(&window, &frmMain::downloadSaveAsRequested, downloads,
        &DownloadController::downloadSaveAs);
}

void Application::buildVerification()
{
    frmMain &window = *m_main;
    m_verify = std::make_unique<VerifyController>(VerifyController::Parts {window, *m_live,
        window.lstTree(), window.lstHTML(), window.lstSites(), m_config.paths.tempFolder()});
    // The search triggers verification of its results through this callback; m_verify must outlive
    // m_search's use of it.
    m_search->setVerifier([this] { m_verify->VerifyResults(); });
}

void Application::buildUsenet()
{
    frmMain &window = *m_main;
    m_usenet = std::make_unique<UsenetController>(UsenetController::Parts {window, *m_live,
        *m_store, window.lstTree(), window.lstTemp(), window.lstGroups(), window.lstMessages(),
        window.lstMSGID(), m_config.paths.installFolder(), groupListFile()});
    UsenetController *usenet = m_usenet.get();
    usenet->setDownloadingQuery([this] { return m_main->downloading(); });
    usenet->setGroupBox([this] { m_main->fillGroupCombo(); },
        [this](const QString &text) { m_main->setGroupText(text); });
    // The raw controller pointer is captured; it stays valid because m_usenet lives as long as
    // this object.
    m_search->setUsenetLoader([usenet](const QString &group) { usenet->SelectGroup(group, true); });
    m_articles = std::make_unique<ArticleDownload>(ArticleDownload::Parts {window, *m_live,
        *m_usenet, window.lstTree(), window.lstMessages(), window.lstMSGID(), window.lstFiles()});
    m_downloads->setNewsDownloads(m_articles.get());
    connect(&window, &frmMain::groupListRefreshRequested, usenet,
        &UsenetController::refreshRequested);
    connect(&window, &frmMain::groupRemoved, usenet, &UsenetController::groupRemoved);
    connect(&window, &frmMain::stopped, usenet, &UsenetController::stop);
}

void Application::splashSteps()
{
    // The window gets the picture before the slow network step below.
    m_main->setSplashPicture(m_splashPicture);
    // The proxy is loaded first so the discovery request below goes through it.
    Settings::loadProxy(*m_store, *m_live);

    HttpClient discovery;
    discovery.useProxySetting(m_live->proxyHost, m_live->proxyPort);
    const QString reply =
        ServerDiscovery::fetchReply(discovery, m_config.makerHost, m_config.discoveryTimeout);
    m_searchServerHost = ServerDiscovery::hostFromReply(reply, m_config.makerHost);
    m_search->setSearchServerHost(m_searchServerHost);
    // With no host, the run ends with code 1. end() does not stop this function; start() checks
    // m_ended after the splash closes.
    if (m_searchServerHost.isEmpty()) {
        m_prompts->message(u"Unable to contact server, please try back later."_s,
                           Prompts::Icon::Critical);
        end(1);
    }
    // The system folder is fixed by AppPaths; nothing to look up on this platform.
}

void Application::offerProductUpdates()
{
    // The sign-up window appears only when the store says an offer is due.
    if (!SignUp::offerDue(*m_store))
        return;
    frmEmail updates(*m_prompts, *m_store, m_config.makerHost, m_live->proxyHost,
                     m_live->proxyPort, m_config.signUpTimeout);
    updates.exec();
}

void Application::initialise()
{
    const AppPaths &paths = m_config.paths;
    // Runs before loadSettings so the load reads whatever the upgrade rewrote.
    Settings::upgradeSettings(*m_store, paths);
    // Reading every setting is what building the hidden setup dialog does; it also
    // resolves the download folder.
    Settings::loadSettings(*m_store, paths, *m_live);
    // The engine list belongs to the setup dialog, which is built here; a first start
    // gets the default list.
    EngineList::installDefault(paths.installFolder());
    // installDefault runs first so that a first start has a file to load.
    m_engines->LoadEngines(*m_prompts);
    // Needs the loaded engines and settings, because the dialog is handed both.
    buildSetup();
    m_main->fillTypeList();
    m_main->loadTypeIcons();
    // The group list file is optional; without it the list stays as the window built it.
    if (QFile::exists(groupListFile()))
        m_main->lstGroups().loadFromFile(groupListFile());
    m_main->placeFromSettings();
    m_main->applySettings();
    loadSavedSites();
}

frmCfg &Application::setupDialog() const
{
    return *m_setup;
}

void Application::buildSetup()
{
    // The plain http scheme joined to the maker host gives the base for the two help pages below.
    const QString maker = u"http://"_s + m_config.makerHost;
    m_setup = std::make_unique<frmCfg>(frmCfg::Parts {*m_prompts, *m_store, *m_live,
        *m_engines, m_config.paths, [this](const QString &target) { m_opener->OpenTarget(target); },
        maker + u"/haulwave.htm"_s, maker + u"/newsservers.htm"_s}, m_main.get());
    frmMain *window = m_main.get();
    frmCfg *setup = m_setup.get();
    connect(window, &frmMain::setupRequested, setup, &frmCfg::showSetup);
    connect(window, &frmMain::fileTypeChosen, setup, &frmCfg::syncTypeOptions);
    connect(setup, &frmCfg::fileTypeClicked, window, &frmMain::chooseFileTypeFromSetup);
    connect(setup, &frmCfg::settingsSaved, window, &frmMain::applyProxy);
}

void Application::loadSavedSites()
{
    const QString file = savedSitesFile();
    ItemList &sites = m_main->lstSites();
    // A false result from loadFromFile means the file is damaged; the entries that could be read
    // are already in the list.
    if (QFile::exists(file) && !sites.loadFromFile(file)) {
        // The readable entries are in the list and go back to the file below; the
        // damaged original is kept beside it first. When even that copy cannot be made
        // (the file cannot be read at all), the original stays untouched.
        const QString aside = file + u".damaged"_s;
        // QFile::copy refuses to overwrite an existing target, so an older copy is removed first.
        QFile::remove(aside);
        if (!QFile::copy(file, aside))
            return;
    }
    // A missing file is created here from the list; a damaged one is rewritten with its readable
    // entries.
    sites.saveToFile(file);
}

void Application::askForEmail()
{
    // Loops until a usable answer is given; a cancelled prompt (empty optional) or a refused
    // address asks again.
    while (m_live->email.isEmpty()) {
        const auto answer = m_prompts->input(
            u"Email"_s, u"Please enter your email address for ftp downloads."_s, QString());
        if (answer && isUsableEmail(*answer))
            m_live->email = *answer;
    }
}

void Application::shutDown()
{
    // Called before start() built the window, there is nothing to stop or save.
    if (!m_main)
        return;
    // Transfers stop first, so the settings and sites saved afterwards reflect a quiet state.
    m_main->cmdStop_Click();
    m_main->storeMetrics();
    Settings::SaveSettings(*m_store, *m_live);
    m_main->lstSites().saveToFile(savedSitesFile());
}

void Application::end(int exitCode)
{
    // The first call wins: after end(1) from the splash, a later end(0) from a close request
    // leaves the exit code at 1.
    if (m_ended)
        return;
    m_ended = true;
    m_exitCode = exitCode;
    if (m_main)
        m_main->hide();
    Q_EMIT ending(exitCode);
    // Asks every running event loop to return, including a splash or dialog exec(), so control
    // unwinds back to the callers.
    QCoreApplication::exit(exitCode);
}
