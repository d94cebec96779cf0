#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "2_data/playlist/playlist_parser.h"
#include "2_data/playlist/playlist_store.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// Playlists as real providers write them, parsed and stored, then read back the way the
// screens read them.
class TestPlaylistStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data();
    void fixtures();
    void anyChunkingParsesAlike();
    void onDemandEntriesGoToMoviesAndSeries();
    void headerOptionsAndGuides();
    void idsStayAcrossRefreshesAndNeverCollide();
    void failedImportKeepsTheStoredPlaylist();
    void storeIsOwnerOnly();
    void onlyNetworkStreamsAreKept();
    void largePlaylistReadsBackWhole();
    void playlistParsedInPartsReadsAsOne();
    void linesNoPlaylistHoldsAreLeftOut();
    void fullDiskEndsTheImport();
    void olderStoreIsNotRead();

private:
    QString path(const QString &name) const { return m_env.root() + QLatin1Char('/') + name + QStringLiteral(".sqlite"); }
    TestEnvironment m_env;
    const QUrl m_base{QStringLiteral("http://lists.test/tv/playlist.m3u")};
};

namespace {

// "category / name / logo / tvg-id / num" per live channel, in playlist order.
QStringList describe(const PlaylistStore &store)
{
    QHash<QString, QString> names;
    for (const CategoryModel &c : store.categories(PlaylistStore::Kind::live))
        names.insert(c.categoryId.value_or(QString()), c.categoryName.value_or(QString()));
    QStringList rows;
    for (const ChannelLive &ch : store.liveChannels(std::nullopt))
        rows << QStringList{names.value(ch.categoryId.value_or(QString()), QStringLiteral("?")), ch.name.value_or(QStringLiteral("-")),
                            ch.streamIcon.value_or(QStringLiteral("-")), ch.epgChannelId.value_or(QStringLiteral("-")),
                            ch.num ? QString::number(*ch.num) : QStringLiteral("-")}
                    .join(QStringLiteral(" / "));
    return rows;
}

} // namespace

