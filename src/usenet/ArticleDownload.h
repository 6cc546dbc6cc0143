#pragma once

#include "download/NewsDownloads.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class ItemList;
class Shell;
class UsenetController;
struct LiveSettings;
struct NntpTransfer;

// Turns one posting of the current group into a file in the download folder
// (NNTP_Download): its parts are collected from the subject list (msgMultipart), fetched
// one article at a time over the Usenet session's news client, appended to a temporary
// file, and decoded by an AttachmentDecoder (uuencode, Base64 or yEnc) under the name the
// first article gives, reduced to a plain name inside the download folder. Only one
// article's text is held in memory at a time.
//
// Runs on the GUI thread inside a download run (the dispatcher keeps the window busy);
// every wait goes through waitWhile on the shell's flags, so Stop ends it.
class ArticleDownload final : public QObject, public NewsDownloads
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArticleDownload)

public:
    struct Parts
    {
        Shell &shell;
        LiveSettings &live; // DestDir
        UsenetController &usenet;
        ItemList &lstTree;
        ItemList &lstMessages;
        ItemList &lstMSGID;
        ItemList &lstFiles;
    };

    // An article that sends nothing for this many seconds is given up.
    static constexpr int kArticleSilenceSeconds = 10;
    // Drawn names of the temporary file tried before giving up (each one taken by a file
    // this download did not create).
    static constexpr int kTempNameTries = 100;

    explicit ArticleDownload(Parts parts, QObject *parent = nullptr);
    ~ArticleDownload() override;

    // NewsDownloads.
    void downloadNewsLink(const QString &link, int row) override;
    bool downloadArticleRow(const QString &articleNumber) override;

    // Downloads and decodes the posting of a row of lstMessages; the outcome shows in the
    // status panels, in lstFiles and on the result list's current row.
    void NNTP_Download(int messageRow);
    // Fetches one article of the current group; afterwards articleText(), the shell's
    // error flag and the controller's article-complete flag tell the outcome.
    void NNTP_DownloadMessage(qint32 article);
    // Appends the text and a line break to the temporary file; false (after the error box)
    // when it cannot be written.
    bool DumpToTempFile(QByteArrayView text);
    // Removes the temporary file, when this download created it.
    void KillTempFiles();
    // Marks a result row as unavailable (red) or, quiet, as fine (green); not while Stop
    // is pending, and never a row that already has a mark.
    void MarkMessageRemoved(int row, bool quiet);

    // Of the latest posting.
    QString fileName() const { return m_fileName; }
    QString tempFilePath() const;
    QByteArray articleText() const { return m_article; }

    // The row of lstMessages whose article number (the text before its first blank) is
    // `articleNumber`; -1 when none.
    int messageRowOf(QStringView articleNumber) const;

private:
    void onArticleData(const NntpTransfer &transfer);
    void drawTempFileName();
    bool decodePosting(bool base64Encoded, bool yEnc);
    void addFile(const QString &name);
    void setStatus(const QString &text);

    Parts m_parts;
    QByteArray m_article; // the data buffer: the article being received
    QString m_fileName; // the posting's file name as found (raw, decoded to text)
    QString m_tempName;
    bool m_tempCreated = false;
};
