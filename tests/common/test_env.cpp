#include "common/test_env.h"

#include "2_data/store/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QtTest>

TestEnvironment::TestEnvironment()
{
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (m_dir.path() + QStringLiteral("/cache")).toUtf8());
    // The documents and downloads directories come from the user's directory list, else the
    // real home: both point inside the test's directory too.
    QDir().mkpath(m_dir.path() + QStringLiteral("/config"));
    QFile userDirs(m_dir.path() + QStringLiteral("/config/user-dirs.dirs"));
    if (userDirs.open(QIODevice::WriteOnly))
        userDirs.write("XDG_DOCUMENTS_DIR=\"" + m_dir.path().toUtf8() + "/documents\"\nXDG_DOWNLOAD_DIR=\""
                       + m_dir.path().toUtf8() + "/downloads\"\n");
    KeyValueStore::closeAll();
    KeyValueStore::setDirectory(dataDir());
}

TestEnvironment::~TestEnvironment()
{
    // Pending flushes must land before the directory goes away.
    restartStore();
}

void TestEnvironment::restartStore()
{
    for (StoreContainer *container : KeyValueStore::openedContainers()) {
        try {
            QCoro::waitFor(container->flushed());
        } catch (...) {
        }
    }
    KeyValueStore::closeAll();
}

void openAllContainers()
{
    for (const QString &name : {KeyValueStore::defaultContainer, QStringLiteral("favorites"),
                                QStringLiteral("watching"), QStringLiteral("settings"),
                                QStringLiteral("recents")})
        KeyValueStore::container(name);
}
