/*
 * Tests TargetOpener::OpenTarget with the real detached launcher against a DesktopSandbox whose
 * recorder programs write down the arguments they are started with, wrapped by a lambda that also
 * logs each launch and whether the shell's busy pointer was on at that moment. Each case registers
 * recorders and defaults, may point the FTP client setting at a recorder, opens one target, and
 * then waits up to kLaunchTimeoutMs for the expected recorder to have run. Failing targets are
 * checked by verifyNothingLaunchedAndTwoErrors: no launch, no busy pointer left on, and two
 * critical messages in order. programForReadsTheDesktopEntry calls programFor directly.
 */
#include "DesktopSandbox.h"
#include "RecordingShell.h"
#include "app/Settings.h"
#include "components/ItemList.h"
#include "components/MimeRegistry.h"
#include "download/TargetOpener.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Launched programs run detached, so tests poll for their records for up to ten seconds.
constexpr int kLaunchTimeoutMs = 10000;
// The mark plus '1' imitates a saved-site entry's prefix, which the opener must strip before
// launching.
const QString kMark = QString(QChar(ItemList::kMarkCharacter)) + u'1';

} // namespace

// OpenTarget against a real xdg-open on a private desktop whose programs record what they
// are started with.
class tst_TargetOpener final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithTheRightProgram_data();
    void opensWithTheRightProgram();
    void nothingAssociatedShowsTwoErrors_data();
    void nothingAssociatedShowsTwoErrors();
    void fileTheDesktopCannotTypeShowsTwoErrors();
    void programForReadsTheDesktopEntry();

private:
    // Writes `content` into the file `name` of the sandbox folder.
    bool writeFile(const QString &name, const QByteArray &content) const;
    void verifyNothingLaunchedAndTwoErrors();

    // busyPointer copies the shell's flag at the moment the launcher was called.
    struct Launch
    {
        QString program;
        QStringList arguments;
        bool busyPointer = false;
    };

    std::unique_ptr<DesktopSandbox> m_desktop;
    RecordingShell m_shell;
    LiveSettings m_live;
    MimeRegistry m_registry;
    QList<Launch> m_launches;
    std::unique_ptr<TargetOpener> m_opener;
};

void tst_TargetOpener::init()
{
    m_desktop = std::make_unique<DesktopSandbox>();
    QVERIFY(m_desktop->isValid());
    // The shell is a plain member that lives across tests, so its recorded prompts and pointer
    // flag are reset by hand.
    m_shell.scripted.shown.clear();
    m_shell.busyPointer = false;
    m_live = LiveSettings();
    m_launches.clear();
    // The real launcher, watched: what was started, and whether the pointer was busy then.
    m_opener = std::make_unique<TargetOpener>(
        m_shell, m_live, m_registry, [this](const QString &program, const QStringList &arguments) {
            m_launches.append({ program, arguments, m_shell.busyPointer });
            // Passes through to the real detached start, so the sandbox recorders actually run and
            // its result is what the opener sees.
            return TargetOpener::startDetached(program, arguments);
        });
}

void tst_TargetOpener::cleanup()
{
    m_opener.reset();
    m_desktop.reset();
}

void tst_TargetOpener::opensWithTheRightProgram_data()
{
    QTest::addColumn<QString>("target"); // "%1" is the sandbox folder
    QTest::addColumn<bool>("ftpProgram"); // FTPClient names the "ftpprog" recorder
    QTest::addColumn<QString>("recorder"); // who must receive the argument
    QTest::addColumn<QString>("argument");

    const QString song = u"%1/My Song.txt"_s;
    // The path with a blank must reach the program as one argument.
    QTest::newRow("file with blanks, one argument") << song << false << u"desktop"_s << song;
    // A file address is handed over as a plain path.
    QTest::newRow("file address as its path")
        << u"file://%1/My Song.txt"_s << false << u"desktop"_s << song;
    QTest::newRow("web address") << u"http://site.test/a b?x=1&y=2"_s << false << u"desktop"_s
                                 << u"http://site.test/a b?x=1&y=2"_s;
    // An FTP program setting must not capture http addresses.
    QTest::newRow("web address with an FTP program set")
        << u"http://site.test/"_s << true << u"desktop"_s << u"http://site.test/"_s;
    QTest::newRow("marked ftp site in the browser")
        << kMark + u"ftp://files.test"_s << false << u"desktop"_s << u"ftp://files.test"_s;
    QTest::newRow("marked ftp site in the FTP program")
        << kMark + u"ftp://files.test"_s << true << u"ftpprog"_s << u"ftp://files.test"_s;
    QTest::newRow("any prefix before FTP:// in any case")
        << u"see FTP://Files.test/pub/a b.mp3"_s << true << u"ftpprog"_s
        << u"FTP://Files.test/pub/a b.mp3"_s;
}

