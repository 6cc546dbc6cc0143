#pragma once

#include "TestServers.h"

#include <QStringList>
#include <QTemporaryDir>

// The local servers for a benchmark program: started by scripts/test-servers in a private
// temporary folder (of HAULWAVE_SOURCE_DIR when set, else of the tree this was built from),
// with the big generated files cached beside the program (or in HAULWAVE_TEST_CACHE) so
// they are made once; stopped when the object goes.
class BenchServers
{
public:
    // Every key in `required` must be in the servers' list; otherwise isValid() is false
    // and errorString() says why.
    explicit BenchServers(const QStringList &required);
    ~BenchServers();
    BenchServers(const BenchServers &) = delete;
    BenchServers &operator=(const BenchServers &) = delete;

    bool isValid() const { return m_started && m_servers.isValid(); }
    QString errorString() const { return m_error.isEmpty() ? m_servers.errorString() : m_error; }
    const TestServers &servers() const { return m_servers; }
    // A folder of the program's own, removed at the end.
    QString filePath(const QString &name) const { return m_work.filePath(name); }

private:
    QString m_source;
    QTemporaryDir m_work;
    QString m_dir;
    bool m_started = false;
    QString m_error;
    TestServers m_servers;
};