void TestPlaylistStore::fixtures_data()
{
    QTest::addColumn<QByteArray>("playlist");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<int>("withoutAddress");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<QString>("error");

    QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1 tvg-id=\"a.tv\" group-title=\"News\",Alpha\r\n"
                                                "http://s.test/a\r\n")
                                  << QStringList{"News / Alpha / - / a.tv / 1"} << 0 << 0 << QString();
    QTest::newRow("attributes in any order, bare values")
        << QByteArray("#EXTM3U\n#EXTINF:-1 group-title=\"Sport\" tvg-chno=\"17\" tvg-logo=\"http://l.test/b.png\" tvg-id=b.tv,Beta\n"
                      "http://s.test/b\n#EXTINF:-1 tvg-id=\"c.tv\" tvg-logo=\"http://l.test/c.png\" group-title=\"Sport\",Gamma\n"
                      "http://s.test/c\n")
        << QStringList{"Sport / Beta / http://l.test/b.png / b.tv / 17", "Sport / Gamma / http://l.test/c.png / c.tv / 2"} << 0
        << 0 << QString();
    QTest::newRow("quoted values with commas")
        << QByteArray("#EXTM3U\n#EXTINF:-1 tvg-name=\"Doe, John\" group-title=\"Films, Classic\",Title, with a comma\n"
                      "http://s.test/d\n")
        << QStringList{"Films, Classic / Title, with a comma / - / - / 1"} << 0 << 0 << QString();
    QTest::newRow("missing group; tvg-name when there is no title")
        << QByteArray("#EXTM3U\n#EXTINF:-1 tvg-name=\"Only Tvg\",\nhttp://s.test/e\n#EXTINF:-1,Plain\nhttp://s.test/f\n")
        << QStringList{"Uncategorized / Only Tvg / - / - / 1", "Uncategorized / Plain / - / - / 2"} << 0 << 0 << QString();
    QTest::newRow("#EXTGRP names a group when group-title does not")
        << QByteArray("#EXTM3U\n#EXTINF:-1,Grouped\n#EXTGRP:Extra\n#EXTGRP:Second\nhttp://s.test/x1\n"
                      "#EXTINF:-1 group-title=\"Attr\",Both\n#EXTGRP:Extra\nhttp://s.test/x2\n")
        << QStringList{"Extra / Grouped / - / - / 1", "Attr / Both / - / - / 2"} << 0 << 0 << QString();
    QTest::newRow("duplicate names stay two channels")
        << QByteArray("#EXTM3U\n#EXTINF:-1 group-title=\"A\",Same\nhttp://s.test/g\n#EXTINF:-1 group-title=\"A\",Same\nhttp://s.test/g\n")
        << QStringList{"A / Same / - / - / 1", "A / Same / - / - / 2"} << 0 << 0 << QString();
    QTest::newRow("relative logo addresses resolve against the playlist")
        << QByteArray("#EXTM3U\n#EXTINF:-1 tvg-logo=\"logos/h.png\" group-title=\"A\",H\nhttp://s.test/h\n"
                      "#EXTINF:-1 tvg-logo=\"/img/i.png\" group-title=\"A\",I\nhttp://s.test/i\n")
        << QStringList{"A / H / http://lists.test/tv/logos/h.png / - / 1", "A / I / http://lists.test/img/i.png / - / 2"} << 0
        << 0 << QString();
    QTest::newRow("an entry without an address is left out and counted")
        << QByteArray("#EXTM3U\n#EXTINF:-1 group-title=\"A\",Lost\n#EXTINF:-1 group-title=\"B\",Kept\nhttp://s.test/k\n"
                      "#EXTINF:-1,Trailing\n")
        << QStringList{"B / Kept / - / - / 1"} << 2 << 0 << QString();
    QTest::newRow("bytes that are not UTF-8 show replaced")
        << QByteArray("#EXTM3U\n#EXTINF:-1 group-title=\"Caf\xE9\",Caf\xE9 TV\nhttp://s.test/l\n#EXTINF:-1 group-title=\"Ok\",Caf\xC3\xA9\nhttp://s.test/m\n")
        << QStringList{QString::fromUtf8("Caf\xEF\xBF\xBD / Caf\xEF\xBF\xBD TV / - / - / 1"),
                       QString::fromUtf8("Ok / Caf\xC3\xA9 / - / - / 2")}
        << 0 << 2 << QString();
    QTest::newRow("addresses only, no header") << QByteArray("http://s.test/n\n") << QStringList{} << 0 << 0
                                               << QStringLiteral("did not send a playlist");
    QTest::newRow("0 bytes") << QByteArray() << QStringList{} << 0 << 0 << QStringLiteral("The playlist is empty");
    QTest::newRow("an HTML reply") << QByteArray("\n<!DOCTYPE html><html><body>#EXTINF:</body></html>") << QStringList{} << 0
                                   << 0 << QStringLiteral("web page");
}

void TestPlaylistStore::fixtures()
{
    QFETCH(QByteArray, playlist);
    QFETCH(QStringList, channels);
    QFETCH(int, withoutAddress);
    QFETCH(int, replaced);
    QFETCH(QString, error);
    const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    try {
        const PlaylistStore::ImportResult result = PlaylistStore::importBytes(playlist, file, m_base, QDateTime::currentDateTime());
        QVERIFY2(error.isEmpty(), "the import should have failed");
        QCOMPARE(result.withoutAddress, withoutAddress);
        QCOMPARE(result.replacedText, replaced);
        QCOMPARE(result.entries, int(channels.size()));
        QCOMPARE(describe(PlaylistStore(file)), channels);
    } catch (const AppError &e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.text()));
        QVERIFY2(e.text().contains(error), qPrintable(e.text()));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    }
}

