#include "common/demo_panel_process.h"
#include "common/gzip_bytes.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/guide_import.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/models/epg_helpers.h"
#include "2_data/models/xmltv_reader.h"
#include "2_data/store/guide_store.h"
#include "2_data/store/locale_api.h"
#include "3_logic/guide_refresher.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

// Declared before the fixtures: their raw XML text confuses moc's scanner.
class TestXmltv : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void times_data();
    void times();
    void readsTheFixture_data();
    void readsTheFixture();
    void brokenFiles_data();
    void brokenFiles();
    void encodings_data();
    void encodings();
    void entitiesAreNeverExpanded_data();
    void entitiesAreNeverExpanded();
    void storeWindowsAndCoverage();
    void cutImportKeepsWhatItRead();
    void removedProfileTakesItsGuide();
    void guideReadWhileItsProfileGoesIsDropped();
    void refreshFromThePanel();
    void badGuidesKeepTheStoredOne_data();
    void badGuidesKeepTheStoredOne();

private:
    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
};

namespace {

// Two channels, one named only by its display name; programmes in both time-zone forms, one
// across midnight, two overlapping, entities and CDATA, and one of a channel nobody has.
const QByteArray fixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="fixture">
  <channel id="one.uk"><display-name>One</display-name></channel>
  <channel id="by-name"><display-name lang="fr">Deux HD</display-name><display-name>Two</display-name></channel>
  <channel id="other"><display-name>Nobody else</display-name></channel>
  <programme start="20240307210500 +0100" stop="20240307220000 +0100" channel="one.uk">
    <title lang="en">News &amp; Weather</title><title lang="fr">Infos</title>
    <sub-title>Evening</sub-title>
    <desc><![CDATA[Headlines <live> & more]]> &#233;t&#233;</desc>
    <category>News</category><category>Current affairs</category><category>News</category>
    <icon src="http://img.example/news.png"/>
    <episode-num system="xmltv_ns">2.4.0/1</episode-num>
  </programme>
  <programme start="20240307233000" stop="20240308003000" channel="one.uk">
    <title>Late Film</title>
    <episode-num system="xmltv_ns">.7.</episode-num><episode-num system="onscreen">Part 8</episode-num>
  </programme>
  <programme start="20240307234500 +0000" stop="20240308001500 +0000" channel="one.uk"><title>Overlap</title></programme>
  <programme start="20240307190000 +0000" channel="by-name"><title>Open-ended</title></programme>
  <programme start="20240307200000 +0000" stop="20240307210000 +0000" channel="by-name"><title>Named</title></programme>
  <programme start="20240307210000 +0000" channel="by-name"><title>Last, no end</title></programme>
  <programme start="20240307200000 +0000" stop="20240307210000 +0000" channel="other"><title>Not ours</title></programme>
  <programme start="bad" stop="20240307210000 +0000" channel="one.uk"><title>No start</title></programme>
</tv>
)";

struct Read
{
    QHash<QString, QList<GuideProgramme>> programmes;
    bool finished{false};
    QString error;
};

// Reads `data` in pieces of `piece` bytes, keeping the channels "one.uk" (by id) and whatever is
// named "Two" (by display name).
Read readXmltv(const QByteArray &data, qsizetype piece, qint64 maxXml = qint64(1) << 30)
{
    Read read;
    QSet<QString> named;
    XmltvReader reader(maxXml);
    reader.onChannel = [&named](const QString &id, const QStringList &names) {
        if (names.contains(QStringLiteral("Two")))
            named.insert(id);
        return true;
    };
    reader.wantsChannel = [&named](const QString &id) { return id == u"one.uk" || named.contains(id); };
    reader.onProgramme = [&read](const QString &id, GuideProgramme &p) { read.programmes[id].append(p); };
    bool ok = true;
    for (qsizetype at = 0; at < data.size() && ok; at += piece)
        ok = reader.feed(data.constData() + at, std::min(piece, data.size() - at));
    read.finished = ok && reader.finish();
    read.error = reader.error();
    return read;
}

