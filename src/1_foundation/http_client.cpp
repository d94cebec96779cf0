#include "1_foundation/http_client.h"

#include "1_foundation/app_error.h"

#include <QNetworkReply>
#include <QNetworkRequest>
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

QCoro::Task<HttpReply> HttpClient::get(QUrl url, std::optional<std::chrono::milliseconds> timeout)
{
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw AppError::http(QStringLiteral("Invalid address"));
    QNetworkRequest request(url);
    if (timeout)
        request.setTransferTimeout(int(timeout->count()));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_manager.get(request),
                                                                   [](QNetworkReply *r) { r->deleteLater(); });
    // The body is read as it arrives, at most 1 MB at a time, straight into one buffer sized
    // from Content-Length: a single readAll() of a 30 MB stream list at the end holds the UI
    // thread for ~40 ms. The 64 spare bytes let the JSON decoder read the body without a copy.
    auto body = std::make_shared<QByteArray>();
    QNetworkReply *raw = reply.get();
    raw->setReadBufferSize(1 << 20);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, body] {
        if (body->isEmpty()) {
            const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (length > 0 && length < (qint64(1) << 30)) // a lying header must not allocate gigabytes
                body->reserve(qsizetype(length) + 64);
        }
        const qsizetype at = body->size();
        body->resize(at + qsizetype(raw->bytesAvailable()));
        const qint64 got = raw->read(body->data() + at, body->size() - at);
        body->resize(at + qsizetype(std::max<qint64>(got, 0)));
    });
    co_await qCoro(reply.get()).waitForFinished();

    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->isOpen()) // an aborted (timed-out) reply is closed
        body->append(reply->readAll());
    result.body = std::move(*body);
    if (result.status == 0)
        throw AppError::http(transportErrorText(reply->error()));
    if (result.status < 200 || result.status > 299)
        throw AppError::http(QStringLiteral("Status code %1").arg(result.status));
    co_return result;
}