void TestPlaylistStore::anyChunkingParsesAlike()
{
    // Downloads arrive in pieces that split lines, attributes and the byte-order mark anywhere.
    const QByteArray text("\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g.test/a.xml\"\r\n#EXTINF:-1 tvg-id=\"x\" group-title=\"G, H\",One\r\n"
                          "#EXTVLCOPT:http-user-agent=Agent/1\r\nhttp://s.test/1\r\n#EXTINF:-1,Two\nhttp://s.test/2");
    const auto collect = [&text](int step) {
        QStringList out;
        PlaylistParser parser([&out](const PlaylistParser::Entry &e) {
            out << QString::fromStdString(e.title + "|" + e.group + "|" + e.tvgId + "|" + e.userAgent + "|" + e.url);
        });
        for (qsizetype at = 0; at < text.size(); at += step)
            parser.feed(text.constData() + at, std::size_t(std::min<qsizetype>(step, text.size() - at)));
        parser.finish();
        out << QString::fromStdString(parser.header().guideUrls);
        return out;
    };
    const QStringList whole = collect(int(text.size()));
    QCOMPARE(whole, (QStringList{"One|G, H|x|Agent/1|http://s.test/1", "Two||||http://s.test/2", "http://g.test/a.xml"}));
    for (int step : {1, 2, 3, 7})
        QCOMPARE(collect(step), whole);
}

void TestPlaylistStore::onDemandEntriesGoToMoviesAndSeries()
{
    const QByteArray text("#EXTM3U\n#EXTINF:-1 group-title=\"News\",Live One\nhttp://p.test/live/u/p/1.ts\n"
                          "#EXTINF:-1 group-title=\"Action\",Film A\nhttp://p.test/movie/u/p/10.mkv\n"
                          "#EXTINF:-1 group-title=\"VOD | Drama\",Film B\nhttp://p.test/vod/b.mp4\n"
                          "#EXTINF:-1 tvg-type=\"movie\" group-title=\"Misc\",Film C\nhttp://p.test/c.mp4\n"
                          "#EXTINF:-1 group-title=\"Shows\",Show S01E01\nhttp://p.test/series/u/p/20.mp4\n"
                          "#EXTINF:-1 tvg-type=\"series\" group-title=\"Shows\",Show S01E02\nhttp://p.test/s2.mp4\n"
                          "#EXTINF:-1 group-title=\"Videoclips\",Not VOD\nhttp://p.test/v.ts\n");
    const QString file = path(QStringLiteral("vod"));
    PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime());
    const PlaylistStore store(file);
    const auto names = [](const QList<CategoryModel> &list) {
        QStringList out;
        for (const CategoryModel &c : list)
            out << c.categoryName.value_or(QString());
        return out;
    };
    QCOMPARE(names(store.categories(PlaylistStore::Kind::live)), (QStringList{"News", "Videoclips"}));
    QCOMPARE(names(store.categories(PlaylistStore::Kind::movies)), (QStringList{"Action", "VOD | Drama", "Misc"}));
    QCOMPARE(names(store.categories(PlaylistStore::Kind::series)), (QStringList{"Shows"}));
    const QList<ChannelMovie> films = store.movies(std::nullopt);
    QCOMPARE(films.size(), 3);
    QCOMPARE(films.first().name, OptString(QStringLiteral("Film A")));
    QCOMPARE(store.playback(*films.first().streamId)->url, QStringLiteral("http://p.test/movie/u/p/10.mkv"));
    const QList<ChannelSerie> episodes = store.series(store.categories(PlaylistStore::Kind::series).first().categoryId);
    QCOMPARE(episodes.size(), 2);
    QCOMPARE(episodes.last().name, OptString(QStringLiteral("Show S01E02")));
    // Films never show among live channels, and a category lists only its own kind.
    QCOMPARE(store.liveChannels(std::nullopt).size(), 2);
}

