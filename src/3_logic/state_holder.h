#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <variant>

// What QML sees of every state holder: the current state's name and one signal per emission.
// Concrete holders add their payload as properties that read the current state.
class StateHolderBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateEmitted)
public:
    using QObject::QObject;
    virtual QString stateName() const = 0;

Q_SIGNALS:
    // Every emission, even one that repeats the previous kind of state.
    void stateEmitted();
};

// The one state-holder mechanism: a current state (a variant of plain state structs, each with
// a static `name`), and `emitState` that stores it and hands it to every subscriber in emission
// order. Handlers are started per event by the concrete holders and are not serialised.
// `Base` lets a family of holders share QML-visible members (it derives from StateHolderBase).
template<typename Base, typename... States>
class StateHolderOf : public Base
{
public:
    using State = std::variant<States...>;
    using Subscriber = std::function<void(const State &)>;

    explicit StateHolderOf(State initial, QObject *parent = nullptr) : Base(parent), m_state(std::move(initial)) {}

    const State &state() const { return m_state; }
    template<typename S>
    const S *stateAs() const
    {
        return std::get_if<S>(&m_state);
    }

    QString stateName() const override
    {
        return std::visit([](const auto &s) { return QString::fromLatin1(std::decay_t<decltype(s)>::name); },
                          m_state);
    }

    // Returns an id for unsubscribe().
    int subscribe(Subscriber subscriber)
    {
        const int id = ++m_lastId;
        m_subscribers.emplace(id, std::move(subscriber));
        return id;
    }
    void unsubscribe(int id) { m_subscribers.erase(id); }

protected:
    void emitState(State state)
    {
        // A subscriber that emits in turn queues its state behind the one being delivered, so
        // every subscriber sees every state in the same order.
        m_pending.push_back(std::move(state));
        if (m_delivering)
            return;
        m_delivering = true;
        while (!m_pending.empty()) {
            m_state = std::move(m_pending.front());
            m_pending.pop_front();
            const auto subscribers = m_subscribers; // one may unsubscribe while being called
            for (const auto &[id, subscriber] : subscribers)
                subscriber(m_state);
            Q_EMIT this->stateEmitted();
        }
        m_delivering = false;
    }

private:
    State m_state;
    std::map<int, Subscriber> m_subscribers;
    std::deque<State> m_pending;
    bool m_delivering{false};
    int m_lastId{0};
};

template<typename... States>
using StateHolder = StateHolderOf<StateHolderBase, States...>;

// A wait that lasts at least `duration` (coarse timers may fire early).
inline QCoro::Task<> waitAtLeast(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(&timer, &QTimer::timeout);
}
