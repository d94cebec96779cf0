#pragma once

namespace demo {

class Catalogue;
class Panel;
struct Options;

// "/large.m3u": a plain playlist (not tied to get.php) of --playlist-entries entries in
// --playlist-groups groups, with what real playlists carry: tvg attributes, relative logos,
// the four catch-up forms, per-channel request headers (#EXTVLCOPT, #EXTHTTP) that the panel
// checks, guide addresses in the header, and movie and series entries. Every entry plays: it
// points at the catalogue's streams, directly or through the small routes registered here.
void registerLargePlaylistRoutes(Panel &panel, const Catalogue &catalogue, const Options &options);

} // namespace demo