void TestPlaylistStore::headerOptionsAndGuides()
{
    const QByteArray text(
        "#EXTM3U url-tvg=\"http://g.test/1.xml,http://g.test/2.xml.gz\" x-tvg-url=\"http://g.test/1.xml, http://g.test/3.xml\" "
        "catchup=\"shift\" catchup-days=\"4\"\n"
        "#EXTINF:-1 group-title=\"A\",Agent\n#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11)\n#EXTVLCOPT:http-referrer=http://r.test/\n"
        "http://s.test/1\n"
        "#EXTINF:-1 group-title=\"A\" catchup=\"flussonic\" catchup-days=\"2\",Headers\n"
        "#EXTHTTP:{\"User-Agent\":\"UA/2\",\"Cookie\":\"k=v, w=x\"}\nhttp://s.test/2/index.m3u8\n"
        "#EXTINF:-1 group-title=\"A\" catchup=\"default\" catchup-source=\"http://a.test/{utc}\",Default\nhttp://s.test/3\n"
        "#EXTINF:-1 group-title=\"A\" catchup=\"unknown-form\",Odd\nhttp://s.test/4\n");
    const QString file = path(QStringLiteral("options"));
    PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime());
    const PlaylistStore store(file);
    QCOMPARE(store.guideUrls(), (QStringList{"http://g.test/1.xml", "http://g.test/2.xml.gz", "http://g.test/3.xml"}));
    const QList<ChannelLive> channels = store.liveChannels(std::nullopt);
    QCOMPARE(channels.size(), 4);

    const auto entry = [&store, &channels](int i) { return *store.playback(*channels.at(i).streamId); };
    QCOMPARE(entry(0).userAgent, QStringLiteral("Mozilla/5.0 (X11)"));
    QCOMPARE(entry(0).referrer, QStringLiteral("http://r.test/"));
    // The header line's catch-up applies to entries without their own.
    QCOMPARE(entry(0).catchup, QStringLiteral("shift"));
    QCOMPARE(channels.at(0).tvArchive, std::optional<qint64>(1));
    QCOMPARE(channels.at(0).tvArchiveDuration, std::optional<qint64>(4));

    QCOMPARE(entry(1).userAgent, QStringLiteral("UA/2"));
    QCOMPARE(entry(1).headers, QStringLiteral("Cookie: k=v, w=x"));
    QCOMPARE(entry(1).catchup, QStringLiteral("flussonic"));
    QCOMPARE(channels.at(1).tvArchiveDuration, std::optional<qint64>(2));

    QCOMPARE(entry(2).catchupSource, QStringLiteral("http://a.test/{utc}"));
    // An unknown form is no archive at all, rather than an address that cannot play.
    QCOMPARE(entry(3).catchup, QString());
    QCOMPARE(channels.at(3).tvArchive, std::optional<qint64>(0));
}

void TestPlaylistStore::idsStayAcrossRefreshesAndNeverCollide()
{
    QByteArray text("#EXTM3U\n");
    for (int i = 0; i < 3000; ++i)
        text += "#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 7) + "\",Ch " + QByteArray::number(i % 500) + "\nhttp://s.test/"
            + QByteArray::number(i % 750) + "\n"; // every address and name twice
    const QString first = path(QStringLiteral("ids1"));
    const QString second = path(QStringLiteral("ids2"));
    PlaylistStore::importBytes(text, first, m_base, QDateTime::currentDateTime());
    // The same playlist with one entry more at the top, as after a provider's update.
    PlaylistStore::importBytes("#EXTM3U\n#EXTINF:-1,New\nhttp://s.test/new\n" + text.mid(8), second, m_base, QDateTime::currentDateTime());
    const auto ids = [](const QString &file) {
        QStringList out;
        for (const ChannelLive &c : PlaylistStore(file).liveChannels(std::nullopt))
            out << *c.streamId;
        return out;
    };
    const QStringList before = ids(first);
    QStringList after = ids(second);
    QCOMPARE(before.size(), 3000);
    QCOMPARE(QSet<QString>(before.begin(), before.end()).size(), 3000);
    after.removeFirst();
    QCOMPARE(after, before);
}

