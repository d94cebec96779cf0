#include "5_app/remote_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

void RemoteKeys::install(QCoreApplication *app)
{
    app->installEventFilter(new RemoteKeys(app));
}

int RemoteKeys::canonicalKey(int key)
{
    switch (key) {
    case Qt::Key_Select:
    case Qt::Key_Enter:
        return Qt::Key_Return;
    case Qt::Key_Back:
    case Qt::Key_Cancel:
        return Qt::Key_Escape;
    // Linux sends a remote's single play/pause button as MediaPlay; a pause that resumes when
    // pressed again is what players do with it.
    case Qt::Key_Play:
    case Qt::Key_Pause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
        return Qt::Key_MediaTogglePlayPause;
    case Qt::Key_Stop:
        return Qt::Key_MediaStop;
    default:
        return key;
    }
}

bool RemoteKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    // Windows receive key events first and hand them to their items; mapping there is enough.
    if (!watched->isWindowType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const int mapped = canonicalKey(key->key());
    if (mapped == key->key())
        return false;
    QString text;
    if (mapped == Qt::Key_Return)
        text = QStringLiteral("\r");
    else if (mapped == Qt::Key_Escape)
        text = QString(QChar(0x1b));
    QKeyEvent replacement(type, mapped, key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                          key->nativeModifiers(), text, key->isAutoRepeat(), key->count(), key->device());
    replacement.setAccepted(false);
    QCoreApplication::sendEvent(watched, &replacement);
    event->setAccepted(replacement.isAccepted());
    return true;
}
