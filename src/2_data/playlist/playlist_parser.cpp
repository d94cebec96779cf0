/*
 * Parses M3U playlist text in two layers. PlaylistParser takes byte chunks and rebuilds lines
 * across chunk boundaries. From each address line and the #EXTINF and option lines before it, it
 * builds one Entry for its sink; #EXTM3U attributes go into a Header. PlaylistSplitter cuts the
 * same stream into batches of whole entries of roughly a set size. Each batch keeps its index and
 * the header in force when it began, so batches can be parsed separately once resumeAt() has set a
 * parser to that header and start flag.
 */
#include "2_data/playlist/playlist_parser.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstring>

namespace {

bool isBlank(char c)
{
    // The six ASCII blanks; trimmed() and the attribute walk use this one definition.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char lower(char c)
{
    // ASCII only: other bytes, including UTF-8 sequences, must match exactly.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Most playlists write keys and tags in the usual case.
    if (std::memcmp(a.data(), b.data(), a.size()) == 0)
        return true;
    // For example, "TVG-ID" and "tvg-id" match here after the byte compare above failed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// What ends an attribute's key: '=', ',' or a blank. A table, as this runs for every byte of
// every key.
constexpr auto endsKey = [] {
    std::array<bool, 256> table{};
    for (const char c : {'=', ',', ' ', '\t', '\r', '\n', '\f', '\v'})
        table[quint8(c)] = true;
    return table;
}();

// Walks `key="value"` pairs up to the first comma outside quotes; returns what follows that
// comma (the display title), or an empty view when there is none.
template<typename OnAttribute>
std::string_view attributes(std::string_view text, OnAttribute onAttribute)
{
    // For example, `-1 tvg-id="a b" group-title=News,BBC One` skips the bare "-1", reports tvg-id
    // as "a b" and group-title as "News", then returns "BBC One". A comma inside quotes does not
    // end the attributes.
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        while (at < size && isBlank(text[at]))
            ++at;
        if (at >= size)
            break;
        if (text[at] == ',')
            return trimmed(text.substr(at + 1));
        const std::size_t keyStart = at;
        while (at < size && !endsKey[quint8(text[at])])
            ++at;
        const std::string_view key = text.substr(keyStart, at - keyStart);
        // The key ended at a blank or comma. The loop resumes at that character, and a comma then
        // yields the title.
        if (at >= size || text[at] != '=')
            continue; // a bare word, such as the duration
        ++at;
        std::string_view value;
        if (at < size && (text[at] == '"' || text[at] == '\'')) {
            const char quote = text[at++];
            // Single or double quotes are accepted. An unclosed quote takes the rest of the line
            // as the value.
            const std::size_t end = text.find(quote, at);
            const std::size_t stop = end == std::string_view::npos ? size : end;
            value = text.substr(at, stop - at);
            at = end == std::string_view::npos ? size : end + 1;
        } else {
            const std::size_t valueStart = at;
            // An unquoted value ends at a comma or blank, so `group-title=News,Title` stops before
            // the title.
            while (at < size && text[at] != ',' && !isBlank(text[at]))
                ++at;
            value = text.substr(valueStart, at - valueStart);
        }
        onAttribute(key, value);
    }
    return {};
}

// Joins the guide addresses with commas. For example, url-tvg "a.xml" then x-tvg-url "b.xml" gives
// "a.xml,b.xml". Blank values add nothing.
void appendGuideUrls(std::string &list, std::string_view value)
{
    value = trimmed(value);
    if (value.empty())
        return;
    if (!list.empty())
        list += ',';
    list.append(value);
}

} // namespace

void PlaylistParser::Entry::clear()
{
    // assign() keeps each string's buffer, so a long playlist allocates per field only once; only
    // fields that hold something are written, as most stay empty from one entry to the next.
    for (std::string *field : {&title, &tvgName, &tvgId, &tvgLogo, &tvgChno, &tvgType, &group, &catchup,
                               &catchupDays, &catchupSource, &userAgent, &referrer, &headers, &url, &info})
        if (!field->empty())
            field->clear();
    hasInfo = false;
}

// Sets a parser to continue a batch: it starts with the header as of the batch's start, and checks
// the first line only when the batch opens the playlist.
void PlaylistParser::resumeAt(const Header &header, bool atStart)
{
    m_header = header;
    m_first = atStart;
}

// Lines end at '\n', and whatever follows the last newline waits in m_carry for the next chunk. A
// line lying wholly inside a chunk is passed as a view without copying. A CRLF line's '\r' is
// dropped by the trim in line().
void PlaylistParser::feed(const char *data, std::size_t size)
{
    std::string_view chunk(data, size);
    while (!chunk.empty()) {
        const void *found = std::memchr(chunk.data(), '\n', chunk.size());
        if (!found) {
            m_carry.append(chunk);
            return;
        }
        const std::size_t length = std::size_t(static_cast<const char *>(found) - chunk.data());
        if (m_carry.empty()) {
            line(chunk.substr(0, length));
        } else {
            m_carry.append(chunk.substr(0, length));
            line(m_carry);
            m_carry.clear();
        }
        chunk.remove_prefix(length + 1);
    }
}

// Handles a last line with no newline. An #EXTINF still waiting for its address counts as without
// one.
void PlaylistParser::finish()
{
    if (!m_carry.empty()) {
        line(m_carry);
        m_carry.clear();
    }
    if (m_entry.hasInfo)
        ++m_withoutAddress;
    m_entry.clear();
}

void PlaylistParser::line(std::string_view text)
{
    // Only the very first line of the playlist is checked for the three leading bytes.
    if (m_first) {
        // Checked on the whole first line: a download may split the byte-order mark itself.
        m_first = false;
        if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
            text.remove_prefix(3);
    }
    text = trimmed(text);
    if (text.empty())
        return;
    // Any non-empty line not starting with '#' is an address. It completes and sends the entry
    // even when no #EXTINF came before it. Option lines therefore apply only when they come before
    // their address.
    if (text.front() != '#') {
        m_entry.url.assign(text);
        m_sink(m_entry);
        m_entry.clear();
        return;
    }
    if (startsWithNoCase(text, "#EXTINF:")) {
        m_sawInfo = true;
        // A second #EXTINF before an address leaves the first one without an address.
        if (m_entry.hasInfo)
            ++m_withoutAddress;
        m_entry.clear();
        infoLine(text.substr(8));
    } else if (startsWithNoCase(text, "#EXTM3U")) {
        m_sawHeader = true;
        readHeaderLine(text.substr(7), m_header);
    } else if (startsWithNoCase(text, "#EXTVLCOPT:")) {
        const std::string_view option = trimmed(text.substr(11));
        // The substring lengths match the prefixes (16, 14, 13). Both spellings of referrer are
        // accepted.
        if (startsWithNoCase(option, "http-user-agent="))
            m_entry.userAgent.assign(trimmed(option.substr(16)));
        else if (startsWithNoCase(option, "http-referrer="))
            m_entry.referrer.assign(trimmed(option.substr(14)));
        else if (startsWithNoCase(option, "http-referer="))
            m_entry.referrer.assign(trimmed(option.substr(13)));
    } else if (startsWithNoCase(text, "#EXTHTTP:")) {
        // Rare and short: a JSON object of header names to values.
        const std::string_view json = text.substr(9);
        // Text that is not a JSON object gives an empty object, so nothing is added.
        const QJsonObject object = QJsonDocument::fromJson(QByteArray(json.data(), qsizetype(json.size()))).object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QByteArray name = it.key().toUtf8();
            const QByteArray value = it.value().toString().toUtf8();
            // headers holds one "Name: value" per line, so a name or value with a newline would
            // break that format and is skipped.
            if (name.isEmpty() || value.isEmpty() || name.contains('\n') || value.contains('\n'))
                continue;
            if (equalsNoCase(name.toStdString(), "user-agent")) {
                m_entry.userAgent.assign(value.constData(), std::size_t(value.size()));
            } else if (equalsNoCase(name.toStdString(), "referer") || equalsNoCase(name.toStdString(), "referrer")) {
                m_entry.referrer.assign(value.constData(), std::size_t(value.size()));
            } else {
                if (!m_entry.headers.empty())
                    m_entry.headers += '\n';
                m_entry.headers.append(name.constData(), std::size_t(name.size()));
                m_entry.headers += ": ";
                m_entry.headers.append(value.constData(), std::size_t(value.size()));
            }
        }
    } else if (startsWithNoCase(text, "#EXTGRP:")) {
        // #EXTGRP fills the group only when #EXTINF gave none.
        if (m_entry.group.empty())
            m_entry.group.assign(trimmed(text.substr(8)));
    }
}

