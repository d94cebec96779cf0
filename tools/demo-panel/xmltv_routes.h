#pragma once

namespace demo {

class Catalogue;
class Panel;
struct Options;

// XMLTV guides generated from the catalogue's live channels (one guide per guide id, the days
// and description length set on the command line):
//   "/xmltv.php?username=U&password=P"  plain XML, as Xtream panels serve it;
//   "/guide.xml.gz"                     the same guide gzip-compressed, tied to no account;
// and broken guides for the player's failure paths:
//   "/guide-cut.xml.gz"       the gzip file cut in the middle;
//   "/guide-garbage.xml.gz"   a gzip header followed by noise;
//   "/guide-endless.xml"      programmes that never end;
//   "/guide-stall.xml"        the start of a guide, then nothing (for two minutes);
//   "/guide-strangers.xml.gz" 100,000 channels the catalogue does not have;
//   "/guide-bad-nesting.xml"  a valid start, then elements closed in the wrong order.
void registerXmltvRoutes(Panel &panel, const Catalogue &catalogue, const Options &options);

} // namespace demo
