/*
 * Checks PlaylistCatchUp::address over one data table. The function turns a form name, the live
 * stream address and a catch-up source into an archive address, or into none. forms fixes the
 * start, end and now times, calls address once for each row, and rewrites the S, E and N tokens in
 * the expected string into Unix seconds before comparing. An empty expected string means no
 * address.
 */
#include "4_services/playlist_catch_up.h"

#include <QtTest>

// The catch-up address of a playlist channel for each `catchup` form, as one table. Times are
// written as tokens: S start, E end, N now (Unix seconds); the programme runs 21:05 to 22:35 local
// time on 7 March 2024 and "now" is 23:00 that day.
class TestPlaylistCatchUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void forms_data();
    void forms();
};

void TestPlaylistCatchUp::forms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("streamUrl");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected"); // empty: no address

    const QString live = QStringLiteral("http://s.test/live/ch1.ts");
    QTest::newRow("default: the source is the address")
        << "default" << live << "http://a.test/ch1/{utc}/{utcend}/{duration}?o={offset}"
        << "http://a.test/ch1/S/E/5400?o=6900";
    QTest::newRow("default: dollar placeholders")
        << "default" << live << "http://a.test/${start}-${end}-${duration}-${offset}-${timestamp}"
        << "http://a.test/S-E-5400-6900-N";
    // {duration:60} divides 5400 s by 60 to give 90; the date parts use the local time 21:05 and
    // 22:35.
    QTest::newRow("default: local date parts and formats")
        << "default" << live << "http://a.test/{Y}/{m}/{d}/{H}-{M}-{S}/{duration:60}?s={utc:Y-m-d H:M}&e=${end:YmdHMS}"
        << "http://a.test/2024/03/07/21-05-00/90?s=2024-03-07 21:05&e=20240307223500";
    QTest::newRow("default: unknown placeholders stay") << "default" << live << "http://a.test/{channel}/{utc}"
                                                        << "http://a.test/{channel}/S";
    // The default and append forms need a source, and with an empty one they give no address.
    QTest::newRow("default without a source") << "default" << live << "" << "";
    QTest::newRow("append") << "append" << live << "?utc={utc}&lutc={lutc}" << "http://s.test/live/ch1.ts?utc=S&lutc=N";
    QTest::newRow("append without a source") << "append" << live << "" << "";
    // shift needs no source, and it appends utc and lutc to the stream address itself.
    QTest::newRow("shift") << "shift" << live << "" << "http://s.test/live/ch1.ts?utc=S&lutc=N";
    QTest::newRow("shift onto a query") << "shift" << "http://s.test/live/ch1.ts?token=abc" << "ignored"
                                        << "http://s.test/live/ch1.ts?token=abc&utc=S&lutc=N";
    QTest::newRow("flussonic HLS") << "flussonic" << "http://f.test/ch1/index.m3u8?token=abc" << ""
                                   << "http://f.test/ch1/index-S-5400.m3u8?token=abc";
    QTest::newRow("flussonic HLS named video") << "flussonic-hls" << "https://f.test/a/b/video.m3u8" << ""
                                               << "https://f.test/a/b/video-S-5400.m3u8";
    QTest::newRow("flussonic MPEG-TS") << "flussonic" << "http://f.test/ch1/mpegts?token=abc" << ""
                                       << "http://f.test/ch1/timeshift_abs-S.ts?token=abc";
    QTest::newRow("flussonic-ts forces the TS form") << "flussonic-ts" << "http://f.test/ch1/index.m3u8" << ""
                                                     << "http://f.test/ch1/timeshift_abs-S.ts";
    QTest::newRow("fs is flussonic") << "fs" << "http://f.test/ch1/mpegts" << "" << "http://f.test/ch1/timeshift_abs-S.ts";
    // A flussonic address that is neither HLS nor an mpegts path gives no address.
    QTest::newRow("flussonic on an address it cannot rewrite") << "flussonic" << "http://f.test/ch1.ts" << "" << "";
    QTest::newRow("form names in any case") << "Shift" << live << "" << "http://s.test/live/ch1.ts?utc=S&lutc=N";
    QTest::newRow("an unknown form") << "xyz" << live << "http://a.test/{utc}" << "";
}

void TestPlaylistCatchUp::forms()
{
    QFETCH(QString, form);
    QFETCH(QString, streamUrl);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // Built in local time to match the local date parts; the Unix seconds for S, E and N come from
    // these three values.
    const QDateTime start(QDate(2024, 3, 7), QTime(21, 5), Qt::LocalTime);
    const QDateTime end = start.addSecs(90 * 60);
    const QDateTime now(QDate(2024, 3, 7), QTime(23, 0), Qt::LocalTime);
    const std::optional<QString> address = PlaylistCatchUp::address(form, streamUrl, source, start, end, now);
    if (expected.isEmpty()) {
        QCOMPARE(address, std::nullopt);
        return;
    }
    QVERIFY(address);
    // Each token is replaced only after =, / or -, so other capital letters in the expected
    // addresses are left alone.
    expected.replace(QLatin1String("=S"), QLatin1Char('=') + QString::number(start.toSecsSinceEpoch()))
        .replace(QLatin1String("/S"), QLatin1Char('/') + QString::number(start.toSecsSinceEpoch()))
        .replace(QLatin1String("-S"), QLatin1Char('-') + QString::number(start.toSecsSinceEpoch()))
        .replace(QLatin1String("/E"), QLatin1Char('/') + QString::number(end.toSecsSinceEpoch()))
        .replace(QLatin1String("-E"), QLatin1Char('-') + QString::number(end.toSecsSinceEpoch()))
        .replace(QLatin1String("=N"), QLatin1Char('=') + QString::number(now.toSecsSinceEpoch()))
        .replace(QLatin1String("-N"), QLatin1Char('-') + QString::number(now.toSecsSinceEpoch()));
    QCOMPARE(*address, expected);
}

QTEST_GUILESS_MAIN(TestPlaylistCatchUp)
#include "tst_playlist_catch_up.moc"