void TestPlaylistStore::failedImportKeepsTheStoredPlaylist()
{
    const QString file = path(QStringLiteral("kept"));
    PlaylistStore::importBytes("#EXTM3U\n#EXTINF:-1 group-title=\"A\",Kept\nhttp://s.test/k\n", file, m_base,
                               QDateTime::fromSecsSinceEpoch(1700000000));
    const PlaylistStore reader(file); // a reader holding the file while a refresh runs
    QVERIFY_THROWS_EXCEPTION(AppError, PlaylistStore::importBytes("<html>busy</html>", file, m_base, QDateTime::currentDateTime()));
    QCOMPARE(describe(PlaylistStore(file)), QStringList{"A / Kept / - / - / 1"});
    QCOMPARE(PlaylistStore(file).updatedAt(), QDateTime::fromSecsSinceEpoch(1700000000));
    // A refresh that succeeds replaces it, while the open reader still reads the old one whole.
    PlaylistStore::importBytes("#EXTM3U\n#EXTINF:-1 group-title=\"B\",New\nhttp://s.test/n\n", file, m_base, QDateTime::currentDateTime());
    QCOMPARE(describe(PlaylistStore(file)), QStringList{"B / New / - / - / 1"});
    QCOMPARE(describe(reader), QStringList{"A / Kept / - / - / 1"});
}

void TestPlaylistStore::storeIsOwnerOnly()
{
    const QString file = path(QStringLiteral("mode"));
    PlaylistStore::importBytes("#EXTM3U\n#EXTINF:-1,A\nhttp://u:secret@s.test/a\n", file, m_base, QDateTime::currentDateTime());
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

void TestPlaylistStore::onlyNetworkStreamsAreKept()
{
    // A playlist must not make the player open local files or its own special protocols.
    const QByteArray text("#EXTM3U\n#EXTINF:-1,Local\nfile:///home/user/.ssh/id_rsa\n#EXTINF:-1,Graph\nlavfi://sine\n"
                          "#EXTINF:-1,Edl\nedl://a;b\n#EXTINF:-1,Relative\nstreams/r.ts\n#EXTINF:-1,Rtmp\nrtmp://s.test/app/k\n");
    const QString file = path(QStringLiteral("schemes"));
    const PlaylistStore::ImportResult result = PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime());
    QCOMPARE(result.refusedAddress, 3);
    QCOMPARE(result.entries, 2);
    QStringList urls;
    const PlaylistStore store(file);
    for (const ChannelLive &c : store.liveChannels(std::nullopt))
        urls << store.playback(*c.streamId)->url;
    QCOMPARE(urls, (QStringList{"http://lists.test/tv/streams/r.ts", "rtmp://s.test/app/k"}));
    QVERIFY(!PlaylistStore::isStreamAddress(QStringLiteral("file:///tmp/x.ts")));
    QVERIFY(PlaylistStore::isStreamAddress(QStringLiteral("HTTPS://s.test/x")));
}