qint64 utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch();
}

} // namespace

void TestXmltv::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--live", "60", "--guide-days", "3"});
    QVERIFY(m_panel->isRunning());
}

void TestXmltv::init()
{
    m_env = std::make_unique<TestEnvironment>();
    openAllContainers();
    GuideStore::resetInstance();
}

void TestXmltv::cleanup()
{
    GuideStore::resetInstance();
    m_env.reset();
}

void TestXmltv::times_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // -1: none

    QTest::newRow("+0100") << "20240307210500 +0100" << utc(2024, 3, 7, 20, 5);
    QTest::newRow("-0330") << "20240307210500 -0330" << utc(2024, 3, 8, 0, 35);
    QTest::newRow("no zone is UTC") << "20240307210500" << utc(2024, 3, 7, 21, 5);
    QTest::newRow("no seconds") << "202403072105 +0000" << utc(2024, 3, 7, 21, 5);
    QTest::newRow("leap day") << "20240229235900 +0000" << utc(2024, 2, 29, 23, 59);
    QTest::newRow("garbage") << "tomorrow" << qint64(-1);
    QTest::newRow("month 13") << "20241307210500 +0000" << qint64(-1);
    QTest::newRow("unknown zone text") << "20240307210500 CET" << qint64(-1);
}

void TestXmltv::times()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const std::optional<qint64> parsed = XmltvReader::parseTime(text);
    QCOMPARE(parsed.value_or(-1), expected);
}

void TestXmltv::readsTheFixture_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<int>("piece");
    // Pieces of one byte cut every element, entity and gzip block somewhere.
    QTest::newRow("plain, whole") << false << int(fixture.size());
    QTest::newRow("plain, 1-byte pieces") << false << 1;
    QTest::newRow("gzip, whole") << true << (1 << 20);
    QTest::newRow("gzip, 1-byte pieces") << true << 1;
    QTest::newRow("gzip, 7-byte pieces") << true << 7;
}

void TestXmltv::readsTheFixture()
{
    QFETCH(bool, compressed);
    QFETCH(int, piece);
    const Read read = readXmltv(compressed ? gzipBytes(fixture) : fixture, piece);
    QVERIFY2(read.finished, qPrintable(read.error));
    QCOMPARE(read.programmes.keys().size(), 2);
    QVERIFY(!read.programmes.contains(QStringLiteral("other")));

    const QList<GuideProgramme> one = read.programmes.value(QStringLiteral("one.uk"));
    QCOMPARE(one.size(), 3); // the one without a readable start is left out
    const GuideProgramme &news = one.at(0);
    QCOMPARE(news.start, utc(2024, 3, 7, 20, 5));
    QCOMPARE(news.stop, utc(2024, 3, 7, 21, 0));
    QCOMPARE(news.title, QStringLiteral("News & Weather"));
    QCOMPARE(news.subTitle, QStringLiteral("Evening"));
    QCOMPARE(news.description, QStringLiteral("Headlines <live> & more été"));
    QCOMPARE(news.category, QStringLiteral("News, Current affairs"));
    QCOMPARE(news.icon, QStringLiteral("http://img.example/news.png"));
    QCOMPARE(news.episode, QStringLiteral("S3 E5"));
    // Across midnight, with the on-screen form preferred over xmltv_ns.
    QCOMPARE(one.at(1).stop - one.at(1).start, qint64(3600));
    QCOMPARE(one.at(1).episode, QStringLiteral("Part 8"));
    QCOMPARE(one.at(2).title, QStringLiteral("Overlap"));
    // Without "stop", a programme ends where the channel's next begins; the last one is left out.
    const QList<GuideProgramme> named = read.programmes.value(QStringLiteral("by-name"));
    QCOMPARE(named.size(), 2);
    QCOMPARE(named.at(0).title, QStringLiteral("Open-ended"));
    QCOMPARE(named.at(0).stop, utc(2024, 3, 7, 20, 0));
    QCOMPARE(named.at(1).title, QStringLiteral("Named"));
}

