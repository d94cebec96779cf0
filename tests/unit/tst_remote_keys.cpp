#include "5_app/remote_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QtTest>

namespace {

// A window that records the keys it is handed, accepting only the ones it is told to.
class KeyWindow : public QWindow
{
public:
    QList<QPair<QEvent::Type, int>> seen;
    int acceptedKey{Qt::Key_Return};

protected:
    void keyPressEvent(QKeyEvent *event) override { record(event); }
    void keyReleaseEvent(QKeyEvent *event) override { record(event); }

private:
    void record(QKeyEvent *event)
    {
        seen.append({event->type(), event->key()});
        event->setAccepted(event->key() == acceptedKey);
    }
};

} // namespace

class TestRemoteKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowsSeeOneKeyPerIntent_data();
    void windowsSeeOneKeyPerIntent();
    void acceptanceTravelsBack();
};

void TestRemoteKeys::initTestCase()
{
    RemoteKeys::install(qApp);
}

void TestRemoteKeys::windowsSeeOneKeyPerIntent_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("received");
    QTest::newRow("Select") << int(Qt::Key_Select) << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::Key_Return);
    QTest::newRow("Return stays") << int(Qt::Key_Return) << int(Qt::Key_Return);
    QTest::newRow("Back") << int(Qt::Key_Back) << int(Qt::Key_Escape);
    QTest::newRow("Cancel") << int(Qt::Key_Cancel) << int(Qt::Key_Escape);
    QTest::newRow("Escape stays") << int(Qt::Key_Escape) << int(Qt::Key_Escape);
    QTest::newRow("MediaPlay") << int(Qt::Key_MediaPlay) << int(Qt::Key_MediaTogglePlayPause);
    QTest::newRow("MediaPause") << int(Qt::Key_MediaPause) << int(Qt::Key_MediaTogglePlayPause);
    QTest::newRow("Play") << int(Qt::Key_Play) << int(Qt::Key_MediaTogglePlayPause);
    QTest::newRow("Stop") << int(Qt::Key_Stop) << int(Qt::Key_MediaStop);
    QTest::newRow("Space stays") << int(Qt::Key_Space) << int(Qt::Key_Space);
    QTest::newRow("arrow stays") << int(Qt::Key_Left) << int(Qt::Key_Left);
    QTest::newRow("letter stays") << int(Qt::Key_A) << int(Qt::Key_A);
    QTest::newRow("Backspace is editing, not Back") << int(Qt::Key_Backspace) << int(Qt::Key_Backspace);
}

void TestRemoteKeys::windowsSeeOneKeyPerIntent()
{
    QFETCH(int, sent);
    QFETCH(int, received);
    KeyWindow window;
    // With an empty text: remote keys have no ASCII form for keyClick to look up.
    QTest::sendKeyEvent(QTest::Click, &window, Qt::Key(sent), QString(), Qt::NoModifier);
    // The window sees the press and the release of the canonical key only, once each.
    const QList<QPair<QEvent::Type, int>> expected{{QEvent::KeyPress, received}, {QEvent::KeyRelease, received}};
    QCOMPARE(window.seen, expected);
}

void TestRemoteKeys::acceptanceTravelsBack()
{
    // Whether the canonical key was handled is what the original event reports, so the
    // platform's own handling of unaccepted keys still works.
    KeyWindow window;
    QKeyEvent select(QEvent::KeyPress, Qt::Key_Select, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &select);
    QVERIFY(select.isAccepted());
    window.acceptedKey = Qt::Key_Escape;
    QKeyEvent otherSelect(QEvent::KeyPress, Qt::Key_Select, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &otherSelect);
    QVERIFY(!otherSelect.isAccepted());
    QCOMPARE(window.seen.size(), 2);
}

QTEST_MAIN(TestRemoteKeys)
#include "tst_remote_keys.moc"
