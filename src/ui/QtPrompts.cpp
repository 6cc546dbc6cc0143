#include "ui/QtPrompts.h"

#include "ui/WindowFit.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace {

// The program chooser: folders to move through and files the user may run, nothing else.
// Programs here have no extension a name filter could pick them by.
class ExecutableFilter final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

QMessageBox::Icon toQt(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Critical:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Prompts::Buttons buttons)
{
    switch (buttons) {
    case Prompts::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case Prompts::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Prompts::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Prompts::Buttons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// A box that opens centred on the window that raised it, whole on that window's screen.
// Qt centres a box on its parent itself, but for a parent not shown yet it guesses the
// frames and lands some 40 pixels too high; and a message box only settles its size in
// its own show event. So the box places itself right after that, before the window
// system maps it.
template <class Box>
class CentredBox final : public Box
{
public:
    template <class... Args>
    explicit CentredBox(QWidget *anchor, Args &&...args)
        : Box(std::forward<Args>(args)...)
        , m_anchor(anchor)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        Box::showEvent(event);
        if (!event->spontaneous())
            WindowFit::place(this, m_anchor);
    }

private:
    QPointer<QWidget> m_anchor;
};

// Keeps a box at least `width` wide: a spacer across its layout is the one minimum both
// kinds respect (a message box fixes its own size from its contents whenever it is
// shown, an input box takes its layout's).
void keepWidth(QLayout *layout, int width)
{
    if (!layout)
        return;
    const QMargins margins = layout->contentsMargins();
    auto *spacer = new QSpacerItem(width - margins.left() - margins.right(), 0,
                                   QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (auto *grid = qobject_cast<QGridLayout *>(layout))
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout->addItem(spacer);
}

} // namespace

QWidget *QtPrompts::owner() const
{
    // A box opens over the window that raised it: a dialog in front (the product-updates
    // window) rather than the main window behind it. The main window counts from the
    // moment it has its place, shown or not: the e-mail prompt at first start comes just
    // before it appears and belongs over it, not in a corner. With no window at all the
    // box is centred on the screen.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (m_parent && (m_parent->isVisible() || m_parent->testAttribute(Qt::WA_Moved)))
        return m_parent;
    return nullptr;
}

int QtPrompts::titleWidth(const QString &title, const QWidget &box)
{
    // Qt sizes a box by its text and leaves the title some 50 pixels of room beyond its
    // letters, which a window manager's icon and buttons already take: a short text left
    // "Ha…ve!" in the title bar. The letters are measured bold, as most themes draw the
    // active window's title, and a square as high as a title bar is kept for the window
    // icon and each of up to three buttons, plus one for the padding around them.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int letters = QFontMetrics(font).horizontalAdvance(title);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    // A title too long for that is cut whatever the box does; the box stays on the screen.
    const QScreen *screen = box.screen();
    const int most = screen ? screen->availableGeometry().width() * 3 / 4 : letters + 5 * bar;
    return std::min(letters + 5 * bar, most);
}

QString QtPrompts::defaultTitle()
{
    return QStringLiteral("Haulwave!");
}

Prompts::Answer QtPrompts::message(const QString &text, Icon icon, const QString &title,
                                   Buttons buttons)
{
    QWidget *parent = owner();
    CentredBox<QMessageBox> box(parent, toQt(icon), title.isEmpty() ? defaultTitle() : title,
                                text, toQt(buttons), parent);
    keepWidth(box.layout(), titleWidth(box.windowTitle(), box));
    // Escape and the close box give the same answer as the scripted "closed" answer.
    if (buttons == Buttons::YesNo)
        box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

std::optional<QString> QtPrompts::input(const QString &title, const QString &prompt,
                                        const QString &defaultText)
{
    QWidget *parent = owner();
    CentredBox<QInputDialog> dialog(parent, parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // The size hint builds the dialog's layout, which only then takes a spacer.
    dialog.minimumSizeHint();
    keepWidth(dialog.layout(), titleWidth(title, dialog));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtPrompts::saveFileName(const QString &title, const QString &startPath,
                                const QString &filter)
{
    return QFileDialog::getSaveFileName(m_parent, title, startPath, qtFilter(filter));
}

QString QtPrompts::qtFilter(const QString &filter)
{
    // The program's filters come as "Description|pattern" pairs joined by "|"; Qt wants
    // "Description (pattern)" entries joined by ";;".
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts.at(i);
        entries.append(description.contains(u'(')
                ? description
                : description + QStringLiteral(" (") + parts.at(i + 1) + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString QtPrompts::folder(const QString &title, const QString &startPath)
{
    return QFileDialog::getExistingDirectory(m_parent, title, startPath);
}

QString QtPrompts::openFileName(const QString &title, const QString &startPath,
                                const QString &filter)
{
    CentredBox<QFileDialog> dialog(m_parent, m_parent, title, startPath, qtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A proxy model works in Qt's own dialog only.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ExecutableFilter(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
