#include "5_app/idle_incubation.h"

#include <QQmlEngine>

IdleIncubation::IdleIncubation(QObject *parent) : QObject(parent)
{
    // A zero timer runs once per pass of the event loop, after the events waiting then: input,
    // frame requests and replies are never queued behind more than one slice.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] {
        incubateFor(sliceMs);
        if (incubatingObjectCount() == 0)
            m_slices.stop();
    });
}

void IdleIncubation::install(QQmlEngine *engine)
{
    engine->setIncubationController(new IdleIncubation(engine));
}

void IdleIncubation::incubatingObjectCountChanged(int count)
{
    if (count == 0)
        m_slices.stop();
    else if (!m_slices.isActive())
        m_slices.start();
}