void TestXmltv::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("maxXml");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("readBeforeError"); // programmes of "one.uk" delivered anyway

    const QByteArray packed = gzipBytes(fixture);
    QTest::newRow("gzip cut short") << packed.left(packed.size() - 12) << (qint64(1) << 30)
                                    << "The guide file ends early (incomplete gzip data)" << 3;
    QTest::newRow("plain cut short") << fixture.left(fixture.indexOf("<programme start=\"bad\"")) << (qint64(1) << 30)
                                     << "The guide file ends early" << 3;
    QByteArray noise("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    for (int i = 0; i < 500; ++i)
        noise += char(i * 31 + 7);
    QTest::newRow("gzip of garbage") << noise << (qint64(1) << 30) << "The guide is not valid gzip data" << 0;
    QByteArray nesting = fixture;
    nesting.replace("<title>Late Film</title>", "<title>Late Film</programme></title>");
    QTest::newRow("wrong nesting") << nesting << (qint64(1) << 30) << "The guide is not valid XML (line 16: " << 1;
    QTest::newRow("an HTML page") << QByteArray("<html><body>Welcome</body></html>") << (qint64(1) << 30)
                                  << "The guide is not XMLTV (it starts with <html>)" << 0;
    QTest::newRow("empty") << QByteArray() << (qint64(1) << 30) << "The guide is empty" << 0;
    QTest::newRow("over the size limit") << fixture << qint64(1000) << "The guide is larger than 0 MB" << 1;
}

void TestXmltv::brokenFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, maxXml);
    QFETCH(QString, error);
    QFETCH(int, readBeforeError);
    const Read read = readXmltv(data, 64, maxXml);
    QVERIFY(!read.finished);
    QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
    QCOMPARE(read.programmes.value(QStringLiteral("one.uk")).size(), readBeforeError);
}

void TestXmltv::encodings_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QStringList>("titles");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tv>";
    const auto programme = [](const QByteArray &title) {
        return "<programme start=\"20240101000000\" stop=\"20240101010000\" channel=\"one.uk\"><title>" + title
            + "</title></programme>";
    };
    // A Latin-1 byte, a cut sequence, a surrogate: each shown as U+FFFD, the rest kept.
    const QByteArray mixed = head + programme("Caf\xe9 Cr\xc3\xa8me") + programme("Bad \xed\xa0\x80 end")
        + programme("\xe2\x82") + programme("Fine") + "</tv>";
    const QStringList repaired{QStringLiteral("Caf\uFFFD Crème"), QStringLiteral("Bad \uFFFD\uFFFD\uFFFD end"),
                               QStringLiteral("\uFFFD"), QStringLiteral("Fine")};
    QTest::newRow("mixed, whole") << mixed << int(mixed.size()) << repaired;
    QTest::newRow("mixed, 1-byte pieces") << mixed << 1 << repaired;
    // A document that says it is Latin-1 is read as Latin-1.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tv>" + programme("Caf\xe9") + "</tv>";
    QTest::newRow("declared Latin-1") << latin1 << 3 << QStringList{QStringLiteral("Café")};
    // Without a declaration the same words are only text: the bytes are still repaired.
    const QByteArray undeclared = "<tv><!-- encoding=\"ISO-8859-1\" -->" + programme("Caf\xe9") + "</tv>";
    QTest::newRow("no declaration") << undeclared << int(undeclared.size()) << QStringList{QStringLiteral("Caf\uFFFD")};
}

void TestXmltv::encodings()
{
    QFETCH(QByteArray, data);
    QFETCH(int, piece);
    QFETCH(QStringList, titles);
    const Read read = readXmltv(data, piece);
    QVERIFY2(read.finished, qPrintable(read.error));
    QStringList got;
    for (const GuideProgramme &p : read.programmes.value(QStringLiteral("one.uk")))
        got << p.title;
    QCOMPARE(got, titles);
}

