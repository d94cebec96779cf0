#include "test_support.h"

#include "2_data/api/auth_api.h"
#include "2_data/store/key_value_store.h"
#include "4_services/speed_test.h"
#include "4_services/update_service.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QCoro/QCoroTask>

TestSupport::TestSupport(QObject *parent)
    // "blank" has an empty password: a form that trims a password of blanks logs in with it.
    : QObject(parent), m_panel({"--account", "demo:demo:4", "--account", "ann:pw", "--account", "blank:", "--account", "two:two:2"})
{
    // The speed test and the update check ask the panel, not the hosts the build names.
    SpeedTest::setHost(m_panel.baseUrl());
    UpdateService::setHost(m_panel.baseUrl());
}

void TestSupport::resetStore()
{
    for (StoreContainer *container : KeyValueStore::openedContainers())
        QCoro::waitFor(container->erase());
}

void TestSupport::restartStore()
{
    TestEnvironment::restartStore();
    openAllContainers();
}

void TestSupport::storeWrite(const QString &container, const QString &key, const QVariant &value)
{
    QCoro::waitFor(KeyValueStore::container(container)->write(key, QJsonValue::fromVariant(value)));
}

void TestSupport::storeWriteJson(const QString &container, const QString &key, const QString &json)
{
    const QJsonValue value = QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0);
    QCoro::waitFor(KeyValueStore::container(container)->write(key, value));
}

void TestSupport::storeRemove(const QString &container, const QString &key)
{
    QCoro::waitFor(KeyValueStore::container(container)->remove(key));
}

QVariant TestSupport::storeRead(const QString &container, const QString &key) const
{
    return KeyValueStore::container(container)->read(key).toVariant();
}

bool TestSupport::loginDemo(const QString &user, const QString &password)
{
    return QCoro::waitFor(AuthApi().login(user, password, m_panel.baseUrl())).has_value();
}

bool TestSupport::loginM3uDemo(const QString &name, const QString &path)
{
    return QCoro::waitFor(AuthApi().loginM3u(name, m_panel.baseUrl() + path)).has_value();
}

CatalogueListModel *TestSupport::liveChannels(int count, int firstId)
{
    QList<ChannelLive> channels;
    channels.reserve(count);
    for (int i = 0; i < count; ++i) {
        ChannelLive channel;
        channel.num = i + 1;
        channel.name = QStringLiteral("Test channel %1").arg(i + 1);
        channel.streamId = QString::number(firstId + i);
        channels.append(channel);
    }
    auto *model = new CatalogueListModel(this);
    model->setRows(channels);
    return model;
}

CatalogueListModel *TestSupport::categoryList(const QString &json)
{
    QList<CategoryModel> categories;
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toUtf8()).array())
        categories.append(CategoryModel::fromJson(value.toObject()));
    auto *model = new CatalogueListModel(this);
    model->setRows(categories);
    return model;
}

bool TestSupport::fileExists(const QString &path) const
{
    return QFileInfo::exists(path);
}

QString TestSupport::readFile(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool TestSupport::writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

bool TestSupport::makePath(const QString &path)
{
    return QDir().mkpath(path);
}

bool TestSupport::removePath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return !info.exists() || QFile::remove(path);
}
