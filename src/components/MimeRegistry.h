#pragma once

#include <QString>

// What the desktop knows about file types: the type of an extension and the program
// that opens a type or an address scheme. It stands where a registry read used to, so
// its answers keep that routine's shape: at most 2048 characters, no trailing NUL or
// line break, and empty text for anything missing.
class MimeRegistry
{
public:
    static constexpr int kMaxLength = 2048;
    static constexpr int kDefaultTimeoutMs = 3000;

    MimeRegistry() = default;

    // The xdg-mime program to ask; a test can point it elsewhere.
    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }

    // How long one query may take before it counts as unanswered.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // The desktop file of the default program for a MIME type ("audio/mpeg") or an
    // address scheme ("x-scheme-handler/ftp"), from `xdg-mime query default`. Empty
    // when the program is missing, fails, times out or names nothing. Waits for the
    // answer (up to the time-out) without running the event loop.
    QString defaultApplicationFor(const QString &mimeTypeOrScheme) const;

    // The MIME type the desktop gives a file ("text/plain"), from `xdg-mime query
    // filetype`: the type xdg-open will look up for it. Empty when the desktop cannot
    // tell (on a plain desktop xdg-mime needs the `file` program for that), so that a
    // file xdg-open would fail on counts as one nothing opens.
    QString fileTypeOf(const QString &path) const;

    // The MIME type of a file extension (".mp3" or "mp3"); empty when the extension is
    // not a known type.
    static QString mimeTypeForExtension(const QString &extension);

private:
    // xdg-mime's answer to `arguments`, cut like a registry value; empty on any failure.
    QString query(const QStringList &arguments) const;

    QString m_program = QStringLiteral("xdg-mime");
    int m_timeoutMs = kDefaultTimeoutMs;
};
