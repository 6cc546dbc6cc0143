#pragma once

#include "index/IndexStore.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// One request to the search server, read from its request target ("/search.asp?T1=…").
// The desktop program builds these addresses by plain text replacement (keywords as typed,
// blanks as "+") and its HTTP component percent-encodes what an address cannot hold, so
// the reading is lenient where the client's text can be odd and strict only where a value
// would be unsafe or unbounded.
struct SearchRequest
{
    enum class Kind {
        Discovery, // "/redirect.asp?P=Q": which host answers searches
        Files,     // "/search.asp?…&P=M&<type>=1&"
        Usenet,    // "…&SERVER=S&U=1&" or the bare "…&=1&"
        Websites,  // "…&H=1"
        Top100,    // "…&FT=C&S=1"
        SignUp,    // "/maillist.asp?Email=&Name=&Program="
        Demo,      // "/demo/…": the built-in demo folder
        Home,      // "/": a short page saying what this is
        NotFound,  // any other path
        Bad,       // a value the server refuses (see `error`)
    };

    // Bounds of a query: the client never sends more, so more is an attack or a mistake.
    static constexpr int kMaxKeywords = 32;
    static constexpr qsizetype kMaxKeywordText = 512; // characters after decoding
    static constexpr qsizetype kMaxSignUpValue = 256;
    static constexpr int kMaxPages = 10;

    Kind kind = Kind::Bad;
    QString error; // why a Bad request is refused, for the answer and the log

    // Search requests.
    QString keywordText; // T1 decoded, "+" read as a blank: the text as the person typed it
    QStringList keywords; // the words of keywordText (blanks and control characters split)
    FileQuery::Types types = FileQuery::Types::All;
    QString typeCode;    // the single type's code (Files) or the top-100 type (Top100)
    LinkFilter filter = LinkFilter::Any;
    bool matchFolders = false; // ADV=1
    QString newsServer;  // SERVER= of a Usenet query
    int page = 1;        // PG= of a follow-up page, 1..kMaxPages

    // Sign-up.
    QString email;
    QString name;
    QString program;

    // Demo: the path below "/demo/", decoded ("" for the folder itself).
    QString demoPath;

    static SearchRequest parse(QByteArrayView target);

    // %XX decoded to bytes; a "%" without two hexadecimal digits stays as it is. With
    // `plusIsBlank`, "+" is a blank (query values).
    static QByteArray percentDecode(QByteArrayView text, bool plusIsBlank);

    // The file query of a Files request for one page of `pageSize` results; one row more
    // than a page is asked for, so the page knows whether a next one exists.
    FileQuery fileQuery(int pageSize) const;
};
