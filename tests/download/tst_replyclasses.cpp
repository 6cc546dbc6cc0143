#include "download/ReplyClasses.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace ReplyClasses;

namespace {

// Replies as today's servers send them (see the table comments in ReplyClasses.cpp).
const QString kVsftpdBusy = u"421 There are too many connected users, please try later."_s;
const QString kVsftpdMissing = u"550 Failed to open file."_s;
const QString kVsftpdLoginRefused = u"530 Login incorrect."_s;
const QString kVsftpdOpening =
    u"150 Opening BINARY mode data connection for a.mp3 (102400 bytes)."_s;
const QString kProftpdBusy =
    u"530 Sorry, the maximum number of allowed clients (1) are already connected."_s;
const QString kProftpdHostBusy =
    u"530 Sorry, the maximum number of clients (2) from your host are already connected."_s;
const QString kProftpdUserBusy =
    u"530 Sorry, the maximum number of clients (2) for this user are already connected."_s;
const QString kProftpdMissing = u"550 nope.txt: No such file or directory"_s;
const QString kPureFtpdBusy = u"421 1 users (the maximum) are already logged in, sorry"_s;
const QString kPureFtpdMissing = u"550 Can't open nope.txt: No such file or directory"_s;
const QString kWindowsMissing = u"550 The system cannot find the file specified."_s;

} // namespace

class tst_ReplyClasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tablesHoldTheirTextsInOrder();
    void downloadReply_data();
    void downloadReply();
    void checkReply_data();
    void checkReply();
};

void tst_ReplyClasses::tablesHoldTheirTextsInOrder()
{
    // The wording is matched literally, misspelling ("exeeded") included.
    const QStringList busy = {
        u"No more"_s,
        u"Too many"_s,
        u"Please try again later..."_s,
        u"Sorry, insufficient credit for download - upload first"_s,
        u"Sorry, server is going down - please try again later..."_s,
        u"Sorry, maximum number of simultaneous users reached"_s,
        u"Download limit exeeded. Please upload and try again"_s,
        u"Insufficient credits. Please upload"_s,
        u"Oops"_s,
        u"check back"_s,
        u"ratio"_s,
        u"permission denied"_s,
        u"access denied"_s,
        u"maximum number of allowed clients"_s,
        u"maximum number of clients"_s,
        u"(the maximum) are already logged in"_s,
    };
    const QStringList missing = {
        u"no such file"_s,
        u"not found"_s,
        u"The system cannot find the path specified"_s,
        u"Failed to open file"_s,
        u"cannot find the file specified"_s,
    };
    QCOMPARE(busyTexts(), busy);
    QCOMPARE(missingTexts(), missing);
}

void tst_ReplyClasses::downloadReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("outcome");

    QTest::newRow("too many in capitals") << "421 TOO MANY USERS" << true << false << int(Busy);
    QTest::newRow("too many in small letters") << "421 too many users" << true << false
                                               << int(Busy);
    QTest::newRow("vsftpd busy") << kVsftpdBusy << true << false << int(Busy);
    QTest::newRow("proftpd busy") << kProftpdBusy << true << false << int(Busy);
    QTest::newRow("proftpd busy per host") << kProftpdHostBusy << true << false << int(Busy);
    QTest::newRow("proftpd busy per user") << kProftpdUserBusy << true << false << int(Busy);
    QTest::newRow("pure-ftpd busy") << kPureFtpdBusy << true << false << int(Busy);
    QTest::newRow("ratio site") << "550 Your ratio is 1:3, upload first" << true << false
                                << int(Busy);
    QTest::newRow("credit text with its punctuation")
        << "550 sorry, INSUFFICIENT credit for download - upload first" << true << false
        << int(Busy);
    QTest::newRow("download limit, misspelt as servers send it")
        << "550 Download limit exeeded. Please upload and try again" << true << false
        << int(Busy);
    QTest::newRow("proftpd missing") << kProftpdMissing << false << true << int(Missing);
    QTest::newRow("vsftpd missing") << kVsftpdMissing << false << true << int(Missing);
    QTest::newRow("pure-ftpd missing") << kPureFtpdMissing << false << true << int(Missing);
    QTest::newRow("Windows missing file") << kWindowsMissing << false << true << int(Missing);
    QTest::newRow("Windows missing path") << "550 The system cannot find the path specified."
                                          << false << true << int(Missing);
    QTest::newRow("not found") << "550 a.mp3: File Not Found" << false << true << int(Missing);
    QTest::newRow("login refused holds no table text")
        << kVsftpdLoginRefused << false << false << int(Bad);
    QTest::newRow("busy and missing texts together are busy")
        << "550 No such file; too many users" << true << true << int(Busy);
    QTest::newRow("permission denied is busy, not missing")
        << "550 /pub/a.mp3: Permission denied." << true << false << int(Busy);
    QTest::newRow("a later line decides too")
        << "530-Login incorrect.\r\n530 Too many users here." << true << false << int(Busy);
    QTest::newRow("reply without blanks") << "421TooManyUsers" << false << false << int(Bad);
    QTest::newRow("reply without blanks holding a text") << "550Oops" << true << false
                                                         << int(Busy);
    QTest::newRow("ordinary end of transfer") << "226 Transfer complete." << false << false
                                              << int(Bad);
    QTest::newRow("empty reply") << "" << false << false << int(Bad);
}

