#pragma once
#include <QPointer>
#include <QQmlEngine>
#include <QQuickFramebufferObject>

#include <atomic>
#include <memory>

class PlayerEngine;

// Draws a PlayerEngine through libmpv's OpenGL render API.
//
// Any engine can be assigned at any time; assigning one that plays elsewhere takes its picture
// over without reopening the stream, and giving it up (another engine, none, or the item going
// away) hands the picture back to the item that showed it before.
class VideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(MpvVideo)

    Q_PROPERTY(PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(PictureMode pictureMode READ pictureMode WRITE setPictureMode NOTIFY pictureModeChanged)
    // True while this item is the one drawing its engine.
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    // New video frames drawn so far.
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY framesRenderedChanged)

public:
    // In the order of the player screen's picture-mode list.
    enum PictureMode {
        Original,  // the whole frame with its own aspect ratio, bars where it does not fill
        Fill,      // stretched over the whole item
        Zoom,      // covers the item with its own aspect ratio, the overflow cut off
        Ratio16x9, // stretched into the largest centred 16:9 box
        Ratio4x3,  // stretched into the largest centred 4:3 box
    };
    Q_ENUM(PictureMode)

    explicit VideoItem(QQuickItem *parent = nullptr);
    ~VideoItem() override;

    Renderer *createRenderer() const override;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);
    PictureMode pictureMode() const { return m_pictureMode; }
    void setPictureMode(PictureMode mode);
    bool isActive() const { return m_active; }
    int framesRendered() const { return m_framesRendered; }

Q_SIGNALS:
    void engineChanged();
    void pictureModeChanged();
    void activeChanged();
    void framesRenderedChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    friend class MpvRenderer;
    void onActiveViewChanged();
    void watchWindow(QQuickWindow *window);
    void collectFrameCount();
    void applySettings();

    QPointer<PlayerEngine> m_engine;
    PictureMode m_pictureMode{Original};
    bool m_active{false};
    int m_framesRendered{0};
    // Counted on the render thread, read on this one after each frame swap.
    std::shared_ptr<std::atomic<int>> m_frameCounter{std::make_shared<std::atomic<int>>(0)};
    QMetaObject::Connection m_swapConnection;
};
