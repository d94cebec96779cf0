/*
 * Runs a guide import on a thread of its own. importGuides() moves the request into an ImportRun
 * on a new QThread and gets its result back through a QPromise/QFuture pair that it awaits.
 * ImportRun indexes the account's channels by lower-cased guide id and by name. It then downloads
 * each source in turn with its own network manager and event loop and feeds the bytes to an
 * XmltvReader, whose callbacks pick which file channels to keep and store their programmes in one
 * GuideStore import. Time limits, size limits and the shared cancel flag end a source with a
 * message; after all sources, streams are mapped to stored channels and the import is finished
 * once.
 */
#include "2_data/api/guide_import.h"

#include "1_foundation/http_client.h"
#include "2_data/models/xmltv_reader.h"
#include "2_data/store/guide_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QCoro/QCoroFuture>

namespace {

// Whole minutes from two minutes up, seconds otherwise: 15 minutes gives "15 minutes", 90 seconds
// gives "90 seconds" and 20 seconds gives "20 seconds".
QString limitText(std::chrono::milliseconds limit)
{
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    if (seconds >= 120 && seconds % 60 == 0)
        return QStringLiteral("%1 minutes").arg(seconds / 60);
    return QStringLiteral("%1 seconds").arg(seconds);
}

// One import: the account's channels as lookup tables, the reader and the store's import.
// Lives on the import thread from start to end.
class ImportRun
{
public:
    // Channels without a stream id are skipped. Several channels may share a guide id or a name,
    // so each key keeps a list of stream ids. Keys are trimmed and lower-cased to match the
    // lower-cased lookups in declare() and wants().
    explicit ImportRun(GuideImportRequest request) : m_request(std::move(request))
    {
        for (const ChannelLive &channel : m_request.channels) {
            if (!channel.streamId || channel.streamId->isEmpty())
                continue;
            if (const QString id = channel.epgChannelId.value_or(QString()).trimmed().toLower(); !id.isEmpty())
                m_byId[id].append(*channel.streamId);
            if (const QString name = channel.name.value_or(QString()).trimmed().toLower(); !name.isEmpty())
                m_byName[name].append(*channel.streamId);
        }
    }

