/*
 * Maps each of the four window modes, and the busy and idle states, to the values the window
 * applies to its widgets. `forMode` starts from the View's declared defaults and each case sets
 * only the fields that differ for its mode. `forBusy` derives every field from the one flag.
 */
#include "app/ModeTable.h"

using namespace Qt::Literals::StringLiterals;

ModeTable::View ModeTable::forMode(Shell::Mode mode)
{
    const QString search = u"  Search"_s;
    const QString browse = u"  Browse"_s;
    const QString keywords = u"Enter band, song, subject..."_s;

    // Fields a case leaves alone keep the header defaults: Websites, for instance, keeps
    // downloadEnabled false and resultToolTip empty, so the list keeps its current tip.
    View view;
    switch (mode) {
    case Shell::Mode::Files:
        view.searchHeading = search;
        view.example = keywords;
        view.fileTypeTakesFirst = true;
        view.nvtBoxShown = true;
        view.downloadEnabled = true;
        view.websiteEnabled = true;
        view.emailEnabled = true;
        view.resultToolTip = u"Double-Click Item to Download File"_s;
        break;
    case Shell::Mode::Websites:
        view.searchHeading = search;
        view.example = keywords;
        view.fileTypeShown = false;
        view.websiteEnabled = true;
        view.emailEnabled = true;
        break;
    case Shell::Mode::Usenet:
        view.searchHeading = browse;
        view.example = u"Select Newsgroup"_s;
        view.groupList = true;
        view.fileTypeShown = false;
        view.downloadEnabled = true;
        view.usenetDisplay = true;
        break;
    case Shell::Mode::Top100:
        view.searchHeading = browse;
        // Top 100 hides the keyword box and sets no example, so lblExample shows empty text.
        view.keywordBoxShown = false;
        view.websiteEnabled = true;
        view.emailEnabled = true;
        view.resultToolTip = u"Double-Click Item to Visit Website"_s;
        break;
    }
    return view;
}

ModeTable::BusyView ModeTable::forBusy(bool busy)
{
    BusyView view;
    view.searchEnabled = !busy;
    view.stopEnabled = busy;
    // The caption must be one of the two shared constants, because the tool bar dispatches on the
    // caption text.
    view.searchButtonImage = busy ? 5 : 3;
    view.searchButtonCaption = busy ? kStopCaption : kSearchCaption;
    view.searchButtonToolTip = busy ? u"Stop"_s : u"Start Search"_s;
    view.controlsEnabled = !busy;
    return view;
}
