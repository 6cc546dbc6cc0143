/*
 * Runs downloads of result rows: the menu and double-click entry points take each row's tag and
 * route it by scheme to news, the browser opener, or one of two retrievers. A retriever fills the
 * shared per-retrieval fields (file name, host, login, flags), then blocks in waitWhile while the
 * FTP or HTTP component's signals, wired in the constructor, move the transfer on and set the
 * shell's errorFlag or end the session. Both retrievers clear the shell's cancelFlag and errorFlag
 * as they start, and their callers read the flags afterwards to colour the row and fill the Files
 * and Sites lists.
 */
#include "download/DownloadController.h"

#include "app/Settings.h"
#include "app/Shell.h"
#include "components/FtpClient.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "components/waitWhile.h"
#include "download/LinkParts.h"
#include "download/ListCaptions.h"
#include "download/NewsDownloads.h"
#include "download/ReplyClasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

using namespace LinkParts;

namespace {

// The list's mark character followed by one digit, so an outcome from 0 to 9 fits; outcome 3 gives
// the mark then "3".
QString colourMark(int outcome)
{
    return QString(QChar(ItemList::kMarkCharacter)) + QChar(u'0' + outcome);
}

QString percentOf(qint64 part, qint64 whole)
{
    // Rounded whole percent, e.g. 512 of 2048 gives "25".
    return QString::number(qRound64(double(part) * 100.0 / double(whole)));
}

// Whether a block holds "<HTML>" in any letter case: a server that answers with a page
// instead of the file. Looks at each "<" only, so a large binary block costs one pass.
bool holdsHtmlTag(const QByteArray &block)
{
    static constexpr char tag[] = "HTML>";
    const char *data = block.constData();
    const char *end = data + block.size();
    for (const char *p = data; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        // A tag needs six bytes from "<", so fewer left means no match is possible.
        if (!p || end - p < 6)
            return false;
        int i = 0;
        // Clearing bit 0x20 folds lower-case letters onto upper-case ones; "<html>" matches.
        // "&gt;" needs an exact test, because 0x1E masks to the same value as ">".
        while (i < 5 && (p[1 + i] & ~0x20) == (tag[i] & ~0x20) && (tag[i] != '>' || p[1 + i] == '>'))
            ++i;
        if (i == 5)
            return true;
    }
    return false;
}

} // namespace

