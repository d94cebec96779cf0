// The baseline: a bare Qt Quick window with one rectangle, on the same scene graph back end as
// the player. Prints one line when its first frame has been drawn.
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1280, 720);
    window.setColor(QColor(0x0F, 0x17, 0x2A));
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [] {
        std::printf("First frame\n");
        std::fflush(stdout);
    }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window.show();
    return app.exec();
}
