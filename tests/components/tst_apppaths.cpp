/*
 * Tests AppPaths. An object built from a root lays out data, config and system folders below it.
 * standard() builds the same layout from the XDG data and config variables, with a fixed system
 * folder.
 */
#include "app/AppPaths.h"

#include <QTest>

class tst_AppPaths final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutBelowRoot_data();
    void layoutBelowRoot();
    void standardLayoutFollowsXdgFolders();
};

void tst_AppPaths::layoutBelowRoot_data()
{
    QTest::addColumn<QString>("root");

    // The three spellings of one root must all give the same paths, so the root is normalised
    // before the subfolders are appended.
    QTest::newRow("plain root") << QStringLiteral("/tmp/t1");
    QTest::newRow("root with trailing slash") << QStringLiteral("/tmp/t1/");
    QTest::newRow("root with doubled slashes") << QStringLiteral("/tmp//t1");
}

void tst_AppPaths::layoutBelowRoot()
{
    QFETCH(QString, root);
    const AppPaths paths(root);

    QCOMPARE(paths.installFolder(), QStringLiteral("/tmp/t1/data/Haulwave!"));
    QCOMPARE(paths.tempFolder(), QStringLiteral("/tmp/t1/data/Haulwave!/Temp"));
    // Of all the paths, only the default download folder ends with a slash.
    QCOMPARE(paths.defaultDownloadFolder(), QStringLiteral("/tmp/t1/data/Haulwave!/Download/"));
    QCOMPARE(paths.settingsFile(), QStringLiteral("/tmp/t1/config/Haulwave!/Haulwave!.conf"));
    QCOMPARE(paths.keyFile(), QStringLiteral("/tmp/t1/config/Haulwave!/Haulwave!.key"));
    QCOMPARE(paths.systemFolder(), QStringLiteral("/tmp/t1/system"));
}

void tst_AppPaths::standardLayoutFollowsXdgFolders()
{
    // Only this process's own environment is changed.
    qputenv("XDG_DATA_HOME", "/home/someone/.local/share");
    // qputenv changes only this process's environment. standard() reads both variables at the time
    // it is called.
    qputenv("XDG_CONFIG_HOME", "/home/someone/.config");
    const AppPaths paths = AppPaths::standard();

    QCOMPARE(paths.installFolder(), QStringLiteral("/home/someone/.local/share/Haulwave!"));
    QCOMPARE(paths.defaultDownloadFolder(),
        QStringLiteral("/home/someone/.local/share/Haulwave!/Download/"));
    QCOMPARE(
        paths.settingsFile(), QStringLiteral("/home/someone/.config/Haulwave!/Haulwave!.conf"));
    QCOMPARE(paths.keyFile(), QStringLiteral("/home/someone/.config/Haulwave!/Haulwave!.key"));
    // The system folder stays "/usr/lib" regardless of the XDG variables.
    QCOMPARE(paths.systemFolder(), QStringLiteral("/usr/lib"));
}

QTEST_GUILESS_MAIN(tst_AppPaths)
#include "tst_apppaths.moc"
