#pragma once
#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>

class RequestCancel;

// The check that an address given at M3U login serves a playlist. The playlist's content is not
// read beyond that.
class M3uParser
{
public:
    M3uParser() = delete;

    // One GET of at most ten seconds in all; true when the reply is status 200 and its text,
    // blanks trimmed, starts with "#EXTM3U" or holds an "#EXTINF:" line within its first
    // megabyte. Never throws: errors, other statuses, other bodies and cancelling yield false.
    static QCoro::Task<bool> validateM3uUrl(QString url, std::shared_ptr<RequestCancel> cancel = {});

    // The body test of validateM3uUrl.
    static bool looksLikePlaylist(const QByteArray &body);
};
