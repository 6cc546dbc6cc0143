#include "usenet/UsenetController.h"

#include "app/Settings.h"
#include "app/Shell.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "components/waitWhile.h"
#include "usenet/NewsServerAddress.h"

#include <QFile>

using namespace Qt::StringLiterals;

UsenetController::UsenetController(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    connect(&m_nntp, &NntpClient::error, this,
        [this](int number, const QString &) { onError(number); });
    connect(&m_nntp, &NntpClient::stateChanged, this, &UsenetController::onStateChanged);
    connect(&m_nntp, &NntpClient::dataTransfer, this, &UsenetController::onData);
    // Direct: the client reads the two texts back as soon as the signal returns.
    connect(
        &m_nntp, &NntpClient::authenticationRequest, this,
        [this](QString &user, QString &password) {
            user = m_parts.live.nntpUid;
            password = m_parts.live.nntpPassword;
        },
        Qt::DirectConnection);
    connect(&m_nntp, &NntpClient::groupSelected, this,
        [this](
            const QString &, qint64 first, qint64 last, qint64) { onGroupSelected(first, last); });
}

UsenetController::~UsenetController() = default;

void UsenetController::setGroupBox(
    std::function<void()> fill, std::function<void(const QString &)> setText)
{
    m_fillGroupBox = std::move(fill);
    m_setGroupText = std::move(setText);
}

bool UsenetController::isConnected() const
{
    return m_nntp.connectionState() == NntpClient::Connected;
}

void UsenetController::NNTP_Connect()
{
    Shell &shell = m_parts.shell;
    if (isConnected() && m_nntp.protocolState() == NntpClient::Transaction) {
        setProgress(m_progressMinimum, m_progressMaximum, m_progressMinimum);
        return;
    }
    const bool ownBusy = !downloading();
    if (ownBusy)
        shell.setBusy(true);
    m_headerBuffer.clear();
    shell.errorFlag = 0;
    shell.resetSeconds();

    const LiveSettings &live = m_parts.live;
    m_nntp.Proxy().Mode = !live.proxyHost.isEmpty();
    if (m_nntp.Proxy().Mode) {
        m_nntp.Proxy().Host = live.proxyHost;
        m_nntp.Proxy().Port = live.proxyPort;
    }
    // The field may name a port; without one (port 0) the client's default follows the
    // TLS choice: 119, or 563. Set on every connect, so a port given once does not stay.
    const NewsServerAddress server = NewsServerAddress::parse(live.nntpServer);
    m_nntp.setUseTls(live.useSSL != 0);
    m_nntp.setPort(server.port);

    if (m_nntp.connectionState() != NntpClient::Disconnected) {
        m_nntp.close();
        // close() is synchronous; the wait only guards against a client that is not.
        waitWhile(
            [&] {
                return m_nntp.connectionState() != NntpClient::Disconnected && shell.errorFlag == 0;
            },
            nullptr);
        shell.errorFlag = 0;
    }

    m_nntp.connectToHost(server.host);
    setProgress(0, kConnectSeconds, 0);
    waitWhile(
        [&] {
            setProgress(0, kConnectSeconds, qMin(shell.seconds(), kConnectSeconds));
            return !isConnected() && shell.seconds() < kConnectSeconds && !shell.cancelFlag
                && shell.errorFlag == 0;
        },
        nullptr);
    // Greeting, MODE READER and any login: busy until the server takes commands.
    waitWhile([&] { return m_nntp.busy(); }, nullptr);

    if (!isConnected())
        reportNoConnection();
    if (ownBusy)
        shell.setBusy(false);
    setProgress(m_progressMinimum, m_progressMaximum, m_progressMinimum);
}

