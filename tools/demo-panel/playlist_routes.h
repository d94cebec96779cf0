#pragma once

namespace demo {

class Panel;

// M3U playlists: "get.php" with an account's credentials (as Xtream panels hand them out) and
// plain playlist files that are not tied to an account.
void registerPlaylistRoutes(Panel &panel);

} // namespace demo
