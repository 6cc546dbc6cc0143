#pragma once

#include "app/Shell.h"

#include <QString>
#include <QStringList>

// The addresses a web search asks for: the query of the maker's search server and the
// address of a list engine. Plain rules over the search's inputs.
namespace SearchQuery {

// Labels of the queue entries that address the maker's server.
inline const QString kUsenetLabel = QStringLiteral("Norvale Technologies - Usenet Search");
inline const QString kServerLabel = QStringLiteral("Norvale Technologies");
inline const QString kWebLabel = QStringLiteral("Norvale Technologies - Web Search");

enum class Kind { Usenet, Web };

struct ServerInput
{
    Shell::Mode mode = Shell::Mode::Files;
    QString host;          // the discovered search-server host
    QString keywords;      // the keyword text as typed
    QString fileTypeText;  // the file-type list's text
    bool httpLinks = true;
    bool ftpLinks = false;
    bool nntpLinks = true;
    bool advanced = false; // "Search for Keyword in URL"
    QString newsServer;
};

// The server's query for `kind`. Empty when the Top 100 mode has a group selected
// instead of one type; *needsSingleType then tells the caller to say so.
QString BuildServerQuery(Kind kind, const ServerInput &in, bool *needsSingleType = nullptr);

// A list engine's address: every "+" of the template is sent encoded ("%2B"), then every
// "|" becomes the keywords exactly as typed.
QString engineAddress(const QString &addressTemplate, const QString &keywords);

// Whether the keyword history should take `text`: not when an entry already contains
// it, letter case ignored.
bool shouldRemember(const QStringList &history, const QString &text);

} // namespace SearchQuery
