/*
 * Decides what a click or an activation on the result list changes, working from plain flags the
 * main window passes in. click fills only the ClickOutcome members it means to change, and returns
 * early once a download or an empty selection leaves nothing more to set. activate checks a
 * running search first, then a running download, then whether there is a current row, before the
 * mode picks the action.
 */
#include "catalogue/ResultList.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool siteModes(Shell::Mode mode)
{
    return mode == Shell::Mode::Websites || mode == Shell::Mode::Top100;
}

} // namespace

ResultList::ClickOutcome ResultList::click(const ClickInput &in)
{
    ClickOutcome out;
    // An empty list or a running search leaves every control as it is.
    if (in.listEmpty || in.searchRunning)
        return out;

    if (!in.downloading)
        out.downloadEnabled = !siteModes(in.mode);

    if (in.mode == Shell::Mode::Files) {
        const bool hasSite =
            in.anySelected && !in.websiteText.isEmpty() && in.websiteText != u"None"_s;
        out.websiteToolTip = hasSite ? in.websiteText : QString();
        out.websiteEnabled = hasSite;
    }

    if (in.downloading)
        return out;

    if (!in.anySelected) {
        if (in.mode == Shell::Mode::Files || in.mode == Shell::Mode::Usenet)
            out.status = u"Double Click Message to Download File"_s;
        return out;
    }

    // Web and ftp schemes are tested first, anywhere in the tag and ignoring case, so a tag that
    // holds both kinds counts as a web link.
    if (in.tag.contains(u"HTTP://"_s, Qt::CaseInsensitive)
        || in.tag.contains(u"FTP://"_s, Qt::CaseInsensitive)) {
        out.status = in.tag;
        out.emailEnabled = true;
    } else if (in.tag.contains(u"NNTP://"_s, Qt::CaseInsensitive)) {
        out.emailEnabled = false;
        out.status = u"Group : "_s + groupOfTag(in.tag);
    } else {
        out.emailEnabled = false;
    }
    return out;
}

QString ResultList::groupOfTag(const QString &tag)
{
    const QString afterScheme = tag.mid(7);
    const qsizetype open = afterScheme.indexOf(u'/');
    if (open < 0)
        return {};
    const QString rest = afterScheme.mid(open + 1);
    const qsizetype close = rest.indexOf(u'/');
    return close < 0 ? rest : rest.left(close);
}

ResultList::Activation ResultList::activate(Shell::Mode mode, bool searchRunning,
                                            bool downloading, bool hasCurrent)
{
    if (searchRunning)
        return Activation::StopVerifyFirst;
    if (downloading)
        return Activation::WaitForDownload;
    if (!hasCurrent)
        return Activation::None;
    switch (mode) {
    case Shell::Mode::Websites:
    case Shell::Mode::Top100:
        return Activation::OpenInBrowser;
    case Shell::Mode::Files:
        return Activation::DownloadResult;
    case Shell::Mode::Usenet:
        return Activation::DownloadMessage;
    }
    // Reached only for a mode value outside the ones listed.
    return Activation::None;
}

QString ResultList::activationStatus(Activation activation)
{
    switch (activation) {
    case Activation::StopVerifyFirst:
        return u"Please Stop Verify Before Downloading."_s;
    case Activation::WaitForDownload:
        return u"Please Wait or Stop Current Download."_s;
    case Activation::OpenInBrowser:
        return u"Starting Browser"_s;
    case Activation::None:
    case Activation::DownloadResult:
    case Activation::DownloadMessage:
        break;
    }
    return {};
}
