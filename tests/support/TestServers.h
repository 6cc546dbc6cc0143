#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The local servers started by scripts/test-servers, as listed in its servers.env
// (KEY=VALUE lines: HTTP_PORT, HTTP_URL, HTTP_ROOT, HTTPS_PORT, SOCKS_PORT, SILENT_PORT,
// BLACKHOLE_PORT, REFUSED_PORT, SERVERS_DIR; and, when the script runs as root, the vsftpd
// servers FTP_PORT (anonymous and the local user FTP_USER / FTP_PASSWORD), FTP_BUSY_PORT
// (max_clients=1), FTP_NAT_PORT (PASV announces 127.0.0.2), FTP_LOCAL_PORT (the local
// user is not shut in and logs in to FTP_HOME, a folder beside FTP_ROOT) and FTP_ROOT,
// the folder all four serve to anonymous users; and, also only as root, INN 2.7:
// NNTP_PORT (no login), NNTP_AUTH_PORT
// (AUTHINFO as NNTP_USER / NNTP_PASSWORD), NNTP_TLS_PORT (implicit TLS; its certificate,
// for 127.0.0.1 and localhost, is the file NNTP_TLS_CA), NNTP_IPV6_PORT (on ::1 only, no
// login; missing when the loopback has no IPv6) and NNTP_ORIGINALS, the folder
// with every file the test postings carry, each article body as posted
// (articles/GROUP/NUMBER), articles.tsv (group, number, Message-ID, subject) and
// groups.txt); nginx with autoindex over the crawler's tree: NGINX_PORT, NGINX_ROOT; a
// throwaway PostgreSQL 15 cluster: PG_PORT, PG_DB, PG_URL (trust login as postgres) and
// PG_CONTROL (for `scripts/test-servers pg-stop|pg-start`).
//
// A test that needs the servers must fail, not skip, when they are missing:
//     const TestServers servers = TestServers::fromEnvironment({"HTTP_PORT"});
//     QVERIFY2(servers.isValid(), qPrintable(servers.errorString()));
class TestServers
{
public:
    // Reads the file named by HAULWAVE_TEST_SERVERS; every key in `required` must be there.
    static TestServers fromEnvironment(const QStringList &required = {});
    static TestServers fromFile(const QString &path, const QStringList &required = {});

    // Runs `scripts/test-servers start|stop DIR` from the source tree `sourceDir`, for
    // programs that bring their own servers (benchmarks). start() returns false with
    // *error set (the script's output) when the servers did not come up. The folder that
    // holds `dir` is made enterable by others (the servers run as their own users).
    static bool start(const QString &sourceDir, const QString &dir, QString *error);
    static void stop(const QString &sourceDir, const QString &dir);

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QString value(const QString &key) const { return m_values.value(key); }
    quint16 port(const QString &key) const { return m_values.value(key).toUShort(); }

    // "http://127.0.0.1:PORT" + path on the port named by `portKey`.
    QString url(const QString &portKey, const QString &path, const QString &scheme = "http") const;
    // A URL on the HTTP file server.
    QString httpUrl(const QString &path) const { return url("HTTP_PORT", path); }
    // Folder the HTTP server serves; compare downloads with the files in it.
    QString httpRoot() const { return value("HTTP_ROOT"); }

private:
    QHash<QString, QString> m_values;
    QString m_error;
};
