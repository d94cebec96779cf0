#include "5_app/network_images.h"

#include <QDateTime>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QStandardPaths>

namespace {

// Logo and poster hosts seldom send cache headers, and Qt treats a reply without them as stale
// at once, so nothing would ever come from the cache. An image reply without an expiry of its
// own is kept for a week; other replies (an HTML error page where a logo should be) keep what
// their headers say, which without headers means "not reused".
class ImageDiskCache : public QNetworkDiskCache
{
public:
    using QNetworkDiskCache::QNetworkDiskCache;

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override
    {
        if (metaData.expirationDate().isValid() || !isImage(metaData))
            return QNetworkDiskCache::prepare(metaData);
        QNetworkCacheMetaData kept(metaData);
        kept.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(7));
        return QNetworkDiskCache::prepare(kept);
    }

private:
    static bool isImage(const QNetworkCacheMetaData &metaData)
    {
        for (const auto &[name, value] : metaData.rawHeaders())
            if (name.compare("content-type", Qt::CaseInsensitive) == 0)
                return value.trimmed().toLower().startsWith("image/");
        return false;
    }
};

// A stored copy is used while it has not expired, without asking the host again.
class CachingManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        if (op != GetOperation)
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        QNetworkRequest cached(request);
        cached.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        return QNetworkAccessManager::createRequest(op, cached, outgoingData);
    }
};

} // namespace

QString NetworkImageFactory::cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

QNetworkAccessManager *NetworkImageFactory::create(QObject *parent)
{
    auto *manager = new CachingManager(parent);
    auto *cache = new ImageDiskCache(manager);
    cache->setCacheDirectory(cacheDirectory());
    cache->setMaximumCacheSize(maximumCacheSize);
    manager->setCache(cache);
    manager->setTransferTimeout(m_transferTimeoutMs);
    return manager;
}

void NetworkImageFactory::install(QQmlEngine *engine)
{
    static NetworkImageFactory factory;
    engine->setNetworkAccessManagerFactory(&factory);
}
