/*
 * Builds a throwaway desktop in a temporary folder by pointing the XDG variables at it, and writes
 * shell handlers with application entries that record their arguments to files a test reads back.
 * Every environment change goes through setVariable, which saves the old value so the destructor
 * can put it back.
 */
#include "DesktopSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Creates missing parent folders; true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

// The folder holding the system's MIME database, from the data folders in force before
// the sandbox replaces them.
QString systemMimeFolder()
{
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = u"/usr/local/share:/usr/share"_s;
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (QFileInfo::exists(dir + u"/mime/mime.cache"_s))
            return dir + u"/mime"_s;
    }
    // Returned even when no cache was found anywhere.
    return u"/usr/share/mime"_s;
}

} // namespace

DesktopSandbox::DesktopSandbox()
{
    // Without the folder nothing is created and the environment is untouched, so isValid() stays
    // false.
    if (!m_dir.isValid())
        return;
    const QString root = m_dir.path();
    // Must run before XDG_DATA_DIRS is replaced below, or it would search the sandbox's own share
    // folder.
    const QString mime = systemMimeFolder();
    // The system MIME folder is linked as share/mime, so the sandbox's only data folder still
    // holds the MIME database.
    m_valid = QDir().mkpath(root + u"/config"_s) && QDir().mkpath(root + u"/config-dirs"_s)
        && QDir().mkpath(root + u"/data/applications"_s) && QDir().mkpath(root + u"/share"_s)
        && QFile::link(mime, root + u"/share/mime"_s);

    setVariable("XDG_CONFIG_HOME", QFile::encodeName(root + u"/config"_s));
    setVariable("XDG_CONFIG_DIRS", QFile::encodeName(root + u"/config-dirs"_s));
    setVariable("XDG_DATA_HOME", QFile::encodeName(root + u"/data"_s));
    setVariable("XDG_DATA_DIRS", QFile::encodeName(root + u"/share"_s));
    // xdg-open then asks xdg-mime and nothing else (no session bus, no desktop tools);
    // it only uses the MIME defaults when it believes a display is there.
    setVariable("XDG_CURRENT_DESKTOP", "X-Generic");
    // An existing display variable is kept; ":0" is set only when neither kind is present.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        setVariable("DISPLAY", ":0");
}

DesktopSandbox::~DesktopSandbox()
{
    // Reverse order, so a name set twice gets its value from before the sandbox back last.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void DesktopSandbox::setVariable(const char *name, const QByteArray &value)
{
    // nullopt marks a variable that was unset, so the destructor removes it rather than leaving it
    // empty.
    m_saved.append(
        { name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt });
    qputenv(name, value);
}

QString DesktopSandbox::addRecorder(const QString &name, const QString &fieldCode)
{
    const QString program = path() + u'/' + name + u".sh"_s;
    const QByteArray record = QFile::encodeName(path() + u'/' + name + u".args"_s);
    // Written aside and moved into place, so a reader never sees half a record.
    writeFile(program,
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".part' && mv '" + record + ".part' '"
            + record + "'\n");
    QFile::setPermissions(program,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // The Exec line is the program path followed by the field code, e.g. "/tmp/x/viewer.sh %U".
    writeFile(path() + u"/data/applications/"_s + name + u".desktop"_s,
        "[Desktop Entry]\nType=Application\nName=" + name.toUtf8()
            + "\nExec=" + QFile::encodeName(program) + ' ' + fieldCode.toUtf8() + '\n');
    return program;
}

void DesktopSandbox::breakTypeDetection()
{
    const QString bin = path() + u"/bin"_s;
    const QString tool = bin + u"/mimetype"_s;
    // Answers its version check, so xdg-mime picks it, and fails every question.
    writeFile(tool, "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\nexit 1\n");
    QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Prepended so this tool is found before any system one; the old PATH comes back in the
    // destructor.
    setVariable("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
}

void DesktopSandbox::setDefault(const QString &mimeTypeOrScheme, const QString &name)
{
    // Earlier defaults are kept and the whole file is rewritten on each call.
    m_defaults.append(mimeTypeOrScheme + u'=' + name + u".desktop"_s);
    writeFile(path() + u"/config/mimeapps.list"_s,
        "[Default Applications]\n" + m_defaults.join(u'\n').toUtf8() + '\n');
}

QStringList DesktopSandbox::recorded(const QString &name) const
{
    QFile record(path() + u'/' + name + u".args"_s);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(record.readAll());
    // Drops the final newline so there is no empty last entry; a run without arguments still gives
    // one empty string, since printf prints its format once.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

bool DesktopSandbox::hasRun(const QString &name) const
{
    // The record appears only by the final rename, so true means a complete record.
    return QFileInfo::exists(path() + u'/' + name + u".args"_s);
}
