/*
 * Checks that each catalogue model's fromJson/toJson and the fast list and detail decoders turn
 * the same input into equal models. The reference path always parses with QJsonDocument and calls
 * fromJson, and the helpers in the anonymous namespace build that reference or turn a thrown
 * AppError into its text. Data-driven slots cover field coercion, the EPG end-time choice, nested
 * detail shapes, round trips through stored text, a large random mix, fallback input and malformed
 * replies. After most fast decodes, lastDecodeUsedFallback() is checked, so a passing comparison
 * shows the fast path really read the input and did not hand it to the reference path.
 */
#include "1_foundation/app_error.h"
#include "2_data/models/catalogue_decode.h"
#include "2_data/models/watching_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Any parse error or non-object fixture aborts the whole run through qFatal instead of failing one
// row, so a broken fixture is never mistaken for a decoder result.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad fixture: %s", json.constData());
    return document.object();
}

QJsonValue value(const QByteArray &json)
{
    // Wraps the text in brackets so a bare scalar such as "7" or "null" parses as the only element
    // of an array; for example "null" becomes "[null]" and yields a Null QJsonValue. The text must
    // be one valid JSON value.
    return QJsonDocument::fromJson('[' + json + ']').array().first();
}

// What every list decoder must match: QJsonDocument, then fromJson on each element.
template <class M>
QList<M> viaFromJson(const QByteArray &body)
{
    QList<M> list;
    // Elements that are not objects become empty objects through toObject(), so the reference sees
    // them as elements with no members.
    for (const QJsonValue &element : QJsonDocument::fromJson(body).array())
        list.append(M::fromJson(element.toObject()));
    return list;
}

QJsonObject storedForm(const QString &model, const QJsonObject &json)
{
    // Any model name other than live, movie or serie falls through to CategoryModel, which is how
    // the "category" rows are handled.
    if (model == u"live")
        return ChannelLive::fromJson(json).toJson();
    if (model == u"movie")
        return ChannelMovie::fromJson(json).toJson();
    if (model == u"serie")
        return ChannelSerie::fromJson(json).toJson();
    return CategoryModel::fromJson(json).toJson();
}

// The same element through the fast list decoder, in its stored form.
QJsonObject storedFormFast(const QString &model, const QByteArray &json)
{
    // Wraps the single element into a one-element array for the list decoder; value(0) gives a
    // default model if the decoder returned nothing, so a missing element shows up as a mismatch
    // instead of a crash.
    const QByteArray body = '[' + json + ']';
    if (model == u"live")
        return decodeLiveChannels(body).value(0).toJson();
    if (model == u"movie")
        return decodeMovieChannels(body).value(0).toJson();
    if (model == u"serie")
        return decodeSeriesChannels(body).value(0).toJson();
    return decodeCategories(body).value(0).toJson();
}

// Returns the AppError text, or an empty string when f throws nothing. Other exception types
// propagate and fail the test. Comparing this text lets both decode paths be held to the same
// error wording.
QString typeErrorText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

class TestCatalogueModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldRules_data();
    void fieldRules();
    void epgEndTimestamp_data();
    void epgEndTimestamp();
    void details();
    void nestedWrongTypesFail_data();
    void nestedWrongTypesFail();
    void detailsNeedAMember_data();
    void detailsNeedAMember();
    void storedRoundTrip_data();
    void storedRoundTrip();
    void watchingJson();
    void fastDecodersMatchFromJson();
    void fastDecodersKeepEpisodeOrder();
    void fastDecodersFallBack();
    void replyShapes_data();
    void replyShapes();
    void epgReplyShapes_data();
    void epgReplyShapes();
};

