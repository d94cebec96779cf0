// What multi-view decides without a window: which layouts exist and which tiles they hold,
// what a picker result that is no live channel does, and that the sound belongs to one player.
// Playing tiles and the connection limit are shown against the panel in the QML test.
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "4_services/player/multi_view.h"
#include "4_services/player/player_engine.h"

#include <QtTest>

class TestMultiView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_env = std::make_unique<TestEnvironment>(); }
    void layouts_data();
    void layouts();
    void resultsThatAreNoLiveChannel_data();
    void resultsThatAreNoLiveChannel();
    void soundInOnePlayer();

private:
    std::unique_ptr<TestEnvironment> m_env;
};

void TestMultiView::layouts_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("layout");
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("four") << 4 << 4;
    QTest::newRow("one is no layout") << 1 << 0;
    QTest::newRow("five is no layout") << 5 << 0;
}

void TestMultiView::layouts()
{
    QFETCH(int, asked);
    QFETCH(int, layout);
    MultiView view;
    QSignalSpy changed(&view, &MultiView::layoutChanged);
    view.chooseLayout(asked);
    QCOMPARE(view.layout(), layout);
    QCOMPARE(view.tileCount(), layout);
    QCOMPARE(changed.count(), layout ? 1 : 0);
    // Empty tiles of the layout pick (no account here: no limit known); the others do nothing.
    for (int index = -1; index <= MultiView::tilePositions; ++index)
        QCOMPARE(view.activation(index), index >= 0 && index < layout ? MultiView::Activation::Pick
                                                                       : MultiView::Activation::None);
    view.clearLayout();
    QCOMPARE(view.layout(), 0);
    QCOMPARE(view.activation(0), MultiView::Activation::None);
}

void TestMultiView::resultsThatAreNoLiveChannel_data()
{
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<QString>("typeLine");
    QTest::addColumn<QString>("valueLine");
    ChannelMovie movie;
    movie.streamId = QStringLiteral("7");
    movie.name = QStringLiteral("A Film");
    QTest::newRow("nothing") << QVariant() << "Null" << "null";
    QTest::newRow("a movie") << QVariant::fromValue(CatalogueItem(movie)) << "ChannelMovie"
                             << "ChannelMovie(id: 7, name: A Film)";
    QTest::newRow("a text") << QVariant(QStringLiteral("42")) << "QString" << "42";
}

void TestMultiView::resultsThatAreNoLiveChannel()
{
    QFETCH(QVariant, result);
    QFETCH(QString, typeLine);
    QFETCH(QString, valueLine);
    MultiView view;
    view.chooseLayout(2);
    QByteArray output;
    {
        StdoutCapture log;
        view.pickResult(1, result);
        output = log.text();
    }
    const QByteArray expected = "DEBUG: MultiView result type: " + typeLine.toUtf8() + "\n"
                                + "DEBUG: MultiView result value: " + valueLine.toUtf8() + "\n"
                                + "DEBUG: MultiView result is not ChannelLive or is null\n";
    QVERIFY2(output.contains(expected), output.constData());
    QVERIFY(!view.tile(1)->filled());
    QCOMPARE(view.tile(1)->status(), MultiViewTile::Status::Empty);
    QCOMPARE(view.activation(1), MultiView::Activation::Pick);
}

void TestMultiView::soundInOnePlayer()
{
    MultiView view;
    auto volumes = [&view] {
        QList<double> out;
        for (int index = 0; index < MultiView::tilePositions; ++index)
            out << view.tile(index)->player()->volume();
        return out;
    };
    QCOMPARE(view.audioSlot(), 0);
    QTRY_COMPARE(volumes(), (QList<double>{100, 0, 0, 0}));
    view.setAudioSlot(2);
    QTRY_COMPARE(volumes(), (QList<double>{0, 0, 100, 0}));
    QVERIFY(view.tile(2)->audible());
    QVERIFY(!view.tile(0)->audible());
    // Going back to the chooser keeps the sound where it is.
    view.chooseLayout(3);
    view.clearLayout();
    QCOMPARE(view.audioSlot(), 2);
    QTRY_COMPARE(volumes(), (QList<double>{0, 0, 100, 0}));
    // A live channel without an account to play it with: the tile stays empty.
    ChannelLive channel;
    channel.streamId = QStringLiteral("5");
    view.chooseLayout(2);
    view.playChannel(1, CatalogueItem(channel));
    QVERIFY(!view.tile(1)->filled());
}

QTEST_MAIN(TestMultiView)
#include "tst_multi_view.moc"