void TestPlaylistStore::largePlaylistReadsBackWhole()
{
    // Enough entries, interleaved across groups, for each category to span several stored blocks
    // and the ids several lookup pages; some address-and-name pairs repeat, one name is not UTF-8.
    QByteArray text("#EXTM3U\n");
    QHash<QString, QStringList> byGroup;
    QStringList all;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray group = "G" + QByteArray::number(i % 13);
        const QByteArray name = i == 777 ? QByteArray("Caf\xE9 TV") : "Ch " + QByteArray::number(i % 9000) + QByteArray(i % 9000 % 17, 'x');
        text += "#EXTINF:-1 group-title=\"" + group + "\"," + name + "\nhttp://s.test/" + QByteArray::number(i % 9000) + "\n";
        const QString shown = i == 777 ? QStringLiteral("Caf\uFFFD TV") : QString::fromLatin1(name);
        byGroup[QString::fromLatin1(group)] << shown;
        all << shown;
    }
    const QString file = path(QStringLiteral("large"));
    QCOMPARE(PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime()).replacedText, 1);
    const PlaylistStore store(file);
    const auto names = [](const QList<ChannelLive> &channels) {
        QStringList out;
        for (const ChannelLive &c : channels)
            out << c.name.value_or(QString());
        return out;
    };
    for (const CategoryModel &category : store.categories(PlaylistStore::Kind::live))
        QCOMPARE(names(store.liveChannels(category.categoryId)), byGroup.value(*category.categoryName));
    const QList<ChannelLive> channels = store.liveChannels(std::nullopt);
    QCOMPARE(names(channels), all);

    QSet<QString> ids;
    for (int i = 0; i < channels.size(); ++i) {
        const std::optional<PlaylistStore::Playback> entry = store.playback(*channels.at(i).streamId);
        QVERIFY2(entry, qPrintable(*channels.at(i).streamId));
        QCOMPARE(entry->url, QStringLiteral("http://s.test/") + QString::number(i % 9000));
        QCOMPARE(entry->name, channels.at(i).name);
        ids.insert(*channels.at(i).streamId);
    }
    QCOMPARE(ids.size(), 20000);
    for (const QString &id : {QStringLiteral("nothing"), QStringLiteral("0123456789abcdef-1"), QStringLiteral("ffffffffffffffff")})
        QVERIFY(!store.playback(id));
    QCOMPARE(names(store.searchLive(QStringLiteral("ch 8999xxx"))).size(), 2);
}

void TestPlaylistStore::playlistParsedInPartsReadsAsOne()
{
    // Long enough to be parsed in many parts at once: entries without an address, options before
    // an #EXTINF (which starts afresh), and a second header line far down that changes the
    // catch-up default from the entry it sits in onwards, must read as one parser reads them.
    QByteArray text("#EXTM3U url-tvg=\"http://g.test/1.xml\" catchup=\"shift\"\n");
    QStringList expected;
    for (int i = 0; i < 12000; ++i) {
        const QByteArray name = "Ch " + QByteArray::number(i) + QByteArray(i % 40, 'n');
        if (i % 1000 == 999)
            text += "#EXTINF:-1,Lost " + QByteArray::number(i) + "\n";
        text += "#EXTVLCOPT:http-user-agent=Dropped\n#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 5) + "\"," + name + "\n";
        if (i == 7000)
            text += "#EXTM3U x-tvg-url=\"http://g.test/2.xml\" catchup=\"append\"\n";
        text += "http://s.test/" + QByteArray::number(i) + "\n";
        expected << QString::fromLatin1(name) + QLatin1String(i < 7000 ? " shift" : " append");
    }
    const QString file = path(QStringLiteral("parts"));
    const PlaylistStore::ImportResult result = PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime());
    QCOMPARE(result.entries, 12000);
    QCOMPARE(result.withoutAddress, 12);
    const PlaylistStore store(file);
    QCOMPARE(store.guideUrls(), (QStringList{"http://g.test/1.xml", "http://g.test/2.xml"}));
    QStringList read;
    for (const ChannelLive &c : store.liveChannels(std::nullopt)) {
        const PlaylistStore::Playback entry = *store.playback(*c.streamId);
        QVERIFY(entry.userAgent.isEmpty());
        read << c.name.value_or(QString()) + u' ' + entry.catchup;
    }
    QCOMPARE(read, expected);
}

