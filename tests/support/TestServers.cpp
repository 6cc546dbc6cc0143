/*
 * Reads scripts/test-servers' servers.env of KEY=VALUE lines into a map. Any failure becomes an
 * error string rather than a thrown error, so the test reports it through isValid() and
 * errorString(). fromEnvironment only finds the file through HAULWAVE_TEST_SERVERS and hands it to
 * fromFile. start and stop run the script itself for programs that bring up their own servers.
 */
#include "TestServers.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Appended to both errors about a missing or unreadable list, so each says how to get the servers
// running.
const char HowToStart[]
    = "Run the test through ctest (its \"servers\" fixture starts scripts/test-servers), or "
      "start them by hand with `scripts/test-servers start DIR` and set "
      "HAULWAVE_TEST_SERVERS=DIR/servers.env.";

QString scriptIn(const QString &sourceDir)
{
    return sourceDir + "/scripts/test-servers";
}

} // namespace

TestServers TestServers::fromEnvironment(const QStringList &required)
{
    const QString path = qEnvironmentVariable("HAULWAVE_TEST_SERVERS");
    if (path.isEmpty()) {
        TestServers servers;
        servers.m_error = QString("The local test servers are needed but "
                                  "HAULWAVE_TEST_SERVERS is not set. ")
            + HowToStart;
        return servers;
    }
    return fromFile(path, required);
}

TestServers TestServers::fromFile(const QString &path, const QStringList &required)
{
    TestServers servers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        servers.m_error = QString("Cannot read the test servers' list %1 (%2): are they "
                                  "running? ")
                              .arg(path, file.errorString())
            + HowToStart;
        return servers;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // equals > 0 skips lines without "=" and lines with an empty key such as "=5"; the value
        // runs from the first "=", so "A=b=c" stores A as "b=c". Lines are trimmed, and a key
        // given twice keeps its later value.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            servers.m_values.insert(line.left(equals), line.mid(equals + 1));
    }
    QStringList missing;
    for (const QString &key : required) {
        // A key that is present but has an empty value counts as missing.
        if (servers.value(key).isEmpty())
            missing.append(key);
    }
    // The values read are kept even when an error is set.
    if (!missing.isEmpty())
        servers.m_error = QString("%1 lacks %2: scripts/test-servers did not start every "
                                  "server this test needs; see the *.log files beside it.")
                              .arg(path, missing.join(", "));
    return servers;
}

QString TestServers::url(const QString &portKey, const QString &path, const QString &scheme) const
{
    return QString("%1://127.0.0.1:%2%3").arg(scheme).arg(port(portKey)).arg(path);
}

bool TestServers::start(const QString &sourceDir, const QString &dir, QString *error)
{
    // The servers' own users (news, the FTP user) must reach into DIR; a program's
    // QTemporaryDir is private to its owner.
    const QString parent = QFileInfo(dir).absolutePath();
    // Adds only the group and other execute bits to the folder that holds dir, keeping its other
    // permissions.
    QFile::setPermissions(parent, QFile::permissions(parent) | QFile::ExeGroup | QFile::ExeOther);
    QProcess script;
    // Merged channels mean the error below carries the script's whole output.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(scriptIn(sourceDir), { "start", dir });
    // A run longer than 120 seconds, a crash or a non-zero exit code all count as failure.
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit
        || script.exitCode() != 0) {
        *error = QString("%1 start %2 failed: %3 %4")
                     .arg(scriptIn(sourceDir), dir, script.errorString(),
                         QString::fromLocal8Bit(script.readAll()));
        return false;
    }
    return true;
}

void TestServers::stop(const QString &sourceDir, const QString &dir)
{
    // Blocks until the script exits; its result is not checked.
    QProcess::execute(scriptIn(sourceDir), { "stop", dir });
}
