#pragma once

#include "app/AppPaths.h"

#include <QString>

#include <chrono>

class Prompts;

// Everything the composition root needs that differs between the installed program and
// a test: where the data lives, which host plays the maker's web server, who answers
// the dialogs, and how long the start-up waits last.
struct AppConfig
{
    // The maker's web host: discovery, the search-server fallback and the sign-up.
    static inline const QString kMakerHost = QStringLiteral(HAULWAVE_MAKER_HOST);

    explicit AppConfig(AppPaths paths, QString lockFile)
        : paths(std::move(paths)), lockFile(std::move(lockFile))
    {
    }

    // The per-user folders of the installed program, with the instance lock in the
    // runtime folder.
    static AppConfig production();
    // Everything below `root`: data, settings, system folder and the instance lock.
    static AppConfig forRoot(const QString &root);

    AppPaths paths;              // install folder (data root), settings, system folder
    QString lockFile;            // held for the whole run: one instance only
    QString makerHost = kMakerHost;
    Prompts *prompts = nullptr;  // not owned; null shows real dialogs
    int splashDelayMs = 2000;
    std::chrono::milliseconds discoveryTimeout{20000};
    std::chrono::milliseconds signUpTimeout{15000};
};
