#pragma once
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

// The QML engine's network access, which in this application serves images only (logos,
// posters, covers; the provider's API goes through the foundation's HTTP client). Every manager
// the engine asks for reads and writes one bounded disk cache under the cache directory and
// prefers a cached copy to the network, so a logo seen once draws without a request on later
// screens and runs (images without cache headers are kept a week). A transfer that stalls is abandoned after `transferTimeoutMs`, so a logo
// host that never answers holds no connection and leaves the image in its error state.
//
// The engine asks for managers from its own threads (the image reader runs on one), so
// create() may run on any thread; the factory itself holds only constants.
class NetworkImageFactory : public QQmlNetworkAccessManagerFactory
{
public:
    static constexpr qint64 maximumCacheSize = 100 * 1024 * 1024;
    static constexpr int defaultTransferTimeoutMs = 15000;

    explicit NetworkImageFactory(int transferTimeoutMs = defaultTransferTimeoutMs)
        : m_transferTimeoutMs(transferTimeoutMs)
    {
    }

    // <cache location>/images, e.g. ~/.cache/tessel-player/images.
    static QString cacheDirectory();

    QNetworkAccessManager *create(QObject *parent) override;

    // One factory for the process, installed on `engine` (which does not own it).
    static void install(QQmlEngine *engine);

private:
    int m_transferTimeoutMs;
};
