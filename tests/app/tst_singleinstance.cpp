#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Two real processes of the built program on one user's folders.
class tst_SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartEndsSilently();

private:
    static QProcessEnvironment environment(const QString &root);
};

QProcessEnvironment tst_SingleInstance::environment(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, root);
    env.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
    env.insert(u"XDG_DATA_HOME"_s, root + u"/data"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, root + u"/runtime"_s);
    return env;
}

void tst_SingleInstance::secondStartEndsSilently()
{
    const QString binary = qEnvironmentVariable("HAULWAVE_BINARY");
    QVERIFY2(QFileInfo::exists(binary), "HAULWAVE_BINARY must name the built program");
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.path() + u"/runtime"_s));
    QFile::setPermissions(root.path() + u"/runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The program asks its maker's host (localhost:8470) at start-up. Holding that port
    // with a peer that never answers keeps the first instance in its start-up, lock held,
    // whatever else this machine runs; if the port is taken the test goes on without it.
    QTcpServer silentMaker;
    silentMaker.listen(QHostAddress::LocalHost, 8470);

    QProcess first;
    first.setProcessEnvironment(environment(root.path()));
    first.start(binary, {});
    QVERIFY(first.waitForStarted());
    // The first instance holds its lock from its first moment; it then waits in its
    // splash and product-updates windows, which nobody answers here.
    const QString lock = root.path() + u"/runtime/Haulwave!.lock"_s;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 10000);

    QProcess second;
    second.setProcessEnvironment(environment(root.path()));
    second.start(binary, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());

    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(QFileInfo::exists(lock));
    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
