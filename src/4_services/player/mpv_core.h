#pragma once
#include <mpv/client.h>
#include <mpv/render.h>

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QOpenGLContext;

// The part of a player engine that the renderers of its video items share with it.
//
// The render context must be created and freed on a render thread with its OpenGL context
// current, and libmpv must not be destroyed while it exists. So the engine's GUI side and the
// renderers each hold this object, and libmpv is destroyed only when the last holder lets go,
// which is after the render context is gone.
class MpvCore
{
public:
    explicit MpvCore(mpv_handle *handle);
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }

    // GUI thread. The object that receives queued calls for mpv events, new video frames and
    // render-context changes; nullptr stops them (the engine does so before it goes away).
    void setReceiver(QObject *receiver);
    void markDisposed() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

    // Render thread, with `gl` current. A renderer announces itself once and leaves once.
    void addUser(QOpenGLContext *gl);
    void removeUser(QOpenGLContext *gl);
    // The render context for `gl`, created on first use. Null when the engine is disposed or
    // when another OpenGL context holds it (an item of another window showed the engine
    // before); in that case the holder is asked to give it up.
    mpv_render_context *renderContext(QOpenGLContext *gl);
    // Frees the render context if `gl` holds it and nobody in `gl` should keep it.
    void releaseIfUnwanted(QOpenGLContext *gl);

private:
    static void onWakeup(void *core);
    static void onRenderUpdate(void *core);
    void post(const char *method);
    void freeRenderContext();

    mpv_handle *m_handle{nullptr};
    std::atomic<bool> m_disposed{false};

    std::mutex m_receiverMutex;
    QObject *m_receiver{nullptr};

    std::mutex m_renderMutex;
    mpv_render_context *m_render{nullptr};
    QOpenGLContext *m_renderGl{nullptr};
    bool m_releaseWanted{false};
    std::map<QOpenGLContext *, int> m_users;
};
