/*
 * Gives QML a fixed set of colours for the movie and series screens as constant properties, each
 * read straight from a member field. Nothing changes these fields after construction, so no
 * property needs a notify signal.
 */
#pragma once
#include <QColor>
#include <QObject>
#include <QQmlEngine>

// The colours of the movie and series screens, their pages and the favourite controls, beside
// AppTheme's roles (QML holds no colour literals).
class VodPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor browserBackground MEMBER m_browserBackground CONSTANT)
    Q_PROPERTY(QColor moviePage MEMBER m_moviePage CONSTANT)
    Q_PROPERTY(QColor moviePlaceholder MEMBER m_moviePlaceholder CONSTANT)
    Q_PROPERTY(QColor seriesPage MEMBER m_seriesPage CONSTANT)
    Q_PROPERTY(QColor seriesPlaceholder MEMBER m_seriesPlaceholder CONSTANT)
    Q_PROPERTY(QColor backdropPlaceholder MEMBER m_backdropPlaceholder CONSTANT)
    Q_PROPERTY(QColor amber MEMBER m_amber CONSTANT)
    Q_PROPERTY(QColor match MEMBER m_match CONSTANT)
    Q_PROPERTY(QColor noticeDark MEMBER m_noticeDark CONSTANT)
    Q_PROPERTY(QColor noticeGrey MEMBER m_noticeGrey CONSTANT)
    Q_PROPERTY(QColor noticeGreen MEMBER m_noticeGreen CONSTANT)
public:
    // No static `create` is declared, so the QML engine builds the singleton itself through this
    // constructor, using the default parent.
    explicit VodPalette(QObject *parent = nullptr) : QObject(parent) {}

private:
    // Each colour is written as 8-bit red, green and blue components; the alpha stays opaque.
    QColor m_browserBackground{0x0A, 0x0F, 0x1A};
    QColor m_moviePage{0x0F, 0x17, 0x2A};
    QColor m_moviePlaceholder{0x33, 0x41, 0x55};
    QColor m_seriesPage{0x0D, 0x0D, 0x14};
    QColor m_seriesPlaceholder{0x1E, 0x1E, 0x2E};
    QColor m_backdropPlaceholder{0x1A, 0x1A, 0x2E};
    QColor m_amber{0xFF, 0xC1, 0x07};
    QColor m_match{0x46, 0xD3, 0x69};
    QColor m_noticeDark{0x21, 0x21, 0x21};
    QColor m_noticeGrey{0x9E, 0x9E, 0x9E};
    QColor m_noticeGreen{0x22, 0xC5, 0x5E};
};
