#pragma once
#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

// The check that an address given at M3U login serves a playlist. The playlist's content is not
// read beyond that.
class M3uParser
{
public:
    M3uParser() = delete;

    // One GET with a 10-second limit on each wait for the server; true when the reply is status
    // 200 and its text, blanks trimmed, starts with "#EXTM3U" or holds an "#EXTINF:" line.
    // Never throws: errors, other statuses and other bodies yield false.
    static QCoro::Task<bool> validateM3uUrl(QString url);

    // The body test of validateM3uUrl.
    static bool looksLikePlaylist(const QByteArray &body);
};
