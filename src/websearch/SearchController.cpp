/*
 * Runs a web search inside a nested wait. StartSearch clears the lists, fills the page queue and
 * waits while the fetch timer hands queued pages to free HTTP slots. Each slot's pieces are
 * scanned for links as they arrive and fed to the link classifier. Pages flagged for the transfer
 * component are fetched one at a time with the timer stopped, then read whole on disconnect and
 * scanned in short slices. A generation number, raised by each search, lets queued calls, scans
 * and transfer ends left over from an earlier search see that they are stale.
 */
#include "websearch/SearchController.h"

#include "app/Settings.h"
#include "app/Shell.h"
#include "components/HttpClient.h"
#include "components/ItemList.h"
#include "components/TransferClient.h"
#include "components/Utf8Text.h"
#include "components/waitWhile.h"
#include "websearch/EngineList.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Connection and protocol state texts of an idle HTTP component, compared in slotFree.
const QString kDisconnected = u"Disconnected"_s;
const QString kBase = u"Base"_s;

// A scan of a whole page fetched by the transfer component gives the event loop a turn
// this often, so Stop and the other slots run during a long page.
constexpr qint64 kScanSliceMs = 5;

} // namespace

SearchController::SearchController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_queue(m_parts.lstTemp)
    , m_classifier(std::make_unique<LinkClassifier>(m_parts.lstTree, m_parts.lstHTML,
                                                    m_parts.lstVisited, m_queue))
    , m_transfer(std::make_unique<TransferClient>())
    , m_slots(m_parts.slots.size())
{
    // Each lambda captures its slot index, so one handler serves every HTTP component and still
    // knows which Slot state to use.
    for (int slot = 0; slot < m_parts.slots.size(); ++slot) {
        HttpClient *client = m_parts.slots[slot];
        connect(client, &HttpClient::documentOutput, this,
                [this, slot](HttpDocument *document) { onDocument(slot, document); });
        connect(client, &HttpClient::error, this,
                [this, slot](int number, const QString &) { onError(slot, number); });
        connect(client, &HttpClient::stateChanged, this, [this, slot] { onStateChanged(slot); });
    }
    connect(&m_parts.timerH, &QTimer::timeout, this, &SearchController::TimerH_Timer);
    connect(m_transfer.get(), &TransferClient::stateChanged, this,
            &SearchController::onTransferState);
    // Single-shot with a 100 ms interval: debug text requested many times within that span is
    // shown once, from the last slot that asked.
    m_debugTimer.setSingleShot(true);
    m_debugTimer.setInterval(100);
    connect(&m_debugTimer, &QTimer::timeout, this, [this] {
        // The text is shown only if the window's menu item is still marked when the timer fires.
        if (m_debugSlot >= 0 && m_parts.shell.debugWindowMarked())
            m_parts.shell.showDebugText(Utf8Text::decodeOrLatin1(m_slots[m_debugSlot].page));
    });
}

SearchController::~SearchController() = default;

void SearchController::setUsenetLoader(std::function<void(const QString &)> loader)
{
    m_usenetLoader = std::move(loader);
}

void SearchController::setVerifier(std::function<void()> verifier)
{
    m_verifier = std::move(verifier);
}

void SearchController::setDownloadingQuery(std::function<bool()> downloading)
{
    m_downloading = std::move(downloading);
}

int SearchController::connectionCount() const
{
    // A setting of 0 still uses one slot, and a setting above kMaxConnections or above the number
    // of slots is cut to the smaller of the two.
    const int wanted = std::clamp(m_parts.live.connections, 1, Settings::kMaxConnections);
    return std::min<int>(wanted, int(m_slots.size()));
}

bool SearchController::slotFree(int slot) const
{
    const HttpClient *client = m_parts.slots[slot];
    // The slot lent to the transfer component never counts as free, even though its own HTTP
    // component stays idle.
    return client->connectionState() == kDisconnected && client->protocolState() == kBase
        && slot != m_transferSlot;
}

