#pragma once

#include "app/AppPaths.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "components/SettingsStore.h"
#include "ScriptedPrompts.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The real main window on a private root, with scripted prompts, after the start-up steps
// that touch it (file-type list, stored file type, display). Controls are reached by name.
struct MainWindowFixture
{
    MainWindowFixture()
        : paths(dir.path())
        , store(paths.settingsFile(), paths.keyFile())
        , window(std::make_unique<frmMain>(prompts, store, live, paths))
    {
        window->fillTypeList();
        window->applySettings();
        window->applyDisplay();
    }

    template <typename T>
    T *child(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        if (!found)
            qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return found;
    }

    bool showAndWait()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QTemporaryDir dir;
    AppPaths paths;
    SettingsStore store;
    LiveSettings live;
    ScriptedPrompts prompts;
    std::unique_ptr<frmMain> window;
};
