#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <optional>

// What a site's robots.txt (RFC 9309) allows one crawler. The group is the one whose
// User-agent is the longest prefix of our product token (case ignored), else "*"; groups
// naming the same agent are merged. A path is judged by the longest matching Allow or
// Disallow pattern ("*" any run, "$" the end), Allow winning a tie; no match allows.
class RobotsRules
{
public:
    // Everything allowed: no robots.txt (404 and other 4xx).
    RobotsRules() = default;
    // Nothing allowed: the site could not say (5xx, unreachable).
    static RobotsRules disallowAll();
    // `productToken` is our crawler's name without version ("HaulwaveCrawler").
    static RobotsRules parse(QByteArrayView text, const QString &productToken);

    // `path` is the request path as sent (percent-encoded), query included.
    bool allows(const QString &path) const;
    // The group's Crawl-delay in seconds, when it sets one.
    std::optional<double> crawlDelay() const { return m_crawlDelay; }

private:
    struct Rule
    {
        QString pattern; // percent-encoding normalised
        bool allow = false;
    };
    static bool matches(const QString &pattern, const QString &path);

    QVector<Rule> m_rules;
    std::optional<double> m_crawlDelay;
    bool m_disallowAll = false;
};