// Searching

void SearchController::StartSearch()
{
    Shell &shell = m_parts.shell;
    const Shell::Mode mode = shell.mode();
    if (mode != Shell::Mode::Top100 && shell.keywordText().isEmpty()) {
        shell.prompts().message(u"Please Enter Keywords for Search"_s, Prompts::Icon::Critical);
        return;
    }
    // Captured before anything can start a nested search; each later check compares it with
    // m_generation to learn whether a newer search took over.
    const quint64 generation = ++m_generation;

    // The lists refill at once, most often with about as many items: their storage stays
    // (fresh memory costs a page fault per 4 KiB, a large part of a large page's scan).
    m_queue.clear();
    m_parts.lstTree.clearKeepingMemory();
    m_parts.lstVisited.clearKeepingMemory();
    m_parts.lstHTML.clearKeepingMemory();
    shell.setBusyPointer(true);
    RememberSearchText();
    m_parts.lstTree.setRedraw(mode == Shell::Mode::Files);
    shell.setUsenetDisplay(mode == Shell::Mode::Usenet);
    showCaption();
    shell.setStatusDetail(QString());
    shell.setSearchMenusEnabled(false);
    shell.setBusy(true);
    shell.searchRunning = true;
    shell.cancelFlag = false;

    const LiveSettings &live = m_parts.live;
    SearchOptions options;
    options.keywords = shell.keywordText();
    options.httpLinks = live.chkHTTP != 0;
    options.ftpLinks = live.chkFTP != 0;
    options.nntpLinks = live.chkNNTP != 0;
    options.types = shell.typeSelection();
    // The classifier gets this search's options before the queue fills, since scanning starts as
    // soon as the first piece of a page arrives.
    m_classifier->begin(options);

    if (mode == Shell::Mode::Usenet) {
        shell.setStatus(u"Looking for Attachments.."_s);
        if (m_usenetLoader)
            m_usenetLoader(shell.keywordText());
        // The loader may run the event loop, and a newer search started then has already done
        // everything left to do.
        if (generation != m_generation)
            return;
    } else {
        fillQueue();
        if (!m_queue.isEmpty()) {
            m_done = false;
            shell.setResultsEnabled(false);
            // Example: four queued pages give a maximum of 5. TimerH_Timer sets the value to the
            // pages still queued, and showProgress keeps it at or under the maximum.
            m_classifier->progress().maximum = m_queue.count() + 1;
            showProgress();
            m_parts.timerH.start();
            TimerH_Timer(); // the first pages go out now, not a tick from now
            // Runs until TimerH_Timer sets m_done; the cancel flag is handed to the wait as well,
            // so Stop can end it.
            waitWhile([this] { return !m_done; }, &shell.cancelFlag);
            // A newer search ran inside this wait (Stop, then Search): it has done
            // everything that is left to do.
            if (generation != m_generation)
                return;
            // Stopped only here, after the wait, because scanTransferPage may have restarted it
            // during the search.
            m_parts.timerH.stop();
            shell.setResultsEnabled(true);
        } else if (mode == Shell::Mode::Files) {
            shell.prompts().message(u"Error : No Engines Selected. Please Select Search Engines."_s,
                                    Prompts::Icon::Critical);
        }
    }

    // Captured before the flag is reset further down, so the messages, the status and the verifier
    // still see whether this search was cancelled.
    const bool cancelled = shell.cancelFlag;
    const bool empty = m_parts.lstTree.count() == 0;
    if (empty && !cancelled) {
        if (mode == Shell::Mode::Files || mode == Shell::Mode::Websites)
            shell.prompts().message(
                u"No results were returned.  Try modifying the search (be more specific or more broad)."_s,
                Prompts::Icon::None);
        if (mode == Shell::Mode::Files)
            shell.prompts().message(
                u"You may also try selecting addional Search Engine Resources.  Click SETUP, then SAVE DIRECTORY / ENGINES."_s,
                Prompts::Icon::Information, u"No Results"_s);
    }
    showCaption();
    // The bar ends at zero over a maximum of at least one, so even an empty queue never gives a
    // zero range.
    shell.setProgress(0, std::max<qint64>(1, m_classifier->progress().maximum), 0);
    if (!cancelled)
        shell.setStatus(u"Done"_s);

    shell.setSearchMenusEnabled(true);
    shell.setBusy(false);
    shell.setBusyPointer(false);
    shell.cancelFlag = false;
    m_parts.lstTree.setRedraw(true);
    // When onError left an error number in errorFlag, the status detail it set stays on show.
    if (shell.errorFlag == 0)
        shell.setStatusDetail(QString());

    // A stopped search is not verified: Stop means the user wants nothing more to run.
    if (mode == Shell::Mode::Files && live.autoVerify != 0 && !empty && !cancelled && m_verifier)
        m_verifier();
    if (m_parts.lstTree.count() > 0)
        shell.focusFirstResult();
    shell.searchRunning = false;
    showCaption();
}

