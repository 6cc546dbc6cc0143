/*
 * Turns a search's inputs into request addresses with plain string rules and no state. It covers
 * the server query, a list engine's address with the keywords put in, and the test for adding
 * keywords to the history.
 */
#include "websearch/SearchQuery.h"

#include "catalogue/MediaCatalogue.h"

using namespace Qt::StringLiterals;

namespace SearchQuery {

QString BuildServerQuery(Kind kind, const ServerInput &in, bool *needsSingleType)
{
    if (needsSingleType)
        *needsSingleType = false;
    // The '|' marks where the keywords go; it is replaced only at the end, after every mode's
    // parts are in.
    QString query = u"http://"_s + in.host + u"/search.asp?T1=|&V="_s + u"3.1"_s + u"&P=M&"_s;
    const bool groupSelected = in.fileTypeText == MediaCatalogue::kAudioTypes
        || in.fileTypeText == MediaCatalogue::kVideoTypes
        || in.fileTypeText == MediaCatalogue::kAllTypes;
    if (kind == Kind::Web) {
        if (in.mode == Shell::Mode::Top100) {
            if (groupSelected) {
                if (needsSingleType)
                    *needsSingleType = true;
                // Returns before any mode suffix is added, so the caller gets an empty string and
                // nothing to queue.
                return {};
            }
            query += u"FT="_s + MediaCatalogue::MediaTypeCode(in.fileTypeText);
        } else if (in.mode == Shell::Mode::Files && in.fileTypeText == MediaCatalogue::kAllTypes) {
            query += u"ALL"_s;
        } else if (in.mode == Shell::Mode::Files) {
            if (in.ftpLinks && !in.httpLinks)
                query += u"FTP=1&"_s;
            else if (in.httpLinks && !in.ftpLinks)
                query += u"HTTP=1&"_s;
            if (in.advanced)
                query += u"ADV=1&"_s;
            if (in.fileTypeText == MediaCatalogue::kAudioTypes
                || in.fileTypeText == MediaCatalogue::kVideoTypes)
                query += MediaCatalogue::groupCode(in.fileTypeText);
            else
                query += MediaCatalogue::MediaTypeCode(in.fileTypeText);
        }
    } else if (in.nntpLinks) {
        query += u"SERVER="_s + in.newsServer + u"&U"_s;
    }
    switch (in.mode) {
    case Shell::Mode::Files:
        query += u"=1&"_s;
        break;
    case Shell::Mode::Websites:
        query += u"H=1"_s;
        break;
    case Shell::Mode::Top100:
        query += u"&S=1"_s;
        break;
    case Shell::Mode::Usenet:
        break;
    }
    // Keywords go in before spaces become '+', so typed spaces turn into '+' too: keywords "red
    // car" give "T1=red+car".
    query.replace(u'|', in.keywords);
    query.replace(u' ', u'+');
    return query;
}

QString engineAddress(const QString &addressTemplate, const QString &keywords)
{
    QString address = addressTemplate;
    // Encoding '+' before the keywords go in leaves any '+' the user typed as it is: template
    // "q=|+mp3" with "a+b" gives "q=a+b%2Bmp3".
    address.replace(u"+"_s, u"%2B"_s);
    address.replace(u"|"_s, keywords);
    return address;
}

bool shouldRemember(const QStringList &history, const QString &text)
{
    const QString upper = text.toUpper();
    for (const QString &entry : history) {
        // Letter case is ignored on both sides: with "Jazz Live" in the history, "jazz" is not
        // taken.
        if (entry.toUpper().contains(upper))
            return false;
    }
    return true;
}

} // namespace SearchQuery
