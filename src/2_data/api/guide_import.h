#pragma once
#include "2_data/models/channel_live.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <memory>

class GuideStore;

// What one guide download may cost. A guide address is outside input: a file that never ends,
// stalls or unpacks to gigabytes must end in a message, not in a full disk or a hung refresh.
struct GuideLimits
{
    qint64 maxDownloadBytes{qint64(1) << 30};
    qint64 maxXmlBytes{qint64(1) << 30};
    std::chrono::milliseconds connect{std::chrono::seconds(20)};
    std::chrono::milliseconds idle{std::chrono::seconds(30)};
    std::chrono::milliseconds total{std::chrono::minutes(15)};
};

struct GuideImportRequest
{
    QString account;     // UserModel::id
    QStringList sources; // guide addresses in order of preference; they carry credentials
    QList<ChannelLive> channels; // the account's live channels: only their guides are kept
    GuideLimits limits;
    GuideStore *store{nullptr};
    // Read while the import runs: bytes received so far, and a request to stop.
    std::shared_ptr<std::atomic<qint64>> received;
    std::shared_ptr<std::atomic<bool>> cancel;
};

struct GuideImportResult
{
    bool complete{false}; // every source was read to its end
    QString message;      // what went wrong, for the user; empty after success
    qint64 programmes{0};
    qint64 xmlBytes{0};   // XML read, after gzip
    int channels{0};      // account channels the stored guide now covers
};

// Downloads the XMLTV guides of an account one after another, reads them as they arrive and
// stores the programmes of the account's channels (matched by guide id, then by display name)
// as one new guide. Runs on a thread of its own with its own network access, so neither the
// download nor the storing touches the UI thread; the caller only awaits. Never throws.
QCoro::Task<GuideImportResult> importGuides(GuideImportRequest request);

// The Xtream guide address of an account: server + "/xmltv.php" with the credentials.
QString xtreamGuideAddress(const QString &serverUrl, const QString &username, const QString &password);
