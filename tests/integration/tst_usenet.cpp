// The Usenet session against the real INN 2.7 of scripts/test-servers: the group list
// with both listings, a group's message list and its cache files, login (and a refused
// one), TLS, SOCKS5, a missing group, an empty group and Stop during the header fetch.
#include "RecordingShell.h"
#include "ScriptedNntpPeer.h"
#include "TestServers.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "components/SettingsStore.h"
#include "usenet/HeaderLines.h"
#include "usenet/SubjectRules.h"
#include "usenet/UsenetController.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kMainGroup = u"alt.binaries.sounds.mp3.test"_s;
const QString kNoConnection
    = u"Unable to connect.  Please check Internet connection and news server name (setup)."_s;

struct Posted
{
    qint64 number = 0;
    QString messageId;
    QString subject;
};

// The setup's news server field for a server on 127.0.0.1.
QString serverAt(quint16 port)
{
    return u"127.0.0.1:"_s + QString::number(port);
}

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The articles the server script posted to `group`, by article number.
QList<Posted> postedTo(const TestServers &servers, const QString &group)
{
    QList<Posted> posted;
    const QStringList lines = fileLines(servers.value(u"NNTP_ORIGINALS"_s) + u"/articles.tsv"_s);
    for (const QString &line : lines.mid(1)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() == 4 && fields.at(0) == group)
            posted.append({ fields.at(1).toLongLong(), fields.at(2), fields.at(3) });
    }
    std::sort(posted.begin(), posted.end(),
        [](const Posted &a, const Posted &b) { return a.number < b.number; });
    return posted;
}

QStringList texts(const ItemList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out.append(list.text(i));
    return out;
}

QStringList tags(const ItemList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out.append(list.tag(i));
    return out;
}

// Everything a controller works on: a window stand-in, settings, the window's lists and
// an install folder of its own.
struct Fixture
{
    explicit Fixture(const TestServers &servers)
        : store(folder.filePath(u"settings.ini"_s), folder.filePath(u"key"_s))
        , controller(UsenetController::Parts { shell, live, store, lstTree, lstTemp, lstGroups,
              lstMessages, lstMSGID, folder.path(), folder.filePath(u"Haulwave.GRP"_s) })
    {
        live.nntpServer = serverAt(servers.port(u"NNTP_PORT"_s));
        controller.setGroupBox(
            [this] { ++comboFills; }, [this](const QString &text) { groupText = text; });
    }

    void answer(std::initializer_list<Prompts::Answer> answers)
    {
        for (Prompts::Answer a : answers)
            shell.scripted.answers.enqueue(a);
    }

    QStringList promptTexts() const
    {
        QStringList out;
        for (const auto &shown : shell.scripted.shown)
            out.append(shown.text);
        return out;
    }

    QTemporaryDir folder;
    RecordingShell shell;
    LiveSettings live;
    SettingsStore store;
    ItemList lstTree, lstTemp, lstGroups, lstMessages, lstMSGID;
    UsenetController controller;
    int comboFills = 0;
    QString groupText;
};

} // namespace

class tst_Usenet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void refreshGroupList_data();
    void refreshGroupList();
    void groupListShownWithoutFetchWhenPresent();
    void stopDuringGroupListKeepsWhatCame();
    void selectGroupFillsListsFromServer_data();
    void selectGroupFillsListsFromServer();
    void secondSelectionReadsTheCache();
    void selectGroupWithoutRows_data();
    void selectGroupWithoutRows();
    void connectVariants_data();
    void connectVariants();
    void refusedLoginIsAConnectionFailure_data();
    void refusedLoginIsAConnectionFailure();
    void stopDuringHeaderFetch();
    void removingTheShownGroupEmptiesTheResults();

private:
    TestServers m_servers;
};