void UsenetController::reportNoConnection()
{
    Shell &shell = m_parts.shell;
    // A connection left half open (e.g. still waiting for its greeting at Stop or at the
    // time limit, or logged out by a refused login) must not linger behind the message.
    m_nntp.close();
    shell.prompts().message(
        u"Unable to connect.  Please check Internet connection and news server name (setup)."_s,
        Prompts::Icon::Critical);
    shell.setStatus(u"Disconnected"_s);
}

void UsenetController::RefreshGroupList()
{
    Shell &shell = m_parts.shell;
    ItemList &groups = m_parts.lstGroups;
    if (groups.count() > 0) {
        if (m_fillGroupBox)
            m_fillGroupBox();
        if (m_setGroupText)
            m_setGroupText(Settings::readNewsGroup(m_parts.store));
        return;
    }

    Prompts &prompts = shell.prompts();
    prompts.message(u"Haulwave! allows a complete listing of all binary groups which may be "
                    "confusing for beginning users."_s,
        Prompts::Icon::Information);
    const auto answer = prompts.message(u"Would you like a complete listing of binary groups?"_s,
        Prompts::Icon::Question, u"Haulwave!"_s, Prompts::Buttons::YesNoCancel);
    if (answer == Prompts::Answer::Cancel)
        return;
    m_groupFilter
        = GroupLineFilter(answer == Prompts::Answer::Yes ? GroupLineFilter::Listing::Complete
                                                         : GroupLineFilter::Listing::Beginner);

    shell.setBusyPointer(true);
    shell.cancelFlag = false;
    shell.setStatusDetail(QString());
    m_parts.lstTree.clear();

    NNTP_Connect();
    if (!isConnected()) {
        shell.setBusyPointer(false);
        return;
    }

    groups.clear();
    if (m_fillGroupBox)
        m_fillGroupBox();
    shell.setBusy(true);
    shell.setStatus(u"Waiting for Group List"_s);
    shell.errorFlag = 0;
    shell.resetSeconds();
    m_listComplete = false;
    m_transferKind = TransferKind::GroupList;
    m_groupFilter.clear();
    setProgress(0, 8192, 0);

    m_nntp.listGroups();
    waitWhile(
        [&] {
            if (shell.seconds() > kGroupListSeconds)
                shell.errorFlag = -1;
            return m_nntp.busy() || (shell.errorFlag == 0 && !m_listComplete && !shell.cancelFlag);
        },
        nullptr);

    if (shell.errorFlag != 0) {
        prompts.message(u"Error connecting or refreshing group list"_s);
    } else {
        // A listing ended by Stop counts as done: what came is kept and shown.
        prompts.message(u"Done refreshing group list"_s);
        groups.saveToFile(m_parts.groupListFile);
        if (m_fillGroupBox)
            m_fillGroupBox();
    }

    setProgress(m_progressMinimum, m_progressMaximum, 0);
    shell.setBusy(false);
    shell.setStatus(u"Please Select Group."_s);
    shell.setStatusDetail(QString());
    shell.setBusyPointer(false);
}

void UsenetController::refreshRequested()
{
    m_parts.lstGroups.clear();
    RefreshGroupList();
}

void UsenetController::groupRemoved(const QString &group)
{
    if (!m_currentGroup.isEmpty() && group == m_currentGroup) {
        m_parts.lstTree.clear();
        m_parts.shell.setResultsCaption(
            u"  Search Results ("_s + QString::number(m_parts.lstTree.count()) + u')');
    }
    // Written whether or not the name was still listed: the file then matches the list.
    m_parts.lstGroups.saveToFile(m_parts.groupListFile);
}

