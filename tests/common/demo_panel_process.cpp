/*
 * Starts the demo panel program as a child process and waits up to ten seconds for it to print its
 * listening line, from which it records the base URL and the port; `isRunning` depends on that
 * line having been seen. Each control method sends one raw HTTP GET to a `/__control` path on that
 * port and takes the reply body. Setters ignore the body, while counters parse it as text. The
 * destructor terminates the child and kills it if it does not exit.
 */
#include "common/demo_panel_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

namespace {

// "NAME VALUE" lines.
QHash<QString, int> counts(const QByteArray &body)
{
    // Each line is split at its last space. For example, "in-flight 3" becomes key "in-flight"
    // with value 3. A line with no space, or one whose only space is at position 0, is skipped,
    // and a value that is not a number becomes 0.
    QHash<QString, int> figures;
    for (const QByteArray &line : body.split('\n')) {
        const qsizetype blank = line.lastIndexOf(' ');
        if (blank > 0)
            figures.insert(QString::fromLatin1(line.left(blank)), line.mid(blank + 1).toInt());
    }
    return figures;
}

} // namespace

DemoPanelProcess::DemoPanelProcess(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral(DEMO_PANEL_PATH));
    // The panel ends with this process, also when a test crashes or is killed on a time-out.
    m_process.setArguments(arguments + QStringList{QStringLiteral("--parent"),
                                                   QString::number(QCoreApplication::applicationPid())});
    // Kept separate so that anything the panel writes to stderr cannot break up the stdout lines
    // that are matched below.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start();
    // If the program does not start within 5 s, the base URL stays empty and `isRunning` reports
    // false.
    if (!m_process.waitForStarted(5000))
        return;
    QElapsedTimer timer;
    timer.start();
    static const QRegularExpression line(QStringLiteral("listening on (http://[^:]+:(\\d+))"));
    QByteArray output;
    while (timer.elapsed() < 10000) {
        // The loop waits only when no full line is buffered, and only in 200 ms slices, so the 10
        // s deadline and an early exit are checked often.
        if (!m_process.canReadLine())
            m_process.waitForReadyRead(200);
        while (m_process.canReadLine()) {
            const QString text = QString::fromUtf8(m_process.readLine());
            const auto match = line.match(text);
            if (match.hasMatch()) {
                m_baseUrl = match.captured(1);
                m_port = match.captured(2).toInt();
                return;
            }
        }
        // A panel that exits without announcing itself ends the wait at once instead of running
        // out the deadline.
        if (m_process.state() != QProcess::Running)
            return;
    }
}

DemoPanelProcess::~DemoPanelProcess()
{
    // Terminate comes first so the panel can exit cleanly; it is killed after 3 s, then waited on
    // again so it has ended before `m_process` is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(3000);
}

QByteArray DemoPanelProcess::control(const QString &pathAndQuery)
{
    // A raw request keeps the control channel independent of the client under test.
    QTcpSocket socket;
    // When no port was announced, `m_port` is 0, the connection fails and every control call gets
    // an empty body.
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
    if (!socket.waitForConnected(3000))
        return {};
    // "Connection: close" makes the panel close the socket after its reply, which is what ends the
    // read loop below.
    socket.write("GET " + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    socket.waitForBytesWritten(3000);
    QByteArray reply;
    // Reading stops when the peer closes or when 3 s pass without data; the `readAll` after the
    // loop picks up any bytes that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
        reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype bodyStart = reply.indexOf("\r\n\r\n");
    // Only the part after the first blank line is returned, so "HTTP/1.1 200 OK\r\n…\r\n\r\n5"
    // yields "5"; a reply with no header end yields an empty body.
    return bodyStart < 0 ? QByteArray() : reply.mid(bodyStart + 4);
}

void DemoPanelProcess::setFault(const QString &name, bool on)
{
    control(QStringLiteral("/__control/fault?") + (on ? QStringLiteral("set=") : QStringLiteral("clear=")) + name);
}

void DemoPanelProcess::clearFaults()
{
    control(QStringLiteral("/__control/fault?reset=1"));
}

int DemoPanelProcess::transfers()
{
    // An empty or non-numeric body reads as 0 transfers.
    return control(QStringLiteral("/__control/transfers")).toInt();
}

void DemoPanelProcess::setUpdateVersion(const QString &version)
{
    // Percent-encoding keeps characters such as '&' or spaces in the version from splitting the
    // query.
    control(QStringLiteral("/__control/update-version?set=") + QString::fromLatin1(QUrl::toPercentEncoding(version)));
}

QStringList DemoPanelProcess::requests(bool clear)
{
    const QByteArray body = control(clear ? QStringLiteral("/__control/requests?clear=1")
                                          : QStringLiteral("/__control/requests"));
    // `SkipEmptyParts` drops the empty piece that a trailing newline would otherwise add.
    return QString::fromUtf8(body).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int DemoPanelProcess::liveConnections(const QString &username)
{
    return control(QStringLiteral("/__control/live-connections?user=") + username).toInt();
}

void DemoPanelProcess::setSlowCategory(const QString &categoryId, int ms)
{
    control(QStringLiteral("/__control/slow-category?set=%1&ms=%2").arg(categoryId).arg(ms));
}

QHash<QString, int> DemoPanelProcess::drops(const QString &query)
{
    // The query is appended as given after '?', and it is left off entirely when empty.
    return counts(control(QStringLiteral("/__control/drops") + (query.isEmpty() ? QString() : QLatin1Char('?') + query)));
}

void DemoPanelProcess::setLiveDrop(const QString &streamId, int afterMs, const QString &mode)
{
    control(QStringLiteral("/__control/live-drop?stream=%1&after=%2&mode=%3").arg(streamId).arg(afterMs).arg(mode));
}

void DemoPanelProcess::setGuideScript(const QString &streamId, int delayMs, const QString &body)
{
    QString query = QStringLiteral("/__control/guide?stream=%1&delay=%2").arg(streamId).arg(delayMs);
    // A null body sends no body parameter at all, while an empty but non-null body is sent as
    // "&body=" with nothing after it.
    if (!body.isNull())
        query += QStringLiteral("&body=") + QString::fromLatin1(QUrl::toPercentEncoding(body));
    control(query);
}

void DemoPanelProcess::clearStreamFaults()
{
    control(QStringLiteral("/__control/stream-faults?clear=1"));
}

QHash<QString, int> DemoPanelProcess::guideMeter(const QString &query)
{
    QHash<QString, int> figures;
    const QByteArray body = control(QStringLiteral("/__control/guides") + (query.isEmpty() ? QString() : QLatin1Char('?') + query));
    // Parsed the same way as `counts`, by splitting each line at its last space.
    for (const QByteArray &line : body.split('\n')) {
        const qsizetype blank = line.lastIndexOf(' ');
        if (blank > 0)
            figures.insert(QString::fromLatin1(line.left(blank)), line.mid(blank + 1).toInt());
    }
    return figures;
}