// Each row gives a model name, one element's JSON, the key to read from the stored form and the
// expected stored value written as JSON text, which value() parses.
void TestCatalogueModels::fieldRules_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected"); // JSON of the stored form's value

    const auto row = [](const char *name, const char *model, const char *json, const char *key, const char *expected) {
        QTest::newRow(name) << QString::fromLatin1(model) << QByteArray(json) << QString::fromLatin1(key)
                            << QByteArray(expected);
    };
    // One element is shared by three rows, and each row checks a different key of it.
    const char *mixed = R"({"num":"7","stream_id":123,"tv_archive":"1"})";
    row("num as string", "live", mixed, "num", "7");
    row("stream_id as number", "live", mixed, "stream_id", R"("123")");
    row("tv_archive as string", "live", mixed, "tv_archive", "1");
    // Integer fields take only whole values: "1.5" and 1.5 both store null, while 7.0 stores 7 and
    // " -8 " is trimmed to -8.
    row("integer 1.5 text", "live", R"({"num":"1.5"})", "num", "null");
    row("integer 1.5 number", "live", R"({"num":1.5})", "num", "null");
    row("integer 7.0 number", "live", R"({"num":7.0})", "num", "7");
    row("integer empty", "live", R"({"num":""})", "num", "null");
    row("integer blanks and sign", "live", R"({"num":" -8 "})", "num", "-8");
    // Twenty digits exceed the qint64 range, so the value is stored as null and not clamped.
    row("integer overflow", "live", R"({"num":"99999999999999999999"})", "num", "null");
    // Bools are not read as 0 or 1 for integer fields, so true stores null.
    row("integer bool", "live", R"({"tv_archive":true})", "tv_archive", "null");
    row("integer null", "live", R"({"tv_archive":null})", "tv_archive", "null");
    row("integer absent", "live", R"({})", "tv_archive_duration", "null");
    row("integer words", "live", R"({"tv_archive_duration":"7 days"})", "tv_archive_duration", "null");
    // Text fields turn scalars into their text: true becomes "true" and 1.5 becomes "1.5". An
    // 11-digit id keeps every digit.
    row("text bool", "live", R"({"name":true})", "name", R"("true")");
    row("text real", "live", R"({"name":1.5})", "name", R"("1.5")");
    row("text big id", "live", R"({"stream_id":12345678901})", "stream_id", R"("12345678901")");
    row("text null", "live", R"({"name":null})", "name", "null");
    row("text empty", "live", R"({"name":""})", "name", R"("")");
    // An object in a text field is stored as compact JSON text with sorted keys, so "a" comes
    // before "b" whatever the input order.
    row("text object", "live", R"({"name":{"b":1,"a":[true]}})", "name", R"("{\"a\":[true],\"b\":1}")");
    // The expected value is the UTF-8 form of the same characters: the escapes are decoded, the
    // surrogate pair becomes one character and "\/" becomes "/".
    row("text unicode escapes", "live", R"({"name":"caf\u00e9 \ud83c\udfac \/"})", "name",
        "\"caf\xc3\xa9 \xf0\x9f\x8e\xac /\"");
    // parent_id falls back to 0, not null, when it is absent, null or not a number.
    row("parent_id abc", "category", R"({"parent_id":"abc"})", "parent_id", "0");
    row("parent_id missing", "category", R"({"category_id":"1"})", "parent_id", "0");
    row("parent_id null", "category", R"({"parent_id":null})", "parent_id", "0");
    row("parent_id text", "category", R"({"parent_id":"12"})", "parent_id", "12");
    row("category_id number", "category", R"({"category_id":5})", "category_id", R"("5")");
    // For movies, rating_5based is a real read from numbers or numeric text, so "1e0" gives 1.
    // Empty text, "NaN" and words store null.
    row("movie rating_5based empty", "movie", R"({"rating_5based":""})", "rating_5based", "null");
    row("movie rating_5based text", "movie", R"({"rating_5based":"4.5"})", "rating_5based", "4.5");
    row("movie rating_5based number", "movie", R"({"rating_5based":3})", "rating_5based", "3");
    row("movie rating_5based exponent", "movie", R"({"rating_5based":"1e0"})", "rating_5based", "1");
    row("movie rating_5based NaN", "movie", R"({"rating_5based":"NaN"})", "rating_5based", "null");
    row("movie rating_5based words", "movie", R"({"rating_5based":"n/a"})", "rating_5based", "null");
    row("movie num text", "movie", R"({"num":"12"})", "num", "12");
    // For series, rating_5based and num stay text: an empty string is kept, and the number 4.5
    // becomes "4.5".
    row("serie rating_5based empty", "serie", R"({"rating_5based":""})", "rating_5based", R"("")");
    row("serie rating_5based number", "serie", R"({"rating_5based":4.5})", "rating_5based", R"("4.5")");
    row("serie num stays text", "serie", R"({"num":3})", "num", R"("3")");
    row("serie num 1.5 text", "serie", R"({"num":"1.5"})", "num", R"("1.5")");
}