void tst_Usenet::initTestCase()
{
    m_servers
        = TestServers::fromEnvironment({ u"NNTP_PORT"_s, u"NNTP_AUTH_PORT"_s, u"NNTP_TLS_PORT"_s,
            u"NNTP_TLS_CA"_s, u"NNTP_IPV6_PORT"_s, u"NNTP_ORIGINALS"_s, u"SOCKS_PORT"_s,
            u"REFUSED_PORT"_s });
    QVERIFY2(m_servers.isValid(), qPrintable(m_servers.errorString()));
}

void tst_Usenet::refreshGroupList_data()
{
    QTest::addColumn<bool>("complete");
    QTest::newRow("complete listing (Yes)") << true;
    QTest::newRow("beginner listing (No)") << false;
}

void tst_Usenet::refreshGroupList()
{
    QFETCH(bool, complete);
    Fixture f(m_servers);
    f.answer({ Prompts::Answer::Ok, complete ? Prompts::Answer::Yes : Prompts::Answer::No,
        Prompts::Answer::Ok });
    f.shell.cancelFlag = true; // a refresh starts afresh

    f.controller.RefreshGroupList();

    // The groups of groups.txt that the listing takes, in the server's order, worked out
    // here from the names alone.
    QStringList expected;
    for (const QString &name : fileLines(m_servers.value(u"NNTP_ORIGINALS"_s) + u"/groups.txt"_s)) {
        const QString upper = name.toUpper();
        const bool accepted = complete
            ? upper.contains(u".BINA"_s) && !upper.contains(u".PICTURE"_s)
                && !upper.contains(u".IMAG"_s) && !upper.contains(u"FIDO"_s)
            : (upper.contains(u".BINARIES.MULTIMEDIA"_s) || upper.contains(u".SOUNDS"_s)
                  || upper.contains(u".MPEG"_s) || upper.contains(u".MP3"_s))
                && !upper.contains(u"FIDO"_s);
        if (accepted)
            expected.append(name);
    }
    QStringList got = texts(f.lstGroups);
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
    QCOMPARE(got.contains(u"alt.binaries.misc.test"_s), complete);
    QCOMPARE(got.contains(u"alt.music.mp3.test"_s), !complete);
    QVERIFY(got.contains(kMainGroup));

    QCOMPARE(f.promptTexts(),
        QStringList(
            { u"Haulwave! allows a complete listing of all binary groups which may be confusing for beginning users."_s,
                u"Would you like a complete listing of binary groups?"_s,
                u"Done refreshing group list"_s }));
    QCOMPARE(f.shell.scripted.shown.at(1).buttons, Prompts::Buttons::YesNoCancel);
    QCOMPARE(f.shell.scripted.shown.at(1).title, u"Haulwave!"_s);
    QVERIFY(f.shell.statusHistory.contains(u"Waiting for Group List"_s));
    QCOMPARE(f.shell.status, u"Please Select Group."_s);
    QVERIFY(!f.shell.busy);
    QVERIFY(!f.shell.busyPointer);
    QVERIFY(f.comboFills >= 1);

    // The file holds the same list, for the next run.
    ItemList saved;
    QVERIFY(saved.loadFromFile(f.folder.filePath(u"Haulwave.GRP"_s)));
    QCOMPARE(texts(saved), texts(f.lstGroups));

    // The session stays open for the next request.
    QCOMPARE(f.controller.nntp().protocolStateText(), u"Transaction"_s);
}

void tst_Usenet::groupListShownWithoutFetchWhenPresent()
{
    Fixture f(m_servers);
    f.live.nntpServer = serverAt(m_servers.port(u"REFUSED_PORT"_s)); // any fetch would fail
    f.lstGroups.insertItem(-1, u"alt.binaries.kept"_s);
    QVERIFY(Settings::writeNewsGroup(f.store, u"alt.binaries.kept"_s));

    f.controller.RefreshGroupList();
    QCOMPARE(f.comboFills, 1);
    QCOMPARE(f.groupText, u"alt.binaries.kept"_s);
    QVERIFY(f.shell.scripted.shown.isEmpty());

    // Cancel at the listing question: nothing is fetched and nothing written.
    f.lstGroups.clear();
    f.answer({ Prompts::Answer::Ok, Prompts::Answer::Cancel });
    f.controller.RefreshGroupList();
    QCOMPARE(f.shell.scripted.shown.size(), 2);
    QCOMPARE(f.controller.nntp().connectionStateText(), u"Disconnected"_s);
    QVERIFY(!QFile::exists(f.folder.filePath(u"Haulwave.GRP"_s)));
}

