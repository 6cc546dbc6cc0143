#include "download/TargetOpener.h"

#include "app/Settings.h"
#include "app/Shell.h"
#include "components/DesktopEntry.h"
#include "components/MimeRegistry.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The scheme of an address ("ftp", "mailto"), lower-cased; empty for a plain path.
QString schemeOf(const QString &target)
{
    static const QRegularExpression scheme(u"^([A-Za-z][A-Za-z0-9+.-]*):"_s);
    const QRegularExpressionMatch match = scheme.match(target);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// The target without anything before an "ftp://" (any case) found after its first
// character: a colour mark or another prefix. Searched case-blind on the text itself, as
// an upper-cased copy can differ in length.
QString withoutPrefix(const QString &target)
{
    const qsizetype at = target.indexOf(u"FTP://"_s, 1, Qt::CaseInsensitive);
    return at > 0 ? target.mid(at) : target;
}

} // namespace

TargetOpener::TargetOpener(
    Shell &shell, const LiveSettings &live, const MimeRegistry &registry, Launcher launcher)
    : m_shell(shell)
    , m_live(live)
    , m_registry(registry)
    , m_launcher(std::move(launcher))
{
}

void TargetOpener::OpenTarget(const QString &target)
{
    m_shell.setBusyPointer(true);
    const QString opened = withoutPrefix(target);
    bool handled = true;
    if (m_live.ftpClient != Settings::kDefaultFtpClient
        && opened.left(3).compare(u"FTP"_s, Qt::CaseInsensitive) == 0)
        startProgram(m_live.ftpClient, opened); // a program that does not start says nothing
    else
        handled = openWithDesktop(opened);
    m_shell.setBusyPointer(false);

    if (!handled) {
        Prompts &prompts = m_shell.prompts();
        prompts.message(
            u"Error Executing Application or File Not Found."_s, Prompts::Icon::Critical);
        prompts.message(
            u"You may not have the appropriate media player/application to play this type of file."_s,
            Prompts::Icon::Critical);
    }
}

bool TargetOpener::openWithDesktop(const QString &target) const
{
    QString argument = target;
    const QString scheme = schemeOf(target);
    if (scheme.isEmpty() || scheme == u"file") {
        const QFileInfo file(scheme.isEmpty() ? target : QUrl(target).toLocalFile());
        if (!file.exists())
            return false;
        // Absolute, so it never begins with "-", which xdg-open would take for an option.
        argument = file.absoluteFilePath();
    }
    return !handlerFor(argument).isEmpty() && m_launcher(kDesktopOpener, { argument });
}

QString TargetOpener::handlerFor(const QString &target) const
{
    const QString scheme = schemeOf(target);
    if (!scheme.isEmpty())
        return m_registry.defaultApplicationFor(u"x-scheme-handler/"_s + scheme);

    // The type xdg-open will see (the desktop's own, from the content), then the types it
    // is a kind of: a shell script opens where plain text does. Every file is a kind of
    // application/octet-stream; a program for that says nothing about this file. A file
    // the desktop cannot type, xdg-open cannot open either.
    const QString typeName = m_registry.fileTypeOf(target);
    if (typeName.isEmpty())
        return QString();
    QStringList candidates { typeName };
    candidates += QMimeDatabase().mimeTypeForName(typeName).allAncestors();
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate == u"application/octet-stream" && candidate != typeName)
            continue;
        if (QString handler = m_registry.defaultApplicationFor(candidate); !handler.isEmpty())
            return handler;
    }
    return QString();
}

QString TargetOpener::programFor(const QString &mimeType) const
{
    const QString entry = DesktopEntry::locate(m_registry.defaultApplicationFor(mimeType));
    return entry.isEmpty() ? QString() : DesktopEntry::programOf(entry);
}

bool TargetOpener::startProgram(const QString &program, const QString &argument) const
{
    return !program.isEmpty() && m_launcher(program, { argument });
}

bool TargetOpener::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
