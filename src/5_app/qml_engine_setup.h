#pragma once
#include <QString>

class QQmlEngine;

// What the application sets up on its QML engine before any window: the module path, images
// through one bounded disk cache with a limit on stalled transfers, and asynchronous creation
// (item views' prepared rows) in slices whenever the loop is free. Tests and benchmarks that
// build screens call it too, so they draw and load as the application does.
void setUpQmlEngine(QQmlEngine *engine, const QString &importPath);