void TestXmltv::entitiesAreNeverExpanded_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error"); // empty: read whole
    QTest::addColumn<QStringList>("titles");

    const auto guide = [](const QByteArray &doctype, const QByteArray &title) {
        return "<?xml version=\"1.0\"?>\n" + doctype + "\n<tv><programme start=\"20240101000000\" "
            "stop=\"20240101010000\" channel=\"one.uk\"><title>" + title + "</title></programme></tv>\n";
    };
    // A guide is outside input: it must not make the reader open a file or a web address, nor
    // grow a few bytes into gigabytes.
    QTest::newRow("a file") << guide("<!DOCTYPE tv [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>", "&secret;")
                            << "The guide is not valid XML (line 3: Entity 'secret' not defined" << QStringList();
    QByteArray laughs = "<!DOCTYPE tv [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += QByteArray("<!ENTITY l%1 \"").replace("%1", QByteArray::number(i))
            + QByteArray("&l%1;").replace("%1", QByteArray::number(i - 1)).repeated(10) + "\">";
    QTest::newRow("nested expansion") << guide(laughs + "]>", "&l9;")
                                      << "The guide is not valid XML (line 3: Entity 'l9' not defined" << QStringList();
    // Grabbers name the XMLTV DTD and use HTML entities it does not declare: the guide stays
    // readable, without them.
    QTest::newRow("undeclared, beside the DTD") << guide("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">", "Caf&eacute; &amp; bar")
                                                << QString() << QStringList{QStringLiteral("Caf & bar")};
}

void TestXmltv::entitiesAreNeverExpanded()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QFETCH(QStringList, titles);
    const Read read = readXmltv(data, 16);
    QVERIFY2(error.isEmpty() ? read.finished : read.error.startsWith(error), qPrintable(read.error));
    QStringList got;
    for (const GuideProgramme &p : read.programmes.value(QStringLiteral("one.uk")))
        got << p.title;
    QCOMPARE(got, titles);
}

