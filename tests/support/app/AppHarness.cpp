/*
 * Builds an Application inside a fresh root folder, using a scripted HTTP peer as the maker's
 * host, scripted prompts and short timings. The settings store and the Application are both
 * created on first use, so a test can still change the configuration or write settings before it
 * calls start().
 */
#include "AppHarness.h"

#include "app/Settings.h"
#include "components/SettingsStore.h"

#include <QCoreApplication>
#include <QTimer>

using namespace std::chrono_literals;

AppHarness::AppHarness()
    : AppHarness(ScriptedHttpPeer::reply("search.test<br>"))
{
}

AppHarness::AppHarness(const QByteArray &discoveryReply)
    : m_maker(std::make_unique<ScriptedHttpPeer>(discoveryReply))
    , m_config(AppConfig::forRoot(m_root.path()))
{
    // The peer must listen before host() is read, because host() takes the port the system gave
    // the listener.
    m_maker->listen();
    m_config.makerHost = m_maker->host();
    m_config.prompts = &m_prompts;
    m_config.splashDelayMs = 1;
    m_config.discoveryTimeout = 5s;
    m_config.signUpTimeout = 2s;
    // Written before any Application exists, so the app finds this value already stored when it
    // starts.
    store().write(Settings::Key::Emr, QStringLiteral("2"));
}

SettingsStore &AppHarness::store()
{
    // Opened on first use, at the settings and key file paths of the harness's configuration.
    if (!m_store)
        m_store = std::make_unique<SettingsStore>(m_config.paths.settingsFile(),
                                                  m_config.paths.keyFile());
    return *m_store;
}

bool AppHarness::start()
{
    // An Application that already exists is started again rather than rebuilt.
    if (!m_app)
        m_app = std::make_unique<Application>(m_config);
    return m_app->start();
}

bool AppHarness::restart()
{
    if (m_app) {
        // The old app is shut down, ended and destroyed, and any pending exit is cleared, all
        // before a new one is built from the same configuration.
        m_app->shutDown();
        m_app->end(0);
        m_app.reset();
        clearPendingExit();
    }
    return start();
}

void AppHarness::clearPendingExit()
{
    // QCoreApplication::exec() clears the pending exit when it returns.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
