/*
 * Tests MimeRegistry by pointing it at a throwaway shell script named xdg-mime, so each case
 * controls exactly what the helper prints, how it exits and how long it runs. init gives every
 * test function a fresh temporary folder. script() writes a body there and makes it executable,
 * and each test hands that path to setProgram before calling defaultApplicationFor or fileTypeOf.
 * mimeTypeForExtension is called statically, with no program set. The data-driven cases pair a
 * script body with the cleaned answer it should give, and every failure is expected to read as an
 * empty string.
 */
#include "components/MimeRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// xdg-mime is played by small shell scripts, so every kind of answer can be had
// without a desktop.
class tst_MimeRegistry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so a script from an earlier test never reaches the next
    // one. Reassigning the pointer destroys the previous QTemporaryDir, which removes its folder.
    void init();

    void mimeTypeForExtension_data();
    void mimeTypeForExtension();
    void answerIsCleanedLikeARegistryValue_data();
    void answerIsCleanedLikeARegistryValue();
    void fileTypeIsTheDesktopsAnswer_data();
    void fileTypeIsTheDesktopsAnswer();
    void missingProgramAnswersEmpty();
    void hangingProgramIsStoppedAtTheTimeout();
    void emptyTypeAsksNothing();

private:
    QString script(const QByteArray &body);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_MimeRegistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Returns an empty path if the file cannot be opened, and that path goes to setProgram unchanged.
// The name is always xdg-mime, so a second call within one test overwrites the first script.
QString tst_MimeRegistry::script(const QByteArray &body)
{
    const QString path = m_dir->filePath(QStringLiteral("xdg-mime"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The shebang makes the body run under /bin/sh, and the added line feed ends its last command.
    file.write("#!/bin/sh\n" + body + '\n');
    file.close();
    // Owner read, write and execute; without the execute bit the script could not be started as a
    // program.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void tst_MimeRegistry::mimeTypeForExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mp3 with dot") << QStringLiteral(".mp3") << QStringLiteral("audio/mpeg");
    QTest::newRow("mp3 without dot") << QStringLiteral("mp3") << QStringLiteral("audio/mpeg");
    // Upper-case extensions are expected to map the same as lower-case ones.
    QTest::newRow("upper case") << QStringLiteral(".MP3") << QStringLiteral("audio/mpeg");
    QTest::newRow("avi") << QStringLiteral(".avi") << QStringLiteral("video/x-msvideo");
    QTest::newRow("quicktime") << QStringLiteral(".mov") << QStringLiteral("video/quicktime");
    // An unknown extension, a bare dot and an empty string all expect an empty answer.
    QTest::newRow("unknown extension") << QStringLiteral(".xyzzy") << QString();
    QTest::newRow("dot only") << QStringLiteral(".") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_MimeRegistry::mimeTypeForExtension()
{
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(MimeRegistry::mimeTypeForExtension(extension), expected);
}

void tst_MimeRegistry::answerIsCleanedLikeARegistryValue_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");

    const QString mpeg = QStringLiteral("audio/mpeg");
    // printf lets each row choose the exact trailing bytes, and every row expects trailing NUL, CR
    // and LF to be stripped from the answer.
    QTest::newRow("desktop file and line feed")
        << QByteArray("printf 'vlc.desktop\\n'") << mpeg << QStringLiteral("vlc.desktop");
    QTest::newRow("trailing NUL and line feed")
        << QByteArray("printf 'vlc.desktop\\0\\n'") << mpeg << QStringLiteral("vlc.desktop");
    QTest::newRow("carriage return and line feed")
        << QByteArray("printf 'vlc.desktop\\r\\n'") << mpeg << QStringLiteral("vlc.desktop");
    QTest::newRow("nothing set for the type") << QByteArray("exit 0") << mpeg << QString();
    // Output counts for nothing when the program exits non-zero or is killed by a signal.
    QTest::newRow("failure with output")
        << QByteArray("printf 'vlc.desktop\\n'; exit 3") << mpeg << QString();
    QTest::newRow("killed") << QByteArray("printf 'vlc.desktop\\n'; kill -9 $$") << mpeg
                            << QString();
    // The script prints 3000 'a' characters with no line feed, and only the first kMaxLength of
    // them are expected back.
    QTest::newRow("answer cut at 2048 characters")
        << QByteArray("head -c 3000 /dev/zero | tr '\\0' a") << mpeg
        << QString(MimeRegistry::kMaxLength, QLatin1Char('a'));
    // The script echoes each argument followed by a bar, so the expected string shows the argument
    // list exactly: query, default, then the type untouched, with its semicolon and $HOME left
    // unexpanded.
    QTest::newRow("arguments arrive as given, no shell between")
        << QByteArray("printf '%s|' \"$@\"") << QStringLiteral("x-scheme-handler/ftp; echo $HOME")
        << QStringLiteral("query|default|x-scheme-handler/ftp; echo $HOME|");
}

void tst_MimeRegistry::answerIsCleanedLikeARegistryValue()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, type);
    QFETCH(QString, expected);

    // A fresh registry for each row, so only the program set here applies.
    MimeRegistry registry;
    registry.setProgram(script(body));
    QCOMPARE(registry.defaultApplicationFor(type), expected);
}