void TestXmltv::storeWindowsAndCoverage()
{
    GuideStore store(m_env->root() + QStringLiteral("/guide.sqlite"));
    QVERIFY(store.isOpen());
    QCOMPARE(QFileInfo(store.path()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());

    const qint64 base = utc(2024, 3, 7, 0, 0);
    {
        auto import = store.beginImport(QStringLiteral("acc"));
        QVERIFY(import);
        const qint64 news = import->channel(QStringLiteral("news"));
        // A 24-hour programme first, so a window late in the day still finds it.
        import->add(news, {base, base + 86400, QStringLiteral("All day"), {}, {}, {}, {}, {}});
        for (int h = 0; h < 24; ++h)
            import->add(news, {base + h * 3600, base + (h + 1) * 3600, QStringLiteral("Hour %1").arg(h), {}, {}, {}, {}, {}});
        import->map(QStringLiteral("10"), news);
        import->map(QStringLiteral("11"), news);
        QVERIFY(import->finish(true, {}));
    }
    const auto window = store.programmes(QStringLiteral("acc"), QStringLiteral("10"), base + 20 * 3600 + 1800,
                                         base + 22 * 3600);
    QVERIFY(window);
    QStringList titles;
    for (const GuideProgramme &p : *window)
        titles << p.title;
    QCOMPARE(titles, (QStringList{"All day", "Hour 20", "Hour 21"}));
    // Not covered: another stream, another account.
    QVERIFY(!store.programmes(QStringLiteral("acc"), QStringLiteral("12"), base, base + 3600));
    QVERIFY(!store.programmes(QStringLiteral("other"), QStringLiteral("10"), base, base + 3600));
    const auto all = store.window(QStringLiteral("acc"), {}, base + 3600, base + 2 * 3600);
    QCOMPARE(all.keys().size(), 2);
    QCOMPARE(all.value(QStringLiteral("11")).size(), 2);
    QCOMPARE(all.value(QStringLiteral("11")).at(1).title, QStringLiteral("Hour 1"));
    // The rows a grid shows, asked by id: only those, each once, unknown ones left out.
    const auto some = store.window(QStringLiteral("acc"), {"11", "12", "11"}, base + 3600, base + 2 * 3600);
    QCOMPARE(some.keys(), QStringList{"11"});
    QCOMPARE(some.value(QStringLiteral("11")).size(), 2);
    QCOMPARE(store.status(QStringLiteral("acc")).channels, 2);
    // An account with thousands of streams is read in parts at once: none is lost or cut short.
    {
        auto import = store.beginImport(QStringLiteral("big"));
        const qint64 news = import->channel(QStringLiteral("news"));
        for (int h = 0; h < 3; ++h)
            import->add(news, {base + h * 3600, base + (h + 1) * 3600, QStringLiteral("Hour %1").arg(h), {}, {}, {}, {}, {}});
        for (int i = 0; i < 3500; ++i)
            import->map(QString::number(i), news);
        QVERIFY(import->finish(true, {}));
    }
    const auto big = store.window(QStringLiteral("big"), {}, base + 1800, base + 3600 + 1800);
    QCOMPARE(big.size(), 3500);
    for (int i = 0; i < 3500; ++i)
        QVERIFY2(big.value(QString::number(i)).size() == 2, qPrintable(QString::number(i)));

    // The screens' form: Base64 texts that decode back, timestamps catch-up can read.
    const EpgModel model = window->at(1).toEpgModel();
    QCOMPARE(decodeEpgText(model.title), QStringLiteral("Hour 20"));
    QCOMPARE(model.startTimestamp, QString::number(base + 20 * 3600));
    const auto parsed = parseEpgWindow(model.end, model.start, model.startTimestamp, model.stopTimestamp);
    QVERIFY(parsed);
    QCOMPARE(parsed->start.toSecsSinceEpoch(), base + 20 * 3600);
}

void TestXmltv::cutImportKeepsWhatItRead()
{
    GuideStore store(m_env->root() + QStringLiteral("/guide.sqlite"));
    const qint64 base = utc(2024, 3, 7, 0, 0);
    {
        auto import = store.beginImport(QStringLiteral("acc"));
        const qint64 a = import->channel(QStringLiteral("a"));
        const qint64 b = import->channel(QStringLiteral("b"));
        for (int h = 0; h < 6; ++h) {
            import->add(a, {base + h * 3600, base + (h + 1) * 3600, QStringLiteral("old a%1").arg(h), {}, {}, {}, {}, {}});
            import->add(b, {base + h * 3600, base + (h + 1) * 3600, QStringLiteral("old b%1").arg(h), {}, {}, {}, {}, {}});
        }
        import->map(QStringLiteral("1"), a);
        import->map(QStringLiteral("2"), b);
        QVERIFY(import->finish(true, {}));
    }
    {
        // The new file reached only channel a, hours 2 to 3.
        auto import = store.beginImport(QStringLiteral("acc"));
        const qint64 a = import->channel(QStringLiteral("a"));
        import->add(a, {base + 2 * 3600, base + 4 * 3600, QStringLiteral("new a"), {}, {}, {}, {}, {}});
        import->map(QStringLiteral("1"), a);
        QVERIFY(import->finish(false, QStringLiteral("The guide file ends early")));
    }
    const auto titles = [&store, base](const char *stream) {
        QStringList out;
        for (const GuideProgramme &p : store.programmes(QStringLiteral("acc"), QString::fromLatin1(stream), base,
                                                        base + 86400).value_or(QList<GuideProgramme>{}))
            out << p.title;
        return out;
    };
    QCOMPARE(titles("1"), (QStringList{"old a0", "old a1", "new a", "old a4", "old a5"}));
    QCOMPARE(titles("2").size(), 6);
    QCOMPARE(store.status(QStringLiteral("acc")).message, QStringLiteral("The guide file ends early"));

    // An import that read nothing leaves the guide alone and records why.
    {
        auto import = store.beginImport(QStringLiteral("acc"));
        QVERIFY(import->finish(false, QStringLiteral("Timed out")));
    }
    QCOMPARE(titles("1").size(), 5);
    QCOMPARE(store.status(QStringLiteral("acc")).message, QStringLiteral("Timed out"));
}

void TestXmltv::removedProfileTakesItsGuide()
{
    const std::optional<UserModel> user =
        QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), m_panel->baseUrl()));
    QVERIFY(user);
    GuideStore *store = GuideStore::instance();
    QVERIFY(store);
    store->setUserSource(user->id(), QStringLiteral("http://u:secret@guides.example/all.xml"));
    {
        auto import = store->beginImport(user->id());
        const qint64 channel = import->channel(QStringLiteral("x"));
        import->add(channel, {1000, 2000, QStringLiteral("t"), {}, {}, {}, {}, {}});
        import->map(QStringLiteral("1"), channel);
        QVERIFY(import->finish(true, {}));
    }
    QCOMPARE(store->status(user->id()).channels, 1);
    QCoro::waitFor(LocaleApi::removeProfile(*user));
    const GuideStatus status = store->status(user->id());
    QCOMPARE(status.channels, 0);
    QVERIFY(status.userSource.isEmpty());
    QVERIFY(!store->programmes(user->id(), QStringLiteral("1"), 0, 3000));
}

