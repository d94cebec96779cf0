// Writes an increasing counter into the "favorites" container as fast as flushes allow and
// prints each value once its flush has finished. tst_store kills it at random moments.
#include "2_data/store/key_value_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QCoro/QCoroTask>

#include <cstdio>

namespace {

QCoro::Task<> writeForever()
{
    StoreContainer *container = co_await KeyValueStore::open(QStringLiteral("favorites"));
    const qint64 start = container->read(QStringLiteral("counter")).toInteger();
    // A value of some size, so a write takes long enough to be interrupted half-way.
    QJsonArray padding;
    for (int i = 0; i < 2000; ++i)
        padding.append(QStringLiteral("entry %1").arg(i));
    for (qint64 n = start + 1;; ++n) {
        container->write(QStringLiteral("padding"), padding);
        co_await container->write(QStringLiteral("counter"), n);
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        KeyValueStore::setDirectory(QString::fromLocal8Bit(argv[1]));
    writeForever();
    return app.exec();
}
