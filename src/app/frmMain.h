#pragma once

#include "app/ResultDispatcher.h"
#include "app/Shell.h"
#include "catalogue/MediaCatalogue.h"

#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <functional>

class AppPaths;
class FtpClient;
class HttpClient;
class ItemList;
class ItemListView;
class frmDebug;
class frmQuickHelp;
class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMoveEvent;
class QProgressBar;
class QRadioButton;
class QResizeEvent;
class QTimer;
class QToolBar;
class SettingsStore;
struct LiveSettings;


// The main window: the program's only top-level window. It owns every long-lived object
// (lists, network components, timers), keeps the control names as objectNames, and
// implements Shell for the long operations. Rules live elsewhere (MainLayout, ModeTable,
// the result-list rules); this class wires them to widgets.
class frmMain final : public QMainWindow, public Shell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    static constexpr int kPageSlots = 22;

    frmMain(Prompts &prompts, SettingsStore &store, LiveSettings &live, const AppPaths &paths,
            QWidget *parent = nullptr);
    ~frmMain() override;

    // "Haulwave! v3.1"
    static QString caption();

    // Shell
    void setStatus(const QString &text) override;
    void setStatusDetail(const QString &text) override;
    void setProgress(qint64 minimum, qint64 maximum, qint64 value) override;
    void setBusy(bool busy) override;
    bool isBusy() const override;
    Mode mode() const override;
    void setResultsCaption(const QString &text) override;
    Prompts &prompts() override;
    QString keywordText() const override;
    QStringList keywordHistory() const override;
    void addKeywordHistory(const QString &text) override;
    QString fileTypeText() const override;
    TypeSelection typeSelection() const override { return m_typeSelection; }
    void setResultsEnabled(bool enabled) override;
    void setUsenetDisplay(bool on) override;
    void focusFirstResult() override;
    void setBusyPointer(bool busy) override;
    void setSearchMenusEnabled(bool enabled) override;
    bool debugWindowMarked() const override;
    void showDebugText(const QString &text) override;
    void setDownloadControlsEnabled(bool enabled) override;
    void setFilesCaption(const QString &text) override;
    void setSitesCaption(const QString &text) override;
    void setVerifying(bool on) override;

    // Start-up steps the composition root runs, in its order.
    void fillTypeList();                 // the 24 entries of comboFT
    void loadTypeIcons();                // the desktop's icon in each type picture slot
    void placeFromSettings();            // Top, Left, Width, Height of the live settings
    void applySettings();                // file type (TFT), NVT Only box; find flag kept
    void applyProxy();                   // live proxy into every HTTP component + options
    void applyDisplay();                 // file-type selection once, layout, list metrics
    void setSplashPicture(const QPixmap &picture); // shown by the About window

    // Stop: ends every operation, sets the cancel flag. Safe at any time.
    void cmdStop_Click();
    // Writes window metrics, file type and NVT box back into the live settings.
    void storeMetrics();

    void setMode(Mode mode);             // as a click on optS(mode)
    // The setup dialog's type option picked `displayName`: as if chosen in comboFT.
    void chooseFileTypeFromSetup(const QString &displayName);
    void setDispatcher(ResultDispatcher *dispatcher); // not owned; may be null
    // Whether a download run is in progress.
    bool downloading() const;

    ItemList &lstTree() const;
    ItemList &lstHTML() const;
    ItemList &lstVisited() const;
    ItemList &lstTemp() const;
    ItemList &lstGroups() const;
    ItemList &lstMessages() const;
    ItemList &lstMSGID() const;
    ItemList &lstSites() const;
    ItemList &lstFiles() const;
    HttpClient &pageSlot(int slot) const;  // HTTP1(slot)
    HttpClient &HTTPM() const;
    FtpClient &FTP1() const;

    // The page-fetch scheduling timer; Stop turns it off.
    QTimer &TimerH() const;

    // Copies the group list into the keyword box, sorted, and shows its first entry.
    void fillGroupCombo();
    // Shows `text` in the keyword box (the Usenet mode: a group name).
    void setGroupText(const QString &text);

    // Share, visit, support and quick help open addresses through `open` (the program's
    // open routine); `makerHost` is host and port of the maker's web server.
    void setOpener(std::function<void(const QString &target)> open, const QString &makerHost);
    // Find in the result list (the find dialog's "&OK" and F3): selects the next match
    // of `text`, or every match with "FIND ALL"; true when something was found.
    bool findText(const QString &text);