void tst_Usenet::stopDuringGroupListKeepsWhatCame()
{
    Fixture f(m_servers);
    f.answer({ Prompts::Answer::Ok, Prompts::Answer::Yes, Prompts::Answer::Ok });
    bool stopped = false;
    QObject::connect(
        &f.controller.nntp(), &NntpClient::dataTransfer, [&](const NntpTransfer &transfer) {
            // The first piece is LIST's reply line: stop once groups have come.
            if (transfer.kind == NntpTransfer::Data && f.lstGroups.count() > 0 && !stopped) {
                stopped = true;
                f.shell.cancelFlag = true;
                f.controller.stop();
            }
        });

    f.controller.RefreshGroupList();

    QVERIFY(stopped);
    // A listing ended by Stop counts as done: what came is saved and shown.
    QCOMPARE(f.promptTexts().last(), u"Done refreshing group list"_s);
    QVERIFY(f.lstGroups.count() > 0);
    ItemList saved;
    QVERIFY(saved.loadFromFile(f.folder.filePath(u"Haulwave.GRP"_s)));
    QCOMPARE(texts(saved), texts(f.lstGroups));
    QCOMPARE(f.controller.nntp().connectionStateText(), u"Disconnected"_s);
    QCOMPARE(f.shell.status, u"Please Select Group."_s);
}

void tst_Usenet::selectGroupFillsListsFromServer_data()
{
    QTest::addColumn<bool>("display");
    QTest::newRow("shown") << true;
    QTest::newRow("not shown") << false;
}

void tst_Usenet::selectGroupFillsListsFromServer()
{
    QFETCH(bool, display);
    Fixture f(m_servers);
    f.lstTemp.insertItem(-1, u"left from a web search"_s);

    f.controller.SelectGroup(kMainGroup, display);

    // Worked out from what the script posted: subjects naming pictures, part 0 or no "/"
    // are left out; one result row per posting, from the line with its first part.
    const QList<Posted> posted = postedTo(m_servers, kMainGroup);
    QVERIFY(posted.size() > 100);
    QStringList subjects, ids, rowTexts, rowTags;
    for (const Posted &article : posted) {
        const QString line = QString::number(article.number) + u' ' + article.subject;
        ids.append(QString::number(article.number) + u' ' + article.messageId);
        const QString upper = line.toUpper();
        if (upper.contains(u"JPG"_s) || upper.contains(u"GIF"_s) || line.contains(u"(0/"_s)
            || !line.contains(u'/'))
            continue;
        subjects.append(line);
        static const QStringList firsts { u"(1/"_s, u"(01/"_s, u"(001/"_s, u"[1/"_s, u"[01/"_s,
            u"[001/"_s };
        if (std::any_of(
                firsts.begin(), firsts.end(), [&](const QString &m) { return line.contains(m); })) {
            rowTexts.append(SubjectRules::CleanSubject(line));
            rowTags.append(QString::number(article.number));
        }
    }
    QCOMPARE(texts(f.lstMessages), subjects);
    QCOMPARE(texts(f.lstMSGID), ids);
    ItemList &results = display ? f.lstTree : f.lstTemp;
    QCOMPARE(texts(results), rowTexts);
    QCOMPARE(tags(results), rowTags);
    // The three-part posting and the 120-part clip give one row each.
    QCOMPARE(texts(results).filter(u"three.mp3"_s).size(), 1);
    QCOMPARE(texts(results).filter(u"clip.mp3"_s).size(), 1);
    for (int i = 0; i < results.count(); ++i)
        QCOMPARE(results.picture(i), display ? UsenetController::kMessagePicture : -1);
    if (!display)
        QCOMPARE(f.lstTree.count(), 0);

    QCOMPARE(f.controller.currentGroup(), kMainGroup);
    QCOMPARE(f.controller.firstArticle(), posted.first().number);
    QCOMPARE(f.controller.lastArticle(), posted.last().number);
    QVERIFY(f.shell.statusHistory.contains(u"Selecting Group"_s));
    QVERIFY(f.shell.statusHistory.contains(u"Loading Message List"_s));
    QVERIFY(f.shell.statusHistory.contains(u"Saving Cache"_s));
    QCOMPARE(f.shell.status, u"Done"_s);
    QVERIFY(f.shell.scripted.shown.isEmpty());
    QVERIFY(!f.shell.busy);
    QVERIFY(!f.shell.busyPointer);

    // The three cache files hold the three lists.
    const auto cache = HeaderLines::cacheFiles(f.folder.path(), kMainGroup);
    QVERIFY(cache.subjects.endsWith(u"/alt_binaries_sounds_mp3_test_2.~tmp"_s));
    ItemList subjectsFile, resultsFile, idsFile;
    QVERIFY(subjectsFile.loadFromFile(cache.subjects));
    QVERIFY(resultsFile.loadFromFile(cache.results));
    QVERIFY(idsFile.loadFromFile(cache.messageIds));
    QCOMPARE(texts(subjectsFile), subjects);
    QCOMPARE(tags(subjectsFile), QStringList(subjects.size(), HeaderLines::kSubjectTag));
    QCOMPARE(texts(resultsFile), rowTexts);
    QCOMPARE(tags(resultsFile), rowTags);
    QCOMPARE(texts(idsFile), ids);
}