void tst_TargetOpener::opensWithTheRightProgram()
{
    QFETCH(QString, target);
    QFETCH(bool, ftpProgram);
    QFETCH(QString, recorder);
    QFETCH(QString, argument);
    // The target and the expected argument both get the sandbox path, so file rows compare real
    // paths.
    target.replace(u"%1"_s, m_desktop->path());
    argument.replace(u"%1"_s, m_desktop->path());

    QVERIFY(writeFile(u"My Song.txt"_s, "la la la\n"));
    m_desktop->addRecorder(u"desktop"_s);
    // One recorder handles text files, http and ftp, so the FTP client setting alone decides
    // between the two recorders.
    m_desktop->setDefault(u"text/plain"_s, u"desktop"_s);
    m_desktop->setDefault(u"x-scheme-handler/http"_s, u"desktop"_s);
    m_desktop->setDefault(u"x-scheme-handler/ftp"_s, u"desktop"_s);
    const QString ftpProgramPath = m_desktop->addRecorder(u"ftpprog"_s);
    if (ftpProgram)
        m_live.ftpClient = ftpProgramPath;

    m_opener->OpenTarget(target);

    // Polls until the expected recorder has written its record or the timeout passes.
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop->hasRun(recorder), kLaunchTimeoutMs);
    QCOMPARE(m_desktop->recorded(recorder), QStringList { argument });
    QCOMPARE(m_launches.size(), 1);
    // The pointer was busy during the launch and is off again afterwards.
    QVERIFY(m_launches[0].busyPointer);
    QVERIFY(!m_shell.busyPointer);
    QCOMPARE(m_shell.scripted.messages(), QStringList());
}

void tst_TargetOpener::nothingAssociatedShowsTwoErrors_data()
{
    QTest::addColumn<QString>("target");

    // notes.txt exists, but no program is registered for its type.
    QTest::newRow("file of a type without a program") << u"%1/notes.txt"_s;
    QTest::newRow("file that is not there") << u"%1/gone.mp3"_s;
    QTest::newRow("address of a scheme without a program") << u"ftp://files.test/"_s;
    // With no FTP program set, the marked site goes the desktop route, where no ftp handler
    // exists.
    QTest::newRow("marked site, browser chosen, no program") << kMark + u"ftp://files.test"_s;
    QTest::newRow("empty target") << QString();
}

void tst_TargetOpener::nothingAssociatedShowsTwoErrors()
{
    QFETCH(QString, target);
    target.replace(u"%1"_s, m_desktop->path());
    QVERIFY(writeFile(u"notes.txt"_s, "text\n"));
    // A program exists, but only for another scheme.
    m_desktop->addRecorder(u"desktop"_s);
    m_desktop->setDefault(u"x-scheme-handler/http"_s, u"desktop"_s);

    m_opener->OpenTarget(target);
    verifyNothingLaunchedAndTwoErrors();
}

// xdg-open looks a file's type up with xdg-mime, which fails where the desktop cannot tell
// types (no `file` program): a program for the type must not hide that.
void tst_TargetOpener::fileTheDesktopCannotTypeShowsTwoErrors()
{
    QVERIFY(writeFile(u"notes.txt"_s, "text\n"));
    m_desktop->addRecorder(u"desktop"_s);
    m_desktop->setDefault(u"text/plain"_s, u"desktop"_s);
    // With type detection broken, the text/plain default registered above must still not lead to a
    // launch.
    m_desktop->breakTypeDetection();

    m_opener->OpenTarget(m_desktop->path() + u"/notes.txt"_s);
    verifyNothingLaunchedAndTwoErrors();
}

bool tst_TargetOpener::writeFile(const QString &name, const QByteArray &content) const
{
    QFile file(m_desktop->path() + u'/' + name);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void tst_TargetOpener::verifyNothingLaunchedAndTwoErrors()
{
    QCOMPARE(m_launches.size(), 0);
    QVERIFY(!m_shell.busyPointer);
    const QList<ScriptedPrompts::Shown> &shown = m_shell.scripted.shown;
    // The two messages appear in this order; the icon checks index them, so these two must have
    // been shown first.
    QCOMPARE(m_shell.scripted.messages(),
        (QStringList { u"Error Executing Application or File Not Found."_s,
            u"You may not have the appropriate media player/application to play this type of file."_s }));
    QCOMPARE(shown[0].icon, Prompts::Icon::Critical);
    QCOMPARE(shown[1].icon, Prompts::Icon::Critical);
}

void tst_TargetOpener::programForReadsTheDesktopEntry()
{
    // The desktop entry's command line includes an option and %u, yet programFor is expected to
    // return only the recorder's path, and only once a default exists.
    const QString browser = m_desktop->addRecorder(u"browser"_s, u"--new-window %u"_s);
    QCOMPARE(m_opener->programFor(u"text/html"_s), QString());
    m_desktop->setDefault(u"text/html"_s, u"browser"_s);
    QCOMPARE(m_opener->programFor(u"text/html"_s), browser);
}

QTEST_GUILESS_MAIN(tst_TargetOpener)
#include "tst_targetopener.moc"
