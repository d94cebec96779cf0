#include "2_data/models/xmltv_reader.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <zlib.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Gzip is unpacked on a thread of its own, a few pieces ahead of the XML parser, which reads on
// the caller's thread (the callbacks belong there).
struct XmltvReader::Inflater
{
    z_stream stream{};
    bool ended{false}; // the last gzip member ended (more may follow); the thread's until done

    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<QByteArray> input; // packed pieces not yet unpacked
    qsizetype inputBytes{0};
    std::deque<QByteArray> output; // unpacked XML not yet parsed
    std::vector<QByteArray> spare; // parsed pieces given back, so their room is used again
    bool inputEnded{false};        // no more pieces come
    bool stopping{false};          // the reader goes away
    bool done{false};              // the thread ended: every piece unpacked, or broken
    bool broken{false};            // not valid gzip

    Inflater()
    {
        inflateInit2(&stream, 16 + MAX_WBITS);
        thread = std::thread([this] { run(); });
    }
    ~Inflater()
    {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
        inflateEnd(&stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    void run()
    {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [this] { return stopping || inputEnded || !input.empty(); });
                if (stopping || input.empty())
                    break;
                piece = std::move(input.front());
                input.pop_front();
                inputBytes -= piece.size();
            }
            changed.notify_all();
            if (!unpack(piece)) {
                std::lock_guard guard(lock);
                broken = true;
                break;
            }
        }
        {
            std::lock_guard guard(lock);
            done = true;
        }
        changed.notify_all();
    }

    // False when the data are not gzip, or the reader goes away.
    bool unpack(const QByteArray &piece)
    {
        z_stream &z = stream;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
        z.avail_in = uInt(piece.size());
        while (z.avail_in > 0) {
            if (ended) {
                // Another gzip member follows (files joined with cat are valid gzip).
                inflateReset(&z);
                ended = false;
            }
            QByteArray out;
            {
                std::lock_guard guard(lock);
                if (!spare.empty()) {
                    out = std::move(spare.back());
                    spare.pop_back();
                }
            }
            out.resize(outputPieceBytes);
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return false;
            const qsizetype produced = qsizetype(out.size() - z.avail_out);
            if (produced > 0) {
                out.truncate(produced);
                std::unique_lock guard(lock);
                // Bounded: a bomb unpacks no faster than the parser reads (and stops it).
                changed.wait(guard, [this] { return stopping || output.size() < outputPiecesAhead; });
                if (stopping)
                    return false;
                output.push_back(std::move(out));
                guard.unlock();
                changed.notify_all();
            }
            if (status == Z_STREAM_END)
                ended = true;
            else if (status == Z_BUF_ERROR && produced == 0)
                break;
        }
        return true;
    }

    static constexpr qsizetype outputPieceBytes = 256 << 10;
    static constexpr size_t outputPiecesAhead = 8;
    static constexpr qsizetype inputBytesAhead = 8 << 20;
};

// libxml2's SAX2 push parser, fed the pieces as they arrive: it calls back per element and text
// run, so nothing but the programme being read is held.
struct XmltvReader::Sax
{
    xmlParserCtxtPtr parser{nullptr};

    explicit Sax(XmltvReader *reader)
    {
        static const bool ready = (xmlInitParser(), true); // once per process, before any thread parses
        Q_UNUSED(ready);
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = &Sax::startElement;
        handler.endElementNs = &Sax::endElement;
        handler.characters = &Sax::characters;
        handler.cdataBlock = &Sax::characters;
        handler.serror = &Sax::error;
        // No entity or DTD callbacks: declared entities are never recorded, so none expands (no
        // entity bombs, no external files); the five predefined ones and character references
        // are still read.
        parser = xmlCreatePushParserCtxt(&handler, reader, nullptr, 0, nullptr);
        // Guides are outside input: nothing is fetched (no network, no DTD, no external
        // entities). XML_PARSE_HUGE stays off, so libxml2 keeps its limits on the depth and on the
        // size of one name or text node; the whole file is bounded by the reader's own limit.
        if (parser)
            xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOWARNING);
    }
    ~Sax()
    {
        // A document with declarations gets a stand-in document the parser does not free itself
        // (libxml2 files the declarations there even without callbacks for them).
        if (parser && parser->myDoc)
            xmlFreeDoc(parser->myDoc);
        xmlFreeParserCtxt(parser);
    }
    Sax(const Sax &) = delete;
    Sax &operator=(const Sax &) = delete;

    static void startElement(void *context, const xmlChar *name, const xmlChar *, const xmlChar *, int,
                             const xmlChar **, int attributeCount, int, const xmlChar **attributes);
    static void endElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *);
    static void characters(void *context, const xmlChar *text, int length);
    static void error(void *context, xmlErrorPtr error);
};

