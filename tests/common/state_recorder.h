/*
 * A test helper that subscribes to a holder's state stream in its constructor and unsubscribes in
 * its destructor. Each emission appends to three parallel lists in one callback, so index i of
 * names(), times() and states() always describes the same emission; clear() empties all three and
 * restarts the clock, so later times count from the clear.
 */
#pragma once
#include <QElapsedTimer>
#include <QStringList>

// Records every state a holder emits (name and milliseconds since recording began).
template<typename Holder>
class StateRecorder
{
public:
    explicit StateRecorder(Holder &holder) : m_holder(holder)
    {
        m_clock.start();
        m_id = holder.subscribe([this](const typename Holder::State &state) {
            // Each alternative of Holder::State must carry a static name readable as Latin-1;
            // std::visit picks the one of the active alternative.
            m_names << std::visit([](const auto &s) { return QString::fromLatin1(std::decay_t<decltype(s)>::name); }, state);
            m_times << m_clock.elapsed();
            m_states.push_back(state);
        });
    }
    ~StateRecorder() { m_holder.unsubscribe(m_id); }

    const QStringList &names() const { return m_names; }
    const QList<qint64> &times() const { return m_times; }
    const std::vector<typename Holder::State> &states() const { return m_states; }
    template<typename S>
    const S &last() const
    {
        // Needs at least one recorded state; std::get throws std::bad_variant_access when the last
        // state is not an S.
        return std::get<S>(m_states.back());
    }
    void clear()
    {
        m_names.clear();
        m_times.clear();
        m_states.clear();
        m_clock.restart();
    }

private:
    Holder &m_holder;
    int m_id{0};
    QElapsedTimer m_clock;
    QStringList m_names;
    QList<qint64> m_times;
    std::vector<typename Holder::State> m_states;
};
