#include "4_services/stream_headers.h"

#include <QHash>
#include <QStringList>

namespace {

// A few hundred recent addresses: zapping through a long list must not grow this for ever.
constexpr qsizetype keep = 256;

struct Registry
{
    QHash<QString, StreamHeaders::Headers> headers;
    QStringList order;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void StreamHeaders::remember(const QString &address, const Headers &headers)
{
    Registry &r = registry();
    if (headers.isEmpty()) {
        if (r.headers.remove(address))
            r.order.removeOne(address);
        return;
    }
    if (!r.headers.contains(address))
        r.order.append(address);
    r.headers.insert(address, headers);
    while (r.order.size() > keep)
        r.headers.remove(r.order.takeFirst());
}

StreamHeaders::Headers StreamHeaders::forAddress(const QString &address)
{
    return registry().headers.value(address);
}
