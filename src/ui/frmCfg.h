#pragma once

#include <QDialog>

#include <functional>

class AppPaths;
class EngineList;
class ItemListView;
class Prompts;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeView;
class SettingsStore;
struct LiveSettings;

// The setup dialog ("Setup"): three tabs over the live settings and the engine list. Built
// hidden at start-up and kept for the whole run; shown modally from the main window. Its
// check boxes and text fields write the live values as they change, so what the rest of
// the program reads is always what the dialog shows. OK saves everything; the close box
// saves too, then builds the dialog again from the store.
class frmCfg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmCfg)

public:
    struct Parts
    {
        Prompts &prompts;
        SettingsStore &store;
        LiveSettings &live;
        EngineList &engines;
        const AppPaths &paths;
        std::function<void(const QString &)> openTarget; // OpenTarget of the downloads
        QString productPage;   // "Need Help Finding Media Players?"
        QString newsProviderPage; // "Click Here" under the news server
    };

    static constexpr int kEnginesTab = 1;

    explicit frmCfg(Parts parts, QWidget *parent = nullptr);
    ~frmCfg() override;

    // The tool-bar button and the menu item: modal, centred on the main window, on the
    // tab last shown.
    void showSetup();
    // "&OK": stores the connection count, the engine being edited and the proxy, runs the
    // full save and the engine-file save, and hides the dialog.
    void cmdOK_Click();
    // The type options follow the main window's file type (the live values hold it).
    void syncTypeOptions();

Q_SIGNALS:
    // A type option was clicked: the main window takes that display name as its file type.
    void fileTypeClicked(const QString &displayName);
    // OK has saved the settings (the proxy may have changed).
    void settingsSaved();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *buildTypesTab();
    QWidget *buildEnginesTab();
    QWidget *buildServersTab();
    // Sets every control from the live values (the store for the two proxy fields).
    void fillControls();
    // The close box: after OK, the dialog is as if built anew from the store.
    void rebuildFromStore();
    void reject() override;

    // Type options and help.
    void typeOptionClicked(QAbstractButton *option);
    void showHelpFor(QObject *option);
    // The help follows the pointer: a type's help over a type, none over the background.
    void pointerMoved(QPoint global);

    // Download folder.
    void openFolder(const QString &path);
    void driveChosen(int index);
    void cmdCreate_Click();
    void deleteHighlightedFolder();
    QString installDrive() const;

    // Engines.
    void engineClicked();
    void toggleEngine();
    void chkExplorer_Click();
    void cmdNew_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void cmdNone_Click();
    void copyEngineToRecord();
    void setEngineFieldsEnabled(bool on);

    // Fields checked on leaving them.
    void txtMul_LostFocus();
    void txtEmail_LostFocus();
    void cmdSelect_Click();

    Prompts &m_prompts;
    SettingsStore &m_store;
    LiveSettings &m_live;
    EngineList &m_engines;
    const AppPaths &m_paths;
    std::function<void(const QString &)> m_openTarget;
    QString m_productPage;
    QString m_newsProviderPage;

    QTabWidget *m_tabs = nullptr;
    QSize m_naturalSize; // what the dialog takes where the screen has room for it
    bool m_shownBefore = false;
    bool m_usenetNotesShown = false; // once per run, whatever the rebuilds

    // File Types
    QButtonGroup *m_typeOptions = nullptr;
    QAbstractButton *m_optALLT = nullptr;
    QCheckBox *m_chkFTP = nullptr;
    QCheckBox *m_chkHTTP = nullptr;
    QCheckBox *m_chkNNTP = nullptr;
    QCheckBox *m_chkAdv = nullptr;
    QPlainTextEdit *m_txtHelp = nullptr;
    QLabel *m_picHelp = nullptr;

    // Save Directory / Engines
    QFileSystemModel *m_folders = nullptr;
    QTreeView *m_DirDest = nullptr;
    QComboBox *m_DriveDest = nullptr;
    QLabel *m_lblDest = nullptr;
    QPushButton *m_cmdCreate = nullptr;
    QString m_openFolder; // the folder downloads go to, without a trailing "/"
    QGroupBox *m_fraEngines = nullptr;
    ItemListView *m_lstEngines = nullptr;
    QLineEdit *m_txtName = nullptr;
    QLineEdit *m_txtAddress = nullptr;
    QCheckBox *m_chkExplorer = nullptr;
    QToolBar *m_tbEngines = nullptr;
    int m_engine = -1; // the engine being edited: its list position
    QLineEdit *m_txtMul = nullptr;

    // FTP / Usenet / Proxy Settings
    QLineEdit *m_txtServer = nullptr;
    QLineEdit *m_txtUID = nullptr;
    QLineEdit *m_txtPW = nullptr;
    QCheckBox *m_chkSSL = nullptr;
    QLabel *m_lblClickHere = nullptr;
    QLineEdit *m_txtHost = nullptr;
    QLineEdit *m_txtPort = nullptr;
    QLineEdit *m_txtFTP = nullptr;
    QPushButton *m_cmdSelect = nullptr;
    QLineEdit *m_txtEmail = nullptr;
    QCheckBox *m_chkFindSitesG = nullptr;
    QCheckBox *m_chkFindSitesB = nullptr;
    QCheckBox *m_chkFindSitesP = nullptr;
    QCheckBox *m_chkAutoVerify = nullptr;
    QCheckBox *m_chkB = nullptr;
    QPushButton *m_cmdOK = nullptr;
};
