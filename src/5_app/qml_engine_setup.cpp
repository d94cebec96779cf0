/*
 * Applies the application's engine setup in one call: module import path, then the image network
 * factory, then idle incubation.
 */
#include "5_app/qml_engine_setup.h"

#include "5_app/idle_incubation.h"
#include "5_app/network_images.h"

#include <QQmlEngine>

void setUpQmlEngine(QQmlEngine *engine, const QString &importPath)
{
    engine->addImportPath(importPath);
    NetworkImageFactory::install(engine);
    IdleIncubation::install(engine);
}