void TestCatalogueModels::fieldRules()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);

    // The reference path fixes the expected value; the fast path must then reproduce the whole
    // stored object, not only this key.
    const QJsonObject stored = storedForm(model, object(json));
    QCOMPARE(stored.value(key), value(expected));
    // The fast decoder reads the same element to the same model.
    QCOMPARE(storedFormFast(model, json), stored);
    // Fails if the fast decoder passed this element to the QJsonDocument path instead of reading
    // it itself.
    QVERIFY(!lastDecodeUsedFallback());
}

void TestCatalogueModels::epgEndTimestamp_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("stop"); // "<absent>" when absent
    // stop_timestamp wins whenever it is present and not null, whatever the member order.
    // end_timestamp is used only otherwise, and with neither present the field is absent.
    QTest::newRow("both") << QByteArray(R"({"stop_timestamp":"200","end_timestamp":"300"})") << "200";
    QTest::newRow("both, end first") << QByteArray(R"({"end_timestamp":"300","stop_timestamp":200})") << "200";
    QTest::newRow("only end") << QByteArray(R"({"end_timestamp":300})") << "300";
    QTest::newRow("stop null") << QByteArray(R"({"stop_timestamp":null,"end_timestamp":"300"})") << "300";
    // An empty stop_timestamp counts as present, so "" is kept and "300" is not used.
    QTest::newRow("stop empty") << QByteArray(R"({"stop_timestamp":"","end_timestamp":"300"})") << "";
    QTest::newRow("neither") << QByteArray(R"({"start_timestamp":"100"})") << "<absent>";
}

void TestCatalogueModels::epgEndTimestamp()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, stop);
    const EpgModel epg = EpgModel::fromJson(object(json));
    // value_or maps an absent optional to the "<absent>" sentinel so the string column can express
    // it.
    QCOMPARE(epg.stopTimestamp.value_or(QStringLiteral("<absent>")), stop);
    // decodeEpgListings reads the listings from an "epg_listings" member, so the element is
    // wrapped in that object.
    const QList<EpgModel> fast = decodeEpgListings("{\"epg_listings\":[" + json + "]}");
    QCOMPARE(fast, QList<EpgModel>{epg});
    QVERIFY(!lastDecodeUsedFallback());
}

void TestCatalogueModels::details()
{
    // "seasons" null with episodes present decodes, without seasons.
    const QByteArray serie = R"({"seasons":null,"info":{"cover":"c","releaseDate":"2020","backdrop_path":["a",1,null]},"episodes":{"1":[{"id":101,"episode_num":"1","title":"Pilot","container_extension":"mkv","info":{"x":1},"duration":"2400"}],"2":null}})";
    // A null "seasons" member leaves seasons absent while the rest still decodes.
    const SerieDetails details = SerieDetails::fromJson(object(serie));
    QVERIFY(!details.seasons);
    QCOMPARE(details.info->releaseDate, OptString(QStringLiteral("2020")));
    // backdrop_path elements are turned into text: 1 becomes "1" and null becomes "null".
    QCOMPARE(*details.info->backdropPath, (QStringList{"a", "1", "null"}));
    // Both keys of the episodes object produce a season entry. The null list under "2" gives
    // season "2" with no episodes.
    QCOMPARE(details.episodes->size(), 2);
    const Episode &pilot = details.episodes->at(0).episodes.at(0);
    QCOMPARE(pilot.id, OptString(QStringLiteral("101")));
    QCOMPARE(pilot.episodeNum, std::optional<qint64>(1));
    // A non-text info member is kept as its compact JSON text, and episode_num "1" and duration
    // "2400" become integers.
    QCOMPARE(pilot.info, OptString(QStringLiteral(R"({"x":1})")));
    QCOMPARE(pilot.duration, std::optional<qint64>(2400));
    QCOMPARE(details.episodes->at(1).season, QStringLiteral("2"));
    QVERIFY(details.episodes->at(1).episodes.isEmpty());
    QCOMPARE(decodeSerieDetails(serie), details);
    QVERIFY(!lastDecodeUsedFallback());

    const QByteArray seasons = R"({"seasons":[{"name":"Season 1","season_number":"1"},{"season_number":2.5}]})";
    const SerieDetails withSeasons = decodeSerieDetails(seasons);
    QCOMPARE(withSeasons.seasons->size(), 2);
    QCOMPARE(withSeasons.seasons->at(0).seasonNumber, std::optional<qint64>(1));
    // season_number 2.5 is not whole, so it is absent; the first season's "1" is read as 1.
    QVERIFY(!withSeasons.seasons->at(1).seasonNumber);
    QCOMPARE(withSeasons, SerieDetails::fromJson(object(seasons)));

    const QByteArray movie = R"({"info":{"plot":"p","releasedate":"2019-01-02","duration":"01:52:10"},"movie_data":{"stream_id":55,"name":"M","container_extension":"mp4"}})";
    const MovieDetail detail = MovieDetail::fromJson(object(movie));
    QCOMPARE(detail.info->releasedate, OptString(QStringLiteral("2019-01-02")));
    QCOMPARE(detail.movieData->streamId, OptString(QStringLiteral("55")));
    QCOMPARE(decodeMovieDetail(movie), detail);
    // A null info member and a missing movie_data member both leave their members absent, with no
    // TypeError.
    const MovieDetail empty = MovieDetail::fromJson(object(R"({"info":null})"));
    QVERIFY(!empty.info && !empty.movieData);
}

