#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

#include <memory>

class RequestCancel;

// The speed test screen's measurement: downloads 10,000,000 bytes from the speed-test host
// and reports the running and final rate in decimal megabits per second. One per screen;
// going away cancels a running download and reports nothing more.
//
// QML: `SpeedTest { id: test }`, `test.start()`, `test.stop()`; draw `progress`, `speedText`,
// `status` and a ring coloured by `band`.
class SpeedTest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    // The speed with one decimal ("0.0", "47.3").
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(Band band READ band NOTIFY changed)
public:
    // The ring's colour classes: under 5, under 20, under 50, under 100, and 100 Mbps or more.
    enum Band { Slow, Fair, Good, Fast, VeryFast };
    Q_ENUM(Band)

    static constexpr qint64 testBytes = 10'000'000;

    explicit SpeedTest(QObject *parent = nullptr);
    ~SpeedTest() override;

    // The host the download comes from: the build setting, unless a test points it elsewhere.
    static QString host();
    static void setHost(const QString &host);

    static Band bandFor(double mbps);
    static double megabitsPerSecond(qint64 bytes, qint64 milliseconds);

    bool testing() const { return m_testing; }
    double progress() const { return m_progress; }
    double speed() const { return m_speed; }
    QString speedText() const { return QString::number(m_speed, 'f', 1); }
    QString status() const { return m_status; }
    Band band() const { return bandFor(m_speed); }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(int round);

    bool m_testing{false};
    double m_progress{0};
    double m_speed{0};
    QString m_status{QStringLiteral("Ready")};
    std::shared_ptr<RequestCancel> m_cancel;
    // Which start the current state belongs to: a stopped round's late end changes nothing of
    // the next one.
    int m_round{0};
};
