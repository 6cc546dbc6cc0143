/*
 * Downloads one Usenet posting and turns it into a file in the download folder. The entry points
 * map a row or news link to a row of lstMessages and call NNTP_Download. NNTP_Download asks
 * PartCollector for the posting's article numbers and fetches each through NNTP_DownloadMessage,
 * whose text arrives piecewise in onArticleData. It appends each part to a temporary file, decodes
 * that file into the download folder, and then removes the temporary file. The shell's cancel and
 * error flags carry the outcome between these steps.
 */
#include "usenet/ArticleDownload.h"

#include "app/Settings.h"
#include "app/Shell.h"
#include "components/AttachmentDecoder.h"
#include "components/ItemList.h"
#include "components/NntpClient.h"
#include "components/waitWhile.h"
#include "download/LinkParts.h"
#include "download/ListCaptions.h"
#include "usenet/AttachmentHeader.h"
#include "usenet/PartCollector.h"
#include "usenet/UsenetController.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

ArticleDownload::ArticleDownload(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    // The controller calls back into this object for every article event; the destructor clears
    // the handler so it never reaches a destroyed object.
    m_parts.usenet.setArticleHandler(
        [this](const NntpTransfer &transfer) { onArticleData(transfer); });
}

ArticleDownload::~ArticleDownload()
{
    m_parts.usenet.setArticleHandler({});
}

QString ArticleDownload::tempFilePath() const
{
    // Plain concatenation: no separator is inserted between the folder and the name.
    return m_parts.live.downloadFolder() + m_tempName;
}

void ArticleDownload::setStatus(const QString &text)
{
    m_parts.shell.setStatus(text);
}

int ArticleDownload::messageRowOf(QStringView articleNumber) const
{
    // The row's own number, not any row that merely contains the digits: "12" must not
    // pick article 112 or a subject that mentions 12.
    if (articleNumber.isEmpty())
        return -1;
    const ItemList &messages = m_parts.lstMessages;
    // The trailing blank anchors the match: for "12", prefix "12 " matches "12 subject" but
    // neither "112 subject" nor "120 ...".
    const QString prefix = articleNumber.toString() + u' ';
    for (int row = 0; row < messages.count(); ++row) {
        if (messages.textStartsWith(row, prefix))
            return row;
    }
    return -1;
}

// ---- the dispatcher's entries ------------------------------------------------------------

bool ArticleDownload::downloadArticleRow(const QString &articleNumber)
{
    // false tells the dispatcher the article number is not in the list.
    const int row = messageRowOf(articleNumber);
    if (row < 0)
        return false;
    NNTP_Download(row);
    return true;
}

void ArticleDownload::downloadNewsLink(const QString &link, int row)
{
    // "nntp://" KEY "/" GROUP "/" ...: the group follows the first "/" from character 10.
    const qsizetype groupStart = link.indexOf(u'/', 9);
    if (groupStart < 0) {
        MarkMessageRemoved(row, false);
        return;
    }
    const qsizetype groupEnd = link.indexOf(u'/', groupStart + 1);
    const QString group = link.mid(groupStart + 1, groupEnd < 0 ? -1 : groupEnd - groupStart - 1);
    const qsizetype keyEnd = link.indexOf(u'/', 7);
    QString key = link.mid(7, keyEnd - 7);
    key.replace(u'!', u'%');
    if (group.isEmpty() || key.isEmpty()) {
        // An empty key would be found in every row.
        MarkMessageRemoved(row, false);
        return;
    }

    // Selecting the group refills the message and ID lists that the two lookups below search.
    m_parts.usenet.SelectGroup(group, false);
    if (m_parts.shell.cancelFlag)
        return;
    const int idRow = m_parts.lstMSGID.findItem(key, ItemList::TextContains);
    if (idRow < 0) {
        MarkMessageRemoved(row, false);
        return;
    }
    const QString idLine = m_parts.lstMSGID.text(idRow);
    // The article number is the text of the ID line before its first blank, mapped back to its row
    // in lstMessages.
    const int messageRow = messageRowOf(QStringView(idLine).left(idLine.indexOf(u' ')));
    if (messageRow < 0) {
        MarkMessageRemoved(row, false);
        return;
    }
    NNTP_Download(messageRow);
}