// The expected text names the member, the JSON type found and the type wanted. Inside an array the
// element index is named as well, as in "element 1 of \"seasons\"".
void TestCatalogueModels::nestedWrongTypesFail_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("movie info empty array") << "movie" << QByteArray(R"({"info":[]})")
                                            << R"(TypeError: "info" is array, expected an object)";
    QTest::newRow("movie_data text") << "movie" << QByteArray(R"({"movie_data":"x"})")
                                     << R"(TypeError: "movie_data" is string, expected an object)";
    QTest::newRow("episodes array") << "serie" << QByteArray(R"({"episodes":[[]]})")
                                    << R"(TypeError: "episodes" is array, expected an object)";
    QTest::newRow("episode list object") << "serie" << QByteArray(R"({"episodes":{"1":{}}})")
                                         << R"(TypeError: "episodes" is object, expected an array)";
    QTest::newRow("episode not object") << "serie" << QByteArray(R"({"episodes":{"1":[5]}})")
                                        << R"(TypeError: element 0 of "episodes" is number, expected an object)";
    QTest::newRow("seasons object") << "serie" << QByteArray(R"({"seasons":{}})")
                                    << R"(TypeError: "seasons" is object, expected an array)";
    QTest::newRow("season null") << "serie" << QByteArray(R"({"seasons":[{},null]})")
                                 << R"(TypeError: element 1 of "seasons" is null, expected an object)";
    QTest::newRow("info number") << "serie" << QByteArray(R"({"info":1})")
                                 << R"(TypeError: "info" is number, expected an object)";
    QTest::newRow("backdrop text") << "serie" << QByteArray(R"({"info":{"backdrop_path":"a.jpg"}})")
                                   << R"(TypeError: "backdrop_path" is string, expected an array)";
}

void TestCatalogueModels::nestedWrongTypesFail()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    const bool movie = model == u"movie";
    // Both branches are cast to void so the conditional operator has one type. The reference path
    // and the fast path must throw the same text.
    QCOMPARE(typeErrorText([&] { movie ? void(MovieDetail::fromJson(object(json))) : void(SerieDetails::fromJson(object(json))); }),
             text);
    QCOMPARE(typeErrorText([&] { movie ? void(decodeMovieDetail(json)) : void(decodeSerieDetails(json)); }), text);
}