QString SearchController::BuildServerQuery(SearchQuery::Kind kind)
{
    const Shell &shell = m_parts.shell;
    SearchQuery::ServerInput in;
    in.mode = shell.mode();
    in.host = m_serverHost;
    in.keywords = shell.keywordText();
    in.fileTypeText = shell.fileTypeText();
    in.httpLinks = m_parts.live.chkHTTP != 0;
    in.ftpLinks = m_parts.live.chkFTP != 0;
    in.nntpLinks = m_parts.live.chkNNTP != 0;
    in.advanced = m_parts.live.chkAdv != 0;
    in.newsServer = m_parts.live.nntpServer;
    bool needsSingleType = false;
    // A Top 100 search with a group of types selected comes back as an empty query with
    // needsSingleType set; fillQueue then queues nothing.
    const QString query = SearchQuery::BuildServerQuery(kind, in, &needsSingleType);
    if (needsSingleType)
        m_parts.shell.prompts().message(
            u"Please select specific file type to view top 100 websites."_s,
            Prompts::Icon::Critical);
    return query;
}

void SearchController::RememberSearchText()
{
    const QString text = m_parts.shell.keywordText();
    if (SearchQuery::shouldRemember(m_parts.shell.keywordHistory(), text))
        m_parts.shell.addKeywordHistory(text);
}

void SearchController::fillQueue()
{
    // Empty addresses are skipped, so a Top 100 search with a type group selected leaves the queue
    // empty and StartSearch fetches nothing.
    const auto add = [this](const QString &label, const QString &address) {
        if (!address.isEmpty())
            m_queue.append(label, address);
    };
    const Shell::Mode mode = m_parts.shell.mode();
    if (mode == Shell::Mode::Websites || mode == Shell::Mode::Top100) {
        add(SearchQuery::kWebLabel, BuildServerQuery(SearchQuery::Kind::Web));
        return;
    }
    // With this setting only the two server queries are queued, Usenet first, and the engine list
    // is not read.
    if (m_parts.live.nvtOnly != 0) {
        add(SearchQuery::kUsenetLabel, BuildServerQuery(SearchQuery::Kind::Usenet));
        add(SearchQuery::kServerLabel, BuildServerQuery(SearchQuery::Kind::Web));
        return;
    }
    const ItemList &engines = m_parts.engines.lstEngines();
    for (const int position : m_parts.engines.selectedPositions()) {
        const QString name = engines.text(position);
        // The Usenet name is tested first because it also contains the shorter server name, which
        // would otherwise match it.
        if (name.contains(u"Norvale Technologies - Usenet"))
            add(SearchQuery::kUsenetLabel, BuildServerQuery(SearchQuery::Kind::Usenet));
        else if (name.contains(u"Norvale Technologies"))
            add(SearchQuery::kServerLabel, BuildServerQuery(SearchQuery::Kind::Web));
        else
            add(name, SearchQuery::engineAddress(engines.tag(position),
                                                 m_parts.shell.keywordText()));
    }
}

