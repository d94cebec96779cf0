#pragma once
#include <QString>
#include <QTemporaryDir>

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME and the store at a fresh temporary
// directory, so no test touches the real home. Call before anything opens the store.
class TestEnvironment
{
public:
    TestEnvironment();
    QString root() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data/tessel-player"); }

    // Forgets the opened containers so the next open reads the files again, like a restart.
    static void restartStore();

private:
    QTemporaryDir m_dir;
};

// Opens the containers the application opens at start-up.
void openAllContainers();