XmltvReader::XmltvReader(qint64 maxXmlBytes) : m_sax(std::make_unique<Sax>(this)), m_maxXmlBytes(maxXmlBytes)
{
    if (!m_sax->parser)
        fail(QStringLiteral("The guide cannot be read (out of memory)"));
}

XmltvReader::~XmltvReader() = default;

void XmltvReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
}

bool XmltvReader::feed(const char *data, qsizetype size)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_sniffed) {
        // Two bytes tell gzip from XML, and a piece may be a single byte.
        m_head.append(data, size);
        if (m_head.size() < 2)
            return true;
        m_sniffed = true;
        if (uchar(m_head[0]) == 0x1f && uchar(m_head[1]) == 0x8b)
            m_inflater = std::make_unique<Inflater>();
        const QByteArray head = std::exchange(m_head, {});
        return feed(head.constData(), head.size());
    }
    if (!m_inflater)
        return feedXml(data, size);

    Inflater &inflater = *m_inflater;
    {
        std::unique_lock guard(inflater.lock);
        // A piece waits for room ahead of the unpacking; what is unpacked meanwhile is read.
        while (inflater.inputBytes >= Inflater::inputBytesAhead && !inflater.done) {
            inflater.changed.wait(guard, [&inflater] {
                return !inflater.output.empty() || inflater.inputBytes < Inflater::inputBytesAhead || inflater.done;
            });
            guard.unlock();
            readUnpacked();
            guard.lock();
            if (!m_error.isEmpty())
                return false;
        }
        inflater.input.emplace_back(data, size);
        inflater.inputBytes += size;
    }
    inflater.changed.notify_all();
    readUnpacked();
    return m_error.isEmpty();
}

bool XmltvReader::readUnpacked()
{
    Inflater &inflater = *m_inflater;
    std::deque<QByteArray> pieces;
    bool broken = false;
    {
        std::lock_guard guard(inflater.lock);
        pieces.swap(inflater.output);
        broken = inflater.broken;
    }
    inflater.changed.notify_all();
    for (const QByteArray &piece : pieces)
        if (m_error.isEmpty())
            feedXml(piece.constData(), piece.size());
    // The thread gives out what it unpacked before it finds the data broken.
    if (broken && pieces.empty())
        fail(QStringLiteral("The guide is not valid gzip data"));
    if (pieces.empty())
        return false;
    {
        std::lock_guard guard(inflater.lock);
        for (QByteArray &piece : pieces)
            if (inflater.spare.size() < Inflater::outputPiecesAhead)
                inflater.spare.push_back(std::move(piece));
    }
    return true;
}