// The fields are views into `rest` and are valid only while it lives. Several keys feed one field
// (type or tvg-type; catchup or catchup-type; tvg-rec, timeshift or catchup-days), and the last
// one present in the line wins.
PlaylistParser::Info PlaylistParser::readInfo(std::string_view rest)
{
    Info info;
    info.title = attributes(rest, [&info](std::string_view key, std::string_view value) {
        // Told apart by length first: this runs for every attribute of every entry.
        std::string_view *field = nullptr;
        switch (key.size()) {
        case 4:
            if (equalsNoCase(key, "type"))
                field = &info.tvgType;
            break;
        case 6:
            if (equalsNoCase(key, "tvg-id"))
                field = &info.tvgId;
            break;
        case 7:
            if (equalsNoCase(key, "catchup"))
                field = &info.catchup;
            else if (equalsNoCase(key, "tvg-rec"))
                field = &info.catchupDays;
            break;
        case 8:
            // Every 8-character key handled starts with "tvg-", so other keys skip the four
            // compares below.
            if (!startsWithNoCase(key, "tvg-"))
                break;
            if (equalsNoCase(key, "tvg-name"))
                field = &info.tvgName;
            else if (equalsNoCase(key, "tvg-logo"))
                field = &info.tvgLogo;
            else if (equalsNoCase(key, "tvg-chno"))
                field = &info.tvgChno;
            else if (equalsNoCase(key, "tvg-type"))
                field = &info.tvgType;
            break;
        case 9:
            if (equalsNoCase(key, "timeshift"))
                field = &info.catchupDays;
            break;
        case 11:
            if (equalsNoCase(key, "group-title"))
                field = &info.group;
            break;
        case 12:
            if (equalsNoCase(key, "catchup-days"))
                field = &info.catchupDays;
            else if (equalsNoCase(key, "catchup-type"))
                field = &info.catchup;
            break;
        case 14:
            if (equalsNoCase(key, "catchup-source"))
                field = &info.catchupSource;
            break;
        default:
            break;
        }
        if (field)
            *field = value;
    });
    return info;
}