void UsenetController::SelectGroup(const QString &group, bool display)
{
    Shell &shell = m_parts.shell;
    m_display = display;
    if (!isConnected()) {
        NNTP_Connect();
        if (!isConnected()) {
            setProgress(m_progressMinimum, m_progressMaximum, m_progressMinimum);
            shell.setStatus(u"Done"_s);
            return;
        }
    }
    shell.setBusyPointer(true);
    if (display)
        shell.setBusy(true);
    shell.errorFlag = 0;
    shell.setStatus(u"Selecting Group"_s);
    shell.setStatusDetail(QString());

    m_nntp.selectGroup(group);
    m_currentGroup = group;
    waitWhile([this] { return m_nntp.busy(); }, nullptr);

    // Servers ask for the login at the first command, so a refused login shows up here
    // rather than while connecting. To the user it is the same failure: the session is no
    // use until the setup changes.
    const bool loginRefused = shell.errorFlag == NntpClient::LoginRefused;
    if (loginRefused) {
        reportNoConnection();
    } else if (shell.errorFlag == 0) {
        m_parts.lstMessages.clear();
        m_parts.lstMSGID.clear();
        const HeaderLines::CacheFiles cache = HeaderLines::cacheFiles(m_parts.installFolder, group);
        const bool cached
            = QFile::exists(cache.subjects) || (display && QFile::exists(cache.messageIds));
        if (cached) {
            shell.setStatus(u"Loading Cache"_s);
            // An unreadable file leaves its list empty (or with what could be read).
            m_parts.lstMessages.loadFromFile(cache.subjects);
            if (display) {
                m_parts.lstTree.loadFromFile(cache.results);
                SetMessageIcons();
            } else {
                m_parts.lstMSGID.loadFromFile(cache.messageIds);
            }
        } else {
            if (!display)
                m_parts.lstTemp.clear();
            shell.setStatus(u"Loading Message List"_s);
            m_transferKind = TransferKind::HeaderRange;
            FetchHeaderRange(HeaderLines::fieldName(HeaderLines::Field::Subject));
            FetchHeaderRange(HeaderLines::fieldName(HeaderLines::Field::MessageId));
        }

        if (m_parts.lstMessages.count() == 0)
            shell.prompts().message(u"Group Not Available or No Messages in Group."_s,
                Prompts::Icon::Information, u"Haulwave!"_s);

        if (!cached) {
            shell.setStatus(u"Saving Cache"_s);
            // A file that cannot be written is skipped: the group is fetched again next time.
            m_parts.lstMessages.saveToFile(cache.subjects);
            (display ? m_parts.lstTree : m_parts.lstTemp).saveToFile(cache.results);
            m_parts.lstMSGID.saveToFile(cache.messageIds);
        }
    }

    shell.setBusyPointer(false);
    if (display)
        shell.setBusy(false);
    setProgress(m_progressMinimum, m_progressMaximum, m_progressMinimum);
    // "Done" would hide the "Disconnected" that goes with the message.
    if (!loginRefused)
        shell.setStatus(u"Done"_s);
}

void UsenetController::FetchHeaderRange(const QString &header)
{
    Shell &shell = m_parts.shell;
    shell.errorFlag = 0;
    shell.setStatusDetail(QString());
    setProgress(m_firstArticle, m_lastArticle + 1, m_firstArticle);
    m_headerRangeComplete = false;
    m_headerField = header == HeaderLines::fieldName(HeaderLines::Field::MessageId)
        ? HeaderLines::Field::MessageId
        : HeaderLines::Field::Subject;
    if (shell.cancelFlag)
        return;

    m_nntp.fetchHeaderRange(
        header, QString::number(m_firstArticle), QString::number(m_lastArticle));
    // No time limit: the client's own silence limit ends a dead transfer. A refused
    // request (an empty range, say) ends the wait through the error flag, as it has no
    // transfer to end.
    waitWhile(
        [&] {
            return m_nntp.busy()
                || (!m_headerRangeComplete && !shell.cancelFlag && shell.errorFlag == 0);
        },
        nullptr);
}

void UsenetController::SetMessageIcons()
{
    HeaderLines::SetMessageIcons(m_parts.lstTree, kMessagePicture);
}

void UsenetController::stop()
{
    m_nntp.close();
}

void UsenetController::onError(int number)
{
    m_parts.shell.errorFlag = number;
}

