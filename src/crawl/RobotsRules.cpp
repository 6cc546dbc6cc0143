/*
 * Reads a robots.txt body into groups of User-agent lines with their Allow/Disallow rules and
 * crawl delay. It keeps the groups whose agent is the longest prefix of the product token, or the
 * "*" groups when none matches. allows then answers a path by the longest matching pattern, with
 * ties going to Allow. Patterns and paths both pass through normalise, so differently escaped
 * spellings compare equal. disallowAll builds a rule set that refuses every path.
 */
#include "crawl/RobotsRules.h"

#include "components/HexDigit.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isUnreserved(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// One spelling per path, so "/a%7eb", "/a~b" and "/%C3%A9" against "/é" compare equal:
// unreserved characters decoded, other escapes in upper case, non-ASCII as UTF-8 escapes.
QString normalise(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        // Lookahead happens only when two characters follow, so a '%' near the end is copied as a
        // plain character.
        const int high = i + 2 < path.size() ? hexDigitValue(path[i + 1].unicode()) : -1;
        const int low = i + 2 < path.size() ? hexDigitValue(path[i + 2].unicode()) : -1;
        if (c == u'%' && high >= 0 && low >= 0) {
            // Example: "%7e" decodes to '~' because '~' is unreserved, while "%2f" stays escaped
            // as "%2F".
            const uchar byte = uchar(high * 16 + low);
            if (isUnreserved(byte))
                out += QChar(byte);
            else
                out += u'%' + path.mid(i + 1, 2).toUpper();
            i += 2;
        } else if (c.unicode() > 0x7F) {
            // A surrogate pair is encoded as one character: "é" becomes "%C3%A9", matching an
            // already escaped spelling.
            const qsizetype n = (c.isHighSurrogate() && i + 1 < path.size()) ? 2 : 1;
            out += QString::fromLatin1(path.mid(i, n).toUtf8().toPercentEncoding());
            i += n - 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

RobotsRules RobotsRules::disallowAll()
{
    RobotsRules rules;
    rules.m_disallowAll = true;
    return rules;
}

RobotsRules RobotsRules::parse(QByteArrayView text, const QString &productToken)
{
    struct Group
    {
        QStringList agents;
        QVector<Rule> rules;
        std::optional<double> crawlDelay;
    };
    QVector<Group> groups;
    // Consecutive User-agent lines share one group. A User-agent line after any other key starts a
    // new group.
    bool inAgents = false;
    const QString body = QString::fromUtf8(text.toByteArray());
    // A '\r' before each '\n' is dropped by the trimming of key and value below.
    for (QString line : body.split(u'\n')) {
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line.truncate(hash);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = line.first(colon).trimmed().toLower();
        const QString value = line.sliced(colon + 1).trimmed();
        if (key == u"user-agent") {
            if (!inAgents || groups.isEmpty())
                groups.append(Group {});
            inAgents = true;
            // Only the name before any '/' is kept, in lower case: "Googlebot/2.1" becomes
            // "googlebot".
            groups.last().agents.append(value.section(u'/', 0, 0).trimmed().toLower());
            continue;
        }
        if (groups.isEmpty())
            continue; // rules before any User-agent belong to no group
        inAgents = false;
        if (key == u"allow" || key == u"disallow") {
            // An empty Disallow allows everything: it adds no rule.
            if (!value.isEmpty())
                groups.last().rules.append(Rule {normalise(value), key == u"allow"});
        } else if (key == u"crawl-delay") {
            bool ok = false;
            const double seconds = value.toDouble(&ok);
            // Unreadable or negative delays are ignored.
            if (ok && seconds >= 0)
                groups.last().crawlDelay = seconds;
        }
    }

    const QString token = productToken.toLower();
    // Example: for the token "mybot-crawler", the groups "mybot" and "*" give best = 5, so only
    // the "mybot" group applies.
    qsizetype best = -1; // length of the best agent; 0 for "*"
    for (const Group &group : std::as_const(groups)) {
        for (const QString &agent : group.agents) {
            if (agent == u"*")
                best = qMax<qsizetype>(best, 0);
            else if (!agent.isEmpty() && token.startsWith(agent))
                best = qMax(best, agent.size());
        }
    }
    RobotsRules rules;
    if (best < 0)
        return rules;
    for (const Group &group : std::as_const(groups)) {
        const bool chosen = std::any_of(group.agents.cbegin(), group.agents.cend(),
            [&](const QString &agent) {
                return best == 0 ? agent == u"*" : agent.size() == best && token.startsWith(agent);
            });
        if (!chosen)
            continue;
        // All groups with the winning agent are merged. Among them, the last one that gives a
        // crawl delay sets it.
        rules.m_rules += group.rules;
        if (group.crawlDelay)
            rules.m_crawlDelay = group.crawlDelay;
    }
    return rules;
}

bool RobotsRules::matches(const QString &pattern, const QString &path)
{
    QStringView rest = pattern;
    const bool anchored = rest.endsWith(u'$');
    if (anchored)
        rest.chop(1);
    // Example: "/a*b$" splits into "/a" and "b", and "b" must then end the path.
    const QList<QStringView> pieces = rest.split(u'*');
    // The first piece is a prefix of the path; the others follow in order, the earliest
    // place each can go leaving the most room for the rest.
    if (!QStringView(path).startsWith(pieces.first()))
        return false;
    qsizetype at = pieces.first().size();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QStringView piece = pieces[i];
        if (anchored && i == pieces.size() - 1) {
            // The last piece of an anchored pattern must end the path without overlapping what
            // earlier pieces consumed.
            return path.size() - piece.size() >= at && QStringView(path).endsWith(piece);
        }
        const qsizetype found = QStringView(path).indexOf(piece, at);
        if (found < 0)
            return false;
        at = found + piece.size();
    }
    return !anchored || at == path.size();
}

bool RobotsRules::allows(const QString &path) const
{
    if (m_disallowAll)
        return false;
    // An empty path is checked as "/".
    const QString wanted = normalise(path.isEmpty() ? QStringLiteral("/") : path);
    qsizetype bestLength = -1;
    bool allowed = true;
    for (const Rule &rule : m_rules) {
        if (!matches(rule.pattern, wanted))
            continue;
        const qsizetype length = rule.pattern.size();
        // The longest pattern wins, measured after normalising and counting '*' and '$'. Example:
        // for "/a/b/c", Disallow "/a" and Allow "/a/b" both match, and the longer Allow wins.
        if (length > bestLength || (length == bestLength && rule.allow)) {
            bestLength = length;
            allowed = rule.allow;
        }
    }
    return allowed;
}