void PlaylistParser::infoLine(std::string_view rest)
{
    m_entry.hasInfo = true;
    // When deferred, only the raw attribute text is kept in info, and the parsed fields stay
    // cleared.
    if (m_deferInfo) {
        m_entry.info.assign(rest);
        return;
    }
    // Copied because the views point into the line, which may be m_carry and reused for the next
    // line.
    const Info info = readInfo(rest);
    m_entry.title.assign(info.title);
    m_entry.tvgName.assign(info.tvgName);
    m_entry.tvgId.assign(info.tvgId);
    m_entry.tvgLogo.assign(info.tvgLogo);
    m_entry.tvgChno.assign(info.tvgChno);
    m_entry.tvgType.assign(info.tvgType);
    m_entry.group.assign(info.group);
    m_entry.catchup.assign(info.catchup);
    m_entry.catchupDays.assign(info.catchupDays);
    m_entry.catchupSource.assign(info.catchupSource);
}

void PlaylistParser::readHeaderLine(std::string_view rest, Header &header)
{
    // Guide addresses accumulate across keys and #EXTM3U lines, while catchup settings are
    // overwritten by later values.
    attributes(rest, [&header](std::string_view key, std::string_view value) {
        if (equalsNoCase(key, "url-tvg") || equalsNoCase(key, "x-tvg-url"))
            appendGuideUrls(header.guideUrls, value);
        else if (equalsNoCase(key, "catchup") || equalsNoCase(key, "catchup-type"))
            header.catchup.assign(value);
        else if (equalsNoCase(key, "catchup-days"))
            header.catchupDays.assign(value);
        else if (equalsNoCase(key, "catchup-source"))
            header.catchupSource.assign(value);
    });
}

PlaylistSplitter::PlaylistSplitter(std::size_t batchBytes, BatchSink sink, std::function<std::string()> reuse)
    : m_batchBytes(batchBytes), m_sink(std::move(sink)), m_reuse(std::move(reuse)),
      m_header(std::make_shared<PlaylistParser::Header>())
{
    // Only the first batch is marked as the playlist's start.
    m_batch.header = m_header;
    m_batch.atStart = true;
}