    GuideImportResult exec()
    {
        GuideImportResult result;
        // Without a store, or without an import to write into, nothing is downloaded.
        if (!m_request.store) {
            result.message = QStringLiteral("The guide cannot be stored on this device");
            return result;
        }
        m_import = m_request.store->beginImport(m_request.account);
        if (!m_import) {
            result.message = QStringLiteral("The guide cannot be stored on this device");
            return result;
        }
        QStringList problems;
        bool complete = true;
        const qsizetype count = m_request.sources.size();
        // Sources are read in order, and a failed source does not stop the next one; only the
        // cancel flag ends the loop early.
        for (qsizetype i = 0; i < count; ++i) {
            m_source = int(i);
            const QString problem = readSource(m_request.sources.at(i));
            if (!problem.isEmpty()) {
                complete = false;
                // With several sources each problem gets a prefix, for example "Guide 2 of 3: The
                // guide address is not a web address".
                problems.append(count > 1 ? QStringLiteral("Guide %1 of %2: %3").arg(i + 1).arg(count).arg(problem)
                                          : problem);
            }
            if (m_request.cancel && m_request.cancel->load())
                break;
        }
        result.channels = mapStreams();
        result.programmes = m_import->programmeCount();
        result.xmlBytes = m_xmlBytes;
        // Zero programmes after fully read sources means no file channel matched. After an earlier
        // problem, that problem alone is reported.
        if (complete && result.programmes == 0)
            problems.append(QStringLiteral("The guide names none of this account's channels"));
        result.complete = complete && result.programmes > 0;
        result.message = problems.join(u'\n');
        // The import is finished whatever happened. A failed finish() changes the result only when
        // there was no message yet.
        if (!m_import->finish(result.complete, result.message) && result.message.isEmpty()) {
            result.complete = false;
            result.message = QStringLiteral("The guide could not be stored");
        }
        return result;
    }

private:
    // Empty when the source was read to its end; otherwise what went wrong.
    QString readSource(const QString &address)
    {
        // Only http and https addresses with a host are fetched.
        const QUrl url(address);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
            return QStringLiteral("The guide address is not a web address");

        XmltvReader reader(m_request.limits.maxXmlBytes);
        reader.onChannel = [this](const QString &id, const QStringList &names) { return declare(id, names); };
        reader.wantsChannel = [this](const QString &id) { return wants(id); };
        reader.onProgramme = [this](const QString &id, GuideProgramme &programme) { store(id, programme); };

        // The manager is local to this call and is created on the import thread, which it then
        // belongs to as a QObject. The nested QEventLoop drives the reply until finished quits it.
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        // Unpacking is ours, so the size limit counts what the file really holds.
        request.setRawHeader("Accept-Encoding", "identity");
        // Redirects are followed, except from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QEventLoop loop;
        QNetworkReply *reply = network.get(request);
        // Bounded, so that a fast line waits for the reader instead of filling memory.
        reply->setReadBufferSize(4 << 20);
        QString stopReason;
        qint64 received = 0;
        // Only the first reason counts; later timers or errors leave it as it is. The abort makes
        // the reply emit finished, which quits the loop.
        const auto stop = [&](const QString &reason) {
            if (!stopReason.isEmpty())
                return;
            stopReason = reason;
            // Not from inside the reply's own signal: it may be reporting an error itself.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        };
        // The connect timer runs until headers arrive, the idle timer restarts after every read
        // and the total timer is never restarted. Cancellation is polled every 200 ms because the
        // atomic flag has no signal.
        QTimer connectTimer, idleTimer, totalTimer, cancelPoll;
        for (QTimer *timer : {&connectTimer, &idleTimer, &totalTimer})
            timer->setSingleShot(true);
        QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] {
            stop(QStringLiteral("The guide server did not answer within %1").arg(limitText(m_request.limits.connect)));
        });
        QObject::connect(&idleTimer, &QTimer::timeout, &loop, [&] {
            stop(QStringLiteral("The guide server sent nothing for %1").arg(limitText(m_request.limits.idle)));
        });
        QObject::connect(&totalTimer, &QTimer::timeout, &loop, [&] {
            stop(QStringLiteral("The guide did not arrive within %1").arg(limitText(m_request.limits.total)));
        });
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (m_request.cancel && m_request.cancel->load())
                stop(QStringLiteral("Cancelled"));
        });
        connectTimer.start(m_request.limits.connect);
        idleTimer.start(m_request.limits.idle);
        totalTimer.start(m_request.limits.total);
        cancelPoll.start(200);
        // Headers stop the connect timer. A status outside 2xx, or an announced length above the
        // download limit, stops the transfer before the body is read. A missing length reads as 0
        // and passes.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            connectTimer.stop();
            idleTimer.start(m_request.limits.idle);
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 0 && (status < 200 || status > 299)) {
                stop(QStringLiteral("The guide server answered with status %1").arg(status));
                return;
            }
            const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (length > m_request.limits.maxDownloadBytes)
                stop(QStringLiteral("The guide is larger than %1 MB").arg(m_request.limits.maxDownloadBytes >> 20));
        });
        QByteArray piece;
        // Reads 256 KiB pieces while no stop reason is set and counts the bytes both locally and
        // in the caller's shared counter. The running total enforces the download limit even when
        // the server announced no length. A refusal from the reader ends the source with the
        // reader's own message.
        const auto readAvailable = [&] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 0 && (status < 200 || status > 299))
                return; // the body of an error page is not a guide
            while (reply->bytesAvailable() > 0 && stopReason.isEmpty()) {
                piece.resize(256 << 10);
                const qint64 got = reply->read(piece.data(), piece.size());
                if (got <= 0)
                    break;
                received += got;
                if (m_request.received)
                    m_request.received->fetch_add(got);
                if (received > m_request.limits.maxDownloadBytes) {
                    stop(QStringLiteral("The guide is larger than %1 MB").arg(m_request.limits.maxDownloadBytes >> 20));
                    break;
                }
                if (!reader.feed(piece.constData(), got)) {
                    stop(reader.error());
                    break;
                }
            }
            // Restarted after each batch, so the idle limit measures the gap between arrivals.
            idleTimer.start(m_request.limits.idle);
        };
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, readAvailable);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // After a normal finish, bytes still buffered in the reply are drained before the reader
        // is finished; after a stop they are left unread.
        if (stopReason.isEmpty())
            readAvailable();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        delete reply;
        // A stop reason takes precedence over status and network error, and the reader is not
        // finished, so a cut-off file never counts as read to its end. Its XML bytes still count.
        if (!stopReason.isEmpty()) {
            m_xmlBytes += reader.xmlBytes();
            return stopReason;
        }
        if (status != 0 && (status < 200 || status > 299))
            return QStringLiteral("The guide server answered with status %1").arg(status);
        // Status 0 means no HTTP status arrived, and that counts as a failed download even without
        // a network error.
        if (error != QNetworkReply::NoError || status == 0)
            return QStringLiteral("The guide could not be downloaded (network error %1)").arg(int(error));
        // The source counts as read only when reader.finish() succeeds; its XML bytes are added
        // either way.
        const bool whole = reader.finish();
        m_xmlBytes += reader.xmlBytes();
        if (!whole)
            return reader.error();
        return {};
    }

    // A file channel is kept when its lower-cased id is one of the account's guide ids. Failing
    // that, it is kept when one of its trimmed, lower-cased display names is an account channel
    // name, and the first such name is remembered for mapStreams(). For example, file id "BBC1.uk"
    // named "BBC One" matches an account channel named " bbc one " only when no account channel
    // has the guide id "bbc1.uk".
    bool declare(const QString &id, const QStringList &names)
    {
        const QString key = id.toLower();
        if (m_byId.contains(key))
            return true;
        for (const QString &name : names) {
            const QString lower = name.trimmed().toLower();
            if (m_byName.contains(lower)) {
                m_namedBy.insert(key, lower);
                return true;
            }
        }
        return false;
    }

    bool wants(const QString &id)
    {
        const QString key = id.toLower();
        // A channel an earlier source already gave is not taken twice.
        if (const auto owner = m_owner.constFind(key); owner != m_owner.cend() && *owner != m_source)
            return false;
        return m_byId.contains(key) || m_namedBy.contains(key);
    }

    // The guide channel is created in the import with its first programme and reused afterwards.
    // Ids that differ only in case share one channel.
    void store(const QString &id, GuideProgramme &programme)
    {
        const QString key = id.toLower();
        auto found = m_guideChannels.find(key);
        if (found == m_guideChannels.end()) {
            found = m_guideChannels.insert(key, m_import->channel(key));
            m_owner.insert(key, m_source);
        }
        m_import->add(*found, programme);
    }

    // Every account channel to the guide channel that shows it: by guide id first, else by name.
    int mapStreams()
    {
        QSet<QString> mapped;
        for (auto it = m_byId.cbegin(); it != m_byId.cend(); ++it) {
            const auto channel = m_guideChannels.constFind(it.key());
            if (channel == m_guideChannels.cend())
                continue;
            for (const QString &streamId : *it) {
                m_import->map(streamId, *channel);
                mapped.insert(streamId);
            }
        }
        for (auto it = m_namedBy.cbegin(); it != m_namedBy.cend(); ++it) {
            const auto channel = m_guideChannels.constFind(it.key());
            if (channel == m_guideChannels.cend())
                continue;
            for (const QString &streamId : m_byName.value(it.value())) {
                if (mapped.contains(streamId))
                    continue;
                m_import->map(streamId, *channel);
                mapped.insert(streamId);
            }
        }
        return int(mapped.size());
    }

    GuideImportRequest m_request;
    std::unique_ptr<GuideStore::Import> m_import;
    QHash<QString, QStringList> m_byId;          // lower-case guide id → stream ids
    QHash<QString, QStringList> m_byName;        // lower-case name → stream ids
    QHash<QString, QString> m_namedBy;           // file channel id → the matching lower-case name
    QHash<QString, qint64> m_guideChannels;      // file channel id → stored guide channel
    QHash<QString, int> m_owner;                 // file channel id → the source that gave it
    int m_source{0};
    qint64 m_xmlBytes{0};
};

} // namespace

