#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <utility>

// A private desktop for tests that open files and addresses. It gives the process its own
// XDG folders (the system's MIME database stays visible, none of the system's programs
// does), a generic desktop for xdg-open, and handler programs that write down the
// arguments they were started with, so a test sees exactly what a launch handed over.
//
// Build it before the test's first MIME or desktop look-up; the environment it sets is
// put back when it is destroyed.
class DesktopSandbox
{
public:
    DesktopSandbox();
    ~DesktopSandbox();
    DesktopSandbox(const DesktopSandbox &) = delete;
    DesktopSandbox &operator=(const DesktopSandbox &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }

    // A shell program "<name>.sh" that records its arguments, one per line, and an
    // application entry "<name>.desktop" whose Exec line runs it with `fieldCode`.
    // Returns the program's path.
    QString addRecorder(const QString &name, const QString &fieldCode = QStringLiteral("%U"));
    // Makes "<name>.desktop" the default program for a MIME type or for
    // "x-scheme-handler/<scheme>" (mimeapps.list of the sandbox).
    void setDefault(const QString &mimeTypeOrScheme, const QString &name);

    // Makes the desktop unable to tell a file's type, as on a machine without the `file`
    // program: xdg-mime prefers a `mimetype` tool on PATH, and the sandbox's fails.
    void breakTypeDetection();

    // What the recorder `name` was started with; empty while it has not run.
    QStringList recorded(const QString &name) const;
    bool hasRun(const QString &name) const;

private:
    void setVariable(const char *name, const QByteArray &value);

    QTemporaryDir m_dir;
    bool m_valid = false;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
    QStringList m_defaults;
};