Q_SIGNALS:
    // File > Exit (Ctrl+X): the composition root runs Stop, the full save and the end,
    // without returning the window to its normal state first.
    void exitRequested();
    // The close box (or the desktop closing the window): the window has already returned
    // to its normal state; the composition root runs Stop, the full save and the end.
    void closeRequested();
    // Search from the tool bar, the menu or Enter in the keyword box (a non-empty one), a
    // file type picked in the Top 100 mode, a group picked in the Usenet mode.
    void searchRequested();
    // The user asked for a fresh group list from the news server: the receiver empties
    // lstGroups and fetches it again.
    void groupListRefreshRequested();
    // The user removed `group` from lstGroups (Delete in the Usenet mode); the receiver
    // writes the group-list file and empties the result list when it showed that group.
    void groupRemoved(const QString &group);
    // Stop ran (menu, tool bar or a shutdown path): the work it cannot reach itself ends.
    void stopped();
    // "&Download &Selected Items" from the tool bar, the menu or F2 in the result list.
    void downloadSelectedRequested();
    // "D&ownload  ALL" and "Do&wnload (Save As)".
    void downloadAllRequested();
    void downloadSaveAsRequested();
    // The file-type list's selection changed (typeSelection()); the live option values
    // already follow it.
    void fileTypeChosen();
    // The downloaded-files list: double-click or Enter opens the current file, Delete
    // deletes the selected files.
    void downloadedFileOpenRequested();
    void downloadedFilesDeleteRequested();
    // The saved-sites list: double-click or Enter opens the current site, Delete
    // removes the selected entries.
    void savedSiteOpenRequested();
    void savedSitesDeleteRequested();
    // Advanced > "S&ave Verified Sites".
    void saveSitesRequested();
    // "S&etup" and the tool bar's Setup button: the composition root shows the setup dialog.
    void setupRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Building (frmMain.cpp, frmMainMenus.cpp)
    void buildControls();
    void buildLists();
    void buildComponents();
    void buildMenus();
    void buildToolbar();
    void dispatchToolbar(QAction *button);
    void showAbout();

    // Modes, busy state, keyword box and file-type list (frmMainModes.cpp)
    void applyMode(Mode mode);
    void enterUsenetMode();
    bool keywordBoxEvent(QEvent *event);
    bool fileTypeListEvent(QEvent *event);
    void keywordEnter();
    void deleteShownGroup();
    void offerGroupRefresh();
    void groupPicked();
    void fileTypePicked();
    void chooseFileType();
    void setFileTypeText(const QString &text);

    // Result list (frmMainResults.cpp)
    void resultClicked();
    void resultActivated();
    void resultKeyDown(int keyCode);
    void resultKeyPress(int character);

    // Downloaded files and saved sites (frmMainFiles.cpp)
    void wireFileLists();

    // Find, copy, mail, visit, support and quick help (frmMainShare.cpp)
    void wireShareCommands();
    void showFind();
    void copyLink();
    void emailLink();
    void visitWebsite();
    void openSupport();
    void showQuickHelp();
    void openTarget(const QString &target);

    // Placement and layout (frmMainLayout.cpp)
    void keepPlaced();
    // A placement of the layout rule (frame position, inside size), whole on the free
    // `area` of the window's screen.
    QRect wholeOnScreen(const QRect &target, const QRect &area);
    void rememberNormalGeometry();
    void arrangeControls();

    Prompts &m_prompts;
    SettingsStore &m_store;
    LiveSettings &m_live;

    QToolBar *m_toolbar = nullptr;
    QAction *m_tbSetup = nullptr;
    QAction *m_tbSearch = nullptr;
    QAction *m_tbDownload = nullptr;
    QAction *m_tbWebsite = nullptr;
    QAction *m_tbEmail = nullptr;

    QAction *m_mnuSearch = nullptr;
    QAction *m_mnuStop = nullptr;
    QMenu *m_mnuDownload = nullptr;
    QAction *m_mnuDownloadSelected = nullptr;
    QAction *m_mnuVisit = nullptr;
    QAction *m_mnuEmail = nullptr;
    QMenu *m_mnuEdit = nullptr;
    QAction *m_mnuDebug = nullptr;
    frmDebug *m_debugWindow = nullptr;
    frmQuickHelp *m_quickHelp = nullptr; // built on first use, kept for the run
    QString m_findText;     // the last text typed in the find dialog, for F3
    int m_findNextStart = 0; // result row where the next find begins
    std::function<void(const QString &)> m_open;
    QString m_makerHost;
    bool m_busyPointer = false;

    QWidget *m_client = nullptr;
    QLabel *m_lblSearch = nullptr;
    QFrame *m_frameTop = nullptr;
    QLabel *m_lblExample = nullptr;
    QComboBox *m_comboSearch = nullptr;
    QLabel *m_lblFT = nullptr;
    QComboBox *m_comboFT = nullptr;
    QGroupBox *m_frameO = nullptr;
    std::array<QRadioButton *, 4> m_optS {};
    QCheckBox *m_chkE = nullptr;
    QLabel *m_lblSearch2 = nullptr;
    QProgressBar *m_progBar = nullptr;
    QLabel *m_lblV = nullptr;
    ItemListView *m_lstTreeView = nullptr;
    QGroupBox *m_frameSites = nullptr;
    ItemListView *m_lstSitesView = nullptr;
    QGroupBox *m_frameFiles = nullptr;
    ItemListView *m_lstFilesView = nullptr;
    QLabel *m_statPanel1 = nullptr;
    QLabel *m_statPanel2 = nullptr;

    ItemList *m_lstTree = nullptr;
    ItemList *m_lstHTML = nullptr;
    ItemList *m_lstVisited = nullptr;
    ItemList *m_lstTemp = nullptr;
    ItemList *m_lstGroups = nullptr;
    ItemList *m_lstMessages = nullptr;
    ItemList *m_lstMSGID = nullptr;
    ItemList *m_lstSites = nullptr;
    ItemList *m_lstFiles = nullptr;

    std::array<HttpClient *, kPageSlots> m_http1 {};
    HttpClient *m_httpm = nullptr;
    FtpClient *m_ftp1 = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timerH = nullptr;
    QTimer *m_timerFlash = nullptr;

    QPixmap m_splashPicture;
    ResultDispatcher *m_dispatcher = nullptr;
    TypeSelection m_typeSelection;
    Mode m_mode = Mode::Files;
    bool m_busy = false;
    bool m_placing = false; // keepPlaced() moving the window itself
    bool m_framedFit = false; // placed whole on the screen with its real frame
    // Set by the close box: the stored metrics are the normal ones even while the
    // desktop has not yet carried out the return to the normal state.
    bool m_closingToNormal = false;
    // The frame's position and size the last time the window was in the normal state.
    // normalGeometry() cannot stand in: once the desktop has drawn the window maximised,
    // it reads the maximised geometry after showNormal().
    QRect m_normalOuter;
};