void SearchController::stop()
{
    if (m_transferSlot >= 0) {
        // A scan slice still queued for the cancelled page then finds no transfer slot and
        // returns.
        m_transfer->cancel();
        m_transferSlot = -1;
    }
}

// Fetching

void SearchController::TimerH_Timer()
{
    Shell &shell = m_parts.shell;
    m_classifier->progress().value = m_queue.count();
    showProgress();
    const int count = connectionCount();
    for (int slot = 0; slot < count; ++slot) {
        // A page handed to the transfer component sets m_transferSlot and stops the timer, so no
        // further slot gets a page on this tick.
        if (shell.cancelFlag || m_transferSlot >= 0)
            break;
        if (slotFree(slot))
            FetchNextPage(slot);
    }
    // The transfer component's page is still coming or being scanned: the timer is
    // off until it is, and the search cannot be over.
    if (!m_queue.isEmpty() || m_transferSlot >= 0)
        return;
    // The end needs every used slot free as well. This loop stops on the cancel flag, so a
    // cancelled search never sets m_done here.
    bool allFree = true;
    for (int slot = 0; slot < count && !shell.cancelFlag; ++slot)
        allFree = allFree && slotFree(slot);
    if (allFree && !shell.cancelFlag)
        m_done = true;
}

void SearchController::tickEarly(quint64 generation)
{
    // Not after the search ended, after Stop, or while the transfer component has the
    // search to itself: the timer is off then.
    if (generation == m_generation && m_parts.timerH.isActive() && !m_done)
        TimerH_Timer();
}

void SearchController::FetchNextPage(int slot)
{
    Slot &state = m_slots[slot];
    if (m_queue.isEmpty()) {
        state.address.clear();
        return;
    }
    // The entry leaves the queue before the fetch starts, so the next free slot takes the page
    // after it.
    m_queue.takeFirst(&state.label, &state.address);
    m_parts.shell.setStatus(u"Connecting : "_s + state.label);
    if (m_parts.engines.useExplorerFor(state.address) != 0) {
        fetchThroughTransfer(slot);
        return;
    }
    // Proxy host and port are read from the live settings on every fetch, so a change applies from
    // the next page on.
    HttpClient *client = m_parts.slots[slot];
    client->useProxySetting(m_parts.live.proxyHost, m_parts.live.proxyPort);
    // Cleared before the fetch, so the wait below ends only on this fetch's error and not on an
    // earlier one.
    state.errorRaised = false;
    client->fetch(state.address);
    // Waits until the component leaves Disconnected or reports an error. The timer loop thus
    // starts slots one after another, and documents of other slots are handled during the wait.
    waitWhile([client, &state] {
        return client->connectionState() == kDisconnected && !state.errorRaised;
    }, &m_parts.shell.cancelFlag);
}

void SearchController::onDocument(int slot, HttpDocument *document)
{
    // Once cancelled, the search ignores every further document event, Ends included.
    if (m_parts.shell.cancelFlag)
        return;
    Slot &state = m_slots[slot];
    switch (document->state()) {
    case HttpDocument::Begins:
        // Each new document starts a fresh scan, so bytes left over from the slot's previous page
        // are not scanned together with this one.
        state.scanner.reset();
        state.page.clear();
        break;
    case HttpDocument::Ends:
        // The slot is free now: hand it the next page at once instead of up to a tick
        // later. Queued, so it runs after this event; the timer stays the backstop and
        // the one that sees the end.
        QMetaObject::invokeMethod(
            this, [this, generation = m_generation] { tickEarly(generation); },
            Qt::QueuedConnection);
        break;
    case HttpDocument::Piece: {
        m_parts.shell.setStatusDetail(u"Receiving "_s + QString::number(document->bytesSoFar())
                                      + u" Bytes"_s);
        const QByteArray piece = document->data();
        state.scanner.append(piece);
        // Pieces are copied for the debug window only while its menu item is marked.
        if (m_parts.shell.debugWindowMarked()) {
            state.page.append(piece);
            scheduleDebugText(slot);
        }
        ScanLinks(slot);
        break;
    }
    default:
        break;
    }
}