// A detail decoder rejects an object with none of its own model's members. In these rows, refused
// logins, list-like objects, error replies, an empty object and another model's member all fail.
// Rows that decode each hold info, movie_data, seasons or episodes, even when the value is null or
// empty.
void TestCatalogueModels::detailsNeedAMember_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    const auto row = [](const char *name, const char *model, const char *json, bool decodes) {
        QTest::newRow(name) << QString::fromLatin1(model) << QByteArray(json) << decodes;
    };
    row("movie, refused login", "movie", R"({"user_info":{"auth":0}})", false);
    row("series, refused login", "serie", R"({"user_info":{"auth":0}})", false);
    row("movie, list as object", "movie", R"({"0":{"stream_id":1},"1":{"stream_id":2}})", false);
    row("series, error object", "serie", R"({"status":"error","message":"Invalid series"})", false);
    row("movie, empty object", "movie", "{}", false);
    // A member that only the reference path can read (too big a number) fails there alike.
    row("movie, only unreadable members", "movie", R"({"user_info":{"exp":123456789012345678901234567890}})",
        false);
    // Another model's member is not enough.
    row("movie, a series member", "movie", R"({"episodes":{}})", false);
    row("series, a movie member", "serie", R"({"movie_data":{}})", false);
    row("movie, info null", "movie", R"({"info":null,"user_info":{}})", true);
    row("movie, only movie_data", "movie", R"({"movie_data":{"stream_id":3}})", true);
    row("movie, escaped key", "movie", R"({"inf\u006f":{"plot":"p"}})", true);
    row("series, only seasons", "serie", R"({"seasons":[]})", true);
    row("series, only episodes", "serie", R"({"episodes":{"1":[]}})", true);
}

void TestCatalogueModels::detailsNeedAMember()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    const bool movie = model == u"movie";
    // Only the fast decoders are checked for rejection. When one accepts, its result must also
    // equal the reference fromJson result.
    const QString text = typeErrorText([&] { movie ? void(decodeMovieDetail(json)) : void(decodeSerieDetails(json)); });
    if (decodes) {
        QCOMPARE(text, QString());
        if (movie)
            QCOMPARE(decodeMovieDetail(json), MovieDetail::fromJson(object(json)));
        else
            QCOMPARE(decodeSerieDetails(json), SerieDetails::fromJson(object(json)));
    } else {
        QCOMPARE(text, QStringLiteral("TypeError: the reply is an object without any details"));
    }
}

// The "full" rows fill every stored key with mixed input types. The "empty" rows check the
// all-absent case. The category row checks that a non-numeric parent_id is written as 0.
void TestCatalogueModels::storedRoundTrip_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("live full") << "live" << QByteArray(R"({"num":"3","name":"Één","stream_type":"live","stream_id":42,"stream_icon":"http://i/x.png","epg_channel_id":"one.nl","added":"1700000000","category_id":"7","custom_sid":"","tv_archive":1,"direct_source":"","tv_archive_duration":"3"})");
    QTest::newRow("live empty") << "live" << QByteArray("{}");
    QTest::newRow("movie full") << "movie" << QByteArray(R"({"num":1,"name":"M","stream_type":"movie","stream_id":"9","stream_icon":"","rating":"6.1","rating_5based":3.05,"added":"1","category_id":"2","custom_sid":null,"direct_source":"d"})");
    QTest::newRow("movie empty") << "movie" << QByteArray("{}");
    QTest::newRow("serie full") << "serie" << QByteArray(R"({"num":"1","name":"S","series_id":8,"cover":"c","plot":"p","rating":"7","rating_5based":"","category_id":"4"})");
    QTest::newRow("category") << "category" << QByteArray(R"({"category_id":"1","category_name":"News","parent_id":"x"})");
}

void TestCatalogueModels::storedRoundTrip()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, json);
    // Through the text the store writes, back to an equal model.
    const auto roundTrip = [](const auto &m) {
        using M = std::decay_t<decltype(m)>;
        // Compact JSON text is parsed back through fromJson. The generic lambda works for any
        // model type with toJson and a static fromJson.
        const QByteArray text = QJsonDocument(m.toJson()).toJson(QJsonDocument::Compact);
        return M::fromJson(QJsonDocument::fromJson(text).object());
    };
    const QJsonObject in = object(json);
    if (model == u"live") {
        const ChannelLive m = ChannelLive::fromJson(in);
        QCOMPARE(roundTrip(m), m);
        // The stored form writes every key even when the value is absent: 12 keys for live
        // channels, 12 for movies and 8 for series.
        QCOMPARE(m.toJson().keys().size(), 12);
    } else if (model == u"movie") {
        const ChannelMovie m = ChannelMovie::fromJson(in);
        QCOMPARE(roundTrip(m), m);
        // The table's eleven keys and "container_extension", kept to play from the list entry.
        QCOMPARE(m.toJson().keys().size(), 12);
    } else if (model == u"serie") {
        const ChannelSerie m = ChannelSerie::fromJson(in);
        QCOMPARE(roundTrip(m), m);
        QCOMPARE(m.toJson().keys().size(), 8);
    } else {
        const CategoryModel m = CategoryModel::fromJson(in);
        QCOMPARE(roundTrip(m), m);
        // parent_id "x" is stored as the number 0, and the id and name stay text.
        QCOMPARE(m.toJson(), object(R"({"category_id":"1","category_name":"News","parent_id":0})"));
    }
    // Absent values are written as null, numbers as numbers.
    if (json == "{}")
        for (const QJsonValue &v : storedForm(model, in))
            QVERIFY(v.isNull());
}

