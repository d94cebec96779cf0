#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A plain M3U playlist read as a stream of bytes, in chunks of any size: entries come out as
// soon as their address line has arrived, so a 40 MB playlist never has to sit in memory whole.
// Works on bytes (no QString per line): text is checked for UTF-8 where it is stored.
//
// Lines may end in LF or CRLF; a byte-order mark at the start is skipped. `#EXTINF` attributes
// come in any order, quoted ("a, b" keeps its comma) or bare. `#EXTVLCOPT:http-user-agent=`,
// `http-referrer=` and `#EXTHTTP:{json}` give the entry's request headers; `#EXTGRP:` names a
// group when `group-title` does not. The `#EXTM3U` line's `catchup*` attributes are defaults for
// every entry, and its `url-tvg`/`x-tvg-url` name the guides.
class PlaylistParser
{
public:
    struct Entry
    {
        std::string title; // after the #EXTINF line's first comma outside quotes
        std::string tvgName;
        std::string tvgId;
        std::string tvgLogo;
        std::string tvgChno;
        std::string tvgType;
        std::string group;
        std::string catchup;
        std::string catchupDays;
        std::string catchupSource;
        std::string userAgent;
        std::string referrer;
        std::string headers; // further request headers, one "Name: value" per line
        std::string url;
        // Only when info is deferred: the #EXTINF line after "#EXTINF:", for readInfo(); the
        // fields above that come from it stay empty then, and `group` holds #EXTGRP's.
        std::string info;
        bool hasInfo{false}; // an #EXTINF line came before the address
        void clear();
    };

    struct Header
    {
        std::string guideUrls; // url-tvg and x-tvg-url, comma-separated, as written
        std::string catchup;
        std::string catchupDays;
        std::string catchupSource;
    };

    // An #EXTINF line's attributes and title, as views into the text after "#EXTINF:".
    struct Info
    {
        std::string_view title, tvgName, tvgId, tvgLogo, tvgChno, tvgType, group, catchup, catchupDays, catchupSource;
    };
    static Info readInfo(std::string_view rest);

    using EntrySink = std::function<void(const Entry &)>;

    // `deferInfo` leaves #EXTINF lines whole in Entry::info, so that a pipeline can take them apart
    // on another thread than the one that splits the lines.
    explicit PlaylistParser(EntrySink sink, bool deferInfo = false) : m_sink(std::move(sink)), m_deferInfo(deferInfo) {}

    // For a batch cut by PlaylistSplitter: the header as it stood where the batch starts; only
    // the first batch can start with a byte-order mark.
    void resumeAt(const Header &header, bool atStart);

    void feed(const char *data, std::size_t size);
    // The last line may lack its line end.
    void finish();

    // The attributes of an #EXTM3U line (the text after "#EXTM3U") added to `header`.
    static void readHeaderLine(std::string_view rest, Header &header);

    const Header &header() const { return m_header; }
    // #EXTINF lines that no address followed: left out, but counted so the user can be told.
    int entriesWithoutAddress() const { return m_withoutAddress; }
    bool sawHeaderLine() const { return m_sawHeader; }
    bool sawInfoLine() const { return m_sawInfo; }

private:
    void line(std::string_view text);
    void infoLine(std::string_view rest);

    EntrySink m_sink;
    Header m_header;
    Entry m_entry;
    std::string m_carry; // an unfinished line from the previous chunk
    bool m_deferInfo{false};
    bool m_first{true};
    bool m_sawHeader{false};
    bool m_sawInfo{false};
    int m_withoutAddress{0};
};

// Cuts a playlist into batches of whole entries, so that several threads can parse it at once:
// a batch ends only where a parser's entry starts afresh (before an #EXTINF line, or after an
// address line), and carries the header as it stood there. Each batch parsed with
// PlaylistParser::resumeAt() gives the entries, and the counts, that one parser gives for the
// whole text.
class PlaylistSplitter
{
public:
    struct Batch
    {
        std::string text;
        std::shared_ptr<const PlaylistParser::Header> header;
        std::size_t index{0}; // its place among the batches, from 0
        bool atStart{false};
    };
    using BatchSink = std::function<void(Batch &&)>;

    // Batches are cut once they hold `batchBytes`; a run of lines with no place to cut makes a
    // longer one, up to `longestBatch`. `reuse`, when set, gives an emptied buffer for the next
    // batch.
    PlaylistSplitter(std::size_t batchBytes, BatchSink sink, std::function<std::string()> reuse = {});

    void feed(const char *data, std::size_t size);
    void finish();

    // The header after every #EXTM3U line so far.
    const PlaylistParser::Header &header() const { return *m_header; }

    // What no playlist holds, left out so that a hostile one cannot fill the memory: a line
    // longer than `longestLine`, and an entry whose lines run on past `longestBatch` (with its
    // address; its #EXTINF line then counts as one without an address).
    static constexpr std::size_t longestLine = std::size_t(1) << 20;
    static constexpr std::size_t longestBatch = std::size_t(16) << 20;

private:
    void line(std::string_view text); // with its line end, if it has one
    void cut();

    std::size_t m_batchBytes;
    BatchSink m_sink;
    std::function<std::string()> m_reuse;
    std::shared_ptr<const PlaylistParser::Header> m_header;
    Batch m_batch;
    std::string m_carry;
    bool m_first{true};
    bool m_afterAddress{false};
    bool m_skippingLine{false};
    bool m_discarding{false};
};
