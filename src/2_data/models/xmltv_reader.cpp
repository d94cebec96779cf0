#include "2_data/models/xmltv_reader.h"

#include <zlib.h>

#include <array>

struct XmltvReader::Inflater
{
    z_stream stream{};
    bool ended{false}; // the last gzip member ended (more may follow)
    std::array<char, 1 << 16> out{};

    Inflater() { inflateInit2(&stream, 16 + MAX_WBITS); }
    ~Inflater() { inflateEnd(&stream); }
};

XmltvReader::XmltvReader(qint64 maxXmlBytes) : m_maxXmlBytes(maxXmlBytes)
{
    // Guides are outside input: entities that expand to more text are a classic bomb.
    m_xml.setEntityResolver(nullptr);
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

    z_stream &z = m_inflater->stream;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    while (z.avail_in > 0 && m_error.isEmpty()) {
        if (m_inflater->ended) {
            // Another gzip member follows (files joined with cat are valid gzip).
            inflateReset(&z);
            m_inflater->ended = false;
        }
        z.next_out = reinterpret_cast<Bytef *>(m_inflater->out.data());
        z.avail_out = uInt(m_inflater->out.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            fail(QStringLiteral("The guide is not valid gzip data"));
            return false;
        }
        const qsizetype produced = qsizetype(m_inflater->out.size() - z.avail_out);
        if (produced > 0 && !feedXml(m_inflater->out.data(), produced))
            return false;
        if (status == Z_STREAM_END)
            m_inflater->ended = true;
        else if (status == Z_BUF_ERROR && produced == 0)
            break;
    }
    return m_error.isEmpty();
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
    QByteArray fixed;
    qsizetype clean = 0; // bytes[clean..i) are valid and not yet copied
    qsizetype i = 0;
    const auto flushClean = [&](qsizetype end) {
        if (end > clean)
            fixed.append(data + clean, end - clean);
    };
    while (i < size) {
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
            flushClean(i);
            m_carry = QByteArray(data + i, size - i);
            clean = size;
            i = size;
            break;
        }
        if (fixed.isEmpty())
            fixed.reserve(size + 16);
        flushClean(i);
        fixed.append("\xEF\xBF\xBD", 3);
        i += std::max(good, 1);
        clean = i;
    }
    if (fixed.isEmpty() && clean == 0) {
        m_xml.addData(input.isEmpty() ? QByteArray(data, size) : input);
        return;
    }
    flushClean(size);
    m_xml.addData(fixed);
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
            const QByteArray declaration = m_prolog.left(end >= 0 ? end : m_prolog.size()).toLower();
            const qsizetype at = declaration.indexOf("encoding");
            m_repairUtf8 = !m_prolog.startsWith("\xFE\xFF") && !m_prolog.startsWith("\xFF\xFE")
                && (at < 0 || declaration.indexOf("utf-8", at) >= 0 || declaration.indexOf("utf8", at) >= 0);
        }
    }
    if (m_repairUtf8)
        sanitise(data, size);
    else
        m_xml.addData(QByteArray(data, size));
    parse();
    return m_error.isEmpty();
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
        m_xml.addData(QByteArray("\xEF\xBF\xBD"));
        parse();
    }
    if (m_inflater && !m_inflater->ended) {
        fail(QStringLiteral("The guide file ends early (incomplete gzip data)"));
        return false;
    }
    if (m_xmlBytes == 0) {
        fail(QStringLiteral("The guide is empty"));
        return false;
    }
    if (!m_rootClosed) {
        fail(QStringLiteral("The guide file ends early"));
        return false;
    }
    return true;
}

namespace {

int digits(QStringView text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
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

} // namespace

std::optional<qint64> XmltvReader::parseTime(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 12)
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 4, 2), day = digits(text, 6, 2);
    const int hour = digits(text, 8, 2), minute = digits(text, 10, 2);
    qsizetype at = 12;
    int second = 0;
    if (text.size() >= 14 && text[12].isDigit()) {
        second = digits(text, 12, 2);
        at = 14;
    }
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
    const QStringView rest = text.mid(at).trimmed();
    if (rest.size() >= 5 && (rest[0] == u'+' || rest[0] == u'-')) {
        const int offsetHours = digits(rest, 1, 2), offsetMinutes = digits(rest, 3, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || offsetHours > 14 || offsetMinutes > 59)
            return std::nullopt;
        const int offset = offsetHours * 3600 + offsetMinutes * 60;
        seconds += rest[0] == u'+' ? -offset : offset;
    } else if (!rest.isEmpty() && rest != u"Z" && rest != u"UTC" && rest != u"GMT") {
        return std::nullopt;
    }
    return seconds;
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