void TestCatalogueModels::watchingJson()
{
    // The fields map in order to streamId, image, title, sliderValue, stream and durationStrm. The
    // empty image QString is written as "" and not as null.
    const WatchingModel watching{QStringLiteral("55"), QString(), QStringLiteral("M"), 61.5,
                                 QString::fromLatin1("http://h/movie/u/p/55.mp4"), 0};
    const QByteArray expected = "{\"streamId\":\"55\",\"image\":\"\",\"title\":\"M\",\"sliderValue\":61.5,"
                                "\"stream\":\"http:" "//h/movie/u/p/55.mp4\",\"durationStrm\":0}";
    QCOMPARE(watching.toJson(), object(expected));
}

// A mixed fixture of the types real panels send, large enough to be parsed in several runs.
void TestCatalogueModels::fastDecodersMatchFromJson()
{
    // A fixed seed makes the fixture the same on every run, so a failing mix can be reproduced.
    QRandomGenerator random(7);
    // Each pool mixes types for one field kind, such as quoted numbers, bools, null, arrays,
    // exponents, and 9007199254740993, which is above 2^53 and cannot be held exactly by a double.
    // Each pool drives the coercion rules checked in fieldRules.
    const QList<QByteArray> ints = {"7", "\"7\"", "\"1.5\"", "1.5", "7.0", "null", "\"\"", "true", "\" 12 \"",
                                    "\"abc\"", "-3", "1e2", "9007199254740993", "\"-0\"", "[1]"};
    const QList<QByteArray> texts = {"\"a\"", "\"caf\\u00e9 \\ud83c\\udfac\"", "\"\"", "null", "12", "1.25",
                                     "false", "{\"k\":[1,2.5,\"x\"]}", "\"http:\\/\\/h\\/i.png\"", "\"\\\"q\\\"\\n\"",
                                     "12345678901234567890", "1e300", "-0.0", "\"12\"", "\"movie\""};
    const QList<QByteArray> reals = {"3.5", "\"3.5\"", "\"\"", "null", "\"NaN\"", "4", "\" 2 \"", "\".5\"",
                                     "\"1e400\"", "\"+1\"", "\"x\"", "0.1"};
    const auto pick = [&](const QList<QByteArray> &values) { return values.at(random.bounded(values.size())); };
    // About one member in six is skipped, because bounded(6) returns 0. The comma is left out only
    // while the element still ends with '{', so an element whose members are all skipped is "{}".
    const auto member = [&](QByteArray &out, const char *key, const QList<QByteArray> &values) {
        if (random.bounded(6) == 0)
            return; // absent
        out += (out.endsWith('{') ? "\"" : ",\"") + QByteArray(key) + "\":" + pick(values);
    };

    QByteArray live = "[", movies = "[", series = "[", categories = "[", epg = "{\"epg_listings\":[";
    for (int i = 0; i < 1500; ++i) {
        const QByteArray comma = i ? "," : "";
        QByteArray l = "{";
        member(l, "num", ints); member(l, "name", texts); member(l, "stream_type", texts);
        member(l, "stream_id", texts); member(l, "stream_icon", texts); member(l, "epg_channel_id", texts);
        member(l, "added", texts); member(l, "category_id", texts); member(l, "custom_sid", texts);
        member(l, "tv_archive", ints); member(l, "direct_source", texts); member(l, "tv_archive_duration", ints);
        // "unknown" is not a model field, and both paths must ignore it.
        member(l, "unknown", texts);
        live += comma + l + "}";

        QByteArray m = "{";
        member(m, "num", ints); member(m, "name", texts); member(m, "stream_type", texts);
        member(m, "stream_id", texts); member(m, "rating", texts); member(m, "rating_5based", reals);
        member(m, "category_id", texts); member(m, "container_extension", texts); member(m, "direct_source", texts);
        movies += comma + m + "}";

        QByteArray s = "{";
        member(s, "num", ints); member(s, "name", texts); member(s, "series_id", texts);
        member(s, "rating_5based", reals); member(s, "category_id", texts); member(s, "plot", texts);
        series += comma + s + "}";

        QByteArray c = "{";
        member(c, "category_id", texts); member(c, "category_name", texts); member(c, "parent_id", ints);
        categories += comma + c + "}";

        QByteArray e = "{";
        member(e, "title", texts); member(e, "start", texts); member(e, "start_timestamp", texts);
        member(e, "stop_timestamp", texts); member(e, "end_timestamp", texts); member(e, "description", texts);
        epg += comma + e + "}";
    }
    // Blanks between the elements, a key met twice, escaped keys.
    live += " ,\n {\"name\":\"first\",\"name\":\"second\",\"n\\u0075m\":\"5\"}\n]";
    // The movies, series and categories lists are closed without extra cases. The EPG object gets
    // a trailing "other" member that the listings decoder must skip.
    movies += "]";
    series += "]";
    categories += "]";
    epg += "],\"other\":{\"x\":[1,2]}}";

    QCOMPARE(decodeLiveChannels(live), viaFromJson<ChannelLive>(live));
    QVERIFY(!lastDecodeUsedFallback());
    QCOMPARE(decodeLiveChannels(live).last().name, OptString(QStringLiteral("second")));
    QCOMPARE(decodeLiveChannels(live).last().num, std::optional<qint64>(5));
    QCOMPARE(decodeMovieChannels(movies), viaFromJson<ChannelMovie>(movies));
    QVERIFY(!lastDecodeUsedFallback());
    QCOMPARE(decodeSeriesChannels(series), viaFromJson<ChannelSerie>(series));
    QVERIFY(!lastDecodeUsedFallback());
    QCOMPARE(decodeCategories(categories), viaFromJson<CategoryModel>(categories));
    QVERIFY(!lastDecodeUsedFallback());
    // The listings sit under "epg_listings" and not at the top level, so the reference list is
    // built by hand instead of with viaFromJson.
    const QList<EpgModel> listings = decodeEpgListings(epg);
    QVERIFY(!lastDecodeUsedFallback());
    QList<EpgModel> expected;
    for (const QJsonValue &e : QJsonDocument::fromJson(epg).object().value(u"epg_listings").toArray())
        expected.append(EpgModel::fromJson(e.toObject()));
    QCOMPARE(listings, expected);
    QCOMPARE(listings.size(), 1500);
}

