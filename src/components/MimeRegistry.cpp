/*
 * Answers file-type questions in two ways: by running the configured xdg-mime program through
 * query(), which blocks until the program exits or times out and then trims its output, or, for
 * extensions, by asking Qt's MIME database. An empty program name, empty input or any failure
 * gives an empty string.
 */
#include "components/MimeRegistry.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>

QString MimeRegistry::defaultApplicationFor(const QString &mimeTypeOrScheme) const
{
    if (mimeTypeOrScheme.isEmpty())
        return QString();
    return query({ QStringLiteral("query"), QStringLiteral("default"), mimeTypeOrScheme });
}

QString MimeRegistry::fileTypeOf(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    // Parameters after ";" ("text/plain; charset=us-ascii") are not part of the type.
    return query({ QStringLiteral("query"), QStringLiteral("filetype"), path })
        .section(QLatin1Char(';'), 0, 0)
        .trimmed();
}

QString MimeRegistry::query(const QStringList &arguments) const
{
    if (m_program.isEmpty())
        return QString();

    // Program and arguments go straight to exec, so a type or a path can never become a
    // command.
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // On time-out a still-running child is killed and waited for before returning empty; a program
    // that never started also ends up here.
    if (!process.waitForFinished(m_timeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(m_timeoutMs);
        }
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();

    // The output is cut to kMaxLength first, then any trailing NUL, CR and LF characters are
    // chopped off.
    QString answer = QString::fromLocal8Bit(process.readAllStandardOutput()).left(kMaxLength);
    while (!answer.isEmpty()
        && (answer.back() == QChar(u'\0') || answer.back() == QChar(u'\n')
            || answer.back() == QChar(u'\r')))
        answer.chop(1);
    return answer;
}

QString MimeRegistry::mimeTypeForExtension(const QString &extension)
{
    QString suffix = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    if (suffix.isEmpty())
        return QString();
    // A made-up name ending in the suffix lets the database match on the extension alone, so "mp3"
    // is looked up as "file.mp3"; an unknown suffix yields the default type, which is returned as
    // empty.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(
        QStringLiteral("file.") + suffix, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QString() : type.name();
}
