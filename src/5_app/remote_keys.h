#pragma once
#include <QObject>

class QCoreApplication;

// Remote controls, keyboards and media keys name the same intent with different keys. This
// filter, installed once on the application, turns each of them into one Qt key before any
// window sees it, so QML only ever handles Return, Space, Escape, the arrows and the canonical
// media keys:
//   Select, keypad Enter                     -> Return
//   Back, Cancel (a remote's Stop on X11)    -> Escape
//   Play, Pause, MediaPlay, MediaPause        -> MediaTogglePlayPause
//   Stop (XF86Stop)                          -> MediaStop
// Every other key, including the canonical ones, passes unchanged.
class RemoteKeys : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs one filter, owned by the application.
    static void install(QCoreApplication *app);
    // The canonical key for `key` (itself when it needs no mapping).
    static int canonicalKey(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