// ---- a posting ---------------------------------------------------------------------------

void ArticleDownload::drawTempFileName()
{
    m_tempCreated = false;
    // Every new name clears m_tempCreated, so DumpToTempFile creates the file afresh rather than
    // appending to a path it did not make.
    m_tempName = AttachmentHeader::tempFileName(QRandomGenerator::global()->generateDouble());
}

void ArticleDownload::NNTP_Download(int messageRow)
{
    Shell &shell = m_parts.shell;
    const ItemList &messages = m_parts.lstMessages;
    setStatus(u"Downloading File..."_s);
    drawTempFileName();
    bool incomplete = false;

    const bool rowValid = messageRow >= 0 && messageRow < messages.count() && !shell.cancelFlag;
    const QString line = rowValid ? messages.text(messageRow) : QString();
    const qsizetype space = line.indexOf(u' ');
    if (rowValid && space > 0) {
        bool numberOk = false;
        const qint32 article = QStringView(line).left(space).toInt(&numberOk);

        PartCollector::Collection parts = PartCollector::msgMultipart(line, messages,
            &shell.cancelFlag, [&shell](int part, int total) {
                shell.setProgress(1, total, part);
                QCoreApplication::processEvents();
            });
        int partCount = parts.partCount;
        // When the collector finds no parts and reports no -1, the posting is taken as one
        // article: the row's own number, or 0 when the text before the blank is not a number. A
        // partCount of -1 skips the loop and ends as "File Incomplete".
        if (!parts.found && !shell.cancelFlag && partCount != -1) {
            partCount = 1;
            parts.articles.assign(1, numberOk ? article : 0);
        }

        m_fileName.clear();
        bool base64Encoded = false;
        bool yEnc = false;
        if (partCount != -1 && partCount != 1)
            shell.setProgress(1, partCount, 1);

        for (int part = 1; part <= partCount; ++part) {
            shell.setStatusDetail(u'(' + QString::number(part) + u'/' + QString::number(partCount)
                + u')');
            QCoreApplication::processEvents();
            if (part < partCount)
                shell.setProgress(1, partCount, part);
            if (shell.cancelFlag)
                break;
            if (!m_fileName.isEmpty())
                setStatus(u"Downloading : "_s + m_fileName);

            NNTP_DownloadMessage(parts.articles.at(part - 1));
            const bool complete = shell.errorFlag == 0 && m_parts.usenet.articleComplete();

            QByteArrayView text = m_article;
            // Only a completely received first article is scanned; it decides the encoding and the
            // file name, and the subject supplies the name when the header yields none.
            if (part == 1 && complete) {
                const AttachmentHeader::Found found = AttachmentHeader::scan(m_article);
                base64Encoded = found.encoding == AttachmentHeader::Encoding::Base64;
                yEnc = found.encoding == AttachmentHeader::Encoding::Yenc;
                if (found.encoding != AttachmentHeader::Encoding::None) {
                    m_fileName = AttachmentHeader::localName(found.rawName);
                    if (m_fileName.isEmpty())
                        m_fileName = AttachmentHeader::subjectName(line);
                    setStatus(m_fileName);
                }
                if (base64Encoded)
                    text = text.sliced(found.dataStart);
            }
            // yEnc data lines may begin with "end": only uuencode ends there.
            if (part == partCount && partCount >= 2 && !base64Encoded && !yEnc)
                text = AttachmentHeader::cutAfterUuEnd(text);
            if (!m_fileName.isEmpty() && shell.errorFlag == 0)
                DumpToTempFile(text);
            // A first article that names no attachment cannot become a file: fetching the
            // other parts would only cost time.
            if (shell.errorFlag != 0 || !m_parts.usenet.articleComplete() || m_fileName.isEmpty()) {
                // Setting -1 marks the posting incomplete for the code after the loop.
                partCount = -1;
                break;
            }
            QCoreApplication::processEvents();
        }
        // Releases the last article's text; only one article is ever held.
        m_article.clear();

        if (!shell.cancelFlag) {
            if (!m_fileName.isEmpty() && partCount != -1) {
                // An existing target is added to the list without decoding, so it is never
                // overwritten.
                if (QFileInfo::exists(m_parts.live.downloadFolder() + m_fileName)) {
                    // The file already there stays untouched.
                    setStatus(u"Duplicate File"_s);
                    addFile(m_fileName);
                } else {
                    setStatus(u"Decoding File"_s);
                    if (decodePosting(base64Encoded, yEnc)) {
                        setStatus(u"File Decoded"_s);
                        if (QFileInfo::exists(m_parts.live.downloadFolder() + m_fileName) && shell.errorFlag == 0)
                            addFile(m_fileName);
                    } else {
                        shell.errorFlag = -1;
                        setStatus(u"Error Decoding"_s);
                    }
                }
                // The temporary file is removed whether decoding succeeded or not; the later call
                // is then a no-op.
                KillTempFiles();
                if (shell.errorFlag == 0)
                    setStatus(u"Done."_s);
                shell.setStatusDetail(QString());
            } else {
                setStatus(u"File Incomplete"_s);
                incomplete = true;
            }
        }
    }
    KillTempFiles();

    // Marks the tree's current row, not messageRow, since that is the result row the user picked.
    if (incomplete || shell.errorFlag != 0)
        MarkMessageRemoved(m_parts.lstTree.currentIndex(), false);
}

