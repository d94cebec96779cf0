/*
 * Serves XMLTV guides built from the catalogue's live channels, along with several malformed
 * guides. GuideWriter yields the document one step at a time: the header and channels, then one
 * guide's programmes per step, then the closing tag. streamGuide passes those steps to a chunked
 * response, running them through Gzip when compressing. A gzip stream that runs to its end is kept
 * in packedGuide, which all requests share under packedMutex, and later gzip requests are served
 * from it without writing the guide again. The broken routes build their bodies directly and share
 * only xmltvTime and the server's running state.
 */
#include "xmltv_routes.h"

#include "catalogue.h"
#include "panel.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace demo {

namespace {

// XMLTV times; channels alternate between UTC and a +0100 offset, as guides assembled from
// several grabbers do.
std::string xmltvTime(long long seconds, bool offset)
{
    // The offset is added to the instant, which is then printed as UTC with the matching suffix,
    // so both forms name the same moment. For example, 0 seconds gives "19700101000000 +0000" or
    // "19700101010000 +0100".
    const std::time_t t = std::time_t(seconds + (offset ? 3600 : 0));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return std::string(buf) + (offset ? " +0100" : " +0000");
}

struct Guide
{
    // This points into the catalogue's channel list, so that list must outlive the writer and stay
    // unchanged while it runs.
    const Catalogue::LiveChannel *channel; // the first channel with this guide id
};

// One entry per guide id, in catalogue order.
std::vector<Guide> guidesOf(const Catalogue &catalogue)
{
    std::vector<Guide> guides;
    // Channels without a guide id are skipped. Later channels that repeat an id are dropped,
    // because insert reports false for them.
    std::set<std::string> seen;
    for (const Catalogue::LiveChannel &channel : catalogue.liveChannels())
        if (!channel.epgChannelId.empty() && seen.insert(channel.epgChannelId).second)
            guides.push_back({&channel});
    return guides;
}

class GuideWriter
{
public:
    GuideWriter(const Catalogue &catalogue, const Options &options, std::string base)
        : m_catalogue(catalogue), m_guides(guidesOf(catalogue)), m_base(std::move(base)),
          m_descBytes(options.guideDescBytes)
    {
        // m_from is floored to a UTC midnight and then moved back days/3 whole days. With
        // guideDays 7 the window starts two midnights ago and spans 7 days. A value of 0 or less
        // is raised to 1, which starts today at midnight.
        const long long now = std::time(nullptr);
        const int days = std::max(1, options.guideDays);
        // A third of the days lie in the past, for catch-up.
        m_from = (now / 86400 - days / 3) * 86400;
        m_to = m_from + days * 86400LL;
    }

    // The next piece of the document (the header and channels, then one guide's programmes,
    // then the end); empty once it is all written.
    std::string next()
    {
        std::string out;
        if (m_step == 0) {
            out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                  "<tv generator-info-name=\"demo-panel\">\n";
            for (const Guide &guide : m_guides) {
                out += "  <channel id=\"" + xmlEscape(guide.channel->epgChannelId) + "\">\n    <display-name>"
                    + xmlEscape(guide.channel->name) + "</display-name>\n    <icon src=\"" + m_base + "/images/live/"
                    + std::to_string(guide.channel->streamId) + ".svg\"/>\n  </channel>\n";
            }
        } else if (size_t(m_step - 1) < m_guides.size()) {
            // Steps 1 to N each write one guide's programmes. Even steps use the +0100 offset, so
            // the first guide is in UTC, the second in +0100, and so on.
            const Catalogue::LiveChannel &channel = *m_guides[size_t(m_step - 1)].channel;
            const bool offset = m_step % 2 == 0;
            const std::string id = xmlEscape(channel.epgChannelId);
            for (const Catalogue::Programme &p : m_catalogue.programmes(channel, m_from, m_to)) {
                out += "  <programme start=\"" + xmltvTime(p.start, offset) + "\" stop=\"" + xmltvTime(p.stop, offset)
                    + "\" channel=\"" + id + "\">\n    <title lang=\"en\">" + xmlEscape(p.title) + "</title>\n";
                // For "Quiz (S3 E12)", se points at the space before "(S". The substring drops the
                // " (" and the final ")", which gives "S3 E12".
                const auto se = p.title.find(" (S");
                if (se != std::string::npos)
                    out += "    <sub-title lang=\"en\">" + xmlEscape(p.title.substr(se + 2, p.title.size() - se - 3))
                        + "</sub-title>\n";
                std::string desc = p.description;
                // The description is repeated, space separated, until it reaches at least
                // m_descBytes. A 40-byte text with a limit of 100 grows to 81 and then 122 bytes.
                while (desc.size() < size_t(m_descBytes))
                    desc += " " + p.description;
                out += "    <desc lang=\"en\">" + xmlEscape(desc) + "</desc>\n    <category lang=\"en\">"
                    + (p.title.find("News") != std::string::npos ? "News" : "Entertainment") + "</category>\n";
                if (se != std::string::npos) {
                    // "(S3 E12)": xmltv_ns counts from zero.
                    int s = 0, e = 0;
                    out += "    <icon src=\"" + m_base + "/images/live/" + std::to_string(channel.streamId) + ".svg\"/>\n";
                    // Both numbers must parse. "(S3 E12)" yields "2.11.", while a title that fails
                    // the pattern gets only the icon.
                    if (std::sscanf(p.title.c_str() + se, " (S%d E%d)", &s, &e) == 2)
                        out += "    <episode-num system=\"xmltv_ns\">" + std::to_string(s - 1) + "." + std::to_string(e - 1)
                            + ".</episode-num>\n";
                }
                out += "  </programme>\n";
            }
        } else if (size_t(m_step - 1) == m_guides.size()) {
            // The closing tag is step N+1. Any later call returns empty without advancing m_step.
            out = "</tv>\n";
        } else {
            return {};
        }
        ++m_step;
        return out;
    }

