/*
 * Checks how desktop entries are read: execProgram takes the program out of an Exec value by
 * unquoting it and dropping field codes, programOf reads that value from a file's [Desktop Entry]
 * group, and locate maps a desktop file id to a file under the sandbox's data folders. Each locate
 * row builds its own DesktopSandbox and writes the same four entry files into it.
 */
#include "DesktopSandbox.h"
#include "components/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Makes the parent folders first, and returns true only when the file opened and every byte was
// written, so a short write fails the caller's QVERIFY.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class tst_DesktopEntry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void execProgram_data();
    void execProgram();
    void programOfReadsTheMainGroup();
    void locate_data();
    void locate();
};

void tst_DesktopEntry::execProgram_data()
{
    QTest::addColumn<QString>("exec"); // as it stands in the file
    QTest::addColumn<QString>("program");

    QTest::newRow("name and field code") << u"firefox-esr %u"_s << u"firefox-esr"_s;
    QTest::newRow("path, options and field code")
        << u"/usr/bin/browser --new-window %U"_s << u"/usr/bin/browser"_s;
    QTest::newRow("leading blanks") << u"  \tplayer %F"_s << u"player"_s;
    QTest::newRow("quoted path with a blank")
        << uR"("/opt/My Browser/run" %u)"_s << u"/opt/My Browser/run"_s;
    // The four backslashes in the file become one in the program, since string escapes and then
    // the quoting rules each halve them.
    QTest::newRow("quoted escapes: quote, dollar, backslash")
        << uR"("/opt/a\"b\$c\\\\d" %u)"_s << uR"(/opt/a"b$c\d)"_s;
    QTest::newRow("string escape for a blank inside quotes")
        << uR"("/opt/My\sBrowser/run")"_s << u"/opt/My Browser/run"_s;
    // A value with nothing but a field code yields an empty program rather than the code itself.
    QTest::newRow("field code alone is no program") << u"%u"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_DesktopEntry::execProgram()
{
    QFETCH(QString, exec);
    QTEST(DesktopEntry::execProgram(exec), "program");
}

void tst_DesktopEntry::programOfReadsTheMainGroup()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"browser.desktop"_s);
    // Actions come first here and carry their own Exec; TryExec and comments are no Exec.
    QVERIFY(writeFile(file,
        "[Desktop Action new-window]\nExec=/usr/bin/other --window\n\n"
        "[Desktop Entry]\n# Exec=/usr/bin/commented\nTryExec=/usr/bin/tried\n"
        "Name=Browser\nExec = /usr/bin/browser %u\n"));
    // Blanks around '=' are accepted, and the %u field code is dropped just as in execProgram.
    QCOMPARE(DesktopEntry::programOf(file), u"/usr/bin/browser"_s);
    QCOMPARE(DesktopEntry::programOf(dir.filePath(u"missing.desktop"_s)), QString());
}

void tst_DesktopEntry::locate_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("found"); // relative to the sandbox, empty for none

    // player.desktop exists under both data and share, so the expected data path shows the user
    // folder is searched first.
    QTest::newRow("user data folder first")
        << u"player.desktop"_s << u"data/applications/player.desktop"_s;
    QTest::newRow("system data folder")
        << u"viewer.desktop"_s << u"share/applications/viewer.desktop"_s;
    // The dash in the id stands for a sub-folder, so kde-editor.desktop is found as
    // kde/editor.desktop.
    QTest::newRow("vendor prefix as a sub-folder")
        << u"kde-editor.desktop"_s << u"share/applications/kde/editor.desktop"_s;
    QTest::newRow("unknown id") << u"nothing.desktop"_s << QString();
    // The target file exists, so an empty result shows that an id climbing out with .. is refused
    // rather than followed.
    QTest::newRow("id leading elsewhere") << u"../share/applications/viewer.desktop"_s << QString();
    QTest::newRow("empty id") << QString() << QString();
}

void tst_DesktopEntry::locate()
{
    QFETCH(QString, id);
    QFETCH(QString, found);
    const DesktopSandbox desktop;
    QVERIFY(desktop.isValid());
    const QByteArray entry("[Desktop Entry]\nExec=x\n");
    for (const QString &file :
        { u"data/applications/player.desktop"_s, u"share/applications/player.desktop"_s,
            u"share/applications/viewer.desktop"_s, u"share/applications/kde/editor.desktop"_s })
        QVERIFY(writeFile(desktop.path() + u'/' + file, entry));

    const QString expected = found.isEmpty() ? QString() : desktop.path() + u'/' + found;
    QCOMPARE(DesktopEntry::locate(id), expected);
}

QTEST_GUILESS_MAIN(tst_DesktopEntry)
#include "tst_desktopentry.moc"
