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
    // Qt's guard against a small compressed reply that unpacks to gigabytes ends here too.
    case QNetworkReply::UnknownContentError: return QStringLiteral("The reply could not be decoded");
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

namespace {

// Starts the reply's time limits and hears its cancel token; each ends the request through
// `stop` with its reason. The timers are children of the reply, so they die with it; the
// connect and idle timers are returned for the caller to stop or restart as data arrives.
template<typename Stop>
std::pair<QTimer *, QTimer *> armLimits(QNetworkReply *raw, const RequestLimits &limits,
                                        const std::shared_ptr<RequestCancel> &cancel, const Stop &stop)
{
    const auto startTimer = [raw, &stop](std::chrono::milliseconds after) {
        auto *timer = new QTimer(raw);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, raw, [stop] { stop(HttpClient::timedOutText()); });
        timer->start(after);
        return timer;
    };
    QTimer *connectTimer = startTimer(limits.connect);
    QTimer *idleTimer = startTimer(limits.idle);
    if (limits.total)
        startTimer(*limits.total);
    if (cancel)
        QObject::connect(cancel.get(), &RequestCancel::cancelled, raw, [stop] { stop(HttpClient::cancelledText()); });
    return {connectTimer, idleTimer};
}

} // namespace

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

    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<QTimer *, QTimer *> timers = armLimits(raw, limits, cancel, stop);
    QTimer *const connectTimer = timers.first;
    QTimer *const idleTimer = timers.second;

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
    // A reply that broke off after its status (the connection closed early, an encoding that
    // cannot be unpacked) is a failure, not a shorter body.
    if (!run->prefixComplete && reply->error() != QNetworkReply::NoError)
        throw AppError::http(transportErrorText(reply->error()));
    co_return result;
}

QCoro::Task<> HttpClient::download(QUrl url, RequestLimits limits, ChunkSink sink, ProgressReport progress,
                                   std::shared_ptr<RequestCancel> cancel)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw AppError::http(QStringLiteral("Invalid address"));
    if (cancel && cancel->isCancelled())
        throw AppError::http(cancelledText());
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_manager.get(QNetworkRequest(url)),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();

    struct Run
    {
        qint64 received{0};
        QString stopReason;
    };
    auto run = std::make_shared<Run>();
    const auto stop = [raw, run](const QString &reason) {
        if (!run->stopReason.isEmpty())
            return;
        run->stopReason = reason;
        raw->abort();
    };
    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<QTimer *, QTimer *> timers = armLimits(raw, limits, cancel, stop);
    QTimer *const connectTimer = timers.first;
    QTimer *const idleTimer = timers.second;

    const auto isSuccess = [raw] {
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 200 && status <= 299;
    };
    const auto announced = [raw]() -> qint64 {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : -1;
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [stop, limits, connectTimer, idleTimer, announced] {
        connectTimer->stop();
        idleTimer->start(limits.idle);
        if (announced() > limits.maxBytes)
            stop(tooLargeText());
    });
    raw->setReadBufferSize(1 << 20);
    const auto take = [raw, run, stop, limits, idleTimer, isSuccess, announced, sink, progress] {
        idleTimer->start(limits.idle);
        if (!run->stopReason.isEmpty())
            return;
        // An error page is not the body asked for; its status fails the download at the end.
        if (!isSuccess()) {
            raw->readAll();
            return;
        }
        while (raw->bytesAvailable() > 0 && run->stopReason.isEmpty()) {
            const QByteArray piece = raw->read(1 << 20);
            if (run->received + piece.size() > limits.maxBytes) {
                stop(tooLargeText());
                return;
            }
            run->received += piece.size();
            const QString refused = sink ? sink(piece) : QString();
            if (!refused.isEmpty()) {
                stop(refused);
                return;
            }
            if (progress)
                progress(run->received, announced());
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    co_await qCoro(raw).waitForFinished();
    if (run->stopReason.isEmpty() && raw->isOpen())
        take();

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!run->stopReason.isEmpty())
        throw AppError::http(run->stopReason);
    if (status == 0)
        throw AppError::http(transportErrorText(raw->error()));
    if (status < 200 || status > 299)
        throw AppError::http(QStringLiteral("Status code %1").arg(status));
    // The connection ended before the announced length: a file cut short is no file.
    const qint64 total = announced();
    if (raw->error() != QNetworkReply::NoError || (total >= 0 && run->received < total))
        throw AppError::http(QStringLiteral("The download was cut short"));
}
