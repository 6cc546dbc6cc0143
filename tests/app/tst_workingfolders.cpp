/*
 * Checks the install-folder housekeeping in WorkingFolders. prepareTempFolder must create the Temp
 * folder, and prepareTempFolder followed by removeLeftovers must delete only the files the program
 * leaves behind. Each case uses a fresh temporary root through AppPaths, so nothing outside it is
 * touched.
 */
#include "app/AppPaths.h"
#include "app/WorkingFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Makes any missing parent folder first, since rows place files in Temp or Download.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class tst_WorkingFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanUp_data();
    void cleanUp();
    void tempFolderIsCreated();
    void pipeInTempStays();
};

void tst_WorkingFolders::cleanUp_data()
{
    QTest::addColumn<QString>("file"); // relative to the install folder
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("survives");
    // Inside Temp, only emptiness decides, whatever the file's ending, and hidden files are
    // spared. In the install folder itself, the .tmp and .~tmp endings decide. Other folders, such
    // as Download, are left alone.
    QTest::newRow("non-empty .tmp in Temp survives") << u"Temp/a.tmp"_s << QByteArray("x") << true;
    QTest::newRow("empty .tmp in Temp goes") << u"Temp/b.tmp"_s << QByteArray() << false;
    QTest::newRow("empty file of any name in Temp goes") << u"Temp/c.mp3"_s << QByteArray()
                                                         << false;
    QTest::newRow("empty hidden file in Temp stays") << u"Temp/.keep"_s << QByteArray() << true;
    QTest::newRow(".tmp in the install folder goes") << u"d.tmp"_s << QByteArray("x") << false;
    QTest::newRow(".~tmp in the install folder goes") << u"alt.test_1.~tmp"_s << QByteArray("x")
                                                      << false;
    QTest::newRow("other data file stays") << u"Haulwave.fav"_s << QByteArray("x") << true;
    QTest::newRow(".tmp in Download stays") << u"Download/e.tmp"_s << QByteArray("x") << true;
    // Only the ending counts, not tmp appearing elsewhere in the name.
    QTest::newRow("name merely containing tmp stays") << u"tmpnotes.txt"_s << QByteArray("x")
                                                      << true;
}

void tst_WorkingFolders::cleanUp()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QTemporaryDir root;
    const AppPaths paths(root.path());
    const QString path = paths.installFolder() + u'/' + file;
    writeFile(path, content);
    WorkingFolders::prepareTempFolder(paths);
    WorkingFolders::removeLeftovers(paths);
    QTEST(QFile::exists(path), "survives");
}

void tst_WorkingFolders::tempFolderIsCreated()
{
    QTemporaryDir root;
    const AppPaths paths(root.path());
    // The folder must not exist beforehand, so that the test shows the call made it.
    QVERIFY(!QDir(paths.tempFolder()).exists());
    WorkingFolders::prepareTempFolder(paths);
    QVERIFY(QDir(paths.tempFolder()).exists());
}

// A named pipe has no length either, but it is no file the program left behind (and
// opening it to measure it would wait for a writer).
void tst_WorkingFolders::pipeInTempStays()
{
    QTemporaryDir root;
    const AppPaths paths(root.path());
    QVERIFY(QDir().mkpath(paths.tempFolder()));
    const QString pipe = paths.tempFolder() + u"/fifo.tmp"_s;
    // mkfifo returns 0 on success; mode 0600 gives only the owner read and write access.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    WorkingFolders::prepareTempFolder(paths);
    QVERIFY(QFileInfo(pipe).exists());
}

QTEST_GUILESS_MAIN(tst_WorkingFolders)
#include "tst_workingfolders.moc"