    std::string whole()
    {
        std::string out;
        // Pieces are collected until next() returns an empty one, so the whole document sits in
        // memory. In this file only the cut guide uses this.
        for (std::string piece = next(); !piece.empty(); piece = next())
            out += piece;
        return out;
    }

private:
    const Catalogue &m_catalogue;
    std::vector<Guide> m_guides;
    std::string m_base;
    int m_descBytes{0};
    long long m_from{0};
    long long m_to{0};
    int m_step{0};
};

// A gzip stream over pieces of text.
class Gzip
{
public:
    // Level 1 favours speed. Adding 16 to the window bits makes zlib write a gzip header and
    // trailer instead of a zlib one.
    Gzip() { deflateInit2(&m_z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY); }
    ~Gzip() { deflateEnd(&m_z); }
    Gzip(const Gzip &) = delete;
    Gzip &operator=(const Gzip &) = delete;

    // Input is drained through as many 64 KiB buffers as needed. The loop continues while a buffer
    // comes back full, and on the last call until deflate reports the stream end. With Z_NO_FLUSH
    // a non-final call may return nothing, because zlib holds data back.
    std::string pack(const std::string &text, bool last)
    {
        std::string out;
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
        m_z.avail_in = uInt(text.size());
        char buffer[1 << 16];
        int status = Z_OK;
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            status = deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - m_z.avail_out);
        } while (m_z.avail_out == 0 || (last && status != Z_STREAM_END));
        return out;
    }

private:
    z_stream m_z{};
};

std::string gzipOf(const std::string &text)
{
    Gzip gzip;
    return gzip.pack(text, true);
}

std::string baseOf(const httplib::Request &request)
{
    return "http://" + request.get_header_value("Host");
}

// The gzip file once written in full, so that later downloads (a benchmark's measured one)
// are not held up by writing it again.
std::mutex packedMutex;
std::shared_ptr<const std::string> packedGuide;

// Streams the guide piece by piece, so a guide of hundreds of megabytes never sits in memory
// as XML.
void streamGuide(httplib::Server &server, httplib::Response &res, const Catalogue &catalogue,
                 const Options &options, const std::string &base, bool gzip)
{
    // Only gzip requests use the cache; the plain XML route always writes the guide afresh.
    if (gzip) {
        std::lock_guard lock(packedMutex);
        // The shared_ptr is copied into the provider, so the bytes stay alive even if packedGuide
        // is replaced during the download.
        if (const std::shared_ptr<const std::string> packed = packedGuide) {
            res.set_content_provider(packed->size(), "application/gzip",
                                     [packed](size_t offset, size_t length, httplib::DataSink &sink) {
                // At most 1 MiB is sent per call, starting at the offset the server asks for.
                return sink.write(packed->data() + offset, std::min<size_t>(length, 1 << 20));
            });
            return;
        }
    }
    // The writer, packer and collected output are held by shared_ptr inside the provider, so their
    // state persists across the provider's repeated calls for this response.
    auto writer = std::make_shared<GuideWriter>(catalogue, options, base);
    auto packer = gzip ? std::make_shared<Gzip>() : nullptr;
    auto written = gzip ? std::make_shared<std::string>() : nullptr;
    res.set_chunked_content_provider(gzip ? "application/gzip" : "application/xml",
                                     [&server, writer, packer, written](size_t, httplib::DataSink &sink) {
        // Returning false ends the response early, so stopping the server cuts an unfinished
        // download.
        if (!server.is_running())
            return false;
        std::string piece = writer->next();
        // last is taken before compression, because the packed form of a non-final step can be
        // empty as well.
        const bool last = piece.empty();
        if (packer) {
            piece = packer->pack(piece, last);
            written->append(piece);
        }
        // An empty piece is not written. A failed write aborts the response before the last step,
        // so packedGuide is left as it was.
        if (!piece.empty() && !sink.write(piece.data(), piece.size()))
            return false;
        if (last) {
            if (written) {
                std::lock_guard lock(packedMutex);
                // Each gzip download that reaches the end replaces the cached copy, so later gzip
                // requests get the newest one.
                packedGuide = written;
            }
            sink.done();
        }
        return true;
    });
}

} // namespace

