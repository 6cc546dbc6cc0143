#pragma once

#include "ScriptedHttpPeer.h"
#include "ScriptedPrompts.h"
#include "app/Application.h"

#include <QTemporaryDir>

#include <memory>

// Builds the real program (Application with its frmMain) on a temporary root, with a
// scripted Prompts and a local peer playing the maker's web host, the way a test needs
// it: short splash, short waits, product-updates offer already used up unless asked for.
class AppHarness
{
public:
    // The maker host names "search.test" as the search server.
    AppHarness();
    // `discoveryReply` is the whole HTTP reply the maker host gives.
    explicit AppHarness(const QByteArray &discoveryReply);

    QString root() const { return m_root.path(); }
    AppConfig &config() { return m_config; }
    ScriptedPrompts &prompts() { return m_prompts; }
    ScriptedHttpPeer &maker() { return *m_maker; }
    // The settings file of this root, for arranging stored values before start().
    SettingsStore &store();

    // Builds the Application (once) and runs its start-up.
    bool start();
    Application &app() { return *m_app; }
    // Ends the running program (its full save included) and starts it again on the same
    // root, as the user closing and reopening it would.
    bool restart();

    // Application::end() asks every event loop to return, including ones that have not
    // started yet in a test without a main loop; this lets later loops run again.
    static void clearPendingExit();

private:
    QTemporaryDir m_root;
    ScriptedPrompts m_prompts;
    std::unique_ptr<ScriptedHttpPeer> m_maker;
    AppConfig m_config;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<Application> m_app;
};