void UsenetController::onStateChanged()
{
    m_parts.shell.setStatus(m_nntp.connectionStateText());
}

void UsenetController::onData(const NntpTransfer &transfer)
{
    if (m_transferKind == TransferKind::Article && m_articleHandler)
        m_articleHandler(transfer);

    switch (transfer.kind) {
    case NntpTransfer::Started:
        m_headerBuffer.clear();
        break;
    case NntpTransfer::Data:
        if (m_transferKind == TransferKind::GroupList) {
            filterGroupLines(transfer.data);
            // The bar follows the size of each piece, its maximum growing to fit.
            const qint64 length = transfer.data.size();
            if (length > m_progressMaximum)
                m_progressMaximum = length + 1;
            setProgress(m_progressMinimum, m_progressMaximum, length);
            if (transfer.bytesTransferred % 1000 == 0)
                m_parts.shell.setStatus(u"Reading Group List : "_s
                    + QString::number(transfer.bytesTransferred) + u" bytes"_s);
        } else if (m_transferKind == TransferKind::HeaderRange) {
            addHeaderLines(transfer.data);
        }
        break;
    case NntpTransfer::Failed:
        m_parts.shell.errorFlag = -1;
        break;
    case NntpTransfer::Ended:
        if (m_transferKind == TransferKind::HeaderRange) {
            addHeaderLines({});
            m_headerRangeComplete = true;
        } else if (m_transferKind == TransferKind::Article) {
            m_articleComplete = true;
        } else if (m_transferKind == TransferKind::GroupList) {
            filterGroupLines({});
            m_listComplete = true;
            m_articleComplete = true;
        }
        break;
    default:
        break;
    }
}

void UsenetController::onGroupSelected(qint64 first, qint64 last)
{
    m_firstArticle = first;
    m_lastArticle = last;
}

void UsenetController::filterGroupLines(QByteArrayView piece)
{
    const QStringList accepted = m_groupFilter.feed(piece);
    ItemList &groups = m_parts.lstGroups;
    for (const QString &group : accepted) {
        // Stop keeps what came so far and takes nothing more.
        if (m_parts.shell.cancelFlag)
            break;
        groups.insertItem(-1, group);
    }
}

void UsenetController::addHeaderLines(QByteArrayView piece)
{
    Shell &shell = m_parts.shell;
    m_headerBuffer.append(piece);
    const HeaderLines::MessageLists lists { &m_parts.lstMessages, &m_parts.lstMSGID,
        m_display ? &m_parts.lstTree : &m_parts.lstTemp, m_display ? kMessagePicture : -1 };
    qint32 lastArticle = 0;
    while (const std::optional<QString> line = m_headerBuffer.takeLine()) {
        const HeaderLines::LineRows rows = HeaderLines::addHeaderLine(*line, m_headerField, lists);
        if (rows.kind == HeaderLines::LineRows::Kind::Skipped)
            continue;
        lastArticle = rows.article;
        if (m_headerField != HeaderLines::Field::Subject)
            continue;
        const int subjects = m_parts.lstMessages.count();
        if (subjects % 100 == 0)
            shell.setStatusDetail(QString::number(subjects));
        if (m_display && rows.kind == HeaderLines::LineRows::Kind::Posting) {
            const int shown = m_parts.lstTree.count();
            if (shown % 100 == 0)
                shell.setResultsCaption(u"  Search Results ("_s + QString::number(shown) + u')');
        }
    }
    // Once per piece rather than per line: a piece holds up to a thousand lines.
    if (lastArticle > 0)
        setProgress(m_progressMinimum, m_progressMaximum, lastArticle);
}

void UsenetController::setProgress(qint64 minimum, qint64 maximum, qint64 value)
{
    m_progressMinimum = minimum;
    m_progressMaximum = maximum;
    m_parts.shell.setProgress(minimum, maximum, value);
}
