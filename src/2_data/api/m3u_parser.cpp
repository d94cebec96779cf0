#include "2_data/api/m3u_parser.h"

#include "1_foundation/http_client.h"

#include <QUrl>


namespace {

bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

bool M3uParser::looksLikePlaylist(const QByteArray &body)
{
    // Playlists run to tens of megabytes, so the usual case is settled on the bytes: skip ASCII
    // blanks and byte-order marks, then look at what follows.
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    qsizetype at = 0;
    while (at < body.size()) {
        if (isAsciiBlank(body.at(at)))
            ++at;
        else if (QByteArrayView(body).sliced(at).startsWith(bom))
            at += bom.size();
        else
            break;
    }
    if (at < body.size() && (uchar(body.at(at)) & 0x80)) {
        // Another Unicode blank may lead: decode and trim the way text trimming does.
        const QString text = QString::fromUtf8(body.sliced(at));
        qsizetype start = 0;
        while (start < text.size() && (text.at(start).isSpace() || text.at(start) == QChar(0xFEFF)))
            ++start;
        if (QStringView(text).sliced(start).startsWith(QLatin1String("#EXTM3U")))
            return true;
    } else if (QByteArrayView(body).sliced(at).startsWith("#EXTM3U")) {
        return true;
    }
    return body.contains("#EXTINF:");
}

QCoro::Task<bool> M3uParser::validateM3uUrl(QString url, std::shared_ptr<RequestCancel> cancel)
{
    try {
        const QUrl address(url);
        // Ten seconds in all, whatever the server does; only the playlist's start is read.
        QCoro::Task<HttpReply> request = HttpClient::instance().get(address, RequestLimits::playlistCheck(), cancel);
        const HttpReply reply = co_await request;
        co_return reply.status == 200 && looksLikePlaylist(reply.body);
    } catch (...) {
        // Unreachable or refused: not a playlist. Nothing is logged, the address may hold secrets.
    }
    co_return false;
}