bool ArticleDownload::decodePosting(bool base64Encoded, bool yEnc)
{
    AttachmentDecoder decoder;
    decoder.setInputFile(tempFilePath());
    // Base64 wins over yEnc, and uuencode is taken when neither flag is set.
    decoder.setKind(base64Encoded ? AttachmentDecoder::Base64
            : yEnc                ? AttachmentDecoder::Yenc
                                  : AttachmentDecoder::Uuencode);
    decoder.setOutputFile(m_parts.live.downloadFolder() + m_fileName);
    return decoder.decode();
}

void ArticleDownload::addFile(const QString &name)
{
    m_parts.lstFiles.appendItem(name);
    m_parts.shell.setFilesCaption(ListCaptions::filesDownloaded(m_parts.lstFiles.count()));
}

// ---- one article -------------------------------------------------------------------------

void ArticleDownload::NNTP_DownloadMessage(qint32 article)
{
    Shell &shell = m_parts.shell;
    UsenetController &usenet = m_parts.usenet;
    NntpClient &nntp = usenet.nntp();
    if (shell.cancelFlag)
        return;
    // Clearing the error flag and the complete flag first keeps an earlier article's outcome from
    // ending this wait early.
    shell.errorFlag = 0;
    m_article.clear();
    usenet.setArticleComplete(false);

    if (!usenet.isConnected()) {
        usenet.NNTP_Connect();
        if (usenet.isConnected()) {
            // A new connection has no current group: select it again.
            nntp.selectGroup(usenet.currentGroup());
            waitWhile([&nntp] { return nntp.busy(); }, nullptr);
        }
    }
    // Fetching needs a connected session in the Transaction state; otherwise the article fails
    // with -1.
    if (!usenet.isConnected() || nntp.protocolState() != NntpClient::Transaction) {
        shell.errorFlag = -1;
        return;
    }

    usenet.setTransferKind(UsenetController::TransferKind::Article);
    // Waits for any earlier command to finish before fetching; a Stop here leaves the error flag
    // at 0.
    waitWhile([&] { return nntp.busy() && !shell.cancelFlag; }, nullptr);
    if (shell.cancelFlag)
        return;

    nntp.fetchArticle(article);
    shell.resetSeconds();
    // The limit counts silence: every piece of the article starts it again (see
    // onArticleData), so a large article on a slow line is not cut off while it flows.
    waitWhile(
        [&] {
            return shell.errorFlag == 0 && !usenet.articleComplete()
                && shell.seconds() < kArticleSilenceSeconds && !shell.cancelFlag;
        },
        nullptr);

    if (shell.seconds() >= kArticleSilenceSeconds || shell.errorFlag != 0) {
        if (shell.errorFlag == 0)
            shell.errorFlag = -1;
        setStatus(u"Timeout/Error Getting Message"_s);
        // Closing drops the connection, so the next article reconnects and reselects the group
        // above.
        nntp.close();
    }
}

