/*
 * Checks KeyValueStore's on-disk behaviour through StoreContainer objects: values survive
 * restartStore(), a main file that cannot be decoded is replaced from the backup or set aside and
 * reported, writes made while a flush is pending are merged into later flushes, files and the data
 * directory are owner-only, and a writer process killed at random moments leaves decodable files.
 * Each test builds its own TestEnvironment, whose dataDir() holds "<name>.gs" and its "<name>.bak"
 * copy. Asynchronous opens and writes are awaited with QCoro::waitFor; the helpers read and write
 * raw bytes and read permission bits with stat().
 */
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "2_data/store/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A missing or unopenable file reads as empty, the same as an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

int mode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Only the permission bits are kept, so 0600 compares directly; -1 when stat fails.
    return int(st.st_mode & 0777);
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTripAcrossReopen();
    void unreadableMainFile_data();
    void unreadableMainFile();
    void writesDuringPendingFlushLandInNextOne();
    void filesAreOwnerOnly();
    void killedWriterLeavesDecodableFiles();
};

void TestStore::roundTripAcrossReopen()
{
    TestEnvironment env;
    StoreContainer *settings = QCoro::waitFor(KeyValueStore::open(QStringLiteral("settings")));
    const QJsonObject nested{{QStringLiteral("a"), QJsonArray{1, QStringLiteral("two"), true}}};
    QCoro::waitFor(settings->write(QStringLiteral("object"), nested));
    QCoro::waitFor(settings->write(QStringLiteral("text"), QStringLiteral("h12")));
    QCoro::waitFor(settings->write(QStringLiteral("gone"), 1));
    // Written and then removed, so after reopening the key must be absent rather than hold its old
    // value.
    QCoro::waitFor(settings->remove(QStringLiteral("gone")));

    TestEnvironment::restartStore();
    StoreContainer *reopened = QCoro::waitFor(KeyValueStore::open(QStringLiteral("settings")));
    // A different container after restartStore() shows the reads below come from disk, not from
    // the earlier object.
    QVERIFY(reopened != settings);
    QCOMPARE(reopened->read(QStringLiteral("object")).toObject(), nested);
    QCOMPARE(reopened->read(QStringLiteral("text")).toString(), QStringLiteral("h12"));
    QVERIFY(!reopened->hasKey(QStringLiteral("gone")));
    // The on-disk form: one JSON object in "<name>.gs", the same text in "<name>.bak".
    const QByteArray main = readFile(env.dataDir() + QStringLiteral("/settings.gs"));
    QVERIFY(QJsonDocument::fromJson(main).isObject());
    QCOMPARE(readFile(env.dataDir() + QStringLiteral("/settings.bak")), main);
}

void TestStore::unreadableMainFile_data()
{
    QTest::addColumn<bool>("mainExists");
    QTest::addColumn<QByteArray>("mainText");
    QTest::addColumn<QByteArray>("backupText");
    QTest::addColumn<QString>("expected"); // value of "k" afterwards, empty for none
    // The unreadable texts kept beside the store, main file first.
    QTest::addColumn<QList<QByteArray>>("setAside");

    const QByteArray good = R"({"k":"saved"})";
    const QList<QByteArray> none;
    const QByteArray random("\x8f\x01\xfe\x00garbage\xc3", 12);
    // A missing or empty main file with no backup counts as no data, not as unreadable: nothing is
    // set aside.
    QTest::newRow("missing, no backup") << false << QByteArray() << QByteArray() << QString() << none;
    QTest::newRow("empty, no backup") << true << QByteArray() << QByteArray() << QString() << none;
    // An empty, truncated, non-JSON or array main file gives way to a readable backup, and neither
    // is set aside.
    QTest::newRow("empty, good backup") << true << QByteArray() << good << QStringLiteral("saved") << none;
    QTest::newRow("truncated") << true << QByteArray(R"({"k":"sav)") << good << QStringLiteral("saved") << none;
    QTest::newRow("not json") << true << QByteArray("\x01\x02garbage") << good << QStringLiteral("saved") << none;
    QTest::newRow("array, not object") << true << QByteArray("[1,2]") << good << QStringLiteral("saved") << none;
    QTest::newRow("good main wins") << true << QByteArray(R"({"k":"main"})") << good << QStringLiteral("main") << none;
    // Nothing to recover from: the unreadable files move aside instead of being overwritten.
    QTest::newRow("bad main, bad backup") << true << QByteArray("{") << QByteArray("nope") << QString()
                                          << QList<QByteArray>{"{", "nope"};
    QTest::newRow("random bytes, no backup") << true << random << QByteArray() << QString()
                                             << QList<QByteArray>{random};
    QTest::newRow("no main, bad backup") << false << QByteArray() << random << QString()
                                         << QList<QByteArray>{random};
}

