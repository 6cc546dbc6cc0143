#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class FtpClient;
class HttpClient;
class HttpDocument;
class ItemList;
class Shell;
struct FtpTransfer;
struct LiveSettings;

// The verification engine: the invisible container of the check slots (never shown, so
// it is a plain QObject). It lives for one verification run: built ("loaded") by
// VerifyController, which fills lstTemp, runs TimerVH or TimerVF until lDone, and calls
// unload() at the end.
//
// Slots 1..N (N = the live connection count) each own an HttpClient and an FtpClient
// whose events carry the slot number. An HTTP check reads the first block and cancels; an
// FTP check logs in, asks for the file and quits at the 150 reply or the first data. At
// most one FTP check runs per host (lstC). The timers tick once a second and are the
// time-out clock (10 s of silence for HTTP, 20 s for FTP); a slot whose check ends is
// classified and handed the next pending link at once, without waiting for the tick.
class frmVerify final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmVerify)

public:
    struct Parts
    {
        Shell &shell;
        LiveSettings &live;
        ItemList &lstTree;
        ItemList &lstHTML;
        ItemList &lstSites;
        QString tempFolder; // where FTP checks put the first bytes they receive
    };

    static constexpr int kMaxSlots = 10;
    static constexpr int kHttpIdleLimit = 10; // ticks of silence before an HTTP check is bad
    static constexpr int kFtpIdleLimit = 20;
    // A host is checked again at the earliest this long after its last check ended: a
    // server that takes few clients may not have let go of the last session yet, and the
    // next check would find it "busy" with our own connection.
    static constexpr int kHostGraceMs = 500;

    // Loading: the default FTP password becomes the e-mail address, the cancel flag is
    // cleared and Timer2 starts.
    explicit frmVerify(Parts parts, QObject *parent = nullptr);
    ~frmVerify() override;

    int slotCount() const { return m_slotCount; }
    ItemList &lstTemp() const { return *m_lstTemp; }
    ItemList &lstC() const { return *m_lstC; }
    QTimer &TimerVH() { return m_timerVH; }
    QTimer &TimerVF() { return m_timerVF; }
    bool lDone = false;

    // Fills lstTemp with the result rows whose link starts with `prefix` (any case).
    void MovetoTemp(const QString &prefix);

    void StartCheck(QChar kind, int slot);
    void ClassifyCheck(QChar kind, int slot);
    void ResetSlot(int slot);
    void WaitTicks(int n);

    // Ends every check in flight, removes the red rows from the result list with their
    // lstHTML entries, and writes "Verify Cancelled" after a Stop. Once only.
    void unload();

    // A test may run TimerVH and TimerVF faster; the idle limits count their ticks.
    void setTickInterval(int milliseconds);

    HttpClient &HTTP1(int slot) const;
    FtpClient &FTP1(int slot) const;

private:
    struct Slot
    {
        QString target;
        QString link;
        int port = -1;
        QString userName;
        QString password;
        QByteArray remotePath; // as the FTP commands send it
        QString fileName;
        int outcome = 0;
        int idleSeconds = 0;
        qint64 size = 0;
        QByteArray received;
        QString tempFile;
        quint64 check = 0; // counts the checks the slot has started
    };

    void TimerVH_Timer();
    void TimerVF_Timer();
    void onHttpData(int slot, HttpDocument *document);
    void onHttpError(int slot);
    void onFtpProtocolState(int slot);
    void onFtpConnectionState(int slot);
    void onFtpTransferTypeSet(int slot);
    void onFtpData(int slot, const FtpTransfer &transfer);
    void onFtpError(int slot, int number);
    bool httpIdle(int slot) const;
    bool ftpIdle(int slot) const;
    void handOffHttp(int slot);
    void handOffFtp(int slot);
    void queueHandOff(QChar kind, int slot);
    void checkHttpDone();
    void checkFtpDone();
    void raiseProgress();
    void releaseHost(const QString &host);
    int rowOfFtpLink(const QString &link) const;
    void dropTempFile(Slot &record);

    Parts m_parts;
    int m_slotCount;
    std::unique_ptr<ItemList> m_lstTemp;
    std::unique_ptr<ItemList> m_lstC;
    std::vector<Slot> m_slots;                // index 0 unused
    std::vector<HttpClient *> m_http;         // index 0 unused (null)
    std::vector<FtpClient *> m_ftp;
    QString m_defaultPassword;
    int m_ticks = 0;
    QTimer m_timer2;
    QTimer m_timerVH;
    QTimer m_timerVF;
    qint64 m_progressMaximum = 1;
    qint64 m_progressValue = 0;
    bool m_unloaded = false;
    QHash<QString, QElapsedTimer> m_hostReleased;
};