void ArticleDownload::onArticleData(const NntpTransfer &transfer)
{
    switch (transfer.kind) {
    case NntpTransfer::Started:
        // A new article starts an empty buffer, and every piece restarts the silence count.
        m_article.clear();
        m_parts.shell.resetSeconds();
        break;
    case NntpTransfer::Data:
        m_article.append(transfer.data);
        m_parts.shell.resetSeconds();
        break;
    default:
        break;
    }
}

// ---- the temporary file and the row ------------------------------------------------------

bool ArticleDownload::DumpToTempFile(QByteArrayView text)
{
    Shell &shell = m_parts.shell;
    bool ok = false;
    if (m_tempCreated) {
        QFile file(tempFilePath());
        ok = file.open(QIODevice::WriteOnly | QIODevice::Append);
        // flush runs even after a failed write, because it sits before the && ok.
        ok = ok && file.write(text.data(), text.size()) == text.size() && file.write("\r\n", 2) == 2;
        ok = file.flush() && ok;
    } else {
        // The file is made here and only here, and only a name nobody else holds is taken:
        // a ".tmp" file of someone else's is never written to or removed.
        for (int tries = 0; tries < kTempNameTries && !m_tempCreated; ++tries) {
            if (tries > 0)
                drawTempFileName();
            QFile file(tempFilePath());
            // NewOnly fails if the name exists, so a file this download did not create is never
            // taken over; the loop then draws a fresh name.
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                m_tempCreated = true;
                ok = file.write(text.data(), text.size()) == text.size()
                    && file.write("\r\n", 2) == 2;
                ok = file.flush() && ok;
            } else if (!QFileInfo::exists(file.fileName())) {
                break; // not a name taken, the folder itself: another name will not help
            }
        }
    }
    if (!ok) {
        // Every failure, including running out of names, shows the error box and sets the error
        // flag.
        shell.prompts().message(u"Critical Error! Unable to save."_s, Prompts::Icon::Critical);
        shell.errorFlag = -1;
    }
    return ok;
}

void ArticleDownload::KillTempFiles()
{
    if (!m_tempCreated)
        return;
    // Clearing the flag makes a second call do nothing.
    QFile::remove(tempFilePath());
    m_tempCreated = false;
}

void ArticleDownload::MarkMessageRemoved(int row, bool quiet)
{
    // While Stop is pending, rows keep their marks and the status is left alone.
    if (m_parts.shell.cancelFlag)
        return;
    ItemList &tree = m_parts.lstTree;
    if (row >= 0 && row < tree.count()) {
        const QString text = tree.text(row);
        // Rows that already carry a colour mark are never re-marked; new marks prefix QChar(3) and
        // '2', or '3' when quiet.
        if (ItemList::colourMark(text) < 0)
            tree.setText(row, QChar(3) + QString(quiet ? u'3' : u'2') + text);
    }
    if (!quiet)
        setStatus(u"Message Has Been Removed. Unable to Download."_s);
}
