#include "ui/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QSortFilterProxyModel>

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

} // namespace

QWidget *QtPrompts::owner() const
{
    // A box opens over the window that raised it: a dialog in front (the product-updates
    // window) rather than the main window behind it, which at start-up is not even shown;
    // with no window at all the box is centred on the screen.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_parent && m_parent->isVisible() ? m_parent : nullptr;
}

QString QtPrompts::defaultTitle()
{
    return QStringLiteral("Haulwave!");
}

Prompts::Answer QtPrompts::message(const QString &text, Icon icon, const QString &title,
                                   Buttons buttons)
{
    QMessageBox box(toQt(icon), title.isEmpty() ? defaultTitle() : title, text, toQt(buttons),
                    owner());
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
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), title, prompt, QLineEdit::Normal,
                                               defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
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
    QFileDialog dialog(m_parent, title, startPath, qtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A proxy model works in Qt's own dialog only.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ExecutableFilter(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