void tst_ReplyClasses::downloadReply()
{
    QFETCH(QString, reply);
    QFETCH(bool, busy);
    QFETCH(bool, missing);
    QFETCH(int, outcome);

    QCOMPARE(isBusyReply(reply), busy);
    QCOMPARE(isMissingReply(reply), missing);
    QCOMPARE(downloadReplyOutcome(reply), outcome);
}

void tst_ReplyClasses::checkReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("outcome");

    QTest::newRow("150 opens the transfer") << kVsftpdOpening << 150
                                            << "Opening BINARY mode data connection for a.mp3 "
                                               "(102400 bytes)."
                                            << int(Good);
    QTest::newRow("150 is good even with a busy text")
        << "150 Opening data connection; too many users, ratio 1:3" << 150
        << "Opening data connection; too many users, ratio 1:3" << int(Good);
    QTest::newRow("multi-line 150: code before the hyphen counts")
        << "150-Opening data connection\r\n150 Transfer starting" << 150 << "data connection"
        << int(Good);
    QTest::newRow("vsftpd busy") << kVsftpdBusy << 421
                                 << "There are too many connected users, please try later."
                                 << int(Busy);
    QTest::newRow("proftpd busy") << kProftpdBusy << 530 << kProftpdBusy.mid(4) << int(Busy);
    QTest::newRow("pure-ftpd busy") << kPureFtpdBusy << 421 << kPureFtpdBusy.mid(4)
                                    << int(Busy);
    QTest::newRow("vsftpd missing") << kVsftpdMissing << 550 << "Failed to open file."
                                    << int(Missing);
    QTest::newRow("proftpd missing") << kProftpdMissing << 550 << kProftpdMissing.mid(4)
                                     << int(Missing);
    QTest::newRow("pure-ftpd missing") << kPureFtpdMissing << 550 << kPureFtpdMissing.mid(4)
                                       << int(Missing);
    QTest::newRow("vsftpd login refused is bad") << kVsftpdLoginRefused << 530
                                                 << "Login incorrect." << int(Bad);
    QTest::newRow("busy and missing texts together are busy")
        << "550 No such file, ratio exceeded" << 550 << "No such file, ratio exceeded"
        << int(Busy);
    QTest::newRow("permission denied is busy, not missing")
        << "550 a.mp3: Permission denied." << 550 << "a.mp3: Permission denied." << int(Busy);
    QTest::newRow("a busy text on a later line is not seen")
        << "530-Login incorrect.\r\n530 Too many users here." << 530 << "incorrect."
        << int(Bad);
    QTest::newRow("LF ends the message") << "550 Failed to open file.\n421 Too many" << 550
                                         << "Failed to open file." << int(Missing);
    QTest::newRow("character 11 ends the message")
        << "550 Failed to open file.\x0bToo many" << 550 << "Failed to open file."
        << int(Missing);
    QTest::newRow("no blank: code 0, tested whole, bad") << "550NoFile" << 0 << "550NoFile"
                                                         << int(Bad);
    QTest::newRow("no blank: code 0, tested whole, busy") << "550Oops" << 0 << "550Oops"
                                                          << int(Busy);
    QTest::newRow("no blank: 150 is no code") << "150Opening" << 0 << "150Opening" << int(Bad);
    QTest::newRow("leading blank: code 0") << " 150 Opening" << 0 << "150 Opening" << int(Bad);
    QTest::newRow("seven digits are no code") << "1500000 Opening" << 0 << "Opening"
                                              << int(Bad);
    QTest::newRow("ordinary end of transfer") << "226 Transfer complete" << 226
                                              << "Transfer complete" << int(Bad);
    QTest::newRow("empty reply") << "" << 0 << "" << int(Bad);
}

void tst_ReplyClasses::checkReply()
{
    QFETCH(QString, reply);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, outcome);

    QCOMPARE(replyCode(reply), code);
    QCOMPARE(replyMessage(reply), message);
    QCOMPARE(checkReplyOutcome(reply), outcome);
}

QTEST_GUILESS_MAIN(tst_ReplyClasses)
#include "tst_replyclasses.moc"
