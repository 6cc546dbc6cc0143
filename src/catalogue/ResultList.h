#pragma once

#include "app/Shell.h"
#include "catalogue/MediaCatalogue.h"

#include <QString>

#include <optional>

// The rules of the result list lstTree: what a click on a result changes in the tool bar
// and the status bar, and what a double-click (or Enter) does with it. Functions over
// plain values; the window reads its lists and flags and applies the outcome.
class ResultList
{
public:
    // Picture id of results found by the maker's Usenet index. The media types use ids
    // 0..21 (their picture slots), so this one sits just past them.
    static constexpr int kUsenetIndexPicture = MediaCatalogue::kPictureSlots;

    struct ClickInput
    {
        Shell::Mode mode = Shell::Mode::Files;
        bool listEmpty = false;
        bool searchRunning = false; // a verification run counts as a search here
        bool downloading = false;
        bool anySelected = false;
        QString tag;         // of the current entry
        QString websiteText; // lstHTML's text at the current position
    };

    // Each member left empty means "leave that element as it is".
    struct ClickOutcome
    {
        std::optional<bool> downloadEnabled;   // tool-bar "Download"
        std::optional<bool> websiteEnabled;    // tool-bar "Website", menu "&Visit Item Website"
        std::optional<QString> websiteToolTip; // tool-bar "Website"
        std::optional<bool> emailEnabled;      // tool-bar "Email Link"
        std::optional<QString> status;         // status panel 1

        bool operator==(const ClickOutcome &) const = default;
    };

    static ClickOutcome click(const ClickInput &in);

    // The group name of an "nntp://" tag: after its first 7 characters, after the first
    // "/" that follows, up to the next "/" (the rest of the tag when no "/" closes it).
    // Empty when no "/" follows the first 7 characters.
    static QString groupOfTag(const QString &tag);

    enum class Activation {
        None,            // nothing happens
        StopVerifyFirst, // a search or verification is running
        WaitForDownload, // a download is in progress
        OpenInBrowser,   // websites and top-100 modes
        DownloadResult,  // file mode: the tag and row go to the download dispatcher
        DownloadMessage, // Usenet mode: the message key and row go to the dispatcher
    };

    // Double-click or Enter on the list. `hasCurrent`: the list has a current entry.
    static Activation activate(Shell::Mode mode, bool searchRunning, bool downloading,
                               bool hasCurrent);
    // Status panel 1 for an activation; empty for those that show nothing.
    static QString activationStatus(Activation activation);
};