void TestPlaylistStore::linesNoPlaylistHoldsAreLeftOut()
{
    // An entry followed by 17 MB of option lines, and a 2 MB line: neither is held whole, and the
    // entries around them stay.
    QByteArray flood;
    while (flood.size() < (qsizetype(17) << 20))
        flood += "#EXTVLCOPT:http-user-agent=Agent/1.0 (flooding the entry)\n";
    const QByteArray text = "#EXTM3U\n#EXTINF:-1,Before\nhttp://s.test/1\n#EXTINF:-1,Flood\n" + flood
        + "http://s.test/flood\n#EXTINF:-1,After\nhttp://s.test/2\n" + QByteArray(2 << 20, 'x')
        + "\n#EXTINF:-1,Last\nhttp://s.test/3\n";

    std::size_t longest = 0;
    PlaylistSplitter splitter(256 << 10, [&longest](PlaylistSplitter::Batch &&batch) {
        longest = std::max(longest, batch.text.size());
    });
    for (qsizetype at = 0; at < text.size(); at += 1 << 20)
        splitter.feed(text.constData() + at, std::size_t(std::min<qsizetype>(1 << 20, text.size() - at)));
    splitter.finish();
    QVERIFY2(longest < std::size_t(flood.size()), qPrintable(QString::number(longest)));

    const QString file = path(QStringLiteral("flood"));
    const PlaylistStore::ImportResult result = PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime());
    QCOMPARE(result.withoutAddress, 1);
    QCOMPARE(result.refusedAddress, 0);
    QCOMPARE(describe(PlaylistStore(file)), (QStringList{"Uncategorized / Before / - / - / 1", "Uncategorized / After / - / - / 2",
                                                       "Uncategorized / Last / - / - / 3"}));
}

void TestPlaylistStore::fullDiskEndsTheImport()
{
    // The disk fills while the blocks are written (a file size limit stands in for it): the
    // import ends with the store's error on every thread, leaves no half-written file and keeps
    // the stored playlist.
    const QString file = path(QStringLiteral("full"));
    PlaylistStore::importBytes("#EXTM3U\n#EXTINF:-1 group-title=\"A\",Kept\nhttp://s.test/k\n", file, m_base,
                               QDateTime::currentDateTime());
    QByteArray text("#EXTM3U\n");
    // Several times the store's page cache, so that the writing thread itself meets the full disk.
    for (int i = 0; i < 150000; ++i)
        text += "#EXTINF:-1 group-title=\"G" + QByteArray::number(i % 9) + "\",Channel " + QByteArray::number(i)
            + "\nhttp://s.test/live/user/password/" + QByteArray::number(i) + ".ts\n";

    struct FileSizeLimit
    {
        rlimit before{};
        void (*handler)(int){nullptr};
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &before);
            handler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
            rlimit limit = before;
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        }
    };
    QString error;
    {
        const FileSizeLimit limit(1 << 20);
        try {
            PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime());
        } catch (const AppError &e) {
            error = e.text();
        }
    }
    QVERIFY2(error.contains(QStringLiteral("Playlist store: ")), qPrintable(error));
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    QCOMPARE(describe(PlaylistStore(file)), QStringList{"A / Kept / - / - / 1"});
    // Without the limit the same playlist stores whole.
    QCOMPARE(PlaylistStore::importBytes(text, file, m_base, QDateTime::currentDateTime()).entries, 150000);
}

void TestPlaylistStore::olderStoreIsNotRead()
{
    const QString file = path(QStringLiteral("older"));
    PlaylistStore::importBytes("#EXTM3U\n#EXTINF:-1,A\nhttp://s.test/a\n", file, m_base, QDateTime::currentDateTime());
    QVERIFY(PlaylistStore::hasCurrentFormat(file));
    // Stores of earlier versions carry an older format number in the file's header.
    QFile header(file);
    QVERIFY(header.open(QIODevice::ReadWrite));
    QVERIFY(header.seek(60));
    header.write(QByteArray(4, '\0'));
    header.close();
    QVERIFY(!PlaylistStore::hasCurrentFormat(file));
    QVERIFY_THROWS_EXCEPTION(AppError, PlaylistStore{file});
    QVERIFY(!PlaylistStore::hasCurrentFormat(path(QStringLiteral("absent"))));
}

QTEST_GUILESS_MAIN(TestPlaylistStore)
#include "tst_playlist_store.moc"
