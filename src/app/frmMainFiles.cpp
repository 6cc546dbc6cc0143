#include "app/frmMain.h"

#include "components/ItemList.h"
#include "ui/Artwork.h"
#include "ui/ItemListView.h"
#include "ui/TypeIcons.h"

namespace {

constexpr int kKeyDelete = 46;
constexpr int kCharEnter = 13;
constexpr int kCharCtrlA = 1;

} // namespace

void frmMain::wireFileLists()
{
    // Both lists answer the same keys; only the requests they raise differ.
    const auto wire = [this](ItemListView *view, ItemList *list, void (frmMain::*open)(),
                          void (frmMain::*remove)()) {
        connect(view, &ItemListView::doubleClicked, this, open);
        connect(view, &ItemListView::keyDown, this, [this, remove](int keyCode) {
            if (keyCode == kKeyDelete)
                Q_EMIT(this->*remove)();
        });
        connect(view, &ItemListView::keyPress, this, [this, list, open](int character) {
            if (character == kCharEnter)
                Q_EMIT(this->*open)();
            else if (character == kCharCtrlA)
                list->selectAll();
        });
    };
    wire(m_lstFilesView, m_lstFiles, &frmMain::downloadedFileOpenRequested,
        &frmMain::downloadedFilesDeleteRequested);
    wire(m_lstSitesView, m_lstSites, &frmMain::savedSiteOpenRequested,
        &frmMain::savedSitesDeleteRequested);
}

void frmMain::loadTypeIcons()
{
    // The third tool-bar image stands for a type the desktop has no icon for, as the
    // fourth stands for Usenet index results.
    TypeIcons::LoadTypeIcons(*m_lstTreeView, Artwork::toolbarImage(3));
}
