#pragma once
#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

class QQmlEngine;

// The QML engine's incubation: what QML makes asynchronously (the rows an item view prepares
// beyond its edges, asynchronous Loaders) is made in short slices whenever the UI thread's event
// loop comes round, not only in the short gap a window leaves after each frame. At a held key's
// pace that gap is too short: a poster grid's prepared rows run out, and it then makes every
// row it scrolls in at once, holding up the frame.
class IdleIncubation : public QObject, public QQmlIncubationController
{
public:
    // Short enough that input and frames between two slices wait no longer than this.
    static constexpr int sliceMs = 4;

    explicit IdleIncubation(QObject *parent = nullptr);

    // Installed on `engine`, which keeps it to its end; before its first window, which would
    // otherwise install its own.
    static void install(QQmlEngine *engine);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    QTimer m_slices;
};
