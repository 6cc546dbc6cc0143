#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The find dialog: "Find What:", "FIND ALL", "&OK" and "&Cancel". The search itself
// belongs to the main window (F3 repeats it without the dialog), so "&OK" hands the text
// to the `find` function it is given. After a match found one at a time the dialog stays
// open and "&OK" reads "Next"; otherwise "&OK" closes it. Enter in the field is "&OK",
// Escape closes. It exists only while shown.
class frmFind final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFind)

public:
    // Runs the search for a text; true when something was found.
    using FindFunction = std::function<bool(const QString &text)>;

    // `findText` and `findAll`: the values the dialog opens with (the field's whole text
    // is selected, so typing replaces it).
    frmFind(const QString &findText, bool findAll, FindFunction find, QWidget *parent = nullptr);

    // Where the dialog's frame opens (kept whole on the parent's screen); without it the
    // dialog opens centred over its parent.
    void setFramePosition(QPoint topLeft) { m_frameAt = topLeft; }

Q_SIGNALS:
    // Every change of the field, as typed.
    void findTextChanged(const QString &text);
    // A click on "FIND ALL".
    void findAllChanged(bool findAll);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdOK_Click();

    FindFunction m_find;
    QLineEdit *m_txtSearch;
    QCheckBox *m_chkAll;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    std::optional<QPoint> m_frameAt;
};
