#pragma once

namespace demo {

class Panel;
class Catalogue;

// Faults of single movies, as real panels show them. Switched like the others (--fault NAME or
// "/__control/fault?set=NAME"):
namespace fault {
// The first movie of the first movie category answers its details with "info": [] (what panels
// send for a movie without metadata); every other movie answers normally.
inline constexpr const char *movieInfoEmpty = "movie-info-empty";
// In the movie lists, the first movie of the first category gets a poster address that answers
// an HTML page, the second one whose poster never answers.
inline constexpr const char *brokenPosters = "broken-posters";
} // namespace fault

// Wraps the movie actions registered by registerCatalogueRoutes; call after it.
void registerVodFaults(Panel &panel, Catalogue &catalogue);

} // namespace demo
