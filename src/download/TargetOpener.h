#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class MimeRegistry;
class Shell;
struct LiveSettings;

// Opens a file, a web address or an FTP site with the right outside program: an ftp
// address in the FTP program chosen in the setup dialog when there is one, everything
// else through the desktop (xdg-open). Programs are started detached, each with its one
// argument handed over as it is: no shell ever sees it.
//
// xdg-open cannot say reliably that nothing handles a target (it may exit 0, or try a
// list of browsers), so the desktop's default program for the target's type or address
// scheme is looked up first; without one the user gets the two error boxes instead.
class TargetOpener
{
public:
    // Starts `program` with `arguments`, detached; true when it started.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    static inline const QString kDesktopOpener = QStringLiteral("xdg-open");

    // `live` gives the chosen FTP program (FTPClient) at the moment of each call.
    TargetOpener(Shell &shell, const LiveSettings &live, const MimeRegistry &registry,
        Launcher launcher = &TargetOpener::startDetached);

    // Shows the busy pointer while it works. A target that nothing can open (no program
    // for its type or scheme, or a file that is not there) gives two error boxes.
    void OpenTarget(const QString &target);

    // The desktop's default program for a MIME type ("text/html"): the Exec program of
    // its desktop entry. Empty when there is none.
    QString programFor(const QString &mimeType) const;

    // Starts `program` with `argument` as its only argument through the launcher.
    bool startProgram(const QString &program, const QString &argument) const;

    // The launcher of the installed program: QProcess::startDetached, no shell.
    static bool startDetached(const QString &program, const QStringList &arguments);

private:
    // Hands the target to the desktop; false when no program would take it.
    bool openWithDesktop(const QString &target) const;
    // The desktop file id of the program that would open `target`; empty when none.
    QString handlerFor(const QString &target) const;

    Shell &m_shell;
    const LiveSettings &m_live;
    const MimeRegistry &m_registry;
    Launcher m_launcher;
};