void tst_Usenet::secondSelectionReadsTheCache()
{
    Fixture f(m_servers);
    f.controller.SelectGroup(kMainGroup, true);
    const QStringList firstRows = texts(f.lstTree);
    QVERIFY(!firstRows.isEmpty());

    // Cache files that differ from what the server holds: only a read of the cache can
    // bring these rows back, so a second header fetch would show.
    const auto cache = HeaderLines::cacheFiles(f.folder.path(), kMainGroup);
    ItemList subjects, results;
    subjects.insertItem(-1, u"7 from the cache (1/2)"_s, HeaderLines::kSubjectTag);
    results.insertItem(-1, u"from the cache (1/2)"_s, u"7"_s);
    QVERIFY(subjects.saveToFile(cache.subjects));
    QVERIFY(results.saveToFile(cache.results));

    f.lstTree.clear();
    f.shell.statusHistory.clear();
    f.controller.SelectGroup(kMainGroup, true);
    QCOMPARE(texts(f.lstMessages), QStringList { u"7 from the cache (1/2)"_s });
    QCOMPARE(texts(f.lstTree), QStringList { u"from the cache (1/2)"_s });
    QCOMPARE(tags(f.lstTree), QStringList { u"7"_s });
    QCOMPARE(f.lstTree.picture(0), UsenetController::kMessagePicture);
    // Shown from the cache: the message-ID list is not read back.
    QCOMPARE(f.lstMSGID.count(), 0);
    QCOMPARE(f.shell.statusHistory,
        QStringList({ u"Selecting Group"_s, u"Loading Cache"_s, u"Done"_s }));

    // Not shown: the message IDs come from their file.
    f.controller.SelectGroup(kMainGroup, false);
    QCOMPARE(f.lstMSGID.count(), postedTo(m_servers, kMainGroup).size());
}