void SearchController::onError(int slot, int number)
{
    Slot &state = m_slots[slot];
    // Ends FetchNextPage's wait for this slot.
    state.errorRaised = true;
    // Kept in errorFlag so StartSearch leaves the status detail as it is at the end.
    m_parts.shell.errorFlag = number;
    state.error = number;
    m_parts.slots[slot]->cancel();
    // Without a download query every error is reported; with one, only while it answers false.
    if (!m_downloading || !m_downloading())
        ReportHttpError(slot);
}

void SearchController::onStateChanged(int slot)
{
    m_parts.shell.setStatusDetail(m_parts.slots[slot]->connectionState());
}

bool SearchController::ReportHttpError(int slot)
{
    static const struct
    {
        const char *found;
        const char *message;
    } kMessages[] = {
        {"302 Moved Temporarily", "Error 302 : Document Moved Temporarily - "},
        {"301 Moved Permanently", "Error 301 : Document Moved Permanently - "},
        {"404 Object Not Found", "Error 404 : Object Not Found - "},
        {"404 File Not Found", "Error 404 : File Not Found - "},
        {"Forbidden", "Error (Forbidden) : You are not permitted to access this site. - "},
        {"403.6", "Error (Forbidden) : You are not permitted to access this site. - "},
    };
    const Slot &state = m_slots[slot];
    // Only the bytes the scanner has not consumed are searched. Rows are tried in order and the
    // first match wins: a buffer with "403.6" and no "Forbidden" gives the Forbidden message.
    const QByteArrayView buffer = state.scanner.unscanned();
    QString message;
    for (const auto &row : kMessages) {
        if (buffer.contains(QByteArrayView(row.found))) {
            message = QString::fromLatin1(row.message);
            break;
        }
    }
    // Without a recognised text, a nonzero error other than HttpStatus or TransferCut counts as a
    // failed connection, unless the search was cancelled.
    if (message.isEmpty() && state.error != 0 && state.error != HttpClient::HttpStatus
        && state.error != HttpClient::TransferCut && !m_parts.shell.cancelFlag)
        message = u"Error : Could Not Connect - "_s;
    if (message.isEmpty())
        return false;
    m_parts.shell.prompts().message(message + state.label, Prompts::Icon::Critical);
    return true;
}

// Scanning

void SearchController::ScanLinks(int slot)
{
    Slot &state = m_slots[slot];
    Shell &shell = m_parts.shell;
    shell.setStatus(u"Looking.. "_s + state.label);
    // Captured so the stop test below also ends the scan once a newer search has begun, not only
    // on Stop.
    const quint64 generation = m_generation;
    // A piece from the HTTP component is scanned whole before its event returns: the
    // component delivers the slot's next piece only afterwards, so nothing of the slot
    // arrives while its scan runs and no piece can be lost or overwritten.
    state.scanner.scan(
        [this, &state](QString link, QString text) {
            // Each link reaches the classifier together with the address and label of the page it
            // came from.
            m_classifier->AddtoTree(std::move(link), std::move(text), state.address, state.label);
        },
        [&shell, generation, this] { return shell.cancelFlag || generation != m_generation; });
    showCaption();
    showProgress();
}

void SearchController::showProgress()
{
    const SearchProgress &progress = m_classifier->progress();
    // A value above the maximum is shown as a full bar.
    m_parts.shell.setProgress(0, progress.maximum, std::min(progress.value, progress.maximum));
}

void SearchController::showCaption()
{
    m_parts.shell.setResultsCaption(u"  Search Results ("_s
                                    + QString::number(m_parts.lstTree.count()) + u")"_s);
}