// Unlike the parser, each line keeps its newline (hence the + 1), so a batch's text reads like the
// original stream. Once m_carry passes longestLine, the rest of that line is dropped up to its
// newline.
void PlaylistSplitter::feed(const char *data, std::size_t size)
{
    std::string_view chunk(data, size);
    while (!chunk.empty()) {
        const void *found = std::memchr(chunk.data(), '\n', chunk.size());
        if (!found) {
            // A line run on past the longest one a playlist can hold is dropped as it comes
            // rather than held until it ends.
            if (!m_skippingLine)
                m_carry.append(chunk);
            if (m_carry.size() > longestLine) {
                m_carry.clear();
                m_skippingLine = true;
            }
            return;
        }
        const std::size_t length = std::size_t(static_cast<const char *>(found) - chunk.data()) + 1;
        // The newline ends a line already being dropped, and its tail is dropped too.
        if (m_skippingLine) {
            m_skippingLine = false;
        } else if (m_carry.empty()) {
            line(chunk.substr(0, length));
        } else {
            m_carry.append(chunk.substr(0, length));
            line(m_carry);
            m_carry.clear();
        }
        chunk.remove_prefix(length);
    }
}

void PlaylistSplitter::finish()
{
    if (!m_carry.empty() && !m_skippingLine) {
        line(m_carry);
        m_carry.clear();
    }
    // A batch with no text is not sent.
    if (!m_batch.text.empty())
        cut();
}

void PlaylistSplitter::line(std::string_view text)
{
    // Dropped whole, matching what feed() does with an over-long line split across chunks.
    if (text.size() > longestLine)
        return;
    // Read as PlaylistParser::line() reads it, to know which lines leave its entry state.
    std::string_view content = text;
    if (m_first) {
        m_first = false;
        if (content.size() >= 3 && std::memcmp(content.data(), "\xEF\xBB\xBF", 3) == 0)
            content.remove_prefix(3);
    }
    content = trimmed(content);
    const bool isInfo = startsWithNoCase(content, "#EXTINF:");
    const bool isAddress = !content.empty() && content.front() != '#';
    const bool isHeader = startsWithNoCase(content, "#EXTM3U");
    // Batches are cut only at entry boundaries: before an #EXTINF or right after an address line.
    const bool canCut = isInfo || m_afterAddress;
    // Once the batch has reached m_batchBytes, it keeps growing through option lines until a
    // boundary comes. The second cut applies only when no boundary arrives before longestBatch.
    if (m_batch.text.size() >= m_batchBytes && canCut) {
        cut();
    } else if (m_batch.text.size() >= longestBatch && !canCut) {
        // No entry runs on this long: the one that does is left out (its #EXTINF counts as
        // without an address), up to the next entry, so a batch never grows past this.
        cut();
        m_discarding = true;
    }
    // Lines are dropped up to and including the next address, or up to the next #EXTINF, which is
    // kept. Header lines are always kept.
    if (m_discarding && !isHeader) {
        if (!isInfo) {
            if (isAddress) {
                m_discarding = false;
                m_afterAddress = true;
            }
            return;
        }
        m_discarding = false;
    }
    m_batch.text.append(text);
    // Blank lines stay in the text but do not change whether a cut may follow.
    if (content.empty())
        return;
    m_afterAddress = isAddress;
    // The header line stays in this batch's text, so the parser of this batch reads it itself.
    // Later batches start with the updated header.
    if (isHeader) {
        // The batches already cut keep the header they started with.
        auto header = std::make_shared<PlaylistParser::Header>(*m_header);
        PlaylistParser::readHeaderLine(content.substr(7), *header);
        m_header = std::move(header);
    }
}

void PlaylistSplitter::cut()
{
    // Indices count up from the first batch's, one per cut, so batches parsed separately can be
    // put back in order.
    const std::size_t next = m_batch.index + 1;
    m_sink(std::move(m_batch));
    m_batch = Batch();
    m_batch.index = next;
    // m_reuse supplies a recycled string for the next batch's text, which saves allocating a fresh
    // buffer each time.
    if (m_reuse)
        m_batch.text = m_reuse();
    m_batch.header = m_header;
}
