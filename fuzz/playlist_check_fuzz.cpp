// The playlist check's body test against its plain statement: the text, leading blanks and
// byte-order marks trimmed, starts with "#EXTM3U", or the body holds "#EXTINF:". The check
// itself works on the bytes first, since playlists run to tens of megabytes.
#include "fuzz_common.h"

#include "2_data/api/m3u_parser.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = bytes(data, size);
    const QString text = QString::fromUtf8(body);
    qsizetype start = 0;
    while (start < text.size() && (text.at(start).isSpace() || text.at(start) == QChar(0xFEFF)))
        ++start;
    const bool expected = QStringView(text).sliced(start).startsWith(QLatin1String("#EXTM3U"))
        || body.contains("#EXTINF:");
    check(M3uParser::looksLikePlaylist(body) == expected, "playlist check", expected ? "missed" : "false positive");
    return 0;
}