void TestCatalogueModels::fastDecodersKeepEpisodeOrder()
{
    // Seasons come out in document order, "10", "2", "1", and are not sorted as numbers or as
    // text.
    const QByteArray json = R"({"episodes":{"10":[{"id":"a"}],"2":[{"id":"b"}],"1":[]}})";
    const SerieDetails fast = decodeSerieDetails(json);
    QStringList keys;
    for (const SeasonEpisodes &s : *fast.episodes)
        keys << s.season;
    QCOMPARE(keys, (QStringList{"10", "2", "1"}));
    QCOMPARE(fast.episodes->at(1).episodes.at(0).id, OptString(QStringLiteral("b")));
}

// What simdjson rejects and QJsonDocument accepts goes through the QJsonDocument path, same result.
void TestCatalogueModels::fastDecodersFallBack()
{
    // Each body holds one element that the fast path refuses. The fallback flag must be set, and
    // the result must still be one element equal to the reference.
    for (const QByteArray &body : {QByteArray(R"([{"stream_id":123456789012345678901234567890}])"),
                                   QByteArray(R"([{"name":"\ud800"}])")}) {
        const QList<ChannelLive> fast = decodeLiveChannels(body);
        QVERIFY(lastDecodeUsedFallback());
        QCOMPARE(fast, viaFromJson<ChannelLive>(body));
        QCOMPARE(fast.size(), 1);
    }
}

