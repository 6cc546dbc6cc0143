/*
 * Builds the addresses and texts behind the share commands from plain values: the maker's site,
 * support page, usenet help page and mailbox from a host string, the clipboard text for Copy and
 * Email link, and the target or message for Visit website. Each function is static and reads only
 * its arguments, so the caller decides what to show, copy or open.
 */
#include "catalogue/ShareRules.h"

#include "components/ItemList.h"

using namespace Qt::Literals::StringLiterals;

QString ShareRules::makerSite(const QString &makerHost)
{
    return u"http://"_s + makerHost + u"/"_s;
}

QString ShareRules::supportPage(const QString &makerHost)
{
    return u"http://"_s + makerHost + u"/mailform.htm"_s;
}

QString ShareRules::usenetHelpPage(const QString &makerHost)
{
    return u"http://"_s + makerHost + u"/usenet.htm"_s;
}

QString ShareRules::supportEmail(const QString &makerHost)
{
    // section(':', 0, 0) keeps what comes before the first colon, so "localhost:8470" gives
    // "support@localhost"; a host with no colon is kept whole.
    return u"support@"_s + makerHost.section(u':', 0, 0);
}

std::optional<QString> ShareRules::copyText(int rowCount, int selectedCount,
                                            const QString &currentTag)
{
    // Zero or negative counts mean there is no row to copy; the empty optional tells the caller to
    // leave the clipboard alone.
    if (rowCount <= 0 || selectedCount <= 0)
        return std::nullopt;
    return currentTag;
}

QString ShareRules::emailText(const QString &rowText, const QString &link,
                              const QString &makerHost)
{
    // Character 3 always starts a two-character colour mark, whatever follows it.
    const QString shown = rowText.startsWith(ItemList::kMarkCharacter) ? rowText.mid(2) : rowText;
    const QStringList lines {
        shown,
        link,
        QString(),
        u"-"_s,
        u"This link courtesy Haulwave! - "_s + makerSite(makerHost),
        u"Haulwave! is a product of "_s + kMaker + u"."_s,
    };
    // join puts CR LF only between lines, so the empty QString becomes a blank line and nothing
    // follows the maker's notice.
    return lines.join(u"\r\n"_s);
}

ShareRules::Visit ShareRules::visit(const VisitInput &in)
{
    if (in.rowCount <= 0 || in.selectedCount <= 0)
        return {QString(), kNoItemForVisit, Prompts::Icon::Critical};
    // Site rows are links themselves, so these two modes open the row's own tag and never read the
    // page list.
    if (in.mode == Shell::Mode::Websites || in.mode == Shell::Mode::Top100)
        return {in.currentTag, QString(), Prompts::Icon::None};
    // A result found without a page carries "None" there; opening that would only
    // give the desktop's "cannot open" boxes.
    if (in.pageCount <= 0 || in.pageTag.isEmpty() || in.pageTag == u"None"_s)
        return {QString(), kNoWebsite, Prompts::Icon::None};
    return {in.pageTag, QString(), Prompts::Icon::None};
}