void tst_Usenet::selectGroupWithoutRows_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("rowsKept");
    // 411: nothing loaded, no message, the lists keep their rows.
    QTest::newRow("missing group")
        << u"alt.binaries.no.such.group"_s << QStringList() << false << true;
    // An empty group: the message, and the empty lists are cached like any others.
    QTest::newRow("empty group")
        << u"alt.binaries.multimedia.test"_s
        << QStringList { u"Group Not Available or No Messages in Group."_s } << true << false;
}

void tst_Usenet::selectGroupWithoutRows()
{
    QFETCH(QString, group);
    QFETCH(QStringList, prompts);
    QFETCH(bool, cached);
    QFETCH(bool, rowsKept);
    Fixture f(m_servers);
    f.lstTree.insertItem(-1, u"earlier row"_s, u"1"_s);
    f.lstMessages.insertItem(-1, u"1 earlier (1/1)"_s, HeaderLines::kSubjectTag);

    f.controller.SelectGroup(group, true);
    QCOMPARE(f.promptTexts(), prompts);
    // The result list is the caller's to empty (a search does it before it comes here).
    QCOMPARE(f.lstTree.count(), 1);
    QCOMPARE(f.lstMessages.count(), rowsKept ? 1 : 0);
    QCOMPARE(QFile::exists(HeaderLines::cacheFiles(f.folder.path(), group).subjects), cached);
    QCOMPARE(f.shell.status, u"Done"_s);
    QVERIFY(!f.shell.busy);
    if (!cached)
        QVERIFY2(f.controller.nntp().lastReply().startsWith(u"411"_s),
            qPrintable(f.controller.nntp().lastReply()));
    // A refused selection leaves the session usable.
    QCOMPARE(f.controller.nntp().protocolStateText(), u"Transaction"_s);
}

void tst_Usenet::connectVariants_data()
{
    // The setup's server field: "%1" stands for the port of the server named by portKey.
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("portKey");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<bool>("socks");
    // "loads", or "no connection" (the message box).
    QTest::addColumn<QString>("outcome");

    const QString user = m_servers.value(u"NNTP_USER"_s);
    const QString password = m_servers.value(u"NNTP_PASSWORD"_s);
    const QString ipv4 = u"127.0.0.1:%1"_s;
    QTest::newRow("login") << ipv4 << u"NNTP_AUTH_PORT"_s << user << password << false << false
                           << false << u"loads"_s;
    QTest::newRow("Use SSL") << ipv4 << u"NNTP_TLS_PORT"_s << QString() << QString() << true
                             << true << false << u"loads"_s;
    // The certificate names localhost: the name, not only the address, goes with the port.
    QTest::newRow("host name and port, Use SSL")
        << u"localhost:%1"_s << u"NNTP_TLS_PORT"_s << QString() << QString() << true << true
        << false << u"loads"_s;
    QTest::newRow("IPv6 address in brackets and port")
        << u"[::1]:%1"_s << u"NNTP_IPV6_PORT"_s << QString() << QString() << false << false
        << false << u"loads"_s;
    QTest::newRow("Use SSL, certificate not trusted")
        << ipv4 << u"NNTP_TLS_PORT"_s << QString() << QString() << true << false << false
        << u"no connection"_s;
    QTest::newRow("through SOCKS5") << ipv4 << u"NNTP_PORT"_s << QString() << QString() << false
                                    << false << true << u"loads"_s;
    QTest::newRow("login through SOCKS5") << ipv4 << u"NNTP_AUTH_PORT"_s << user << password
                                          << false << false << true << u"loads"_s;
    QTest::newRow("refused port") << ipv4 << u"REFUSED_PORT"_s << QString() << QString() << false
                                  << false << false << u"no connection"_s;
}

