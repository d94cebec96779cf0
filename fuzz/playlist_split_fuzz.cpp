// A playlist cut into batches and parsed batch by batch, as the import's parsing threads do,
// against one parser reading the whole text: the same entries with the same header defaults, and
// the same counts. The first byte picks the batch size, the second the size of the pieces fed.
#include "fuzz_common.h"

#include "2_data/playlist/playlist_parser.h"

#include <string>
#include <vector>

using namespace fuzz;

namespace {

// Totals gathered over one or more parsers, so the whole-text run and the batched run, whose
// parsers are each fed once, compare alike.
struct Parsed
{
    std::vector<std::string> entries;
    int withoutAddress{0};
    bool sawHeader{false};
    bool sawInfo{false};
};

// Joins each entry field and the header's catch-up fields with the 0x1F separator, so a batch
// parser resumed with wrong header defaults yields a different string.
std::string describe(const PlaylistParser::Entry &e, const PlaylistParser::Header &h)
{
    std::string out;
    for (const std::string *text : {&e.info, &e.group, &e.userAgent, &e.referrer, &e.headers, &e.url, &h.catchup,
                                    &h.catchupDays, &h.catchupSource}) {
        out += *text;
        out += '\x1F';
    }
    return out;
}

// Counts add up and flags OR together across calls, since the batched run calls this once per
// batch.
void parse(PlaylistParser &parser, Parsed &parsed, const std::string &text)
{
    parser.feed(text.data(), text.size());
    parser.finish();
    parsed.withoutAddress += parser.entriesWithoutAddress();
    parsed.sawHeader = parsed.sawHeader || parser.sawHeaderLine();
    parsed.sawInfo = parsed.sawInfo || parser.sawInfoLine();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Batches of 1 to 64 bytes and pieces of 1 to 16; a first byte of 70 gives 1 + 70 % 64 = 7.
    const std::size_t batchBytes = 1 + data[0] % 64;
    const std::size_t pieceBytes = 1 + data[1] % 16;
    const std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);

    Parsed whole;
    // Set right after construction because the callback reads the parser's own header, which it
    // can only do while feed runs.
    const PlaylistParser *self = nullptr;
    PlaylistParser one([&](const PlaylistParser::Entry &e) { whole.entries.push_back(describe(e, self->header())); }, true);
    self = &one;
    parse(one, whole, text);

    Parsed cut;
    std::size_t expectedIndex = 0;
    PlaylistSplitter splitter(batchBytes, [&](PlaylistSplitter::Batch &&batch) {
        // Batches must arrive numbered 0, 1, 2, … with no gaps.
        check(batch.index == expectedIndex++, "batches numbered in order");
        check(!batch.text.empty(), "an empty batch");
        const PlaylistParser *part = nullptr;
        PlaylistParser parser([&](const PlaylistParser::Entry &e) { cut.entries.push_back(describe(e, part->header())); }, true);
        part = &parser;
        // Each batch starts from the header defaults known before it and is told whether it begins
        // the text.
        parser.resumeAt(*batch.header, batch.atStart);
        parse(parser, cut, batch.text);
    });
    // Pieces of pieceBytes; the last is shorter, as in 10 bytes fed 4 at a time: 4, 4, 2.
    for (std::size_t at = 0; at < text.size(); at += pieceBytes)
        splitter.feed(text.data() + at, std::min(pieceBytes, text.size() - at));
    splitter.finish();

    check(cut.entries == whole.entries, "entries differ when cut into batches");
    check(cut.withoutAddress == whole.withoutAddress, "entries without address counted differently");
    check(cut.sawHeader == whole.sawHeader && cut.sawInfo == whole.sawInfo, "playlist lines seen differently");
    // The splitter's own header must match the one a single parser built from the whole text.
    check(splitter.header().guideUrls == one.header().guideUrls && splitter.header().catchup == one.header().catchup,
          "the header differs");
    return 0;
}
