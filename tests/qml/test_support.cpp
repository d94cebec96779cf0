#include "test_support.h"

#include "repository/api/auth_api.h"
#include "repository/locale/key_value_store.h"

#include <QJsonValue>
#include <QCoro/QCoroTask>

TestSupport::TestSupport(QObject *parent)
    : QObject(parent), m_panel({"--account", "demo:demo", "--account", "ann:pw"})
{
}

void TestSupport::resetStore()
{
    for (StoreContainer *container : KeyValueStore::openedContainers())
        QCoro::waitFor(container->erase());
}

void TestSupport::storeWrite(const QString &container, const QString &key, const QVariant &value)
{
    QCoro::waitFor(KeyValueStore::container(container)->write(key, QJsonValue::fromVariant(value)));
}

QVariant TestSupport::storeRead(const QString &container, const QString &key) const
{
    return KeyValueStore::container(container)->read(key).toVariant();
}

bool TestSupport::loginDemo(const QString &user, const QString &password)
{
    return QCoro::waitFor(AuthApi().login(user, password, m_panel.baseUrl())).has_value();
}