void TestCatalogueModels::replyShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    // -1 marks a row that must fail. Only the start of the error text is checked, so any detail
    // after "FormatException: " may vary.
    QTest::addColumn<int>("count");   // -1: fails
    QTest::addColumn<QString>("error"); // prefix of the error text
    // An empty body, a top-level null and an empty array all decode to an empty list instead of an
    // error.
    QTest::newRow("empty body") << QByteArray() << 0 << QString();
    QTest::newRow("null") << QByteArray(" null\n") << 0 << QString();
    QTest::newRow("empty array") << QByteArray(" [ ] ") << 0 << QString();
    QTest::newRow("two") << QByteArray(R"([{"stream_id":1}, {"stream_id":2}])") << 2 << QString();
    QTest::newRow("html") << QByteArray("<html><body>Error</body></html>") << -1 << "FormatException: ";
    // A top-level value that is not an array is a TypeError naming its type. An element that is
    // not an object is named by its index.
    QTest::newRow("object") << QByteArray(R"({"user_info":{"auth":0}})") << -1
                            << "TypeError: the reply is an object, expected an array";
    QTest::newRow("number") << QByteArray("5") << -1 << "TypeError: the reply is a number, expected an array";
    QTest::newRow("element not object") << QByteArray(R"([{"stream_id":1},"x"])") << -1
                                        << "TypeError: element 1 of the reply is a string, expected an object";
    // Truncated text, bad literals, trailing text, missing commas and invalid UTF-8 are all format
    // errors, not type errors.
    QTest::newRow("truncated") << QByteArray(R"([{"stream_id":1},{"name":"a)") << -1 << "FormatException: ";
    QTest::newRow("bad literal inside") << QByteArray(R"([{"stream_id":tru}])") << -1 << "FormatException: ";
    QTest::newRow("trailing text") << QByteArray(R"([{"stream_id":1}] x)") << -1 << "FormatException: ";
    QTest::newRow("missing comma") << QByteArray(R"([{"stream_id":1} {"stream_id":2}])") << -1 << "FormatException: ";
    QTest::newRow("invalid utf-8") << QByteArray("[{\"name\":\"\xff\"}]") << -1 << "FormatException: ";
}

void TestCatalogueModels::replyShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QString, error);
    if (count >= 0) {
        // Rows that succeed check only the element count.
        QCOMPARE(decodeLiveChannels(body).size(), count);
        return;
    }
    const QString text = typeErrorText([&] { decodeLiveChannels(body); });
    QVERIFY2(text.startsWith(error), qPrintable(text));
    // Every list decoder fails alike.
    QCOMPARE(typeErrorText([&] { decodeCategories(body); }), text);
    QCOMPARE(typeErrorText([&] { decodeMovieChannels(body); }), text);
}

void TestCatalogueModels::epgReplyShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    // A reply with no listings, null listings or even a top-level array gives an empty list.
    // Listings that are an object are a TypeError.
    QTest::newRow("empty body") << QByteArray() << 0 << QString();
    QTest::newRow("no listings") << QByteArray(R"({"js":{"a":1}})") << 0 << QString();
    QTest::newRow("listings null") << QByteArray(R"({"epg_listings":null})") << 0 << QString();
    QTest::newRow("array") << QByteArray(R"([{"title":"x"}])") << 0 << QString();
    QTest::newRow("two") << QByteArray(R"( {"epg_listings":[{"title":"eA=="},{"title":"eQ=="}]} )") << 2 << QString();
    QTest::newRow("listings object") << QByteArray(R"({"epg_listings":{}})") << -1
                                     << "TypeError: the reply is an object, expected an array";
    QTest::newRow("not json") << QByteArray("Service Unavailable") << -1 << "FormatException: ";
    // Invalid UTF-8 in a key the decoder does not need still fails the whole reply.
    QTest::newRow("invalid utf-8 in key") << QByteArray("{\"a\xff\":1,\"epg_listings\":[]}") << -1
                                          << "FormatException: ";
    // A malformed member after "epg_listings" is still a FormatException, even though the listings
    // themselves parsed.
    QTest::newRow("bad other member") << QByteArray(R"({"epg_listings":[],"x":[1,}")") << -1 << "FormatException: ";
}

void TestCatalogueModels::epgReplyShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(QString, error);
    // Rows that succeed check only how many listings came back.
    if (count >= 0) {
        QCOMPARE(decodeEpgListings(body).size(), count);
        return;
    }
    const QString text = typeErrorText([&] { decodeEpgListings(body); });
    QVERIFY2(text.startsWith(error), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestCatalogueModels)
#include "tst_catalogue_models.moc"
