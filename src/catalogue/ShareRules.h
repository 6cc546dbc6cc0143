#pragma once

#include "app/Shell.h"
#include "components/Prompts.h"

#include <QString>

#include <optional>

// The four small commands on the current result: copy its link, mail it to a friend,
// visit the web page it came from, and the maker's support page. Pure rules over plain
// values; the main window reads its lists, applies the outcome and opens addresses
// through the program's open routine.
class ShareRules
{
public:
    static constexpr QLatin1StringView kMaker{"Norvale Technologies"};

    static inline const QString kNoItemForEmail = QStringLiteral("No item selected.");
    static inline const QString kNoItemForVisit = QStringLiteral("No Item Selected");
    static inline const QString kNoWebsite = QStringLiteral("No Website for this file.");
    static inline const QString kEmailQuestion = QStringLiteral(
        "Haulwave! will now start your mail program.  To insert the link press CTRL+V "
        "(CTRL key and V key at the same time) to paste it into the message body.");
    // Opening this starts the user's mail program with a new, empty message.
    static inline const QString kMailTo = QStringLiteral("mailto:");

    // `makerHost` is host and port of the maker's web server ("localhost:8470").
    static QString makerSite(const QString &makerHost);       // "http://HOST/"
    static QString supportPage(const QString &makerHost);     // "http://HOST/mailform.htm"
    static QString usenetHelpPage(const QString &makerHost);  // "http://HOST/usenet.htm"
    // The support mailbox on the maker's host name (its port dropped).
    static QString supportEmail(const QString &makerHost);

    // Copy: the current row's link, or nothing when the list is empty or no row is
    // selected (the clipboard is then left alone).
    static std::optional<QString> copyText(int rowCount, int selectedCount,
                                           const QString &currentTag);

    // The text Email link puts on the clipboard: the row's text without its colour
    // mark, its link, an empty line, "-", the courtesy line and the maker's notice,
    // separated by CR LF with none after the last line.
    static QString emailText(const QString &rowText, const QString &link,
                             const QString &makerHost);

    struct Visit
    {
        QString target;  // the address to open; empty when a message is shown instead
        QString message;
        Prompts::Icon icon = Prompts::Icon::None;

        bool operator==(const Visit &) const = default;
    };

    struct VisitInput
    {
        Shell::Mode mode = Shell::Mode::Files;
        int rowCount = 0;
        int selectedCount = 0;
        QString currentTag; // the result's link
        int pageCount = 0;  // rows of the page list (lstHTML)
        QString pageTag;    // the page list's tag at the current result's index
    };

    // Visit website: a site row's own link in the websites and top-100 modes; the page
    // the file was found on in the others.
    static Visit visit(const VisitInput &in);
};