namespace {

// Bytes a UTF-8 sequence starting with `lead` takes, or 0 when `lead` cannot start one.
int sequenceLength(uchar lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool validContinuation(uchar lead, int index, uchar byte)
{
    if ((byte & 0xC0) != 0x80)
        return false;
    if (index != 1)
        return true;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (lead == 0xE0)
        return byte >= 0xA0;
    if (lead == 0xED)
        return byte <= 0x9F;
    if (lead == 0xF0)
        return byte >= 0x90;
    if (lead == 0xF4)
        return byte <= 0x8F;
    return true;
}

} // namespace

void XmltvReader::sanitise(const char *data, qsizetype size)
{
    // Guides stitched together from several grabbers mix Latin-1 bytes into UTF-8 text. The XML
    // reader stops at the first such byte; each is shown as U+FFFD instead, never dropped.
    QByteArray input;
    if (!m_carry.isEmpty()) {
        input = m_carry + QByteArray(data, size);
        m_carry.clear();
        data = input.constData();
        size = input.size();
    }
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    QByteArray &fixed = m_fixed;
    fixed.resize(0); // keeps its room for the next piece
    bool repaired = false;
    qsizetype clean = 0; // bytes[clean..i) are valid and not yet copied
    qsizetype i = 0;
    const auto flushClean = [&](qsizetype end) {
        if (end > clean)
            fixed.append(data + clean, end - clean);
    };
    while (i < size) {
        // Guides are mostly ASCII: eight bytes at a time until one has its high bit set.
        while (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, bytes + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = sequenceLength(bytes[i]);
        int good = length > 0 ? 1 : 0;
        while (good > 0 && good < length && i + good < size && validContinuation(bytes[i], good, bytes[i + good]))
            ++good;
        if (length > 0 && good == length) {
            i += length;
            continue;
        }
        if (length > 0 && i + good == size) {
            // Cut by the end of the piece: finished by the next one.
            m_carry = QByteArray(data + i, size - i);
            size = i;
            break;
        }
        repaired = true;
        flushClean(i);
        fixed.append("\xEF\xBF\xBD", 3);
        i += std::max(good, 1);
        clean = i;
    }
    if (!repaired) {
        parse(data, size);
        return;
    }
    flushClean(size);
    parse(fixed.constData(), fixed.size());
}

bool XmltvReader::feedXml(const char *data, qsizetype size)
{
    m_xmlBytes += size;
    if (m_xmlBytes > m_maxXmlBytes) {
        fail(QStringLiteral("The guide is larger than %1 MB").arg(m_maxXmlBytes >> 20));
        return false;
    }
    if (!m_encodingKnown) {
        // The declaration decides: only UTF-8 (the default) is repaired; a document that names
        // another encoding is decoded by the XML reader as it says.
        m_prolog.append(data, std::min<qsizetype>(size, 512 - m_prolog.size()));
        const qsizetype end = m_prolog.indexOf("?>");
        const bool declaration = QByteArrayLiteral("<?xml").startsWith(m_prolog.left(5));
        if (end >= 0 || m_prolog.size() >= 512 || !declaration) {
            m_encodingKnown = true;
            // Only a declaration names an encoding: the same words in a document without one are
            // its text (and would depend on how much of it had arrived).
            const QByteArray named = declaration ? m_prolog.left(end >= 0 ? end : m_prolog.size()).toLower() : QByteArray();
            const qsizetype at = named.indexOf("encoding");
            m_repairUtf8 = !m_prolog.startsWith("\xFE\xFF") && !m_prolog.startsWith("\xFF\xFE")
                && (at < 0 || named.indexOf("utf-8", at) >= 0 || named.indexOf("utf8", at) >= 0);
        }
    }
    if (m_repairUtf8)
        sanitise(data, size);
    else
        parse(data, size);
    return m_error.isEmpty();
}

void XmltvReader::parse(const char *data, qsizetype size, bool last)
{
    // The parser takes an int per call; pieces are far smaller, but a caller may hand over more.
    while (m_error.isEmpty() && (size > 0 || last)) {
        const int chunk = int(std::min<qsizetype>(size, 1 << 30));
        xmlParseChunk(m_sax->parser, data, chunk, last && chunk == size ? 1 : 0);
        data += chunk;
        size -= chunk;
        if (last && size == 0)
            break;
    }
}

bool XmltvReader::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (!m_sniffed && !m_head.isEmpty()) {
        m_sniffed = true;
        feedXml(m_head.constData(), m_head.size());
    }
    if (!m_carry.isEmpty()) {
        m_carry.clear();
        parse("\xEF\xBF\xBD", 3);
    }
    if (!m_error.isEmpty())
        return false;
    if (m_inflater) {
        Inflater &inflater = *m_inflater;
        {
            std::lock_guard guard(inflater.lock);
            inflater.inputEnded = true;
        }
        inflater.changed.notify_all();
        // Read what is unpacked until the thread has unpacked everything.
        for (;;) {
            bool done = false;
            {
                std::unique_lock guard(inflater.lock);
                inflater.changed.wait(guard, [&inflater] { return !inflater.output.empty() || inflater.done; });
                done = inflater.done && inflater.output.empty();
            }
            if (done)
                break;
            readUnpacked();
            if (!m_error.isEmpty())
                return false;
        }
        readUnpacked();
        if (!m_error.isEmpty())
            return false;
    }
    if (m_inflater && !m_inflater->ended) {
        fail(QStringLiteral("The guide file ends early (incomplete gzip data)"));
        return false;
    }
    if (m_xmlBytes == 0) {
        fail(QStringLiteral("The guide is empty"));
        return false;
    }
    // The parser reads what it held back; a document cut inside is told as such below.
    m_finishing = true;
    parse(nullptr, 0, true);
    if (!m_rootClosed) {
        fail(QStringLiteral("The guide file ends early"));
        return false;
    }
    return m_error.isEmpty();
}

namespace {

// The time forms are ASCII: one reading serves the parser's UTF-8 bytes and QString callers.
char16_t unit(QChar c) { return c.unicode(); }
char16_t unit(char c) { return char16_t(uchar(c)); }

template <typename View>
int digits(View text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = unit(text[at + i]);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

template <typename View>
bool isText(View text, const char *ascii)
{
    const auto length = qsizetype(std::strlen(ascii));
    if (text.size() != length)
        return false;
    for (qsizetype i = 0; i < length; ++i)
        if (unit(text[i]) != char16_t(ascii[i]))
            return false;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

template <typename View>
std::optional<qint64> parseTimeIn(View text)
{
    text = text.trimmed();
    if (text.size() < 12)
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 4, 2), day = digits(text, 6, 2);
    const int hour = digits(text, 8, 2), minute = digits(text, 10, 2);
    qsizetype at = 12;
    int second = 0;
    if (text.size() >= 14 && digits(text, 12, 1) >= 0) {
        second = digits(text, 12, 2);
        at = 14;
    }
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
    const View rest = text.sliced(at).trimmed();
    if (rest.size() >= 5 && (unit(rest[0]) == u'+' || unit(rest[0]) == u'-')) {
        const int offsetHours = digits(rest, 1, 2), offsetMinutes = digits(rest, 3, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || offsetHours > 14 || offsetMinutes > 59)
            return std::nullopt;
        const int offset = offsetHours * 3600 + offsetMinutes * 60;
        seconds += unit(rest[0]) == u'+' ? -offset : offset;
    } else if (!rest.isEmpty() && !isText(rest, "Z") && !isText(rest, "UTC") && !isText(rest, "GMT")) {
        return std::nullopt;
    }
    return seconds;
}

} // namespace

std::optional<qint64> XmltvReader::parseTime(QStringView text)
{
    return parseTimeIn(text);
}

QString XmltvReader::episodeFromXmltvNs(QStringView text)
{
    // "season.episode.part", each "n" or "n/total", counted from zero; parts may be empty.
    const auto part = [](QStringView piece) -> int {
        piece = piece.trimmed();
        if (const qsizetype slash = piece.indexOf(u'/'); slash >= 0)
            piece = piece.left(slash).trimmed();
        bool ok = false;
        const int value = piece.toInt(&ok);
        return ok && value >= 0 ? value + 1 : 0;
    };
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return {};
    const qsizetype dot2 = text.indexOf(u'.', dot + 1);
    const int season = part(text.left(dot));
    const int episode = part(text.mid(dot + 1, dot2 < 0 ? -1 : dot2 - dot - 1));
    QStringList pieces;
    if (season > 0)
        pieces << QStringLiteral("S%1").arg(season);
    if (episode > 0)
        pieces << QStringLiteral("E%1").arg(episode);
    return pieces.join(u' ');
}


namespace {

bool named(const xmlChar *name, const char *expected)
{
    return std::strcmp(reinterpret_cast<const char *>(name), expected) == 0;
}

// An attribute's value as the parser decoded it (entities replaced), or null when absent.
std::optional<QByteArrayView> attribute(const xmlChar **attributes, int count, const char *name)
{
    for (int i = 0; i < count; ++i) {
        const xmlChar **entry = attributes + 5 * i; // local name, prefix, URI, value, value end
        if (named(entry[0], name))
            return QByteArrayView(reinterpret_cast<const char *>(entry[3]), entry[4] - entry[3]);
    }
    return std::nullopt;
}

// `utf8` without the white space at its ends. The ASCII spaces go before decoding; only a text
// that still starts or ends outside ASCII is trimmed again for the other Unicode spaces.
QString trimmedText(QByteArrayView utf8)
{
    utf8 = utf8.trimmed();
    if (utf8.isEmpty())
        return {};
    QString text = QString::fromUtf8(utf8);
    if (uchar(utf8.front()) >= 0x80 || uchar(utf8.back()) >= 0x80)
        return std::move(text).trimmed();
    return text;
}

QString text(std::optional<QByteArrayView> value)
{
    return value ? trimmedText(*value) : QString();
}

// Only so much of one text is kept: a title or description longer than this is not one.
constexpr qsizetype maxFieldBytes = 1 << 20;

} // namespace

void XmltvReader::Sax::startElement(void *context, const xmlChar *name, const xmlChar *, const xmlChar *, int,
                                    const xmlChar **, int attributeCount, int, const xmlChar **attributes)
{
    auto *r = static_cast<XmltvReader *>(context);
    ++r->m_depth;
    if (r->m_skipUntil >= 0 || !r->m_error.isEmpty())
        return;
    const int depth = r->m_depth;
    if (depth == 1) {
        if (r->m_rootClosed || !named(name, "tv")) {
            r->fail(QStringLiteral("The guide is not XMLTV (it starts with <%1>)")
                        .arg(QString::fromUtf8(reinterpret_cast<const char *>(name)).left(40)));
            xmlStopParser(r->m_sax->parser);
        }
    } else if (depth == 2 && named(name, "programme")) {
        const QByteArrayView channel = attribute(attributes, attributeCount, "channel").value_or(QByteArrayView());
        const auto start = parseTimeIn(attribute(attributes, attributeCount, "start").value_or(QByteArrayView()));
        // Without "stop" a programme runs until the channel's next one.
        const auto stopText = attribute(attributes, attributeCount, "stop");
        const bool open = !stopText;
        const auto stop = open ? std::optional<qint64>(0) : parseTimeIn(*stopText);
        if (!start || !stop || (!open && *stop <= *start) || !r->wantsChannel) {
            r->m_skipUntil = depth;
            return;
        }
        if (!r->m_lastKnown || r->m_lastChannel != channel) {
            r->m_lastChannel = channel.toByteArray();
            r->m_channelId = QString::fromUtf8(channel).trimmed();
            r->m_lastWanted = r->wantsChannel(r->m_channelId);
            r->m_lastKnown = true;
        }
        if (!r->m_lastWanted) {
            r->m_skipUntil = depth;
            return;
        }
        r->m_inProgramme = true;
        r->m_programme = GuideProgramme{};
        r->m_programme.start = *start;
        r->m_programme.stop = *stop;
        r->m_episodeNs.clear();
    } else if (depth == 2 && named(name, "channel")) {
        r->m_inChannel = true;
        r->m_channelId = text(attribute(attributes, attributeCount, "id"));
        r->m_names.clear();
    } else if (depth == 3 && r->m_inChannel && named(name, "display-name")) {
        r->m_field = Field::displayName;
    } else if (depth == 3 && r->m_inProgramme) {
        if (named(name, "title"))
            r->m_field = Field::title;
        else if (named(name, "sub-title"))
            r->m_field = Field::subTitle;
        else if (named(name, "desc"))
            r->m_field = Field::desc;
        else if (named(name, "category"))
            r->m_field = Field::category;
        else if (named(name, "episode-num")) {
            const QByteArrayView system = attribute(attributes, attributeCount, "system").value_or(QByteArrayView());
            r->m_field = system == QByteArrayView("onscreen") ? Field::episodeOnScreen
                : system == QByteArrayView("xmltv_ns")        ? Field::episodeXmltvNs
                                                              : Field::none;
        } else if (named(name, "icon") && r->m_programme.icon.isEmpty())
            r->m_programme.icon = text(attribute(attributes, attributeCount, "src"));
    } else if (depth == 2) {
        // Something else at the top level: not ours to read.
        r->m_skipUntil = depth;
    }
    r->m_text.resize(0); // keeps its room: one allocation for the whole file
}

void XmltvReader::Sax::characters(void *context, const xmlChar *text, int length)
{
    auto *r = static_cast<XmltvReader *>(context);
    if (r->m_field != Field::none && r->m_skipUntil < 0 && r->m_text.size() < maxFieldBytes)
        r->m_text.append(reinterpret_cast<const char *>(text), std::min<qsizetype>(length, maxFieldBytes - r->m_text.size()));
}

void XmltvReader::Sax::endElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *r = static_cast<XmltvReader *>(context);
    const int depth = r->m_depth--;
    if (r->m_skipUntil >= 0) {
        if (depth == r->m_skipUntil)
            r->m_skipUntil = -1;
        return;
    }
    if (!r->m_error.isEmpty())
        return;
    GuideProgramme &programme = r->m_programme;
    if (depth == 3 && r->m_field != Field::none) {
        QString value = trimmedText(r->m_text);
        switch (r->m_field) {
        case Field::title:
            if (programme.title.isEmpty())
                programme.title = std::move(value);
            break;
        case Field::subTitle:
            if (programme.subTitle.isEmpty())
                programme.subTitle = std::move(value);
            break;
        case Field::desc:
            if (programme.description.isEmpty())
                programme.description = std::move(value);
            break;
        case Field::category:
            if (!value.isEmpty() && !programme.category.split(QStringLiteral(", ")).contains(value))
                programme.category += (programme.category.isEmpty() ? QString() : QStringLiteral(", ")) + value;
            break;
        case Field::episodeOnScreen:
            programme.episode = std::move(value);
            break;
        case Field::episodeXmltvNs:
            r->m_episodeNs = std::move(value);
            break;
        case Field::displayName:
            if (!value.isEmpty())
                r->m_names.append(std::move(value));
            break;
        case Field::none: break;
        }
        r->m_field = Field::none;
    } else if (depth == 2 && r->m_inProgramme) {
        r->m_inProgramme = false;
        if (programme.episode.isEmpty() && !r->m_episodeNs.isEmpty())
            programme.episode = episodeFromXmltvNs(r->m_episodeNs);
        const QString &channel = r->m_channelId;
        if (!r->m_openEnded.isEmpty()) {
            if (auto open = r->m_openEnded.find(channel); open != r->m_openEnded.end()) {
                GuideProgramme previous = std::move(*open);
                r->m_openEnded.erase(open);
                previous.stop = programme.start;
                if (previous.stop > previous.start && r->onProgramme)
                    r->onProgramme(channel, previous);
            }
        }
        if (programme.stop == 0)
            r->m_openEnded.insert(channel, programme);
        else if (r->onProgramme)
            r->onProgramme(channel, programme);
    } else if (depth == 2 && r->m_inChannel) {
        r->m_inChannel = false;
        // A channel may change which programmes are wanted.
        r->m_lastKnown = false;
        if (r->onChannel && !r->m_channelId.isEmpty())
            r->onChannel(r->m_channelId, r->m_names);
    }
    if (depth == 1)
        r->m_rootClosed = true;
}

void XmltvReader::Sax::error(void *context, xmlErrorPtr error)
{
    auto *r = static_cast<XmltvReader *>(context);
    if (!error || error->level != XML_ERR_FATAL)
        return; // warnings and recoverable errors (an undeclared entity) leave the text readable
    // A cut document is told by finish() in plainer words.
    if (r->m_finishing && !r->m_rootClosed)
        return;
    const QString message = QString::fromUtf8(error->message ? error->message : "error").trimmed();
    r->fail(QStringLiteral("The guide is not valid XML (line %1: %2)").arg(error->line).arg(message));
}