void SearchController::scheduleDebugText(int slot)
{
    // Only the last slot is kept: pieces from several slots inside one timer interval show the
    // latest slot's page.
    m_debugSlot = slot;
    if (!m_debugTimer.isActive())
        m_debugTimer.start();
}

// The alternative transfer component: one whole page at a time, the fetch timer off.

void SearchController::fetchThroughTransfer(int slot)
{
    // With the timer off, TimerH_Timer neither hands out pages nor declares the end;
    // scanTransferPage restarts it once the page is scanned.
    m_parts.timerH.stop();
    m_transferSlot = slot;
    // Recorded so that an end or scan slice arriving after a newer search began is dropped.
    m_transferGeneration = m_generation;
    m_transfer->setProtocol(TransferClient::Protocol::Http);
    m_transfer->openUrl(m_slots[slot].address);
}

void SearchController::onTransferState(int state)
{
    if (m_parts.shell.cancelFlag)
        return;
    switch (state) {
    case TransferClient::Connected:
        m_parts.shell.setStatusDetail(u"Connected"_s);
        break;
    case TransferClient::Requesting:
        m_parts.shell.setStatusDetail(u"Requesting"_s);
        break;
    case TransferClient::ReceivingResponse:
        m_parts.shell.setStatusDetail(u"Receiving"_s);
        break;
    case TransferClient::Disconnected:
        m_parts.shell.setStatusDetail(u"Disconnected"_s);
        transferEnded();
        break;
    default:
        break;
    }
}

void SearchController::transferEnded()
{
    // A disconnect with no transfer slot, or one left from an earlier search, only clears the
    // slot.
    if (m_transferSlot < 0 || m_transferGeneration != m_generation) {
        m_transferSlot = -1;
        return;
    }
    Slot &state = m_slots[m_transferSlot];
    // The page is one new document for the slot.
    state.scanner.reset();
    state.page.clear();
    QByteArray page;
    // Chunks of up to 1024 are read until an empty one comes back. The cancel flag stops the read
    // early, and whatever was read so far is still handed to the scanner.
    for (QString chunk = m_transfer->getChunk(1024); !chunk.isEmpty();
         chunk = m_transfer->getChunk(1024)) {
        if (m_parts.shell.cancelFlag)
            break;
        page.append(chunk.toLatin1());
    }
    state.scanner.append(page);
    if (m_parts.shell.debugWindowMarked()) {
        state.page = page;
        scheduleDebugText(m_transferSlot);
    }
    m_parts.shell.setStatus(u"Looking.. "_s + state.label);
    scanTransferPage();
}

void SearchController::scanTransferPage()
{
    Shell &shell = m_parts.shell;
    // The page is scanned once it is all in; a slice queued for an earlier page finds the
    // next one still coming, or no page at all.
    if (m_transferSlot < 0 || m_transfer->stillExecuting())
        return;
    // On Stop or a newer search the page is dropped and the timer stays off.
    if (shell.cancelFlag || m_transferGeneration != m_generation) {
        m_transferSlot = -1;
        return;
    }
    Slot &state = m_slots[m_transferSlot];
    QElapsedTimer slice;
    slice.start();
    const LinkScanner::Outcome outcome = state.scanner.scan(
        [this, &state](QString link, QString text) {
            m_classifier->AddtoTree(std::move(link), std::move(text), state.address, state.label);
        },
        [&] { return shell.cancelFlag || slice.elapsed() >= kScanSliceMs; });
    showCaption();
    showProgress();
    // An interruption by the time limit queues the next slice at once. One by the cancel flag
    // falls through and frees the slot.
    if (outcome == LinkScanner::Outcome::Interrupted && !shell.cancelFlag) {
        QTimer::singleShot(0, this, &SearchController::scanTransferPage);
        return;
    }
    // While m_transferSlot is set, TimerH_Timer hands out nothing and cannot end the search;
    // clearing it and restarting the timer resumes both.
    m_transferSlot = -1;
    if (!shell.cancelFlag)
        m_parts.timerH.start();
}