void registerXmltvRoutes(Panel &panel, const Catalogue &catalogue, const Options &options)
{
    httplib::Server &server = panel.server();
    server.Get(R"(/+xmltv\.php)", [&panel, &server, &catalogue, &options](const httplib::Request &req,
                                                                        httplib::Response &res) {
        // An unknown user or a wrong password yields a bare 401. The path pattern also accepts
        // extra leading slashes, as in "//xmltv.php".
        const Account *account = panel.findAccount(req.get_param_value("username"));
        if (!account || account->password != req.get_param_value("password")) {
            res.status = 401;
            return;
        }
        streamGuide(server, res, catalogue, options, baseOf(req), false);
    });
    server.Get("/guide.xml.gz", [&server, &catalogue, &options](const httplib::Request &req, httplib::Response &res) {
        streamGuide(server, res, catalogue, options, baseOf(req), true);
    });
    server.Get("/guide-cut.xml.gz", [&catalogue, &options](const httplib::Request &req, httplib::Response &res) {
        // The whole guide is built and compressed in memory, then only the first half of the bytes
        // is sent, so the stream stops mid-data without its trailer.
        const std::string whole = gzipOf(GuideWriter(catalogue, options, baseOf(req)).whole());
        res.set_content(whole.substr(0, whole.size() / 2), "application/gzip");
    });
    server.Get("/guide-garbage.xml.gz", [](const httplib::Request &, httplib::Response &res) {
        // A deflate block of the reserved type first: no gzip reader can take it for data.
        std::string noise("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xff", 11);
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919 + 13) % 251);
        res.set_content(noise, "application/gzip");
    });
    server.Get("/guide-endless.xml", [&server, &catalogue](const httplib::Request &, httplib::Response &res) {
        const std::string id = catalogue.liveChannels().empty() ? "none" : catalogue.liveChannels().front().epgChannelId;
        res.set_chunked_content_provider("application/xml", [&server, id](size_t offset, httplib::DataSink &sink) {
            // start is static, so every request and every call continues one shared, advancing
            // clock. Each call appends 200 one-minute programmes, only a response's first call
            // writes the header, and the document never closes.
            static long long start = 1700000000;
            std::string out = offset == 0 ? "<?xml version=\"1.0\"?>\n<tv>\n" : "";
            for (int i = 0; i < 200; ++i, start += 60)
                out += "<programme start=\"" + xmltvTime(start, false) + "\" stop=\"" + xmltvTime(start + 60, false)
                    + "\" channel=\"" + xmlEscape(id) + "\"><title>Endless</title></programme>\n";
            // The stream ends only when the server stops or a write fails.
            return server.is_running() && sink.write(out.data(), out.size());
        });
    });
    server.Get("/guide-stall.xml", [&server](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("application/xml", [&server](size_t offset, httplib::DataSink &sink) {
            // The first call writes just the opening tags, and the next call comes with a non-zero
            // offset.
            if (offset == 0) {
                static const std::string head = "<?xml version=\"1.0\"?>\n<tv>\n";
                return sink.write(head.data(), head.size());
            }
            // The second call blocks for up to two minutes, polling every 50 ms so that shutdown
            // is not held up. It then returns false, ending the response without a closing tag.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (server.is_running() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return false;
        });
    });
    server.Get("/guide-strangers.xml.gz", [](const httplib::Request &, httplib::Response &res) {
        std::string text = "<?xml version=\"1.0\"?>\n<tv>\n";
        // Each request builds 100,000 channels and 100,000 programmes in memory before compressing
        // them, with the same fixed times for every programme.
        for (int i = 0; i < 100000; ++i)
            text += "<channel id=\"stranger" + std::to_string(i) + ".xx\"><display-name>Stranger " + std::to_string(i)
                + "</display-name></channel>\n";
        for (int i = 0; i < 100000; ++i)
            text += "<programme start=\"20240101000000 +0000\" stop=\"20240101010000 +0000\" channel=\"stranger"
                + std::to_string(i) + ".xx\"><title>Elsewhere</title></programme>\n";
        text += "</tv>\n";
        res.set_content(gzipOf(text), "application/gzip");
    });
    server.Get("/guide-bad-nesting.xml", [&catalogue](const httplib::Request &, httplib::Response &res) {
        // The first live channel's guide id is used so the valid first programme names a catalogue
        // channel. The second programme closes programme before title.
        const std::string id = catalogue.liveChannels().empty() ? "none" : catalogue.liveChannels().front().epgChannelId;
        res.set_content("<?xml version=\"1.0\"?>\n<tv>\n<programme start=\"20240101000000 +0000\" stop=\"20240101010000 "
                        "+0000\" channel=\"" + xmlEscape(id) + "\"><title>Fine</title></programme>\n"
                        "<programme start=\"20240101010000 +0000\" stop=\"20240101020000 +0000\" channel=\"" + xmlEscape(id)
                            + "\"><title>Broken</programme></title>\n</tv>\n",
                        "application/xml");
    });
}

} // namespace demo