void TestXmltv::guideReadWhileItsProfileGoesIsDropped()
{
    const std::optional<UserModel> user =
        QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), m_panel->baseUrl()));
    QVERIFY(user);
    GuideRefresher *refresher = GuideRefresher::instance();
    refresher->setLimits({});
    // The channel list comes slowly, so the profile goes while the refresh runs; the guide is
    // read and stored after that.
    m_panel->setSlowCategory(QStringLiteral("*"), 1500);
    QSignalSpy refreshed(refresher, &GuideRefresher::refreshed);
    refresher->refresh();
    QVERIFY(refresher->busy());
    QCoro::waitFor(LocaleApi::removeProfile(*user));
    QVERIFY(refreshed.wait(30000));
    m_panel->setSlowCategory(QStringLiteral("*"), 0);
    QCOMPARE(GuideStore::instance()->status(user->id()).channels, 0);
}

void TestXmltv::refreshFromThePanel()
{
    QVERIFY(QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), m_panel->baseUrl())));
    GuideRefresher *refresher = GuideRefresher::instance();
    refresher->setLimits({});
    refresher->reload();
    QCoro::waitFor(refresher->runRefresh());
    QVERIFY2(refresher->message().isEmpty(), qPrintable(refresher->message()));
    QVERIFY(refresher->lastUpdated().isValid());
    QVERIFY(refresher->channels() > 0);
    m_panel->requests(true);

    IpTvApi api;
    const QList<ChannelLive> live = waitForOrThrow(api.getLiveChannels());
    const auto guided = std::find_if(live.begin(), live.end(), [](const ChannelLive &c) {
        return !c.epgChannelId.value_or(QString()).isEmpty();
    });
    const auto bare = std::find_if(live.begin(), live.end(), [](const ChannelLive &c) {
        return c.epgChannelId.value_or(QString()).isEmpty();
    });
    QVERIFY(guided != live.end() && bare != live.end());
    m_panel->requests(true);

    // Covered: answered from the store, no request to the panel, the whole day ahead.
    const QList<EpgModel> stored = QCoro::waitFor(IpTvApi::getEPGbyStreamId(*guided->streamId));
    QVERIFY(!stored.isEmpty());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(stored.last().stopTimestamp->toLongLong() > now + 20 * 3600);
    const QList<EpgModel> table = QCoro::waitFor(IpTvApi::getFullEPGbyStreamId(*guided->streamId));
    QVERIFY(std::any_of(table.begin(), table.end(), [now](const EpgModel &e) { return e.stopTimestamp->toLongLong() < now; }));
    QVERIFY(!m_panel->requests().join(u' ').contains(QStringLiteral("epg")));
    // What only the XMLTV file tells reaches the guide screens; absent stays absent.
    const auto episode = std::find_if(table.begin(), table.end(), [](const EpgModel &e) { return e.episodeNum.has_value(); });
    QVERIFY(episode != table.end());
    QVERIFY2(QRegularExpression(QStringLiteral("^S\\d+ E\\d+$")).match(*episode->episodeNum).hasMatch(),
             qPrintable(*episode->episodeNum));
    QCOMPARE(episode->subTitle, episode->episodeNum);
    QVERIFY(episode->category == u"News" || episode->category == u"Entertainment");
    QVERIFY(episode->icon && episode->icon->startsWith(m_panel->baseUrl() + QStringLiteral("/images/live/")));
    const auto plain = std::find_if(table.begin(), table.end(), [](const EpgModel &e) { return !e.episodeNum; });
    QVERIFY(plain != table.end());
    QCOMPARE(plain->subTitle, std::nullopt);
    QCOMPARE(plain->icon, std::nullopt);
    QVERIFY(plain->category.has_value());

    // Not covered: the provider's per-channel request.
    QCoro::waitFor(IpTvApi::getEPGbyStreamId(*bare->streamId));
    QVERIFY(m_panel->requests().join(u' ').contains(QStringLiteral("get_short_epg")));
}

