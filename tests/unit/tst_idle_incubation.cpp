#include "5_app/idle_incubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQmlListReference>
#include <QTimer>
#include <QtTest>

#include <memory>

// What QML makes asynchronously is made by the event loop alone, in slices with the loop's
// other work between them, and the slices stop once nothing is left to make.
class TestIdleIncubation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void madeInSlicesBetweenOtherEvents();
};

void TestIdleIncubation::madeInSlicesBetweenOtherEvents()
{
    QQmlEngine engine;
    IdleIncubation::install(&engine);
    auto *controller = dynamic_cast<IdleIncubation *>(engine.incubationController());
    QVERIFY(controller);

    // Far more than one slice's worth of objects.
    constexpr int parts = 20000;
    QByteArray qml = "import QtQml\nQtObject {\n  property list<QtObject> parts: [\n";
    for (int i = 0; i < parts; ++i)
        qml += QByteArray(i > 0 ? "," : " ") + "   QtObject { property int n: " + QByteArray::number(i) + " }\n";
    qml += "  ]\n}\n";
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));

    QQmlIncubator incubator(QQmlIncubator::Asynchronous);
    component.create(incubator);
    QVERIFY(incubator.isLoading());
    QCOMPARE(controller->incubatingObjectCount(), 1);

    // An event queued now is served before the object is complete: the loop was not held.
    bool servedWhileMaking = false;
    QTimer::singleShot(0, this, [&] { servedWhileMaking = incubator.isLoading(); });
    QTRY_VERIFY_WITH_TIMEOUT(incubator.isReady(), 30000);
    QVERIFY(servedWhileMaking);
    std::unique_ptr<QObject> made(incubator.object());
    QCOMPARE(controller->incubatingObjectCount(), 0);
    QCOMPARE(QQmlListReference(made.get(), "parts").count(), parts);
}

QTEST_GUILESS_MAIN(TestIdleIncubation)
#include "tst_idle_incubation.moc"