QCoro::Task<GuideImportResult> importGuides(GuideImportRequest request)
{
    auto promise = std::make_shared<QPromise<GuideImportResult>>();
    QFuture<GuideImportResult> future = promise->future();
    promise->start();
    // A cancel flag is always made, so the quit handler below has one to set.
    if (!request.cancel)
        request.cancel = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> cancel = request.cancel;
    // The thread owns the moved request and shares the promise with this coroutine. It deletes
    // itself once it has finished.
    QThread *thread = QThread::create([request = std::move(request), promise]() mutable {
        ImportRun run(std::move(request));
        promise->addResult(run.exec());
        promise->finish();
    });
    thread->setObjectName(QStringLiteral("guide import"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // An import still running at exit is stopped and waited for: its thread must not outlive
    // the application.
    if (auto *app = QCoreApplication::instance()) {
        // The handler runs on the application's thread and blocks until exec() returns. The 200 ms
        // cancel poll and the check between sources bring that about.
        QObject::connect(app, &QCoreApplication::aboutToQuit, thread, [thread, cancel] {
            cancel->store(true);
            thread->wait();
        });
    }
    thread->start(QThread::LowPriority);
    // The thread's result comes back through the future awaited here.
    const GuideImportResult result = co_await future;
    co_return result;
}

QString xtreamGuideAddress(const QString &serverUrl, const QString &username, const QString &password)
{
    // buildUrl percent-encodes the credentials into the query, so the returned address carries the
    // password and must stay out of logs.
    return HttpClient::buildUrl(serverUrl, QStringLiteral("/xmltv.php"),
                                {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}})
        .toString();
}
