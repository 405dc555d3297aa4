#pragma once
// Helpers of the text-tool tests: the settings store and the user's data
// folder in a temporary folder of the test, and a pane shown in a window.

#include "shell/RichEditControl.h"
#include "shell/Settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Points the settings store and the data folder (user dictionary) of this
// process, and of the processes it starts, at `folder`.
inline void UseUserFolder(const QString& folder)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    QSettings::setPath(TSettings::Format(), QSettings::UserScope, folder + "/config");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder + "/config");
}

// A pane of 500 x 300 pixels in a shown window.
inline std::unique_ptr<TRichEditControl> ShownPane()
{
    auto pane = std::make_unique<TRichEditControl>();
    pane->resize(500, 300);
    pane->show();
    [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(pane.get());
    return pane;
}
