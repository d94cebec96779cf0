#include "1_foundation/http_client.h"

#include "1_foundation/app_error.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <memory>

HttpClient &HttpClient::instance()
{
    static HttpClient client;
    return client;
}

QUrl HttpClient::buildUrl(const QString &base, const QString &path, const QueryParams &params)
{
    QUrl url(base + path);
    QByteArray query;
    for (const auto &[key, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    if (!params.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

namespace {

// Qt's own error strings quote the whole address; ours name only what went wrong.
QString transportErrorText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("Connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("Connection closed by the server");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("Timed out");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("TLS handshake failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("Network unavailable");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError: return QStringLiteral("Unsupported address");
    default: return QStringLiteral("Network error %1").arg(int(error));
    }
}

} // namespace

RequestLimits RequestLimits::small()
{
    using namespace std::chrono_literals;
    return {4 << 20, false, 15s, 15s, 30s};
}

RequestLimits RequestLimits::catalogue()
{
    using namespace std::chrono_literals;
    // 100,000 movies are about 40 MB; six times that is more than any real panel sends.
    return {qint64(256) << 20, false, 15s, 30s, std::nullopt};
}

RequestLimits RequestLimits::playlistCheck()
{
    using namespace std::chrono_literals;
    return {1 << 20, true, 10s, 10s, 10s};
}

QCoro::Task<HttpReply> HttpClient::get(QUrl url, RequestLimits limits, std::shared_ptr<RequestCancel> cancel)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw AppError::http(QStringLiteral("Invalid address"));
    if (cancel && cancel->isCancelled())
        throw AppError::http(cancelledText());
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_manager.get(request),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();

    // Why the request was ended early, if it was; empty while it runs its course.
    struct Run
    {
        QByteArray body;
        QString stopReason;
        bool prefixComplete{false};
    };
    auto run = std::make_shared<Run>();
    const auto stop = [raw, run](const QString &reason) {
        if (!run->stopReason.isEmpty() || run->prefixComplete)
            return;
        run->stopReason = reason;
        raw->abort();
    };

    // Each timer is a child of the reply, so it dies with it.
    auto *connectTimer = new QTimer(raw);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, raw, [stop] { stop(timedOutText()); });
    connectTimer->start(limits.connect);
    auto *idleTimer = new QTimer(raw);
    idleTimer->setSingleShot(true);
    QObject::connect(idleTimer, &QTimer::timeout, raw, [stop] { stop(timedOutText()); });
    idleTimer->start(limits.idle);
    if (limits.total) {
        auto *totalTimer = new QTimer(raw);
        totalTimer->setSingleShot(true);
        QObject::connect(totalTimer, &QTimer::timeout, raw, [stop] { stop(timedOutText()); });
        totalTimer->start(*limits.total);
    }
    if (cancel)
        QObject::connect(cancel.get(), &RequestCancel::cancelled, raw, [stop] { stop(cancelledText()); });

    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, run, stop, limits, connectTimer, idleTimer] {
        connectTimer->stop();
        idleTimer->start(limits.idle);
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > limits.maxBytes && !limits.keepPrefix)
            stop(tooLargeText());
    });
    // The body is read as it arrives, at most 1 MB at a time, straight into one buffer sized
    // from Content-Length: a single readAll() of a 30 MB stream list at the end holds the UI
    // thread for ~40 ms. The 64 spare bytes let the JSON decoder read the body without a copy.
    raw->setReadBufferSize(1 << 20);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, run, stop, limits, idleTimer] {
        idleTimer->start(limits.idle);
        QByteArray &body = run->body;
        if (body.isEmpty()) {
            const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (length > 0 && length <= limits.maxBytes)
                body.reserve(qsizetype(length) + 64);
        }
        const qint64 room = limits.maxBytes - body.size();
        const qint64 available = raw->bytesAvailable();
        const qsizetype at = body.size();
        const qint64 want = std::min(available, std::max<qint64>(room, 0));
        body.resize(at + qsizetype(want));
        const qint64 got = want > 0 ? raw->read(body.data() + at, want) : 0;
        body.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (available > room) {
            if (limits.keepPrefix) {
                run->prefixComplete = true;
                raw->abort();
            } else {
                stop(tooLargeText());
            }
        }
    });
    co_await qCoro(raw).waitForFinished();

    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!run->stopReason.isEmpty())
        throw AppError::http(run->stopReason);
    if (reply->isOpen() && !run->prefixComplete) {
        const QByteArray rest = reply->readAll();
        if (run->body.size() + rest.size() > limits.maxBytes && !limits.keepPrefix)
            throw AppError::http(tooLargeText());
        run->body.append(rest.left(limits.maxBytes - run->body.size()));
    }
    result.body = std::move(run->body);
    if (result.status == 0)
        throw AppError::http(transportErrorText(reply->error()));
    if (result.status < 200 || result.status > 299)
        throw AppError::http(QStringLiteral("Status code %1").arg(result.status));
    co_return result;
}
