#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every message box, input box, question and file dialog of the program goes through
// one Prompts object, so that each user-visible text can be checked by a test and no
// test ever blocks on a modal dialog.
class Prompts
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;

    // A message box. The title is empty for boxes that carry none (the program's name
    // is shown then). Returns the button pressed; closing the box counts as Cancel
    // (or No when the box has no Cancel button, Ok when it has only Ok).
    virtual Answer message(const QString &text, Icon icon = Icon::None,
                           const QString &title = {}, Buttons buttons = Buttons::Ok) = 0;

    // An input box; std::nullopt when the user cancels.
    virtual std::optional<QString> input(const QString &title, const QString &prompt,
                                         const QString &defaultText = {}) = 0;

    // A save-file dialog; empty when the user cancels. `filter` is in Qt's
    // "Description (*.ext)" form or in the program's "Description|*.ext" pairs.
    virtual QString saveFileName(const QString &title, const QString &startPath,
                                 const QString &filter) = 0;

    // A folder chooser; empty when the user cancels.
    virtual QString folder(const QString &title, const QString &startPath) = 0;

    // A program chooser (an executable file); empty when the user cancels.
    virtual QString openFileName(const QString &title, const QString &startPath,
                                 const QString &filter) = 0;
};
