#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

struct HttpReply
{
    int status{0};
    QByteArray body;
};

using QueryParams = QList<QPair<QString, QString>>;

// The one HTTP client of the application (UI thread). Transport failures and statuses outside
// 200..299 throw AppError; their texts never include the address, which carries the password.
class HttpClient
{
public:
    static HttpClient &instance();

    // `timeout` bounds each wait for data (connecting, sending, receiving); none by default.
    QCoro::Task<HttpReply> get(QUrl url, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    QNetworkAccessManager &manager() { return m_manager; }

    // base + path with the parameters fully percent-encoded ("+" and "&" in a password stay literal).
    static QUrl buildUrl(const QString &base, const QString &path, const QueryParams &params);

private:
    QNetworkAccessManager m_manager;
};
