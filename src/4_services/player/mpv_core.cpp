#include "4_services/player/mpv_core.h"

#include "1_foundation/log.h"

#include <mpv/render_gl.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThreadPool>

namespace {

void *getProcAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(name)) : nullptr;
}

} // namespace

MpvCore::MpvCore(mpv_handle *handle) : m_handle(handle)
{
    mpv_set_wakeup_callback(m_handle, &MpvCore::onWakeup, this);
}

MpvCore::~MpvCore()
{
    mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    if (m_render) {
        // Freeing it here could happen on a thread without its OpenGL context; destroying
        // libmpv while it exists is undefined. Leaking the player is the lesser harm.
        logLine(lcPlayer(), QStringLiteral("Player: video output still in use, engine left running"));
        return;
    }
    // Shutting libmpv down joins its threads and closes the stream; keep that off the UI and
    // render threads while the application runs.
    mpv_handle *handle = m_handle;
    QThreadPool *pool = QCoreApplication::instance() ? QThreadPool::globalInstance() : nullptr;
    if (pool)
        pool->start([handle] { mpv_terminate_destroy(handle); });
    else
        mpv_terminate_destroy(handle);
}

void MpvCore::setReceiver(QObject *receiver)
{
    std::lock_guard lock(m_receiverMutex);
    m_receiver = receiver;
}

void MpvCore::post(const char *method)
{
    std::lock_guard lock(m_receiverMutex);
    if (m_receiver)
        QMetaObject::invokeMethod(m_receiver, method, Qt::QueuedConnection);
}

// Both callbacks come from libmpv's own threads: they may only hand work over.
void MpvCore::onWakeup(void *core)
{
    static_cast<MpvCore *>(core)->post("processMpvEvents");
}

void MpvCore::onRenderUpdate(void *core)
{
    static_cast<MpvCore *>(core)->post("onVideoUpdate");
}

void MpvCore::addUser(QOpenGLContext *gl)
{
    std::lock_guard lock(m_renderMutex);
    ++m_users[gl];
}

void MpvCore::removeUser(QOpenGLContext *gl)
{
    std::lock_guard lock(m_renderMutex);
    if (--m_users[gl] <= 0)
        m_users.erase(gl);
    if (m_render && m_renderGl == gl && QOpenGLContext::currentContext() == gl
        && (m_disposed || m_releaseWanted || !m_users.count(gl)))
        freeRenderContext();
}

mpv_render_context *MpvCore::renderContext(QOpenGLContext *gl)
{
    std::lock_guard lock(m_renderMutex);
    if (m_disposed || !gl)
        return nullptr;
    if (m_render) {
        if (m_renderGl == gl)
            return m_render;
        // libmpv allows one render context per player: the other window must give it up.
        if (!m_releaseWanted) {
            m_releaseWanted = true;
            post("onRenderContextWanted");
        }
        return nullptr;
    }
    mpv_opengl_init_params glInit{&getProcAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context *render = nullptr;
    if (mpv_render_context_create(&render, m_handle, params) < 0) {
        logLine(lcPlayer(), QStringLiteral("Player: cannot create the video output"));
        return nullptr;
    }
    mpv_render_context_set_update_callback(render, &MpvCore::onRenderUpdate, this);
    m_render = render;
    m_renderGl = gl;
    m_releaseWanted = false;
    post("onRenderContextCreated");
    return m_render;
}

void MpvCore::releaseIfUnwanted(QOpenGLContext *gl)
{
    std::lock_guard lock(m_renderMutex);
    if (m_render && m_renderGl == gl && (m_disposed || m_releaseWanted || !m_users.count(gl)))
        freeRenderContext();
}

void MpvCore::freeRenderContext()
{
    // libmpv tears the video chain down here; playback goes on without video until a new
    // render context exists.
    mpv_render_context_free(m_render);
    m_render = nullptr;
    m_renderGl = nullptr;
    m_releaseWanted = false;
    post("onRenderContextFreed");
}
