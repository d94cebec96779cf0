#pragma once
#include "2_data/models/category_model.h"
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"
#include "2_data/models/epg_model.h"
#include "2_data/models/movie_detail.h"
#include "2_data/models/serie_details.h"

#include <QByteArray>
#include <QList>

// Fast decoding of whole replies, for lists of tens of megabytes. Plain functions, safe on any
// thread (each thread keeps its own parser): run them on the thread pool and await them.
// Each yields exactly what QJsonDocument plus the models' fromJson would yield, and fails the same
// way, throwing AppError: a body that is not JSON (a format error), a value of the wrong type or
// a list element that is not an object (a type error).
//
// The body may be any QByteArray; a body with at least 64 bytes of spare capacity is read
// without a copy. An empty body counts as "[]" and the JSON text "null" as an empty list.

QList<CategoryModel> decodeCategories(const QByteArray &body);
QList<ChannelLive> decodeLiveChannels(const QByteArray &body);
QList<ChannelMovie> decodeMovieChannels(const QByteArray &body);
QList<ChannelSerie> decodeSeriesChannels(const QByteArray &body);

// A guide reply ("get_short_epg", "get_simple_data_table"): an object whose "epg_listings", when
// present and not null, must be an array of programme objects. An empty body counts as "{}";
// any other JSON value (an array, an object without "epg_listings") yields an empty list.
QList<EpgModel> decodeEpgListings(const QByteArray &body);

// Details replies: the body must be a JSON object holding at least one of the model's members
// (present, even if null); an object without any (a refused login's reply, a list sent as an
// object) is a type error, so the caller gets no details rather than empty ones. Unlike
// SerieDetails::fromJson, decodeSerieDetails keeps "episodes" in the reply's order.
MovieDetail decodeMovieDetail(const QByteArray &body);
SerieDetails decodeSerieDetails(const QByteArray &body);

// True when the last decode on this thread fell back to the QJsonDocument path (it does so only
// when the fast path met something it does not handle itself, to produce the same result or error).
bool lastDecodeUsedFallback();
