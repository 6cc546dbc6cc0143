#include "components/DesktopEntry.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The escapes every string value of an entry may hold; they are undone before the
// Exec value's own quoting is read.
QString unescapeValue(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size()) {
            const char16_t next = raw[i + 1].unicode();
            const char16_t plain = next == u's' ? u' '
                : next == u'n'                  ? u'\n'
                : next == u't'                  ? u'\t'
                : next == u'r'                  ? u'\r'
                : next == u'\\'                 ? u'\\'
                                                : 0;
            if (plain) {
                out += QChar(plain);
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

namespace DesktopEntry {

QString locate(const QString &desktopId)
{
    // An id is a file name; anything else could lead outside the applications folders.
    if (desktopId.isEmpty() || desktopId.contains(u'/') || desktopId.startsWith(u'.'))
        return QString();
    QString found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    if (found.isEmpty() && desktopId.contains(u'-')) {
        QString nested = desktopId;
        nested[nested.indexOf(u'-')] = u'/';
        found = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, nested);
    }
    return found;
}

QString execProgram(const QString &exec)
{
    const QString value = unescapeValue(exec);
    qsizetype i = 0;
    while (i < value.size() && isBlank(value[i]))
        ++i;
    QString word;
    if (i < value.size() && value[i] == u'"') {
        // Inside quotes a backslash keeps the next character as it is (", `, $ or \).
        for (++i; i < value.size() && value[i] != u'"'; ++i) {
            if (value[i] == u'\\' && i + 1 < value.size())
                ++i;
            word += value[i];
        }
    } else {
        for (; i < value.size() && !isBlank(value[i]); ++i)
            word += value[i];
    }
    // A field code stands for an argument; it never is the program.
    if (word.size() == 2 && word[0] == u'%')
        return QString();
    return word;
}

QString programOf(const QString &file)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inMainGroup = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]"_s;
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && QStringView(line).left(equals).trimmed() == u"Exec")
            return execProgram(line.mid(equals + 1).trimmed());
    }
    return QString();
}

} // namespace DesktopEntry
