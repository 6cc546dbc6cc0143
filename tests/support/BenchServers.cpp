/*
 * Starts the benchmark's local servers through TestServers in a temporary folder and reads their
 * list; they are stopped when the object is destroyed.
 */
#include "BenchServers.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

BenchServers::BenchServers(const QStringList &required)
    : m_source(qEnvironmentVariable("HAULWAVE_SOURCE_DIR"))
{
    if (m_source.isEmpty())
        m_source = QStringLiteral(HAULWAVE_SOURCE_TREE);
    // Set in this process's environment before TestServers::start runs, unless it is already set.
    if (qEnvironmentVariableIsEmpty("HAULWAVE_TEST_CACHE"))
        qputenv("HAULWAVE_TEST_CACHE",
            (QCoreApplication::applicationDirPath() + u"/test-servers.cache"_s).toLocal8Bit());
    m_dir = m_work.filePath(u"servers"_s);
    m_started = TestServers::start(m_source, m_dir, &m_error);
    if (m_started)
        m_servers = TestServers::fromFile(m_dir + u"/servers.env"_s, required);
}

BenchServers::~BenchServers()
{
    // When the start failed there is nothing to stop.
    if (m_started)
        TestServers::stop(m_source, m_dir);
}