void XmltvReader::parse()
{
    while (m_error.isEmpty()) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            ++m_depth;
            if (m_skipUntil >= 0)
                break;
            const QStringView name = m_xml.name();
            if (m_depth == 1) {
                if (m_rootClosed || name != u"tv") {
                    fail(QStringLiteral("The guide is not XMLTV (it starts with <%1>)").arg(name.toString().left(40)));
                    return;
                }
            } else if (m_depth == 2 && name == u"programme") {
                const QXmlStreamAttributes attributes = m_xml.attributes();
                m_channelId = attributes.value(QLatin1String("channel")).trimmed().toString();
                const auto start = parseTime(attributes.value(QLatin1String("start")));
                // Without "stop" a programme runs until the channel's next one.
                const bool open = !attributes.hasAttribute(QLatin1String("stop"));
                const auto stop = open ? std::optional<qint64>(0) : parseTime(attributes.value(QLatin1String("stop")));
                if (!start || !stop || (!open && *stop <= *start) || !wantsChannel || !wantsChannel(m_channelId)) {
                    m_skipUntil = m_depth;
                    break;
                }
                m_inProgramme = true;
                m_programme = GuideProgramme{};
                m_programme.start = *start;
                m_programme.stop = *stop;
                m_episodeNs.clear();
            } else if (m_depth == 2 && name == u"channel") {
                m_inChannel = true;
                m_channelId = m_xml.attributes().value(QLatin1String("id")).trimmed().toString();
                m_names.clear();
            } else if (m_depth == 3 && m_inChannel && name == u"display-name") {
                m_field = Field::displayName;
            } else if (m_depth == 3 && m_inProgramme) {
                if (name == u"title")
                    m_field = Field::title;
                else if (name == u"sub-title")
                    m_field = Field::subTitle;
                else if (name == u"desc")
                    m_field = Field::desc;
                else if (name == u"category")
                    m_field = Field::category;
                else if (name == u"episode-num") {
                    const QXmlStreamAttributes attributes = m_xml.attributes();
                    const QStringView system = attributes.value(QLatin1String("system"));
                    m_field = system == u"onscreen" ? Field::episodeOnScreen
                        : system == u"xmltv_ns"     ? Field::episodeXmltvNs
                                                    : Field::none;
                } else if (name == u"icon" && m_programme.icon.isEmpty())
                    m_programme.icon = m_xml.attributes().value(QLatin1String("src")).trimmed().toString();
            } else if (m_depth == 2) {
                // Something else at the top level: not ours to read.
                m_skipUntil = m_depth;
            }
            m_text.clear();
            break;
        }
        case QXmlStreamReader::Characters:
            if (m_field != Field::none && m_skipUntil < 0)
                m_text += m_xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (m_skipUntil >= 0) {
                if (m_depth == m_skipUntil)
                    m_skipUntil = -1;
                --m_depth;
                break;
            }
            if (m_depth == 3 && m_field != Field::none) {
                const QString value = m_text.trimmed();
                switch (m_field) {
                case Field::title:
                    if (m_programme.title.isEmpty())
                        m_programme.title = value;
                    break;
                case Field::subTitle:
                    if (m_programme.subTitle.isEmpty())
                        m_programme.subTitle = value;
                    break;
                case Field::desc:
                    if (m_programme.description.isEmpty())
                        m_programme.description = value;
                    break;
                case Field::category:
                    if (!value.isEmpty() && !m_programme.category.split(QStringLiteral(", ")).contains(value))
                        m_programme.category += (m_programme.category.isEmpty() ? QString() : QStringLiteral(", ")) + value;
                    break;
                case Field::episodeOnScreen:
                    m_programme.episode = value;
                    break;
                case Field::episodeXmltvNs:
                    m_episodeNs = value;
                    break;
                case Field::displayName:
                    if (!value.isEmpty())
                        m_names.append(value);
                    break;
                case Field::none: break;
                }
                m_field = Field::none;
            } else if (m_depth == 2 && m_inProgramme) {
                m_inProgramme = false;
                if (m_programme.episode.isEmpty() && !m_episodeNs.isEmpty())
                    m_programme.episode = episodeFromXmltvNs(m_episodeNs);
                if (auto open = m_openEnded.find(m_channelId); open != m_openEnded.end()) {
                    GuideProgramme previous = std::move(*open);
                    m_openEnded.erase(open);
                    previous.stop = m_programme.start;
                    if (previous.stop > previous.start && onProgramme)
                        onProgramme(m_channelId, previous);
                }
                if (m_programme.stop == 0)
                    m_openEnded.insert(m_channelId, m_programme);
                else if (onProgramme)
                    onProgramme(m_channelId, m_programme);
            } else if (m_depth == 2 && m_inChannel) {
                m_inChannel = false;
                if (onChannel && !m_channelId.isEmpty())
                    onChannel(m_channelId, m_names);
            }
            if (m_depth == 1)
                m_rootClosed = true;
            --m_depth;
            break;
        }
        case QXmlStreamReader::Invalid:
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return; // wait for the next piece
            fail(QStringLiteral("The guide is not valid XML (line %1: %2)")
                     .arg(m_xml.lineNumber())
                     .arg(m_xml.errorString()));
            return;
        case QXmlStreamReader::EndDocument:
            return;
        default:
            break;
        }
    }
}
