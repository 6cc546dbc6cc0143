#pragma once

#include "app/Shell.h"

#include <QString>

#include <optional>

// What the main window shows and enables in each of its four modes, and in its busy and
// idle states. Pure data: the window applies it to its widgets, tests read it directly.
class ModeTable
{
public:
    // The state a mode switch leaves behind, after it has emptied the result list, both
    // status panels and the keyword box.
    struct View
    {
        QString searchHeading;      // lblSearch
        QString example;            // lblExample; stays shown, empty in Top 100
        bool keywordBoxShown = true;   // comboSearch
        bool groupList = false;        // comboSearch is refilled from the group list
        bool fileTypeShown = true;     // lblFT and comboFT
        bool fileTypeTakesFirst = false; // an empty comboFT takes its first entry
        bool nvtBoxShown = false;      // chkE
        // Tool-bar "Download", menu "&Download" and its "&Download &Selected Items".
        bool downloadEnabled = false;
        bool websiteEnabled = false;   // tool-bar "Website", menu "&Visit Item Website"
        bool emailEnabled = false;     // tool-bar "Email Link", menu "&Email link to a friend"
        bool usenetDisplay = false;    // lstTree elides long subjects in the middle
        std::optional<QString> resultToolTip; // lstTree; nullopt keeps the one it has

        bool operator==(const View &) const = default;
    };

    static View forMode(Shell::Mode mode);

    // Busy: the Search button turns into Stop and the controls that would change what the
    // running work reads (mode, file type, keywords) are locked.
    struct BusyView
    {
        bool searchEnabled = true;   // menu "&Search"
        bool stopEnabled = false;    // menu "S&top"
        int searchButtonImage = 3;   // tool-bar image of button 3
        QString searchButtonCaption; // the tool bar dispatches on it
        QString searchButtonToolTip;
        bool controlsEnabled = true; // frameO, comboFT, comboSearch

        bool operator==(const BusyView &) const = default;
    };

    static BusyView forBusy(bool busy);

    // Set when the Usenet mode is first entered and kept in every mode afterwards.
    static inline const QString kGroupListToolTip =
        QStringLiteral("Press space to refresh list, or delete to remove group.");
    static inline const QString kSearchCaption = QStringLiteral("Search");
    static inline const QString kStopCaption = QStringLiteral("Stop");
};