void TestXmltv::badGuidesKeepTheStoredOne_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    QTest::newRow("cut gzip") << "/guide-cut.xml.gz" << "Guide 2 of 2: The guide file ends early (incomplete gzip data)";
    QTest::newRow("gzip of garbage") << "/guide-garbage.xml.gz" << "Guide 2 of 2: The guide is not valid gzip data";
    QTest::newRow("never ends") << "/guide-endless.xml" << "Guide 2 of 2: The guide is larger than 32 MB";
    QTest::newRow("stalls") << "/guide-stall.xml" << "Guide 2 of 2: The guide server sent nothing for 2 seconds";
    QTest::newRow("wrong nesting") << "/guide-bad-nesting.xml" << "Guide 2 of 2: The guide is not valid XML (line 4: ";
    QTest::newRow("100,000 strangers") << "/guide-strangers.xml.gz" << "";
    QTest::newRow("missing") << "/no-such-guide.xml" << "Guide 2 of 2: The guide server answered with status 404";
}

void TestXmltv::badGuidesKeepTheStoredOne()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QVERIFY(QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), m_panel->baseUrl())));
    GuideRefresher *refresher = GuideRefresher::instance();
    GuideLimits limits;
    limits.maxDownloadBytes = 32 << 20;
    limits.maxXmlBytes = 32 << 20;
    limits.idle = std::chrono::seconds(2);
    refresher->setLimits(limits);
    refresher->reload();
    QVERIFY(refresher->setGuideAddress(QString()));
    QTRY_VERIFY_WITH_TIMEOUT(!refresher->busy(), 60000);
    QVERIFY2(refresher->message().isEmpty(), qPrintable(refresher->message()));
    const int channels = refresher->channels();
    const QDateTime updated = refresher->lastUpdated();
    QVERIFY(channels > 0);

    // The bad guide is the second source, after the panel's good xmltv.php.
    QSignalSpy done(refresher, &GuideRefresher::refreshed);
    QVERIFY(refresher->setGuideAddress(m_panel->baseUrl() + path));
    QVERIFY(done.wait(60000));
    QCOMPARE(refresher->guideAddress(), m_panel->baseUrl() + path);
    if (message.isEmpty())
        QCOMPARE(refresher->message(), QString());
    else
        QVERIFY2(refresher->message().startsWith(message), qPrintable(refresher->message()));
    QCOMPARE(refresher->channels(), channels);
    QVERIFY(refresher->lastUpdated() >= updated);
    QVERIFY(!refresher->message().contains(QStringLiteral("password")));
}

QTEST_GUILESS_MAIN(TestXmltv)
#include "tst_xmltv.moc"