void tst_Usenet::connectVariants()
{
    QFETCH(QString, server);
    QFETCH(QString, portKey);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, tls);
    QFETCH(bool, trustCa);
    QFETCH(bool, socks);
    QFETCH(QString, outcome);
    Fixture f(m_servers);
    f.live.nntpUid = user;
    f.live.nntpPassword = password;
    f.live.useSSL = tls ? 1 : 0;
    f.live.nntpServer = server.arg(m_servers.port(portKey));
    if (trustCa)
        f.controller.nntp().setCaFile(m_servers.value(u"NNTP_TLS_CA"_s));
    if (socks) {
        f.live.proxyHost = u"127.0.0.1"_s;
        f.live.proxyPort = m_servers.port(u"SOCKS_PORT"_s);
    }

    f.controller.SelectGroup(kMainGroup, true);

    QCOMPARE(f.controller.nntp().useTls(), tls);
    QCOMPARE(f.controller.nntp().Proxy().Mode, socks);
    QCOMPARE(f.shell.status, u"Done"_s);
    QVERIFY(!f.shell.busy);
    QVERIFY(!f.shell.busyPointer);
    if (outcome == u"loads"_s) {
        QVERIFY(f.shell.scripted.shown.isEmpty());
        QCOMPARE(f.lstMSGID.count(), postedTo(m_servers, kMainGroup).size());
        QVERIFY(f.lstTree.count() > 5);

        // A field without a port means the default one for the TLS choice, not the port of
        // the last connection. (Nothing listens there: only the port tried is checked.)
        f.controller.stop();
        f.live.nntpServer = u"127.0.0.1"_s;
        f.controller.NNTP_Connect();
        QCOMPARE(f.controller.nntp().port(), tls ? 563 : 119);
        return;
    }
    QCOMPARE(f.lstTree.count(), 0);
    QCOMPARE(f.lstMessages.count(), 0);
    QVERIFY(!QFile::exists(HeaderLines::cacheFiles(f.folder.path(), kMainGroup).subjects));
    QCOMPARE(f.promptTexts(), QStringList { kNoConnection });
    QCOMPARE(f.shell.scripted.shown.first().icon, Prompts::Icon::Critical);
    QVERIFY(f.shell.statusHistory.contains(u"Disconnected"_s));
    QCOMPARE(f.controller.nntp().connectionStateText(), u"Disconnected"_s);
}

void tst_Usenet::refusedLoginIsAConnectionFailure_data()
{
    QTest::addColumn<bool>("scripted");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("refusal");

    const QString user = m_servers.value(u"NNTP_USER"_s);
    // nnrpd asks for the login at GROUP, after MODE READER has begun the session.
    QTest::newRow("wrong password") << false << user << u"481"_s;
    QTest::newRow("no user name in the setup") << false << QString() << u"480"_s;
    QTest::newRow("502 to the password") << true << user << u"502"_s;
}

// Picking a stored group on a server that wants a login the setup gets wrong: the message
// of a failed connection, the lists as they were, and no "Done" over the "Disconnected".
void tst_Usenet::refusedLoginIsAConnectionFailure()
{
    QFETCH(bool, scripted);
    QFETCH(QString, user);
    QFETCH(QString, refusal);
    Fixture f(m_servers);
    ScriptedNntpPeer peer;
    if (scripted) {
        QVERIFY(peer.listen());
        peer.setReply("GROUP", "480 Authentication required for command\r\n");
        peer.setReply("AUTHINFO USER", "381 Enter password\r\n");
        peer.setReply("AUTHINFO PASS", "502 Permission denied\r\n");
        f.live.nntpServer = serverAt(peer.port());
    } else {
        f.live.nntpServer = serverAt(m_servers.port(u"NNTP_AUTH_PORT"_s));
    }
    f.live.nntpUid = user;
    f.live.nntpPassword = u"wrong"_s;
    f.lstTree.insertItem(-1, u"earlier row"_s, u"1"_s);
    f.lstMessages.insertItem(-1, u"1 earlier (1/1)"_s, HeaderLines::kSubjectTag);

    f.controller.SelectGroup(kMainGroup, true);

    QCOMPARE(f.promptTexts(), QStringList { kNoConnection });
    QCOMPARE(f.shell.scripted.shown.first().icon, Prompts::Icon::Critical);
    QCOMPARE(f.shell.status, u"Disconnected"_s);
    QVERIFY2(!f.shell.statusHistory.contains(u"Done"_s), qPrintable(f.shell.statusHistory.join(u", ")));
    QVERIFY2(f.controller.nntp().lastReply().startsWith(refusal),
        qPrintable(f.controller.nntp().lastReply()));
    QCOMPARE(f.controller.nntp().connectionStateText(), u"Disconnected"_s);
    QCOMPARE(texts(f.lstTree), QStringList { u"earlier row"_s });
    QCOMPARE(texts(f.lstMessages), QStringList { u"1 earlier (1/1)"_s });
    QVERIFY(!QFile::exists(HeaderLines::cacheFiles(f.folder.path(), kMainGroup).subjects));
    QVERIFY(!f.shell.busy);
    QVERIFY(!f.shell.busyPointer);
    if (scripted) {
        QVERIFY(peer.commands().contains("AUTHINFO PASS wrong"));
        return;
    }

    // Once the setup is put right, the next pick connects afresh and loads the group.
    f.live.nntpUid = m_servers.value(u"NNTP_USER"_s);
    f.live.nntpPassword = m_servers.value(u"NNTP_PASSWORD"_s);
    f.controller.SelectGroup(kMainGroup, true);
    QCOMPARE(f.shell.status, u"Done"_s);
    QCOMPARE(f.lstMSGID.count(), postedTo(m_servers, kMainGroup).size());
}

