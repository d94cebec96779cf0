#pragma once
#include <QString>

// Request headers that a stream needs (a playlist entry's user agent, referrer and further
// headers), kept beside its address for the engine that opens it. The addresses stay in
// memory only. Thread: UI.
class StreamHeaders
{
public:
    struct Headers
    {
        QString userAgent;
        QString referrer;
        QString fields; // further "Name: value" lines
        bool isEmpty() const { return userAgent.isEmpty() && referrer.isEmpty() && fields.isEmpty(); }
        bool operator==(const Headers &) const = default;
    };

    StreamHeaders() = delete;

    static void remember(const QString &address, const Headers &headers);
    // Empty for an address nobody gave headers for.
    static Headers forAddress(const QString &address);
};
