// The XMLTV reader over any bytes, plain or gzip, cut into pieces of a size the first byte picks:
// it never crashes or hangs, never delivers a programme that ends before it starts, stops with a
// message whenever it stops early, and reads the same in any pieces.
#include "fuzz_common.h"
#include "../tests/common/gzip_bytes.h"

#include "2_data/models/xmltv_reader.h"

#include <QList>

using namespace fuzz;

namespace {

struct Read
{
    QList<std::pair<QString, GuideProgramme>> programmes;
    bool whole{false};
    QString error;
};

Read readAll(const QByteArray &data, qsizetype piece)
{
    Read outcome;
    XmltvReader reader(qint64(1) << 20);
    reader.onChannel = [](const QString &, const QStringList &) { return true; };
    reader.wantsChannel = [](const QString &) { return true; };
    reader.onProgramme = [&outcome](const QString &id, GuideProgramme &p) {
        check(p.stop > p.start, "a programme ends before it starts", p.title);
        outcome.programmes.append({id, p});
    };
    bool ok = true;
    for (qsizetype at = 0; at < data.size() && ok; at += piece)
        ok = reader.feed(data.constData() + at, std::min(piece, data.size() - at));
    outcome.whole = ok && reader.finish();
    outcome.error = reader.error();
    check(outcome.whole == outcome.error.isEmpty(), "stopped without a message (or read whole with one)",
          outcome.error);
    return outcome;
}

bool same(const Read &a, const Read &b)
{
    if (a.whole != b.whole || a.programmes.size() != b.programmes.size())
        return false;
    for (qsizetype i = 0; i < a.programmes.size(); ++i) {
        const auto &[idA, pA] = a.programmes[i];
        const auto &[idB, pB] = b.programmes[i];
        if (idA != idB || pA.start != pB.start || pA.stop != pB.stop || pA.title != pB.title
            || pA.description != pB.description || pA.episode != pB.episode)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = 1 + data[0] % 97;
    const QByteArray body = bytes(data + 1, size - 1);
    const Read whole = readAll(body, qMax<qsizetype>(body.size(), 1));
    const Read pieces = readAll(body, piece);
    check(same(whole, pieces), "pieces change what is read", QString::number(piece));
    // Packed, the same text reads the same (the XML's own errors aside, gzip adds none).
    if (body.size() > 2 && !(uchar(body[0]) == 0x1f && uchar(body[1]) == 0x8b)) {
        const Read packed = readAll(gzipBytes(body, 1), piece);
        check(same(whole, packed), "gzip changes what is read", QString::number(piece));
    }
    return 0;
}
