#include "core/app_root.h"

AppRoot *AppRoot::instance()
{
    static AppRoot *root = new AppRoot;
    return root;
}

AppRoot *AppRoot::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}
