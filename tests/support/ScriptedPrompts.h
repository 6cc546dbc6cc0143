#pragma once

#include "components/Prompts.h"

#include <QList>
#include <QQueue>
#include <QVariant>

// A Prompts for tests: records every prompt shown and answers from queues filled by
// the test. An empty answer queue gives the "closed by the user" answer, so a test
// that forgets to script an answer sees a cancel instead of hanging.
class ScriptedPrompts final : public Prompts
{
public:
    enum class Kind { Message, Input, SaveFile, Folder, OpenFile };

    struct Shown
    {
        Kind kind;
        QString text;  // message text, input prompt, dialog title for file dialogs
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString defaultText; // input default, or start path of a file dialog
        QString filter;
    };

    Answer message(const QString &text, Icon icon, const QString &title,
                   Buttons buttons) override;
    std::optional<QString> input(const QString &title, const QString &prompt,
                                 const QString &defaultText) override;
    QString saveFileName(const QString &title, const QString &startPath,
                         const QString &filter) override;
    QString folder(const QString &title, const QString &startPath) override;
    QString openFileName(const QString &title, const QString &startPath,
                         const QString &filter) override;

    // Answers, taken in order.
    QQueue<Answer> answers;
    QQueue<std::optional<QString>> inputs;
    QQueue<QString> paths; // for every file or folder dialog

    QList<Shown> shown;

    // Texts of the message boxes only, in order.
    QStringList messages() const;

    static Answer closedAnswer(Buttons buttons);

private:
    // A loop that asks until it gets an answer (the e-mail prompt does) would spin
    // forever on an empty queue; this ends such a test with a clear message instead.
    void noteUnscripted();
    int m_unscriptedInARow = 0;
};