void tst_MimeRegistry::fileTypeIsTheDesktopsAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // The blank in the path checks that the path travels as a single argument.
    const QString song = QStringLiteral("/music/My Song.mp3");
    QTest::newRow("type and line feed")
        << QByteArray("printf 'audio/mpeg\\n'") << song << QStringLiteral("audio/mpeg");
    // Everything from the first semicolon onward is expected to be dropped.
    QTest::newRow("parameters dropped")
        << QByteArray("printf 'text/plain; charset=us-ascii\\n'") << song
        << QStringLiteral("text/plain");
    QTest::newRow("cannot tell") << QByteArray("exit 4") << song << QString();
    // An empty path should give an empty answer without running the script, even though the script
    // would answer text/plain.
    QTest::newRow("no path asks nothing") << QByteArray("printf 'text/plain\\n'") << QString()
                                          << QString();
    // The script prints "query|filetype|/a b/$(id); x.mp3|". Its whole output is cleaned like a
    // type answer, so the part from the semicolon is dropped, leaving the expected string with
    // $(id) never run.
    QTest::newRow("path arrives as given, no shell between")
        << QByteArray("printf '%s|' \"$@\"") << QStringLiteral("/a b/$(id); x.mp3")
        << QStringLiteral("query|filetype|/a b/$(id)");
}

void tst_MimeRegistry::fileTypeIsTheDesktopsAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    MimeRegistry registry;
    registry.setProgram(script(body));
    QCOMPARE(registry.fileTypeOf(path), expected);
}

void tst_MimeRegistry::missingProgramAnswersEmpty()
{
    MimeRegistry registry;
    // No file exists at this path, so starting the program fails, and that failure must read as an
    // empty answer.
    registry.setProgram(m_dir->filePath(QStringLiteral("no-such-xdg-mime")));
    QCOMPARE(registry.defaultApplicationFor(QStringLiteral("audio/mpeg")), QString());
}

void tst_MimeRegistry::hangingProgramIsStoppedAtTheTimeout()
{
    // The marker file proves the script really started, so an empty answer here cannot come from a
    // failed start.
    const QString started = m_dir->filePath(QStringLiteral("started"));
    MimeRegistry registry;
    // exec replaces the shell with sleep, so the process still running at the timeout is the one
    // that holds the output pipe.
    registry.setProgram(script(
        "touch '" + QFile::encodeName(started) + "'; printf 'early.desktop\\n'; exec sleep 30"));
    // The timeout is far shorter than the sleep, so the query can only end by being stopped.
    registry.setTimeout(300);

    // What came before the time-out does not count as an answer.
    QCOMPARE(registry.defaultApplicationFor(QStringLiteral("audio/mpeg")), QString());
    QVERIFY(QFileInfo::exists(started));
}

void tst_MimeRegistry::emptyTypeAsksNothing()
{
    // The marker exists only if the script ran, so its absence after the call shows that an empty
    // type never started the program.
    const QString marker = m_dir->filePath(QStringLiteral("asked"));
    MimeRegistry registry;
    registry.setProgram(script("touch '" + QFile::encodeName(marker) + "'; printf 'x.desktop\\n'"));

    QCOMPARE(registry.defaultApplicationFor(QString()), QString());
    QVERIFY(!QFileInfo::exists(marker));
}

QTEST_GUILESS_MAIN(tst_MimeRegistry)
#include "tst_mimeregistry.moc"
