#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

// The sizing layer: the window reports its size here on every layout change, and
// screens and the theme size things relative to it.
//
// QML: `ScreenSize.width`, `.height`, `.aspectRatio`, `.pixelRatio`, `.portrait`, `.isMobile`
// (shorter side at most 599), `.compact` (the browsers' compact form: shorter side below 600), and the layout helpers for the current
// width: `.isTv`, `.gridColumns`, `.safeMarginH` / `.safeMarginV` (getTvSafeMargins). Relative units
// for one-off values: `percentWidth(n)`, `percentHeight(n)`, `scaledText(n)`; bindings that must
// follow a resize should use the AppTheme text styles, which notify.
class ScreenSize : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal width READ width NOTIFY changed)
    Q_PROPERTY(qreal height READ height NOTIFY changed)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY changed)
    Q_PROPERTY(qreal pixelRatio READ pixelRatio NOTIFY changed)
    Q_PROPERTY(bool portrait READ portrait NOTIFY changed)
    Q_PROPERTY(bool isMobile READ isMobile NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool isTv READ isTv NOTIFY changed)
    Q_PROPERTY(int gridColumns READ gridColumns NOTIFY changed)
    // The TV-safe margins for the current width: left and right, top and bottom.
    Q_PROPERTY(qreal safeMarginH READ safeMarginH NOTIFY changed)
    Q_PROPERTY(qreal safeMarginV READ safeMarginV NOTIFY changed)
public:
    static ScreenSize *instance();
    static ScreenSize *create(QQmlEngine *, QJSEngine *);

    // Called whenever the window's size or the screen's pixel ratio changes.
    Q_INVOKABLE void update(qreal width, qreal height, qreal pixelRatio);
    // Reports `item`'s size and its window's pixel ratio now and on every change (the window's
    // root and the shell call it; several followers of the same size agree).
    Q_INVOKABLE void follow(QQuickItem *item);

    qreal width() const { return m_width; }
    qreal height() const { return m_height; }
    qreal aspectRatio() const { return m_height > 0 ? m_width / m_height : 1.0; }
    qreal pixelRatio() const { return m_pixelRatio; }
    bool portrait() const { return m_height > m_width; }
    bool isMobile() const;
    bool compact() const;
    bool isTv() const;
    int gridColumns() const;
    qreal safeMarginH() const;
    qreal safeMarginV() const;

    Q_INVOKABLE qreal percentWidth(qreal n) const { return n * m_width / 100; }
    Q_INVOKABLE qreal percentHeight(qreal n) const { return n * m_height / 100; }
    // Grows with the square of n and with the window: n × ((n%H + n%W) + P × A) / 2.08 / 100.
    Q_INVOKABLE qreal scaledText(qreal n) const;
    // The same rule for any size, so the rule itself can be checked without a window.
    static qreal scaledText(qreal n, qreal width, qreal height, qreal pixelRatio);

Q_SIGNALS:
    void changed();

private:
    ScreenSize() = default;
    // A 1280×720 window until the shell reports, so nothing divides by zero.
    qreal m_width{1280};
    qreal m_height{720};
    qreal m_pixelRatio{1};
};
