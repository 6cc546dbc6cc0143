/*
 * Runs the Find dialog: it opens with the caller's text and FIND ALL setting, and OK passes the
 * current text to the caller's find function. FindText::dialogStaysOpen then decides from the
 * result and the check box whether the dialog stays open with OK relabelled, or closes. Only user
 * edits of the text and user clicks of the check box are reported through findTextChanged and
 * findAllChanged.
 */
#include "ui/frmFind.h"

#include "catalogue/FindText.h"
#include "ui/WindowFit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

// Only a caption and a close box are shown on the dialog's frame.
frmFind::frmFind(const QString &findText, bool findAll, FindFunction find, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_find(std::move(find))
    , m_txtSearch(new QLineEdit(this))
    , m_chkAll(new QCheckBox(tr("FIND ALL"), this))
    , m_cmdOK(new QPushButton(tr("&OK"), this))
    , m_cmdCancel(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(tr("Find"));

    auto *lblFind = new QLabel(tr("Find What:"), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    lblFind->setBuddy(m_txtSearch);
    m_txtSearch->setObjectName(QStringLiteral("txtSearch"));
    // Long pasted texts are searched as they are; a line edit's default limit (32767)
    // would cut them silently.
    m_txtSearch->setMaxLength(std::numeric_limits<int>::max());
    m_txtSearch->setText(findText);
    // The whole prefilled text is selected, so typing replaces it.
    m_txtSearch->selectAll();
    m_txtSearch->setMinimumWidth(260);
    m_chkAll->setObjectName(QStringLiteral("chkAll"));
    m_chkAll->setChecked(findAll);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // OK is the default button, so Enter in the field runs a find; Cancel never becomes default
    // even when it has focus.
    m_cmdOK->setDefault(true);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);

    // textEdited fires only for user edits, so the setText above reports nothing.
    connect(m_txtSearch, &QLineEdit::textEdited, this, &frmFind::findTextChanged);
    // clicked fires only for user clicks, not for the setChecked above.
    connect(m_chkAll, &QCheckBox::clicked, this, &frmFind::findAllChanged);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmFind::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *field = new QHBoxLayout;
    field->addWidget(lblFind);
    field->addWidget(m_txtSearch, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_chkAll);
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_txtSearch->setFocus();
}

void frmFind::cmdOK_Click()
{
    // With no find function set, every search counts as not found.
    const bool found = m_find ? m_find(m_txtSearch->text()) : false;
    if (FindText::dialogStaysOpen(found, m_chkAll->isChecked()))
        m_cmdOK->setText(FindText::kNextCaption);
    else
        accept();
}

void frmFind::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the program's own show places the window; a spontaneous show from the window system
    // leaves it where it is.
    if (!event->spontaneous())
        WindowFit::place(this, parentWidget(), m_frameAt);
}
