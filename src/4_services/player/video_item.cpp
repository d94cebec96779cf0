#include "4_services/player/video_item.h"

#include "4_services/player/mpv_core.h"
#include "4_services/player/player_engine.h"

#include <mpv/render_gl.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

// Lives on the render thread. Only mpv_render_* calls happen here: any other libmpv call
// could wait for the player's core while the core waits for a frame.
class MpvRenderer : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(std::shared_ptr<std::atomic<int>> frameCounter) : m_frameCounter(std::move(frameCounter)) {}

    ~MpvRenderer() override
    {
        if (m_core)
            m_core->removeUser(m_gl);
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        // The GUI thread is blocked here, so the item and its engine can be read.
        auto *view = static_cast<VideoItem *>(item);
        if (QOpenGLContext *current = QOpenGLContext::currentContext())
            m_gl = current;
        std::shared_ptr<MpvCore> core = view->m_engine ? view->m_engine->core() : nullptr;
        m_active = core && view->m_active;
        if (core != m_core) {
            if (m_core)
                m_core->removeUser(m_gl);
            m_core = std::move(core);
            if (m_core)
                m_core->addUser(m_gl);
        }
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override
    {
        // libmpv starts video only once a render context exists; the engine loads its address
        // when it hears that this one was created.
        if (m_core && m_active)
            m_core->renderContext(QOpenGLContext::currentContext());
        return new QOpenGLFramebufferObject(size);
    }

    void render() override
    {
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        mpv_render_context *context = nullptr;
        if (m_core) {
            if (m_active)
                context = m_core->renderContext(gl);
            else
                m_core->releaseIfUnwanted(gl);
        }
        if (!context) {
            QOpenGLFunctions *f = gl->functions();
            f->glClearColor(0, 0, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }

        bool newFrame = false;
        if (mpv_render_context_update(context) & MPV_RENDER_UPDATE_FRAME) {
            mpv_render_frame_info info{};
            mpv_render_param query{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
            if (mpv_render_context_get_info(context, query) >= 0)
                newFrame = (info.flags & MPV_RENDER_FRAME_INFO_PRESENT)
                           && !(info.flags & (MPV_RENDER_FRAME_INFO_REDRAW | MPV_RENDER_FRAME_INFO_REPEAT));
        }

        QOpenGLFramebufferObject *fbo = framebufferObject();
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0; // a framebuffer object is already the right way up
        int blockForTargetTime = 0; // never hold Qt's render thread until the frame's time
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(context, params);
        // libmpv leaves its own OpenGL state behind; the scene graph expects its defaults.
        QQuickOpenGLUtils::resetOpenGLState();
        if (newFrame)
            ++*m_frameCounter;
    }

private:
    std::shared_ptr<MpvCore> m_core;
    std::shared_ptr<std::atomic<int>> m_frameCounter;
    QOpenGLContext *m_gl{nullptr};
    bool m_active{false};
};

VideoItem::VideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
    // An item made with a parent is already in its window here, before any override could see
    // the scene change; windowChanged covers every later move.
    connect(this, &QQuickItem::windowChanged, this, &VideoItem::watchWindow);
    watchWindow(window());
}

VideoItem::~VideoItem()
{
    // The base destructor leaves the window and emits windowChanged; our slot must not run then,
    // on members already destroyed (it corrupted the heap when multi-view tiles went away).
    disconnect(this, &QQuickItem::windowChanged, this, &VideoItem::watchWindow);
    disconnect(m_swapConnection);
    if (m_engine)
        m_engine->detachView(this);
}

QQuickFramebufferObject::Renderer *VideoItem::createRenderer() const
{
    return new MpvRenderer(m_frameCounter);
}

void VideoItem::setEngine(PlayerEngine *engine)
{
    if (engine == m_engine)
        return;
    if (m_engine) {
        disconnect(m_engine, nullptr, this, nullptr);
        m_engine->detachView(this);
    }
    m_engine = engine;
    if (m_engine) {
        connect(m_engine, &PlayerEngine::activeViewChanged, this, &VideoItem::onActiveViewChanged);
        connect(m_engine, &PlayerEngine::videoFrameReady, this, [this] {
            if (m_active)
                update();
        });
        connect(m_engine, &QObject::destroyed, this, [this] {
            onActiveViewChanged();
            update();
            Q_EMIT engineChanged();
        });
        m_engine->attachView(this);
    }
    onActiveViewChanged();
    update();
    Q_EMIT engineChanged();
}

void VideoItem::setPictureMode(PictureMode mode)
{
    if (mode == m_pictureMode)
        return;
    m_pictureMode = mode;
    applySettings();
    Q_EMIT pictureModeChanged();
}

void VideoItem::onActiveViewChanged()
{
    const bool active = m_engine && m_engine->activeView() == this;
    if (active != m_active) {
        m_active = active;
        applySettings();
        update();
        Q_EMIT activeChanged();
    }
}

void VideoItem::applySettings()
{
    if (m_active && m_engine)
        m_engine->applyViewSettings(m_pictureMode, height());
}

void VideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickFramebufferObject::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.height() != oldGeometry.height())
        applySettings();
}

void VideoItem::watchWindow(QQuickWindow *window)
{
    disconnect(m_swapConnection);
    if (window)
        m_swapConnection = connect(window, &QQuickWindow::frameSwapped, this, &VideoItem::collectFrameCount,
                                   Qt::QueuedConnection);
}

void VideoItem::collectFrameCount()
{
    const int frames = m_frameCounter->load();
    if (frames != m_framesRendered) {
        m_framesRendered = frames;
        Q_EMIT framesRenderedChanged();
    }
}
