#include "ScriptedPrompts.h"

Prompts::Answer ScriptedPrompts::closedAnswer(Buttons buttons)
{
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
    shown.append({Kind::Message, text, title, icon, buttons, {}, {}});
    return answers.isEmpty() ? closedAnswer(buttons) : answers.dequeue();
}

std::optional<QString> ScriptedPrompts::input(const QString &title, const QString &prompt,
                                              const QString &defaultText)
{
    shown.append({Kind::Input, prompt, title, Icon::None, Buttons::OkCancel, defaultText, {}});
    return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
}

QString ScriptedPrompts::saveFileName(const QString &title, const QString &startPath,
                                      const QString &filter)
{
    shown.append({Kind::SaveFile, title, title, Icon::None, Buttons::OkCancel, startPath, filter});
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
