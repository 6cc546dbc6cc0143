/*
 * Carries out the commands of the downloaded-files and saved-sites lists, reading entries from the
 * ItemList references given at construction. A file entry is joined to the download folder only
 * after isPlainName accepts it, and files and sites are handed to TargetOpener to open. Deleting
 * files and saving sites call processEvents while they work, so m_running is held true for their
 * length through a QScopedValueRollback. While it is true, deleteFiles, deleteSites and
 * saveVerifiedSites return at once.
 */
#include "download/SavedLists.h"

#include "app/Settings.h"
#include "app/Shell.h"
#include "components/ItemList.h"
#include "download/LinkParts.h"
#include "download/ListCaptions.h"
#include "download/TargetOpener.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Haulwave!"_s;

// Any answer but Yes counts as no; only deleteFiles also tells Cancel apart, and it stops the
// whole walk on it.
Prompts::Answer ask(Shell &shell, const QString &question)
{
    return shell.prompts().message(
        question, Prompts::Icon::None, kTitle, Prompts::Buttons::YesNoCancel);
}

} // namespace

SavedLists::SavedLists(Parts parts, QObject *parent)
    : QObject(parent)
    , m_shell(parts.shell)
    , m_files(parts.lstFiles)
    , m_sites(parts.lstSites)
    , m_live(parts.live)
    , m_opener(parts.opener)
    , m_savedSitesFile(std::move(parts.savedSitesFile))
{
}

SavedLists::~SavedLists() = default;

bool SavedLists::isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..";
}

void SavedLists::openFile()
{
    if (m_files.count() == 0 || m_files.selectedCount() != 1)
        return;
    const QString name = m_files.text(m_files.currentIndex());
    if (!isPlainName(name))
        return;
    const QString path = m_live.downloadFolder() + name;

    // Animations play inside a web page, so they go to the browser as a file address
    // rather than to whatever the desktop registers for their own type.
    const QString upper = name.toUpper();
    // A substring test, not an ending: "clip.swf.bak" also goes to the browser.
    if (upper.contains(u".SWF"_s) || upper.contains(u".DCR"_s)) {
        // With no browser registered for web pages, nothing opens and no message is shown.
        const QString browser = m_opener.programFor(u"text/html"_s);
        // Encoded, so a "#" or "%" in the name stays part of the path.
        if (!browser.isEmpty())
            m_opener.startProgram(browser, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        return;
    }
    m_opener.OpenTarget(path);
}

bool SavedLists::removeDownloadedFile(const QString &name) const
{
    if (!isPlainName(name))
        return false;
    const QString path = m_live.downloadFolder() + name;
    const QFileInfo file(path);
    // A dangling link is still an entry in the folder: it goes like a file.
    if (!file.exists() && !file.isSymLink())
        return true;
    // False leaves the file in place, and deleteFiles then reports it and keeps its entry.
    return QFile::remove(path);
}

void SavedLists::deleteFiles()
{
    if (m_running || m_files.selectedCount() == 0)
        return;
    // The rollback puts m_running back to false on every return, Cancel included.
    const QScopedValueRollback running(m_running, true);

    const bool askEach = m_files.selectedCount() == 1;
    if (!askEach && ask(m_shell, u"Delete all selected files?"_s) != Prompts::Answer::Yes)
        return;

    // The index moves on only when the entry stays. With entries 2 and 3 selected, removing 2
    // moves the old 3 to index 2, which is then tested again.
    int index = 0;
    while (index < m_files.count()) {
        QCoreApplication::processEvents();
        if (!m_files.isSelected(index)) {
            ++index;
            continue;
        }
        const QString name = m_files.text(index);
        if (askEach) {
            const Prompts::Answer answer = ask(m_shell, u"Delete "_s + name + u" ?"_s);
            if (answer == Prompts::Answer::Cancel)
                return;
            if (answer != Prompts::Answer::Yes) {
                ++index;
                continue;
            }
        }
        if (removeDownloadedFile(name)) {
            m_files.removeItem(index); // the next entry moves up to this index
        } else {
            m_shell.prompts().message(
                u"Unable to Delete File : "_s + name + u" !"_s, Prompts::Icon::None, kTitle);
            ++index;
        }
    }
}

void SavedLists::openSite()
{
    const int current = m_sites.currentIndex();
    if (m_sites.count() == 0 || m_sites.selectedCount() == 0 || current < 0)
        return;
    m_opener.OpenTarget(ItemList::withoutColourMark(m_sites.text(current)).toString());
}

void SavedLists::deleteSites()
{
    if (m_running)
        return;
    // Walking backwards means a removal never shifts an entry that has not been visited yet.
    for (int index = m_sites.count() - 1; index >= 0; --index) {
        if (m_sites.isSelected(index))
            m_sites.removeItem(index);
    }
    // A file that cannot be written leaves the list as it is, without a message.
    m_sites.saveToFile(m_savedSitesFile);
    if (m_sites.count() > 0)
        m_sites.setCurrentIndex(0);
    m_shell.setSitesCaption(ListCaptions::ftpSites(m_sites.count()));
}

void SavedLists::saveVerifiedSites()
{
    if (m_running)
        return;
    if (m_sites.count() == 0) {
        m_shell.prompts().message(u"Nothing to Save."_s, Prompts::Icon::Information, kTitle);
        return;
    }
    // The ".txt" filter becomes "Save File (*.txt)|*.txt".
    const QString path = m_shell.prompts().saveFileName(
        QString(), m_live.downloadFolder(), LinkParts::saveAsFilter(u".txt"_s));
    if (path.isEmpty())
        return;

    // Set only after the dialog, so cancelling the dialog leaves m_running untouched.
    const QScopedValueRollback running(m_running, true);
    // QSaveFile writes to a temporary file, so a failed open or commit leaves any earlier file as
    // it was, without a message.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (int index = 0; index < m_sites.count(); ++index) {
        const QString line = ItemList::withoutColourMark(m_sites.text(index)).toString();
        // Each site is written without its colour mark, and each line ends in CR LF.
        file.write(line.toUtf8() + "\r\n");
        QCoreApplication::processEvents();
    }
    if (!file.commit())
        return;
    m_shell.prompts().message(u"Saved."_s, Prompts::Icon::Information, kTitle);
}
