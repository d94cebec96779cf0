#pragma once
#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>

// The splash screen's picture: the application background, the logo (a square 20 % of the
// width) and the title in the large display style, centred in a column above the slot of the
// progress indicator, whose top is `indicatorY` (the screen places its dots there).
//
// Painted into one texture so that the window's first frame needs a single pipeline: under a
// software renderer every distinct material (gradient, image, text) compiles its own shaders,
// at tens of milliseconds each, before anything shows.
class SplashFace : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal indicatorY READ indicatorY NOTIFY layoutChanged)
    Q_PROPERTY(qreal indicatorHeight READ indicatorHeight WRITE setIndicatorHeight NOTIFY layoutChanged)
public:
    explicit SplashFace(QQuickItem *parent = nullptr);

    static QString title() { return QStringLiteral("Tessel Player"); }

    qreal indicatorY() const;
    qreal indicatorHeight() const { return m_indicatorHeight; }
    void setIndicatorHeight(qreal height);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void layoutChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    struct Layout
    {
        QRectF logo;
        QRectF title;
        qreal indicatorY{0};
    };
    Layout layout() const;
    void relayout();

    qreal m_indicatorHeight{12};
    QImage m_logo; // decoded at the size it is drawn
};
