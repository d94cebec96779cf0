#pragma once

namespace demo {

class Catalogue;
class Panel;
struct Options;

// M3U playlists of the catalogue's live channels: "get.php" with an account's credentials (as
// Xtream panels hand them out) and plain playlist files that are not tied to an account. The
// "slow-playlist" fault delays them by the "--slow-ms" time.
void registerPlaylistRoutes(Panel &panel, const Catalogue &catalogue, const Options &options);

} // namespace demo
