#pragma once

#include "components/Prompts.h"

class QWidget;

// The production Prompts: real Qt dialogs, modal to the given parent window.
class QtPrompts final : public Prompts
{
public:
    explicit QtPrompts(QWidget *parent = nullptr) : m_parent(parent) {}

    void setParent(QWidget *parent) { m_parent = parent; }

    Answer message(const QString &text, Icon icon, const QString &title,
                   Buttons buttons) override;
    std::optional<QString> input(const QString &title, const QString &prompt,
                                 const QString &defaultText) override;
    QString saveFileName(const QString &title, const QString &startPath,
                         const QString &filter) override;
    QString folder(const QString &title, const QString &startPath) override;
    QString openFileName(const QString &title, const QString &startPath,
                         const QString &filter) override;

    // A "Description|pattern|…" filter in Qt's form; a Qt filter stays as it is.
    static QString qtFilter(const QString &filter);

    // The caption a box without its own title shows.
    static QString defaultTitle();

    // The least width at which a window manager's title bar shows `title` over `box`
    // whole, whatever the box's text (at most three quarters of the screen): every box is
    // at least this wide.
    static int titleWidth(const QString &title, const QWidget &box);

private:
    QWidget *owner() const;

    QWidget *m_parent;
};
