#pragma once

#include "catalogue/MediaCatalogue.h"
#include "websearch/FileLinkIndex.h"
#include "websearch/SubstringIndex.h"

#include <QString>
#include <QStringList>

class ItemList;
class PageQueue;

// What a web search asked for, as the link classification reads it.
struct SearchOptions
{
    QString keywords;        // the keyword text as typed
    bool httpLinks = true;   // "HTTP Links" (https links count as HTTP links)
    bool ftpLinks = false;   // "FTP Links"
    bool nntpLinks = true;   // "NNTP Links"
    TypeSelection types;     // what the file-type list selects
};

// The progress bar of a search as numbers: the classification raises both while it
// queues follow-up pages; the fetcher shows them.
struct SearchProgress
{
    qint64 maximum = 0;
    qint64 value = 0;
};

// AddtoTree: decides what one link found on a result page is, and puts it where it
// belongs: a wanted media file becomes a result (lstTree, with its website entry in
// lstHTML), a further page of the same search goes to the page queue (and lstVisited), a
// site entry of the maker's server becomes a site result; everything else is dropped.
// Plain rules over the lists; no event loop.
class LinkClassifier
{
public:
    // Picture of site results (shared with Shockwave files, whose desktop icon is the
    // one of web pages).
    static constexpr int kSitePicture = 16;

    LinkClassifier(ItemList &lstTree, ItemList &lstHTML, ItemList &lstVisited, PageQueue &queue);

    // A new search: the lists have been emptied by the caller.
    void begin(const SearchOptions &options);
    SearchProgress &progress() { return m_progress; }

    // `link` and `text` come from one anchor of the page at `slotAddress`, fetched for
    // `slotLabel` (engine name or server label).
    void AddtoTree(QString link, QString text, const QString &slotAddress,
                   const QString &slotLabel);

    // Decodes the %-codes of the fixed table in one pass from the left; other "%"
    // sequences and every letter stay as they are.
    static QString ConvertHexCodes(const QString &text);

private:
    // `upperLink` is `link` upper-cased.
    void followUp(QString link, const QString &upperLink, const QString &text, bool fromHere,
                  MediaCatalogue::ExtensionKind kind, const QString &slotAddress,
                  const QString &slotLabel);
    void addSite(const QString &link, const QString &text);
    void appendResult(const QString &text, const QString &tag, int picture,
                      const QString &siteTitle, const QString &siteAddress);
    bool keywordsFound(const QString &upperLink, const QString &upperText) const;
    // Brings the indexes up to date when a list was changed by someone else.
    void syncIndexes();
    // The texts of lstTree, indexed. Only Usenet and site links ask about them, so they
    // are copied from the list when first asked, not as each result comes: most searches
    // never pay for the copy and the memory.
    SubstringIndex &resultTexts();

    ItemList &m_tree;
    ItemList &m_html;
    ItemList &m_visited;
    PageQueue &m_queue;
    SearchOptions m_options;
    QString m_upperKeywords;
    QStringList m_upperKeywordParts;
    SearchProgress m_progress;
    FileLinkIndex m_tags;       // lstTree tags (the index reads them from the list)
    SubstringIndex m_texts;     // lstTree texts, filled by resultTexts()
    SubstringIndex m_visitedIndex; // lstVisited texts
    // Upper-cased copies of the link and the text, reused from anchor to anchor.
    QString m_upperLink;
    QString m_upperText;
    QString m_upperExtension;
};
