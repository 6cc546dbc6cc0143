#pragma once

#include "websearch/LinkClassifier.h"
#include "websearch/LinkScanner.h"
#include "websearch/PageQueue.h"
#include "websearch/SearchQuery.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class EngineList;
class HttpClient;
class HttpDocument;
class ItemList;
class Shell;
class TransferClient;
struct LiveSettings;

// One web search from the keywords to a filled result list: builds the page queue,
// drains it over the connection slots (the fetch timer hands the front page to every free
// slot), scans every piece of every page for links as it arrives, and reports the end.
//
// Pages of engines flagged for the alternative transfer component are fetched through it,
// one at a time, with the fetch timer off until the whole page is in and scanned.
//
// A page that ends frees its slot for the next page at once; the timer is the backstop
// and the one that declares the end.
//
// A slot counts as free when its HTTP component is idle and nothing of its page is left
// to scan, so the search never ends (and never reuses a slot) while a page is half read.
class SearchController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchController)

public:
    struct Parts
    {
        Shell &shell;
        ItemList &lstTree;
        ItemList &lstHTML;
        ItemList &lstVisited;
        ItemList &lstTemp;
        EngineList &engines;
        QList<HttpClient *> slots; // HTTP1(0..21); a search uses the first `connections`
        QTimer &timerH;
        LiveSettings &live;
    };

    explicit SearchController(Parts parts, QObject *parent = nullptr);
    ~SearchController() override;

    void setSearchServerHost(const QString &host) { m_serverHost = host; }
    // The Usenet mode hands its group to the message loader.
    void setUsenetLoader(std::function<void(const QString &group)> loader);
    // Runs after a file search with results when "Auto Verify after Search" is on.
    void setVerifier(std::function<void()> verifier);
    // Whether a download is running: HTTP errors are then not reported here.
    void setDownloadingQuery(std::function<bool()> downloading);

    // Runs one search in the current mode and returns when it is over.
    void StartSearch();
    QString BuildServerQuery(SearchQuery::Kind kind);
    void RememberSearchText();
    // Stop was pressed: ends the alternative transfer (the window ends the rest).
    void stop();

    TransferClient &transfer() const { return *m_transfer; }

private:
    struct Slot
    {
        QString address;
        QString label;
        LinkScanner scanner;
        // What the debug window shows: the current page as received while the window's menu
        // item is marked (a copy of every page only when someone looks).
        QByteArray page;
        int error = 0;
        bool errorRaised = false;
    };

    int connectionCount() const;
    bool slotFree(int slot) const;
    void fillQueue();
    void TimerH_Timer();
    void tickEarly(quint64 generation);
    void FetchNextPage(int slot);
    void onDocument(int slot, HttpDocument *document);
    void onError(int slot, int number);
    void onStateChanged(int slot);
    bool ReportHttpError(int slot);
    void ScanLinks(int slot);
    void showProgress();
    void showCaption();
    void scheduleDebugText(int slot);

    // The alternative transfer component.
    void fetchThroughTransfer(int slot);
    void onTransferState(int state);
    void transferEnded();
    void scanTransferPage();

    Parts m_parts;
    PageQueue m_queue;
    std::unique_ptr<LinkClassifier> m_classifier;
    std::unique_ptr<TransferClient> m_transfer;
    QList<Slot> m_slots;
    QString m_serverHost;
    std::function<void(const QString &)> m_usenetLoader;
    std::function<void()> m_verifier;
    std::function<bool()> m_downloading;
    QTimer m_debugTimer;
    int m_debugSlot = -1;

    bool m_done = false;
    // Every search gets a new number; work left over from an earlier one sees it changed.
    quint64 m_generation = 0;
    int m_transferSlot = -1; // the slot whose page the transfer component fetches
    quint64 m_transferGeneration = 0;
};
