#pragma once
#include "2_data/store/guide_store.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Reads an XMLTV guide as it arrives, in pieces of any size, plain or gzip (told apart by the
// first bytes), in flat memory: only the programme being read is held. Programmes of channels
// the caller does not want are skipped without being decoded.
class XmltvReader
{
public:
    // A <channel> element: its id and display names. True keeps the channel's programmes.
    std::function<bool(const QString &id, const QStringList &names)> onChannel;
    // Whether programmes of a channel id that no <channel> element named are wanted.
    std::function<bool(const QString &channelId)> wantsChannel;
    std::function<void(const QString &channelId, GuideProgramme &programme)> onProgramme;

    explicit XmltvReader(qint64 maxXmlBytes = qint64(1) << 30);
    ~XmltvReader();
    XmltvReader(const XmltvReader &) = delete;
    XmltvReader &operator=(const XmltvReader &) = delete;

    // False once the data are broken (see error()); later pieces are ignored.
    bool feed(const char *data, qsizetype size);
    // The data ended: false when they ended inside the document or a gzip stream.
    bool finish();
    QString error() const { return m_error; }
    // Bytes of XML read so far (after gzip).
    qint64 xmlBytes() const { return m_xmlBytes; }

    // "20240307210500 +0100" (seconds and offset optional; no offset is UTC, as XMLTV says) as
    // Unix seconds.
    static std::optional<qint64> parseTime(QStringView text);
    // xmltv_ns "2.4.0/1" (counted from 0) as "S3 E5"; empty when it names neither.
    static QString episodeFromXmltvNs(QStringView text);

private:
    bool feedXml(const char *data, qsizetype size);
    bool readUnpacked(); // parses what the gzip thread has unpacked so far
    void sanitise(const char *data, qsizetype size);
    void parse(const char *data, qsizetype size, bool last = false);
    void fail(const QString &message);

    struct Sax; // libxml2's push parser and the callbacks it calls
    std::unique_ptr<Sax> m_sax;
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
    bool m_sniffed{false};
    QByteArray m_head; // first bytes, until the gzip test can be made
    qint64 m_maxXmlBytes;
    qint64 m_xmlBytes{0};
    QString m_error;
    QByteArray m_prolog;       // the start of the XML, until its encoding is known
    bool m_encodingKnown{false};
    bool m_repairUtf8{true};
    QByteArray m_carry;        // a UTF-8 sequence cut by the end of a piece
    QByteArray m_fixed;        // a piece with its bad bytes replaced

    // Where the reader stands in the document.
    enum class Field { none, title, subTitle, desc, category, episodeOnScreen, episodeXmltvNs, displayName };
    int m_depth{0};
    bool m_rootClosed{false}; // </tv> was read: the document is whole
    int m_skipUntil{-1}; // inside an unwanted element: skip until its end at this depth
    bool m_inChannel{false};
    bool m_inProgramme{false};
    Field m_field{Field::none};
    bool m_finishing{false};
    QByteArray m_text; // UTF-8, as the parser gives it
    QString m_channelId;
    // The channel of the previous programme and whether it was wanted: files list a channel's
    // programmes together, so most programmes skip the lookup.
    QByteArray m_lastChannel;
    bool m_lastWanted{false};
    bool m_lastKnown{false};
    QStringList m_names;
    GuideProgramme m_programme;
    QString m_episodeNs;
    // Per channel, a programme without "stop", ended by the channel's next programme (the last
    // one of a file has no known end and is left out).
    QHash<QString, GuideProgramme> m_openEnded;
};
