#pragma once

// The three catalogues, in this order. Selects the request and the result type of the loaders.
enum class TypeCategory { live, movies, series };
