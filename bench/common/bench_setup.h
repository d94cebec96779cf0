#pragma once
#include "common/demo_panel_process.h"
#include "2_data/api/auth_api.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QCoro/QCoroTask>

#include <cstdio>

// What every benchmark that draws sets before its QGuiApplication: the X11 platform under
// Xvfb and OpenGL, as the player runs on a desktop.
inline void useX11OpenGL()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

// The benchmark's demo panel is up and its demo account signed in; says which step failed.
inline bool demoLoggedIn(const char *bench, const DemoPanelProcess &panel)
{
    if (!panel.isRunning()) {
        std::fprintf(stderr, "%s: the demo panel did not start\n", bench);
        return false;
    }
    if (!QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), panel.baseUrl()))) {
        std::fprintf(stderr, "%s: the demo login failed\n", bench);
        return false;
    }
    return true;
}

// One target line: the figure, its limit (or floor, with `atLeast`) and whether it was met.
inline void printTarget(const char *what, double value, double limit, const char *unit, bool atLeast = false)
{
    const bool met = atLeast ? value >= limit : value <= limit;
    std::printf("target %-52s %8.2f %s (%s %.2f): %s\n", what, value, unit, atLeast ? "at least" : "limit", limit,
                met ? "met" : "NOT met");
}
