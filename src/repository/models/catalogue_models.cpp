// Placeholder bodies so the headers can be used right away; replaced by the real rules next.
#include "repository/models/catalogue_decode.h"
#include "repository/models/watching_model.h"

// Each `fromJson` below ignores its object and returns a default-constructed model, and each
// `toJson` returns an empty object, so a round trip yields empty JSON.
CategoryModel CategoryModel::fromJson(const QJsonObject &) { return {}; }
QJsonObject CategoryModel::toJson() const { return {}; }
ChannelLive ChannelLive::fromJson(const QJsonObject &) { return {}; }
QJsonObject ChannelLive::toJson() const { return {}; }
ChannelMovie ChannelMovie::fromJson(const QJsonObject &) { return {}; }
QJsonObject ChannelMovie::toJson() const { return {}; }
ChannelSerie ChannelSerie::fromJson(const QJsonObject &) { return {}; }
QJsonObject ChannelSerie::toJson() const { return {}; }
Info Info::fromJson(const QJsonObject &) { return {}; }
MovieData MovieData::fromJson(const QJsonObject &) { return {}; }
MovieDetail MovieDetail::fromJson(const QJsonObject &) { return {}; }
InfoSerie InfoSerie::fromJson(const QJsonObject &) { return {}; }
Season Season::fromJson(const QJsonObject &) { return {}; }
Episode Episode::fromJson(const QJsonObject &) { return {}; }
SerieDetails SerieDetails::fromJson(const QJsonObject &) { return {}; }
EpgModel EpgModel::fromJson(const QJsonObject &) { return {}; }
QJsonObject WatchingModel::toJson() const { return {}; }

// The list decoders ignore their bytes and return an empty list for any input, malformed JSON
// included, so callers get no rows and no exception.
QList<CategoryModel> decodeCategories(const QByteArray &) { return {}; }
QList<ChannelLive> decodeLiveChannels(const QByteArray &) { return {}; }
QList<ChannelMovie> decodeMovieChannels(const QByteArray &) { return {}; }
QList<ChannelSerie> decodeSeriesChannels(const QByteArray &) { return {}; }
QList<EpgModel> decodeEpgListings(const QByteArray &) { return {}; }
// The detail decoders likewise return a default-constructed detail whatever bytes they receive.
MovieDetail decodeMovieDetail(const QByteArray &) { return {}; }
SerieDetails decodeSerieDetails(const QByteArray &) { return {}; }
// Always reports false, whatever was decoded before.
bool lastDecodeUsedFallback() { return false; }