// The FTP chain runs through these handlers: connecting raises Authorization, which logs in;
// Transaction sets the transfer type, whose signal starts getFile; data pieces follow until Ends
// quits the session, and the return to Base clears m_ftpSession. That ends the wait in GetFileFTP.
DownloadController::DownloadController(Shell &shell, LiveSettings &live, ItemList &lstTree,
    ItemList &lstFiles, ItemList &lstSites, FtpClient &ftp, HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_shell(shell)
    , m_live(live)
    , m_lstTree(lstTree)
    , m_lstFiles(lstFiles)
    , m_lstSites(lstSites)
    , m_ftp(ftp)
    , m_http(http)
{
    connect(&m_ftp, &FtpClient::protocolStateChanged, this, &DownloadController::onFtpProtocolState);
    connect(&m_ftp, &FtpClient::connectionStateChanged, this,
        &DownloadController::onFtpConnectionState);
    connect(&m_ftp, &FtpClient::transferTypeSet, this, &DownloadController::onFtpTransferTypeSet);
    connect(&m_ftp, &FtpClient::documentOutput, this, &DownloadController::onFtpData);
    connect(&m_ftp, &FtpClient::error, this,
        [this](int number, const QString &description) { onFtpError(number, description); });
    connect(&m_http, &HttpClient::documentOutput, this, &DownloadController::onHttpData);
    connect(&m_http, &HttpClient::error, this, [this](int number) { onHttpError(number); });
    connect(&m_http, &HttpClient::stateChanged, this,
        [this] { m_shell.setStatusDetail(m_http.connectionState()); });
}

DownloadController::~DownloadController() = default;

// ---- the run -----------------------------------------------------------------------

void DownloadController::downloadResult(const QString &tag, int row)
{
    // DownloadItem takes the row's own tag; the passed text is shown only when that tag is empty.
    SetDownloading(true);
    DownloadItem(tag, row);
    SetDownloading(false);
}

void DownloadController::downloadMessage(const QString &messageKey, int row)
{
    SetDownloading(true);
    DownloadItem(messageKey, row);
    SetDownloading(false);
}

// The row is not used; without an opener nothing happens.
void DownloadController::openSite(const QString &address, int)
{
    if (m_opener)
        m_opener(address);
}

void DownloadController::SetDownloading(bool on)
{
    if (on) {
        // A pending Save-As target is dropped here, so downloadSaveAs calls DownloadItem directly
        // rather than through this.
        m_saveAsTarget.clear();
        m_shell.resetSeconds();
        m_downloading = true;
        m_shell.cancelFlag = false;
        m_shell.setStatusDetail({});
        setStatus({});
        m_shell.setBusy(true);
        m_shell.setDownloadControlsEnabled(false);
        m_shell.setBusyPointer(true);
        return;
    }
    m_shell.setStatusDetail({});
    m_shell.setBusy(false);
    m_shell.setDownloadControlsEnabled(true);
    m_shell.setBusyPointer(false);
    m_downloading = false;
    // Returns the bar to the minimum of whatever range the run last set.
    setProgress(m_progressMinimum, m_progressMaximum, m_progressMinimum);
}

void DownloadController::downloadSelected()
{
    if (m_shell.searchRunning) {
        m_shell.setStatus(QStringLiteral("Please Stop Verify Before Downloading."));
        return;
    }
    if (m_downloading) {
        m_shell.setStatus(QStringLiteral("Please Wait or Stop Current Download."));
        return;
    }
    if (m_lstTree.selectedCount() == 0) {
        m_shell.prompts().message(QStringLiteral("No Items Selected."));
        return;
    }
    SetDownloading(true);
    // With two or more rows the results list is locked until the loop ends.
    if (m_lstTree.selectedCount() >= 2)
        m_shell.setResultsEnabled(false);

    const int count = m_lstTree.count();
    for (int i = 0; i < count; ++i) {
        if (m_lstTree.isSelected(i)) {
            m_lstTree.setCurrentIndex(i);
            DownloadItem(m_lstTree.tag(i), i);
            // Each finished row is deselected, so after a Stop the rows not reached stay selected
            // for a later run.
            m_lstTree.setSelected(i, false);
        }
        // The retriever clears cancelFlag as it starts, so a Stop must be caught before the next
        // row begins.
        if (m_shell.cancelFlag)
            break;
        QCoreApplication::processEvents();
        // A Stop pressed during that yield counts too: the next row's retriever would
        // clear the flag as it starts.
        if (m_shell.cancelFlag)
            break;
    }
    m_shell.setResultsEnabled(true);
    // "Done" only for a run that was not stopped; the retrievers have already written "Cancelled."
    // otherwise.
    if (!m_shell.cancelFlag)
        setStatus(QStringLiteral("Done"));
    SetDownloading(false);
}

void DownloadController::downloadAll()
{
    if (m_shell.searchRunning || m_downloading) {
        downloadSelected(); // says why it does not start, and leaves the selection alone
        return;
    }
    // Selects every row, so downloadSelected walks the whole list.
    m_lstTree.selectAll();
    downloadSelected();
}

void DownloadController::downloadSaveAs()
{
    const int row = m_lstTree.currentIndex();
    if (row < 0 || row >= m_lstTree.count())
        return;
    // The extension comes from the row's display text, with any size suffix cut off, to build the
    // dialog's filter.
    const QString extension = saveAsExtension(m_lstTree.text(row));
    const QString path = m_shell.prompts().saveFileName(
        QStringLiteral("Save As"), m_live.downloadFolder(), saveAsFilter(extension));
    // An empty path is a cancelled dialog: nothing is downloaded.
    if (path.isEmpty())
        return;
    m_saveAsTarget = path;
    DownloadItem(m_lstTree.tag(row), row);
    // Cleared so later retrievals take their names from their links again.
    m_saveAsTarget.clear();
}

void DownloadController::DownloadItem(const QString &link, int index)
{
    const QString tag = m_lstTree.tag(index);
    const QString upper = tag.left(8).toUpper();
    // With the browser option set, HTTP and FTP links go to the opener instead of the retrievers.
    const bool viaBrowser = m_live.chkB != 0;

    if (upper.startsWith(u"NNTP://")) {
        if (m_news)
            m_news->downloadNewsLink(tag, index);
        else
            cannotDownload(tag);
    } else if (upper.startsWith(u"HTTP://") || upper.startsWith(u"HTTPS://")) {
        if (viaBrowser) {
            if (m_opener)
                m_opener(tag);
            setStatus(QStringLiteral("Starting Browser"));
        } else {
            HttpDownload(tag);
        }
    } else if (upper.startsWith(u"FTP://")) {
        if (viaBrowser) {
            if (m_opener)
                m_opener(tag);
            setStatus(QStringLiteral("Starting Browser"));
        } else {
            FtpDownload(tag, index);
        }
    } else if (m_shell.mode() == Shell::Mode::Usenet && m_news) {
        // A message row: its tag is the article number. A row no longer loaded does nothing.
        m_news->downloadArticleRow(tag);
    } else {
        cannotDownload(tag.isEmpty() ? link : tag);
    }
}

void DownloadController::cannotDownload(const QString &link)
{
    m_shell.prompts().message(
        QStringLiteral("Unable to download : ") + link, Prompts::Icon::Critical);
}

// ---- FTP -----------------------------------------------------------------------------

int DownloadController::GetFileFTP(const QString &link)
{
    // Starting state for this retrieval; handlers from an earlier one may have left these set.
    m_shell.errorFlag = 0;
    m_shell.cancelFlag = false;
    m_invalidUrl = false;
    m_errorText.clear();

    m_remoteDir = UrlRemoteDir(link);
    m_remotePath = ftpRemotePath(link);
    m_fileName = localFileName(UrlFileName(link));
    // The configured e-mail is the default password; UrlLogin replaces it when the link carries
    // one.
    m_password = m_live.email;
    m_userName.clear();
    UrlLogin(link, m_port, m_userName, m_password);
    m_host = UrlHost(link);

    m_shell.setBusyPointer(true);
    m_shell.setStatusDetail({});
    const QString localPath = m_live.downloadFolder() + m_fileName;

    // A host shorter than eight characters counts as an invalid URL, and only this case marks the
    // row Bad without a reply.
    if (link.isEmpty() || m_host.size() < 8) {
        m_shell.errorFlag = -1;
        m_invalidUrl = true;
        setStatus(QStringLiteral("Invalid URL."));
    } else if (QFileInfo::exists(localPath)) {
        setStatus(QStringLiteral("Duplicate File."));
    } else {
        setStatus(QStringLiteral("Connecting via FTP : ") + m_host);
        m_shell.resetSeconds();
        setProgress(0, 11, 0);

        // The default is set first so a port from an earlier link does not carry over.
        m_ftp.setRemotePort(FtpClient::DefaultPort);
        if (m_port != -1 && m_port != FtpClient::DefaultPort)
            m_ftp.setRemotePort(m_port);
        // Proxy mode is on exactly when a proxy host is configured.
        m_ftp.proxy().Mode = !m_live.proxyHost.isEmpty();
        m_ftp.proxy().Host = m_live.proxyHost;
        m_ftp.proxy().Port = m_live.proxyPort;
        // An earlier session is closed and waited out, without Stop, before a new connect.
        if (m_ftp.connectionStateText() != QLatin1String("Disconnected")) {
            m_ftp.quit();
            waitWhile([this] { return m_ftp.busy(); }, nullptr);
        }

        // Set before connecting; the protocol returning to Base or the transfer ending clears it,
        // and either an error or Stop also ends the wait.
        m_ftpSession = true;
        m_ftp.connectToHost(m_host);
        waitWhile([this] { return m_shell.errorFlag == 0 && m_ftpSession; }, &m_shell.cancelFlag);

        if (m_shell.errorFlag != 0 || m_shell.cancelFlag) {
            // The session ends first, so nothing writes the file after it is gone.
            quitFtp();
            if (QFileInfo::exists(localPath))
                QFile::remove(localPath);
            if (!m_shell.cancelFlag) {
                const QString reply = m_ftp.lastReply();
                setStatus(QStringLiteral("Error retrieving file : ")
                    + (reply.isEmpty() ? m_errorText : reply));
            }
        }
    }

    quitFtp();
    setProgress(m_progressMinimum, m_progressMaximum, 0);
    m_shell.setStatusDetail({});
    // Only the "Retrieving File : " status contains "File :" (the error text has a lower-case
    // "file :"), so a retrieval no later status replaced ends as "Done.".
    if (m_status.contains(QLatin1String("File :")))
        setStatus(QStringLiteral("Done."));
    m_shell.setBusyPointer(false);
    // 0 on success, -1 for an invalid URL, else the component's error number.
    return m_shell.errorFlag;
}

void DownloadController::FtpDownload(const QString &link, int index)
{
    m_shell.errorFlag = 0;
    GetFileFTP(link);

    const QString text = ItemList::withoutColourMark(m_lstTree.text(index)).toString();
    // Invalid URL gives Bad, an error or Stop is classed by the server's last reply, and anything
    // else is Good.
    int outcome = ReplyClasses::Good;
    if (m_invalidUrl) {
        outcome = ReplyClasses::Bad;
    } else if (m_shell.cancelFlag || m_shell.errorFlag != 0) {
        const QString reply = m_ftp.lastReply();
        outcome = ReplyClasses::downloadReplyOutcome(reply);
        // A failure without any reply (the server was never reached) says what happened.
        setStatus(reply.isEmpty() ? m_errorText : replyStatusText(reply, m_remoteDir));
    } else {
        // Each file name is listed once.
        if (m_lstFiles.findItem(m_fileName, ItemList::TextContains) < 0) {
            m_lstFiles.appendItem(m_fileName);
            m_shell.setFilesCaption(ListCaptions::filesDownloaded(m_lstFiles.count()));
        }
    }
    m_lstTree.setText(index, colourMark(outcome) + text);

    // Only these outcomes put the site into the Sites list, each entry once; the caption is
    // refreshed either way.
    if (outcome == ReplyClasses::Busy || outcome == ReplyClasses::Good
        || outcome == ReplyClasses::Missing) {
        const QString entry = colourMark(outcome) + siteOfLink(m_lstTree.tag(index));
        if (m_lstSites.findItem(entry, ItemList::TextContains) < 0)
            m_lstSites.appendItem(entry);
        m_shell.setSitesCaption(ListCaptions::ftpSites(m_lstSites.count()));
    }
    if (m_shell.cancelFlag)
        setStatus(QStringLiteral("Cancelled."));
}

void DownloadController::quitFtp()
{
    // Quits when either the connection or the protocol is still active.
    if (m_ftp.connectionStateText() != QLatin1String("Disconnected")
        || m_ftp.protocolStateText() != QLatin1String("Base"))
        m_ftp.quit();
}

void DownloadController::onFtpProtocolState()
{
    const QString state = m_ftp.protocolStateText();
    m_shell.setStatusDetail(state);
    // Logs in with the fields GetFileFTP parsed, then waits while the connection stays up with the
    // protocol still in Base, i.e. until authentication moves it on.
    if (state == QLatin1String("Authorization")) {
        setProgress(m_progressMinimum, m_progressMaximum, 0);
        setStatus(QStringLiteral("Logging in to FTP Site"));
        m_ftp.setUserName(m_userName);
        m_ftp.setPassword(m_password);
        m_ftp.authenticate(m_userName, m_password);
        waitWhile([this] {
            return m_ftp.connectionState() == FtpClient::Connected
                && m_ftp.protocolState() == FtpClient::Base;
        }, nullptr);
    } else if (state == QLatin1String("Transaction")) {
        m_ftp.setTransferType(3);
    } else if (state == QLatin1String("Base")) {
        // Back in Base the session is over, which ends the wait in GetFileFTP.
        m_ftpSession = false;
    }
}

void DownloadController::onFtpConnectionState()
{
    m_shell.setStatusDetail(m_ftp.connectionStateText());
}

void DownloadController::onFtpTransferTypeSet()
{
    setStatus(QStringLiteral("Retrieving File : ") + m_fileName);
    // The file goes into the download folder under the sanitised local name.
    m_ftp.getFile(m_remotePath, m_live.downloadFolder() + m_fileName);
}

void DownloadController::onFtpData(const FtpTransfer &transfer)
{
    // After a Stop, pieces are ignored.
    if (m_shell.cancelFlag)
        return;
    switch (transfer.state) {
    case FtpTransfer::Begins:
        m_ftpSession = true;
        // An invalid clock makes the first piece draw the bar at once.
        m_progressClock.invalidate();
        break;
    case FtpTransfer::Piece: {
        // Any data counts as activity for the shell's seconds counter.
        m_shell.resetSeconds();
        if (!progressDue())
            break;
        // One past the total so an unknown size of 0 still gives a range. Total 1000 with 500
        // received shows 50%; total 0 with 2048 received fails the test below and shows "Receiving
        // 2k Bytes".
        const qint64 maximum = transfer.totalSize + 1;
        if (maximum > transfer.bytesTransferred) {
            setProgress(0, maximum, transfer.bytesTransferred);
            m_shell.setStatusDetail(QStringLiteral("Retrieving File (%")
                + percentOf(transfer.bytesTransferred, transfer.totalSize) + u')');
        } else {
            setProgress(0, maximum, 0);
            m_shell.setStatusDetail(QStringLiteral("Receiving %1k Bytes")
                    .arg(qRound64(double(transfer.bytesTransferred) / 1024.0)));
        }
        break;
    }
    case FtpTransfer::Failed:
        quitFtp();
        break;
    case FtpTransfer::Ends:
        m_ftpSession = false;
        quitFtp();
        break;
    default:
        break;
    }
}

void DownloadController::onFtpError(int number, const QString &description)
{
    // A nonzero errorFlag ends the wait in GetFileFTP.
    m_shell.errorFlag = number;
    m_errorText = description;
    if (m_ftp.connectionStateText() != QLatin1String("Disconnected"))
        m_ftp.quit();
}

// ---- HTTP ----------------------------------------------------------------------------

int DownloadController::GetFileHTTP(const QString &link)
{
    m_shell.setBusyPointer(true);
    m_shell.cancelFlag = false;
    m_shell.errorFlag = 0;

    // A name from the link is escaped as links are; one the user typed into Save As is not.
    m_fileName = m_saveAsTarget.isEmpty() ? localFileName(httpFileName(link))
                                          : safeLocalName(httpFileName(m_saveAsTarget));
    setStatus(QStringLiteral("Retrieving File : ") + m_fileName);

    const QString folder = m_live.downloadFolder();
    // A Save-As target is used as chosen only inside the download folder; anywhere else
    // the file goes into the download folder under the chosen name.
    const QString cleanTarget = QDir::cleanPath(m_saveAsTarget);
    // A Save-As target is kept only inside the download folder and only when its name survived
    // sanitising; "/tmp/x.zip" with a download folder of "/home/u/dl/" becomes "/home/u/dl/x.zip".
    QString target = !m_saveAsTarget.isEmpty() && cleanTarget.startsWith(folder)
            && QFileInfo(cleanTarget).fileName() == m_fileName
        ? cleanTarget
        : folder + m_fileName;
    // A taken name is numbered on: "a.zip", then "a_copy1.zip", then "a_copy2.zip"; Stop ends the
    // search.
    while (QFileInfo::exists(target) && !m_shell.cancelFlag) {
        m_fileName = nextCopyName(m_fileName);
        target = folder + m_fileName;
    }
    m_targetPath = target;

    // A mailto link is not fetched: a note holding its name is written instead, and errorFlag
    // stays 0.
    if (m_fileName.left(6).toUpper() == QLatin1String("MAILTO")) {
        QFile note(target);
        if (note.open(QIODevice::WriteOnly))
            note.write((m_fileName + QStringLiteral("\r\n")).toUtf8());
    } else {
        m_fileDownload = true;
        m_http.useProxySetting(m_live.proxyHost, m_live.proxyPort);
        // An earlier connection is cancelled and waited out before a new fetch.
        if (m_http.connectionState() != QLatin1String("Disconnected")) {
            m_http.cancel();
            waitWhile([this] { return m_http.connectionState() != QLatin1String("Disconnected"); },
                &m_shell.cancelFlag);
        }
        m_shell.errorFlag = 0;
        m_shell.resetSeconds();
        m_progressClock.invalidate();
        m_http.document()->setOutputFileName(target);
        m_http.document()->clearHeaders();
        if (!m_shell.cancelFlag)
            m_http.fetch(link);
        // Ends on disconnect, error, Stop, or more than 30 seconds since the last reset of the
        // shell's counter; onHttpData resets it on every callback.
        waitWhile([this] {
            return m_http.connectionState() != QLatin1String("Disconnected")
                && m_shell.errorFlag == 0 && m_shell.seconds() <= 30;
        }, &m_shell.cancelFlag);

        // Half a file is not a download: when the server went silent before sending all
        // it announced, the transfer failed.
        const HttpDocument *document = m_http.document();
        // A component still busy after the wait means it went silent; with fewer bytes than
        // announced, the file counts as failed.
        if (m_shell.errorFlag == 0 && !m_shell.cancelFlag && m_http.busy()
            && document->totalSize() > 0 && document->bytesSoFar() < document->totalSize())
            m_shell.errorFlag = -1;
        if (m_shell.errorFlag == 0 && !QFileInfo::exists(target) && !m_shell.cancelFlag) {
            m_shell.errorFlag = -1;
            setStatus(QStringLiteral("Error retrieving file."));
        }
    }

    if (m_shell.errorFlag == 0)
        setStatus(QStringLiteral("Done"));
    // Cancelled every time so the component is idle for the next retrieval.
    m_http.cancel();
    setProgress(m_progressMinimum, m_progressMaximum, 0);
    m_shell.setStatusDetail({});
    m_shell.setBusyPointer(false);
    // A failed retrieval leaves no file at its target.
    if (m_shell.errorFlag != 0 && QFileInfo::exists(target))
        QFile::remove(target);
    return m_shell.errorFlag;
}

void DownloadController::HttpDownload(const QString &link)
{
    m_shell.errorFlag = 0;
    GetFileHTTP(link);
    if (!m_shell.cancelFlag) {
        int outcome = ReplyClasses::Good;
        // Error 550 is treated the same as success here.
        if (m_shell.errorFlag == 0 || m_shell.errorFlag == 550) {
            if (m_lstFiles.findItem(m_fileName, ItemList::TextEquals) < 0) {
                m_lstFiles.appendItem(m_fileName);
                m_shell.setFilesCaption(QStringLiteral("Files (%1)").arg(m_lstFiles.count()));
            }
        } else {
            // Only the retrieval's own target: a Save As into a sub-folder must not cost
            // an older file of the same name in the download folder.
            if (!m_targetPath.isEmpty() && QFileInfo::exists(m_targetPath))
                QFile::remove(m_targetPath);
            outcome = ReplyClasses::Bad;
            setStatus(QStringLiteral("Error retrieving file."));
        }
        // Without the row index, the row is found by a tag equal to the link, and it is marked
        // only when found.
        const int row = m_lstTree.findItem(link, ItemList::TagEquals);
        if (m_lstTree.count() > 0 && row >= 0) {
            const QString text = ItemList::withoutColourMark(m_lstTree.text(row)).toString();
            m_lstTree.setText(row, colourMark(outcome) + text);
        }
    }
    if (m_shell.cancelFlag)
        setStatus(QStringLiteral("Cancelled."));
}

void DownloadController::onHttpData(HttpDocument *document)
{
    // Reset even for ignored callbacks, so the 30-second wait in GetFileHTTP measures silence
    // only.
    m_shell.resetSeconds();
    if (m_shell.cancelFlag || document->state() != HttpDocument::Piece || !m_fileDownload)
        return;
    // A piece holding an HTML tag fails the download, which ends the wait and deletes the file.
    if (holdsHtmlTag(document->data()))
        m_shell.errorFlag = -1;
    if (!progressDue())
        return;
    const qint64 total = document->totalSize();
    // An unknown total shows only the bytes received so far.
    if (total > 0) {
        setProgress(0, total, document->bytesSoFar());
        m_shell.setStatusDetail(
            QStringLiteral("Receiving (%") + percentOf(document->bytesSoFar(), total) + u')');
    } else {
        m_shell.setStatusDetail(QStringLiteral("Receiving (%1 bytes)").arg(document->bytesSoFar()));
    }
}

void DownloadController::onHttpError(int number)
{
    // A nonzero errorFlag ends the wait in GetFileHTTP; the cancel drops the connection.
    m_shell.errorFlag = number;
    m_http.cancel();
}

// ---- shared --------------------------------------------------------------------------

void DownloadController::setStatus(const QString &text)
{
    // Kept so GetFileFTP can see which status it last wrote.
    m_status = text;
    m_shell.setStatus(text);
}

void DownloadController::setProgress(qint64 minimum, qint64 maximum, qint64 value)
{
    // Remembered so callers can later reset the bar to this range.
    m_progressMinimum = minimum;
    m_progressMaximum = maximum;
    m_shell.setProgress(minimum, maximum, value);
}

// Redrawing the progress for every block would cost more than the transfer itself.
bool DownloadController::progressDue()
{
    // With a 50 ms interval, calls at 0, 20 and 60 ms redraw on the first and third only.
    if (m_progressClock.isValid() && m_progressClock.elapsed() < kProgressIntervalMs)
        return false;
    m_progressClock.start();
    return true;
}
