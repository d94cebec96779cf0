// The baseline: a minimal Qt Quick window — a QML Window with one rectangle, loaded by the QML
// engine, on the same scene graph back end as the player. Prints one line when its first frame
// has been drawn.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [&app](QObject *object) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            std::fprintf(stderr, "no window\n");
            QCoreApplication::exit(1);
            return;
        }
        QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
            std::printf("First frame\n");
            std::fflush(stdout);
        }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    });
    engine.loadData("import QtQuick\n"
                    "Window {\n"
                    "    width: 1280; height: 720; visible: true; color: \"#0F172A\"\n"
                    "    Rectangle { anchors.centerIn: parent; width: 256; height: 256; color: \"#3B82F6\" }\n"
                    "}\n");
    return app.exec();
}