void TestStore::unreadableMainFile()
{
    QFETCH(bool, mainExists);
    QFETCH(QByteArray, mainText);
    QFETCH(QByteArray, backupText);
    QFETCH(QString, expected);
    QFETCH(QList<QByteArray>, setAside);

    TestEnvironment env;
    StdoutCapture log;
    // setAsideFiles() accumulates over the whole process, so only entries past this count belong
    // to this row.
    const qsizetype reportedBefore = KeyValueStore::setAsideFiles().size();
    QDir().mkpath(env.dataDir());
    const QString mainPath = env.dataDir() + QStringLiteral("/recents.gs");
    if (mainExists)
        writeFile(mainPath, mainText);
    if (!backupText.isEmpty())
        writeFile(env.dataDir() + QStringLiteral("/recents.bak"), backupText);

    StoreContainer *recents = QCoro::waitFor(KeyValueStore::open(QStringLiteral("recents")));
    // A missing key reads as an empty string, the value that rows with no expectation use.
    QCOMPARE(recents->read(QStringLiteral("k")).toString(), expected);
    // Waiting for the flush puts the recovered state on disk before the main file is read back.
    QCoro::waitFor(recents->flushed());
    // Whatever was recovered is on disk again as a decodable object.
    const QJsonDocument onDisk = QJsonDocument::fromJson(readFile(mainPath));
    QVERIFY(onDisk.isObject());
    QCOMPARE(onDisk.object().value(QStringLiteral("k")).toString(), expected);

    const QStringList aside = QDir(env.dataDir()).entryList({QStringLiteral("recents.*.unreadable-*")}, QDir::Files, QDir::Name);
    QCOMPARE(aside.size(), setAside.size());
    QList<QByteArray> texts;
    for (const QString &name : aside)
        texts.append(readFile(env.dataDir() + QLatin1Char('/') + name));
    std::sort(texts.begin(), texts.end());
    std::sort(setAside.begin(), setAside.end());
    QCOMPARE(texts, setAside);
    // The reported names, past this row's starting count, must equal the files found in the
    // directory.
    QStringList reported = KeyValueStore::setAsideFiles().mid(reportedBefore);
    reported.sort();
    QCOMPARE(reported, aside);
    for (const QString &name : aside)
        QVERIFY(log.text().contains(QStringLiteral("Store: container 'recents' was unreadable and was set aside as %1\n").arg(name).toUtf8()));
}

void TestStore::writesDuringPendingFlushLandInNextOne()
{
    TestEnvironment env;
    StoreContainer *store = QCoro::waitFor(KeyValueStore::open(QStringLiteral("watching")));
    int flushes = 0;
    connect(store, &StoreContainer::flushFinished, this, [&] { ++flushes; });
    // Fifty writes without waiting: the first flush starts at once, the rest share later ones.
    for (int i = 0; i < 50; ++i)
        store->write(QStringLiteral("key%1").arg(i), i);
    QCoro::waitFor(store->write(QStringLiteral("last"), true));
    // Fewer than 51 flushes for 51 writes shows that writes made during a pending flush were
    // merged into a later one.
    QVERIFY2(flushes >= 1 && flushes < 51, qPrintable(QString::number(flushes)));

    TestEnvironment::restartStore();
    StoreContainer *reopened = QCoro::waitFor(KeyValueStore::open(QStringLiteral("watching")));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(reopened->read(QStringLiteral("key%1").arg(i)).toInt(), i);
    QCOMPARE(reopened->read(QStringLiteral("last")).toBool(), true);
}

void TestStore::filesAreOwnerOnly()
{
    TestEnvironment env;
    StoreContainer *store = QCoro::waitFor(KeyValueStore::open(KeyValueStore::defaultContainer));
    QCoro::waitFor(store->write(QStringLiteral("user"), QJsonObject{{QStringLiteral("x"), 1}}));
    QCOMPARE(mode(env.dataDir()), 0700);
    QCOMPARE(mode(store->filePath()), 0600);
    QCOMPARE(mode(store->backupPath()), 0600);
}

void TestStore::killedWriterLeavesDecodableFiles()
{
    TestEnvironment env;
    qint64 lastConfirmed = 0;
    auto *random = QRandomGenerator::global();
    for (int round = 0; round < 40; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(STORE_WRITER_PATH), {env.dataDir()});
        QVERIFY(writer.waitForStarted());
        // Once it writes, kill it wherever it is.
        QVERIFY(writer.waitForReadyRead(10000));
        // An extra 0 to 59 ms after the first output, so the kill lands at varying points of the
        // write cycle.
        QTest::qWait(int(random->bounded(0, 60)));
        writer.kill();
        writer.waitForFinished();
        // Each non-empty output line is a counter value the writer reports as written; the largest
        // seen is the floor for what must be on disk.
        const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines)
            if (!line.trimmed().isEmpty())
                lastConfirmed = std::max(lastConfirmed, line.toLongLong());

        // Both the main file and the backup must decode as a JSON object after every kill.
        for (const QString &suffix : {QStringLiteral(".gs"), QStringLiteral(".bak")}) {
            const QByteArray text = readFile(env.dataDir() + QStringLiteral("/favorites") + suffix);
            if (text.isEmpty() && lastConfirmed == 0)
                continue; // killed before the very first flush
            const QJsonDocument doc = QJsonDocument::fromJson(text);
            QVERIFY2(doc.isObject(), qPrintable(QStringLiteral("round %1 %2 undecodable").arg(round).arg(suffix)));
            if (suffix == QStringLiteral(".gs")) {
                // A confirmed write is never lost; an unconfirmed one may or may not be there.
                const qint64 onDisk = doc.object().value(QStringLiteral("counter")).toInteger();
                // One above the last confirmed value is allowed for a write that reached the disk
                // before the kill stopped its report: with 7 confirmed, 7 or 8 passes.
                QVERIFY2(onDisk >= lastConfirmed && onDisk <= lastConfirmed + 1,
                         qPrintable(QStringLiteral("round %1: %2 on disk, %3 confirmed")
                                        .arg(round).arg(onDisk).arg(lastConfirmed)));
                // The next round's floor becomes what is on disk, so a landed but unreported write
                // counts as confirmed from then on.
                lastConfirmed = onDisk;
            }
        }
    }
    qInfo("%lld confirmed writes over all rounds", static_cast<long long>(lastConfirmed));
    // More than 10 confirmed writes over the 40 rounds shows the kills happened while writing was
    // under way.
    QVERIFY2(lastConfirmed > 10, "the writer never got far enough to be interrupted mid-write");
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
