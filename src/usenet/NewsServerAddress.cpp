#include "usenet/NewsServerAddress.h"

#include <QHostAddress>

namespace {

// A port written as one to five ASCII digits and within 1..65535, else 0.
int portOf(QStringView text)
{
    if (text.isEmpty() || text.size() > 5)
        return 0;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 65535 ? value : 0;
}

} // namespace

NewsServerAddress NewsServerAddress::parse(const QString &field)
{
    const QString text = field.trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        const QString inner = text.mid(1, close - 1);
        if (close > 1 && QHostAddress(inner).protocol() == QAbstractSocket::IPv6Protocol) {
            const QStringView rest = QStringView(text).mid(close + 1);
            if (rest.isEmpty())
                return { inner, 0 };
            if (rest.startsWith(u':'))
                if (const int port = portOf(rest.mid(1)))
                    return { inner, port };
        }
        return { text, 0 };
    }
    // A second colon makes it a bare IPv6 address, whose last group only looks like a port.
    const qsizetype colon = text.indexOf(u':');
    if (colon > 0 && text.indexOf(u':', colon + 1) < 0)
        if (const int port = portOf(QStringView(text).mid(colon + 1)))
            return { text.left(colon), port };
    return { text, 0 };
}
