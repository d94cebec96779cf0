#include "test_support.h"

#include "5_app/qml_engine_setup.h"
#include "5_app/remote_keys.h"
#include "4_services/autostart_bridge.h"

#include "2_data/store/key_value_store.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

#include <clocale>

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        std::setlocale(LC_NUMERIC, "C");
        RemoteKeys::install(qApp);
        m_support = new TestSupport(this);
        // As the application's host does, after the test's XDG directories are in place.
        loadAutostartPlugin();
        for (const QString &name : {KeyValueStore::defaultContainer, QStringLiteral("favorites"),
                                    QStringLiteral("watching"), QStringLiteral("settings"), QStringLiteral("recents")})
            KeyValueStore::container(name);
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        setUpQmlEngine(engine, QStringLiteral(TESSEL_QML_IMPORT_DIR));
        qmlRegisterSingletonInstance("TesselTest", 1, 0, "TestSupport", m_support);
    }

    // Before the application goes: the store's last flushes need its event loop.
    void cleanupTestCase()
    {
        delete m_support;
        m_support = nullptr;
    }

private:
    TestSupport *m_support{nullptr};
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // As in the application: the on-screen keyboard is the input method.
    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "tessel_qml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "main.moc"