void tst_Usenet::stopDuringHeaderFetch()
{
    Fixture f(m_servers);
    // Stop as the window does it, the moment the first subject lines are in: cancel flag,
    // then the stopped() signal's receiver.
    bool stopped = false;
    QObject::connect(
        &f.controller.nntp(), &NntpClient::dataTransfer, [&](const NntpTransfer &transfer) {
            if (transfer.kind == NntpTransfer::Data && f.lstMessages.count() > 0 && !stopped) {
                stopped = true;
                f.shell.cancelFlag = true;
                f.controller.stop();
            }
        });

    f.controller.SelectGroup(kMainGroup, true);

    QVERIFY(stopped);
    // What came is shown and cached; the Message-ID fetch never ran.
    QVERIFY(f.lstTree.count() > 0);
    QCOMPARE(f.lstMSGID.count(), 0);
    ItemList cached;
    QVERIFY(cached.loadFromFile(HeaderLines::cacheFiles(f.folder.path(), kMainGroup).results));
    QCOMPARE(texts(cached), texts(f.lstTree));
    QCOMPARE(f.controller.nntp().connectionStateText(), u"Disconnected"_s);
    QCOMPARE(f.shell.status, u"Done"_s);
    QVERIFY(!f.shell.busy);
}

void tst_Usenet::removingTheShownGroupEmptiesTheResults()
{
    Fixture f(m_servers);
    f.controller.SelectGroup(kMainGroup, true);
    QVERIFY(f.lstTree.count() > 0);
    f.lstGroups.insertItem(-1, u"alt.binaries.misc.test"_s);

    // Another group: the results stay; the file is written all the same.
    f.controller.groupRemoved(u"alt.binaries.gone"_s);
    QVERIFY(f.lstTree.count() > 0);
    ItemList saved;
    QVERIFY(saved.loadFromFile(f.folder.filePath(u"Haulwave.GRP"_s)));
    QCOMPARE(texts(saved), QStringList { u"alt.binaries.misc.test"_s });

    f.lstGroups.clear(); // the window removed the shown group before telling
    f.controller.groupRemoved(kMainGroup);
    QCOMPARE(f.lstTree.count(), 0);
    QCOMPARE(f.shell.caption, u"  Search Results (0)"_s);
    QVERIFY(saved.loadFromFile(f.folder.filePath(u"Haulwave.GRP"_s)));
    QCOMPARE(saved.count(), 0);
}

QTEST_GUILESS_MAIN(tst_Usenet)
#include "tst_usenet.moc"
