#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct HttpReply
{
    int status{0};
    QByteArray body;
};

using QueryParams = QList<QPair<QString, QString>>;

// What one request may cost. A provider is outside input: an endless, stalled or trickling
// reply must end in an error, never in unbounded memory or a spinner that turns for ever.
struct RequestLimits
{
    qint64 maxBytes{0};
    // Past `maxBytes`, keep the first bytes and end the request successfully instead of failing
    // (for checks that decide on the start of a body).
    bool keepPrefix{false};
    std::chrono::milliseconds connect{0}; // until the reply's headers arrive
    std::chrono::milliseconds idle{0};    // longest stretch without a byte
    std::optional<std::chrono::milliseconds> total;

    // Login replies and version documents: a few kilobytes.
    static RequestLimits small();
    // Category and stream lists, details and guides: large but bounded; no total limit, since a
    // big list on a slow line may take minutes while it keeps arriving.
    static RequestLimits catalogue();
    // The playlist check: its start decides, ten seconds in all.
    static RequestLimits playlistCheck();
};

// Lets a caller give up a request it no longer wants (the user left the screen). Thread: UI.
class RequestCancel : public QObject
{
    Q_OBJECT
public:
    void cancel()
    {
        m_cancelled = true;
        Q_EMIT cancelled();
    }
    bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled{false};
};

// The one HTTP client of the application (UI thread). Transport failures, statuses outside
// 200..299, exceeded limits and cancellations throw AppError; their texts never include the
// address, which carries the password.
class HttpClient
{
public:
    static HttpClient &instance();

    static QString tooLargeText() { return QStringLiteral("The provider's reply is too large"); }
    static QString timedOutText() { return QStringLiteral("Timed out"); }
    static QString cancelledText() { return QStringLiteral("Cancelled"); }

    QCoro::Task<HttpReply> get(QUrl url, RequestLimits limits, std::shared_ptr<RequestCancel> cancel = {});

    // A large body handed on piece by piece instead of held: `sink` gets each piece of a 2xx
    // reply as it arrives and answers an empty text, or why the download must stop (a full
    // disk); `progress` then gets the bytes received so far and the announced total (-1 when
    // the server sends no length). Ends like get(): failures, limits and cancellation throw
    // AppError; a body cut short before its announced length is a failure too.
    using ChunkSink = std::function<QString(const QByteArray &piece)>;
    using ProgressReport = std::function<void(qint64 received, qint64 total)>;
    QCoro::Task<> download(QUrl url, RequestLimits limits, ChunkSink sink, ProgressReport progress,
                           std::shared_ptr<RequestCancel> cancel = {});

    QNetworkAccessManager &manager() { return m_manager; }

    // base + path with the parameters fully percent-encoded ("+" and "&" in a password stay literal).
    static QUrl buildUrl(const QString &base, const QString &path, const QueryParams &params);

private:
    QNetworkAccessManager m_manager;
};
