#pragma once

#include "app/ResultDispatcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class FtpClient;
class HttpClient;
class HttpDocument;
class ItemList;
class NewsDownloads;
class Shell;
struct FtpTransfer;
struct LiveSettings;

// A download run: the dispatcher of result rows (Download Selected Items, Download ALL,
// Save As, a double-click) and the two retrievers, FTP through the window's FtpClient and
// HTTP through its download HttpClient. Everything runs on the GUI thread; a retrieval
// waits for its component with waitWhile, so Stop (the shell's cancel flag) ends it.
//
// Local files only ever land in the download folder, under a name reduced to a plain
// file name (LinkParts::safeLocalName), whatever the link or the server says.
class DownloadController final : public QObject, public ResultDispatcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadController)

public:
    // Opens an address or file with the desktop (or the configured FTP program).
    using Opener = std::function<void(const QString &target)>;

    DownloadController(Shell &shell, LiveSettings &live, ItemList &lstTree, ItemList &lstFiles,
        ItemList &lstSites, FtpClient &ftp, HttpClient &http, QObject *parent = nullptr);
    ~DownloadController() override;

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    // Where news links and Usenet message rows go; without it they cannot be downloaded.
    void setNewsDownloads(NewsDownloads *news) { m_news = news; }

    // ResultDispatcher: a double-click or Enter on a result row.
    void downloadResult(const QString &tag, int row) override;
    void downloadMessage(const QString &messageKey, int row) override;
    void openSite(const QString &address, int row) override;
    bool downloading() const override { return m_downloading; }

    // The Download menu.
    void downloadSelected();
    void downloadAll();
    void downloadSaveAs();

    void SetDownloading(bool on);
    void DownloadItem(const QString &link, int index);

    void FtpDownload(const QString &link, int index);
    void HttpDownload(const QString &link);
    // Both return the error value: 0 when the file was fetched.
    int GetFileFTP(const QString &link);
    int GetFileHTTP(const QString &link);

    // The local name of the latest retrieval (a numbered copy for HTTP when the name was
    // taken); files land in LiveSettings::downloadFolder().
    QString currentFileName() const { return m_fileName; }

    // Progress and its status text are redrawn at most this often during a transfer.
    static constexpr int kProgressIntervalMs = 50;

private:
    void onFtpProtocolState();
    void onFtpConnectionState();
    void onFtpTransferTypeSet();
    void onFtpData(const FtpTransfer &transfer);
    void onFtpError(int number, const QString &description);
    void onHttpData(HttpDocument *document);
    void onHttpError(int number);
    void setStatus(const QString &text);
    void setProgress(qint64 minimum, qint64 maximum, qint64 value);
    bool progressDue();
    void markRow(int index, int outcome);
    void addFile(bool httpCaption);
    void cannotDownload(const QString &link);
    void quitFtp();

    Shell &m_shell;
    LiveSettings &m_live;
    ItemList &m_lstTree;
    ItemList &m_lstFiles;
    ItemList &m_lstSites;
    FtpClient &m_ftp;
    HttpClient &m_http;
    Opener m_opener;
    NewsDownloads *m_news = nullptr;

    bool m_downloading = false;
    QString m_saveAsTarget;
    QString m_status; // what status panel 1 shows, as far as this run wrote it

    // The retrieval in progress.
    QString m_fileName;
    QString m_targetPath; // where the latest HTTP retrieval wrote
    QString m_remoteDir;    // the remote folder as text, to find in the server's reply
    QByteArray m_remotePath; // the file's path as the FTP commands send it
    QString m_host;
    int m_port = -1;
    QString m_userName;
    QString m_password;
    bool m_ftpSession = false;
    bool m_invalidUrl = false;
    QString m_errorText; // the component's description of the latest error
    bool m_fileDownload = false;
    qint64 m_progressMinimum = 0;
    qint64 m_progressMaximum = 0;
    QElapsedTimer m_progressClock;
};
