#pragma once

#include <QDialog>
#include <QString>

class QTabWidget;

// The quick help window: a picture, the heading "Quick Help", five tabs of fixed help
// texts (each a bold heading followed by its text) that open on "Searching", and "&OK".
// A fixed dialog frame without minimise and maximise boxes, centred, not modal. The link
// "CLICK HERE" on the Usenet tab asks for a page to be opened; the window opens nothing
// itself, so the program's one open routine decides how.
class frmQuickHelp final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmQuickHelp)

public:
    // `supportEmail` ends the text about the maker's engine; `usenetPage` is the page
    // "CLICK HERE" asks for.
    frmQuickHelp(const QString &supportEmail, const QString &usenetPage,
                 QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }

Q_SIGNALS:
    void openRequested(const QString &target);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTabWidget *m_tabs;
    QString m_usenetPage;
};
