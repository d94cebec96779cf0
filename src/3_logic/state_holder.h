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
#include <string_view>
#include <utility>
#include <variant>

// What QML sees of every state holder: one signal per emission and the current state's name
// (for logs and debugging; screens compare the holder's `status` enum, see below).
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

// The states as a Q_ENUM for QML. Each holder declares an enum class whose enumerators are its
// state names in the order of its variant, and reads it with statusAs():
//   Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
//   enum class Status { AuthInitial, AuthLoading, ... };
//   Q_ENUM(Status)
//   Status status() const { return statusAs<Status>(); }
// statusAs() refuses to compile when an enumerator is missing, extra, misspelt or out of order.
namespace state_enum {

template<auto Value>
constexpr std::string_view spelling()
{
    return __PRETTY_FUNCTION__;
}

// The enumerator's name as the compiler spells the template argument ("Value = Ns::E::Name;"
// or "Value = Ns::E::Name]"), or empty when no enumerator has that value ("Value = (Ns::E)5").
template<auto Value>
constexpr std::string_view enumeratorName()
{
    std::string_view text = spelling<Value>();
    const std::size_t start = text.find("Value = ");
    if (start == std::string_view::npos)
        return {};
    text.remove_prefix(start + 8);
    text = text.substr(0, text.find_first_of(";]"));
    if (text.empty() || text.front() == '(')
        return {};
    const std::size_t scope = text.rfind("::");
    return scope == std::string_view::npos ? text : text.substr(scope + 2);
}

template<typename Enum, typename Variant, std::size_t... I>
constexpr bool namesStates(std::index_sequence<I...>)
{
    return ((enumeratorName<Enum(I)>() == std::string_view(std::variant_alternative_t<I, Variant>::name)) && ...)
        && enumeratorName<Enum(sizeof...(I))>().empty();
}

// True when Enum's enumerators are exactly the names of Variant's states, in order.
template<typename Enum, typename Variant>
constexpr bool namesStates()
{
    return namesStates<Enum, Variant>(std::make_index_sequence<std::variant_size_v<Variant>>());
}

} // namespace state_enum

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

    // The current state as the holder's enum (see state_enum above).
    template<typename Enum>
    Enum statusAs() const
    {
        static_assert(state_enum::namesStates<Enum, State>(),
                      "the status enum must name the holder's states in the order of its variant");
        return Enum(m_state.index());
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

// A holder's class head names its QML-visible base first and the template second:
//   class AuthBloc : public TESSEL_STATE_HOLDER(StateHolderBase, StateHolder<AuthInitial, ...>)
// moc writes the base it reads into the type description the QML tools use, and they know only
// classes moc has seen; shown the template, qmllint loses every inherited member (stateEmitted,
// stateName). The template adds no meta-object of its own, so the two chains agree at run time.
#ifdef Q_MOC_RUN
#define TESSEL_STATE_HOLDER(QmlBase, ...) QmlBase
#else
#define TESSEL_STATE_HOLDER(QmlBase, ...) __VA_ARGS__
#endif

// A wait that lasts at least `duration` (coarse timers may fire early).
inline QCoro::Task<> waitAtLeast(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await qCoro(&timer, &QTimer::timeout);
}
