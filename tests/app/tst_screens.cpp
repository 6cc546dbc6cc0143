/*
 * Renders the real main window once per mode and saves each render as a PNG for visual inspection.
 * Every row builds a fresh MainWindowFixture, fills the group, result, site and file lists, sets
 * the captions, status and progress, then waits for the window to show before grabbing it. The
 * checks ensure the grab is non-empty, matches the window size at the device pixel ratio and is
 * not a blank single-colour image.
 */
#include "MainWindowFixture.h"

#include "components/ItemList.h"

#include <QDir>
#include <QImage>

using Mode = Shell::Mode;

namespace {

// Where the pictures go: $HAULWAVE_SCREENS_DIR, else "screens" in the working folder.
QString screensFolder()
{
    const QString named = qEnvironmentVariable("HAULWAVE_SCREENS_DIR");
    return named.isEmpty() ? QDir::current().filePath(QStringLiteral("screens")) : named;
}

// Compares every pixel with the top-left one and stops at the first difference; a uniform grab
// usually means nothing was painted.
bool singleColour(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

class tst_Screens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWindow_data();
    void mainWindow();
};

void tst_Screens::mainWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("file");
    QTest::newRow("files") << int(Mode::Files) << "frmMain-0-files.png";
    QTest::newRow("websites") << int(Mode::Websites) << "frmMain-1-websites.png";
    QTest::newRow("usenet") << int(Mode::Usenet) << "frmMain-2-usenet.png";
    QTest::newRow("top 100") << int(Mode::Top100) << "frmMain-3-top100.png";
}

void tst_Screens::mainWindow()
{
    QFETCH(int, mode);
    QFETCH(QString, file);
    MainWindowFixture f;
    // The groups are added before setMode, so the Usenet mode has a list to display.
    for (const char *group : {"alt.binaries.sounds.mp3", "alt.binaries.multimedia"})
        f.window->lstGroups().appendItem(QLatin1String(group));
    f.window->setMode(Mode(mode));
    // A little content, so the lists show how rows look.
    ItemList &results = f.window->lstTree();
    // An index of -1 appends each row; the second argument is the address kept with the visible
    // text.
    results.insertItem(-1, QStringLiteral("Example Band - First Song.mp3"),
                       QStringLiteral("http://127.0.0.1/first.mp3"));
    results.insertItem(-1, QStringLiteral("\x03" "3Example Band - Second Song.mp3"),
                       QStringLiteral("ftp://127.0.0.1/second.mp3"));
    results.insertItem(-1, QStringLiteral("\x03" "2Example Band - Live.mp3"),
                       QStringLiteral("http://127.0.0.1/live.mp3"));
    f.window->setResultsCaption(QStringLiteral("  Search Results (3)"));
    f.window->lstSites().insertItem(-1, QStringLiteral("\x03" "1ftp://127.0.0.1/pub/"));
    f.window->lstFiles().insertItem(-1, QStringLiteral("First Song.mp3"));
    f.window->setStatus(QStringLiteral("Done"));
    f.window->setStatusDetail(QStringLiteral("3 files"));
    f.window->setProgress(0, 100, 40);

    // showAndWait must succeed before grab(), or the image may be taken before the window has
    // painted.
    QVERIFY(f.showAndWait());
    const QImage image = f.window->grab().toImage();

    QVERIFY(!image.isNull());
    // grab() returns device pixels, so a logical size is scaled by the ratio before the
    // comparison.
    QCOMPARE(image.size(), f.window->size() * f.window->devicePixelRatio());
    QVERIFY(!singleColour(image));
    const QString folder = screensFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(file);
    QVERIFY2(image.save(path), qPrintable(path));
    // Prints the saved path so a run shows where each picture went.
    qInfo("%s", qPrintable(path));
}

// QTEST_MAIN is used because these tests need a full GUI application to create and paint widgets.
QTEST_MAIN(tst_Screens)
#include "tst_screens.moc"
