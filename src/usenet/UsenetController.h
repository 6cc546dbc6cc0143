#pragma once

#include "catalogue/ResultList.h"
#include "components/NntpClient.h"
#include "usenet/GroupLineFilter.h"
#include "usenet/HeaderLines.h"
#include "usenet/LineBuffer.h"

#include <QObject>
#include <QString>

#include <functional>

class ItemList;
class SettingsStore;
class Shell;
struct LiveSettings;

// The Usenet mode's session with the news server: the one news client of the program
// (owned here, reachable through nntp()), the connection (NNTP_Connect), the group list
// (RefreshGroupList, "Haulwave.GRP") and a group's message list with its cache files
// (SelectGroup, FetchHeaderRange, SetMessageIcons). Everything runs on the GUI thread;
// requests are waited for with waitWhile on the shell's flags, so Stop (cancel flag plus
// stop()) ends every wait.
//
// The client's events all arrive here. Data of an article fetch (transfer kind Article)
// is passed to the article handler, which the download code sets; the completion flag and
// the error flag are kept here for its waits.
class UsenetController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UsenetController)

public:
    struct Parts
    {
        Shell &shell;
        LiveSettings &live;
        SettingsStore &store; // NNTP_Group
        ItemList &lstTree; // result rows while the list is shown
        ItemList &lstTemp; // result rows while it is not (downloads of news links)
        ItemList &lstGroups;
        ItemList &lstMessages;
        ItemList &lstMSGID;
        QString installFolder; // the cache files
        QString groupListFile; // "Haulwave.GRP"
    };

    // Which request the client's data events serve.
    enum class TransferKind { None = 0, GroupList = 1, Article = 2, HeaderRange = 3 };

    // The picture of a posting's row: the same as a Usenet result of a web search.
    static constexpr int kMessagePicture = ResultList::kUsenetIndexPicture;
    // A group list that is not all in this many seconds after LIST is a failure.
    static constexpr int kGroupListSeconds = 20;
    static constexpr int kConnectSeconds = 30;

    explicit UsenetController(Parts parts, QObject *parent = nullptr);
    ~UsenetController() override;

    NntpClient &nntp() { return m_nntp; }

    // Whether a download run is in progress: NNTP_Connect then leaves the busy state alone.
    void setDownloadingQuery(std::function<bool()> query) { m_downloading = std::move(query); }
    // The window's group box: refill it from lstGroups (sorted, first entry shown), and
    // show a text in it.
    void setGroupBox(std::function<void()> fill, std::function<void(const QString &)> setText);
    // Receives every data event of an article fetch (transfer kind Article).
    void setArticleHandler(std::function<void(const NntpTransfer &)> handler)
    {
        m_articleHandler = std::move(handler);
    }

    // Makes sure the client is connected and takes commands; reports a failure itself.
    // Afterwards isConnected() tells the outcome.
    void NNTP_Connect();
    bool isConnected() const;

    // Shows the group list, fetching it first when lstGroups is empty.
    void RefreshGroupList();
    // The user asked for a fresh list: lstGroups is emptied and fetched again.
    void refreshRequested();
    // The window removed `group` from lstGroups: the file is written again and the result
    // list emptied when it showed that group.
    void groupRemoved(const QString &group);

    // Selects the group and fills lstMessages, lstMSGID and lstTree (display) or lstTemp
    // (!display), from the group's cache files when they exist, else from the server.
    void SelectGroup(const QString &group, bool display);
    // Fetches one header field over the current group's whole range into the lists.
    void FetchHeaderRange(const QString &header);
    // Gives every row of lstTree the message picture (a cache keeps none).
    void SetMessageIcons();

    // Stop: ends any request and the connection.
    void stop();

    // The state the download code shares.
    QString currentGroup() const { return m_currentGroup; }
    qint64 firstArticle() const { return m_firstArticle; }
    qint64 lastArticle() const { return m_lastArticle; }
    TransferKind transferKind() const { return m_transferKind; }
    void setTransferKind(TransferKind kind) { m_transferKind = kind; }
    bool articleComplete() const { return m_articleComplete; }
    void setArticleComplete(bool on) { m_articleComplete = on; }

private:
    // The connection failure message; the session is closed and the status says so.
    void reportNoConnection();
    void onError(int number);
    void onStateChanged();
    void onData(const NntpTransfer &transfer);
    void onGroupSelected(qint64 first, qint64 last);
    void filterGroupLines(QByteArrayView piece);
    void addHeaderLines(QByteArrayView piece);
    void setProgress(qint64 minimum, qint64 maximum, qint64 value);
    bool downloading() const { return m_downloading && m_downloading(); }

    Parts m_parts;
    NntpClient m_nntp;
    std::function<bool()> m_downloading;
    std::function<void()> m_fillGroupBox;
    std::function<void(const QString &)> m_setGroupText;
    std::function<void(const NntpTransfer &)> m_articleHandler;

    TransferKind m_transferKind = TransferKind::None;
    GroupLineFilter m_groupFilter { GroupLineFilter::Listing::Beginner };
    LineBuffer m_headerBuffer;
    HeaderLines::Field m_headerField = HeaderLines::Field::Subject;
    bool m_display = true;
    bool m_listComplete = false;
    bool m_headerRangeComplete = false;
    bool m_articleComplete = false;
    QString m_currentGroup;
    qint64 m_firstArticle = 0;
    qint64 m_lastArticle = 0;
    qint64 m_progressMinimum = 0;
    qint64 m_progressMaximum = 0;
};
