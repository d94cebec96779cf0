// Images through the QML engine's network access: one disk cache, and a limit on stalled
// transfers, against the demo panel's logos.
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "5_app/network_images.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Fetched
{
    QNetworkReply::NetworkError error{QNetworkReply::NoError};
    QByteArray body;
    QString contentType;
    bool fromCache{false};
};

Fetched fetch(QNetworkAccessManager &manager, const QString &address)
{
    QScopedPointer<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(address))));
    QSignalSpy finished(reply.data(), &QNetworkReply::finished);
    // Only a bound for a broken build; the stalled case ends through the manager's own limit.
    if (!reply->isFinished() && !finished.wait(60000))
        return {QNetworkReply::UnknownNetworkError, {}, {}, false};
    return {reply->error(), reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString(),
            reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()};
}

int requestsFor(DemoPanelProcess &panel, const QString &path)
{
    int count = 0;
    for (const QString &line : panel.requests())
        if (line.startsWith(path + QLatin1Char(' ')))
            ++count;
    return count;
}

} // namespace

class TestNetworkImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void secondLoadComesFromTheDiskCache();
    void logosDrawAsBadges();
    void stalledLogoEndsWithAnError();

private:
    TestEnvironment m_env;
    DemoPanelProcess m_panel;
};

void TestNetworkImages::initTestCase()
{
    QVERIFY(m_panel.isRunning());
    // The cache lives under the (test's) cache directory, never the real home.
    QVERIFY(NetworkImageFactory::cacheDirectory().startsWith(m_env.root()));
}

void TestNetworkImages::secondLoadComesFromTheDiskCache()
{
    const QString path = QStringLiteral("/images/live/3.svg");
    const QString address = m_panel.baseUrl() + path;
    NetworkImageFactory factory;
    {
        QScopedPointer<QNetworkAccessManager> manager(factory.create(nullptr));
        const Fetched first = fetch(*manager, address);
        QCOMPARE(first.error, QNetworkReply::NoError);
        QVERIFY(!first.fromCache);
        QVERIFY(first.body.startsWith("<svg"));
    }
    QCOMPARE(requestsFor(m_panel, path), 1);

    // Another manager, as the engine makes on another thread or in the next run: same cache.
    QScopedPointer<QNetworkAccessManager> manager(factory.create(nullptr));
    const Fetched second = fetch(*manager, address);
    QCOMPARE(second.error, QNetworkReply::NoError);
    QVERIFY(second.fromCache);
    QVERIFY(second.body.startsWith("<svg"));
    QCOMPARE(requestsFor(m_panel, path), 1);
    QVERIFY(!QDir(NetworkImageFactory::cacheDirectory()).isEmpty());
}

// Qt's SVG renderer draws what it does not understand (hsl() colours) in black: each logo is
// a coloured, opaque badge with transparent corners, and channels differ.
void TestNetworkImages::logosDrawAsBadges()
{
    NetworkImageFactory factory;
    QScopedPointer<QNetworkAccessManager> manager(factory.create(nullptr));
    QSet<QRgb> badgeColours;
    // Not the first two: the fault test below needs them never fetched (so never cached).
    for (int id = 3; id <= 10; ++id) {
        const Fetched logo = fetch(*manager, m_panel.baseUrl() + QStringLiteral("/images/live/%1.svg").arg(id));
        QCOMPARE(logo.error, QNetworkReply::NoError);
        QBuffer buffer(const_cast<QByteArray *>(&logo.body));
        QImageReader reader(&buffer, "svg");
        // Drawn at a small size, as a list row does: the view box scales the whole badge.
        reader.setScaledSize(QSize(50, 50));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(50, 50));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        const QRgb edge = image.pixel(5, 25);
        QCOMPARE(qAlpha(edge), 255);
        QVERIFY2(qRed(edge) + qGreen(edge) + qBlue(edge) > 60, qPrintable(QString::number(edge, 16)));
        badgeColours.insert(edge);
    }
    QVERIFY(badgeColours.size() >= 3);
}

void TestNetworkImages::stalledLogoEndsWithAnError()
{
    m_panel.setFault(QStringLiteral("broken-logos"));
    const auto cleanup = qScopeGuard([this] { m_panel.clearFaults(); });
    NetworkImageFactory factory(1500);
    QScopedPointer<QNetworkAccessManager> manager(factory.create(nullptr));

    // The first channel's logo is an HTML page: delivered, but no image (the view shows its icon).
    const Fetched html = fetch(*manager, m_panel.baseUrl() + QStringLiteral("/images/live/1.svg"));
    QCOMPARE(html.error, QNetworkReply::NoError);
    QVERIFY(html.contentType.startsWith(QStringLiteral("text/html")));
    QVERIFY(QImage::fromData(html.body).isNull());
    // Not an image, so not kept: the next view asks again.
    QVERIFY(!fetch(*manager, m_panel.baseUrl() + QStringLiteral("/images/live/1.svg")).fromCache);

    // The second's never answers: the transfer limit ends it.
    const Fetched stalled = fetch(*manager, m_panel.baseUrl() + QStringLiteral("/images/live/2.svg"));
    QCOMPARE(stalled.error, QNetworkReply::OperationCanceledError);
    QVERIFY(stalled.body.isEmpty());
}

// A GUI application: the SVG renderer draws the logos' text with the system fonts.
QTEST_MAIN(TestNetworkImages)
#include "tst_network_images.moc"
