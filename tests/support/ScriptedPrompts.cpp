/*
 * Records each prompt in shown before answering it. Message boxes and input prompts take answers
 * from their own queues, and all three file and folder dialogs share the paths queue. Message and
 * input prompts count how many in a row found no answer, and a scripted answer resets that count;
 * file dialogs neither count nor reset it.
 */
#include "ScriptedPrompts.h"

#include <QtGlobal>

void ScriptedPrompts::noteUnscripted()
{
    constexpr int kLimit = 1000;
    // The count is reset only by a scripted message or input answer; the 1000th unanswered one in
    // a row aborts and names the text of the last prompt shown.
    if (++m_unscriptedInARow >= kLimit)
        qFatal("ScriptedPrompts: %d prompts in a row found no scripted answer; the last was "
               "\"%s\". Script an answer for it.",
               kLimit, qPrintable(shown.constLast().text));
}

Prompts::Answer ScriptedPrompts::closedAnswer(Buttons buttons)
{
    // Ok for a lone Ok button, No for Yes/No, and Cancel for every set that has a Cancel button.
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        break;
    }
    return Answer::Cancel;
}

Prompts::Answer ScriptedPrompts::message(const QString &text, Icon icon, const QString &title,
                                         Buttons buttons)
{
    // Appended before the queue is checked, so an unanswered prompt is still recorded and
    // noteUnscripted can quote it.
    shown.append({Kind::Message, text, title, icon, buttons, {}, {}});
    if (answers.isEmpty()) {
        noteUnscripted();
        return closedAnswer(buttons);
    }
    m_unscriptedInARow = 0;
    return answers.dequeue();
}

std::optional<QString> ScriptedPrompts::input(const QString &title, const QString &prompt,
                                              const QString &defaultText)
{
    // An input prompt is recorded with its prompt as the text and its default in defaultText; its
    // buttons are always OkCancel.
    shown.append({Kind::Input, prompt, title, Icon::None, Buttons::OkCancel, defaultText, {}});
    if (inputs.isEmpty()) {
        noteUnscripted();
        // No value means the input was cancelled.
        return std::nullopt;
    }
    m_unscriptedInARow = 0;
    // A queued std::nullopt scripts a cancel and still counts as an answer, so it resets the
    // count.
    return inputs.dequeue();
}

QString ScriptedPrompts::saveFileName(const QString &title, const QString &startPath,
                                      const QString &filter)
{
    // The title is stored as both text and title, and the start path in defaultText.
    shown.append({Kind::SaveFile, title, title, Icon::None, Buttons::OkCancel, startPath, filter});
    // An empty queue gives an empty path, which is not counted as unanswered.
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QString ScriptedPrompts::folder(const QString &title, const QString &startPath)
{
    shown.append({Kind::Folder, title, title, Icon::None, Buttons::OkCancel, startPath, {}});
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QString ScriptedPrompts::openFileName(const QString &title, const QString &startPath,
                                      const QString &filter)
{
    shown.append({Kind::OpenFile, title, title, Icon::None, Buttons::OkCancel, startPath, filter});
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    for (const Shown &s : shown) {
        if (s.kind == Kind::Message)
            texts.append(s.text);
    }
    return texts;
}
