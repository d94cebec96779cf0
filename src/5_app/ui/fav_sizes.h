/*
 * Exposes the width-chosen size table to QML as read-only properties. windowWidth is the only
 * input, and every size property shares the single changed signal. The movie and series getters
 * both read the same poster fields. Before any width is set, m_table holds the table for width 0,
 * so bindings see the smallest band. Because m_width also starts at 0, writing 0 emits nothing.
 */
#pragma once
#include <QObject>
#include <QQmlEngine>

// The favourites screen's sizes, chosen by the window's width in five bands (below 360, 600,
// 900, 1280, and from 1280). The band from 900 to 1280 has smaller cards than the one below it.
//
// QML: `FavSizes { id: sizes; windowWidth: screen.width }`, then `sizes.liveCardWidth`, ...
class FavSizes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(qreal liveCardWidth READ liveCardWidth NOTIFY changed)
    Q_PROPERTY(qreal liveRowHeight READ liveRowHeight NOTIFY changed)
    Q_PROPERTY(qreal movieCardWidth READ movieCardWidth NOTIFY changed)
    Q_PROPERTY(qreal movieRowHeight READ movieRowHeight NOTIFY changed)
    Q_PROPERTY(qreal seriesCardWidth READ seriesCardWidth NOTIFY changed)
    Q_PROPERTY(qreal seriesRowHeight READ seriesRowHeight NOTIFY changed)
    Q_PROPERTY(qreal cardGap READ cardGap NOTIFY changed)
    Q_PROPERTY(qreal sectionGap READ sectionGap NOTIFY changed)
    Q_PROPERTY(qreal sectionTitleSize READ sectionTitleSize NOTIFY changed)
    Q_PROPERTY(qreal clearAllSize READ clearAllSize NOTIFY changed)
    Q_PROPERTY(qreal headerGap READ headerGap NOTIFY changed)
public:
    // An aggregate: the brace lists in forWidth fill these nine fields in declaration order.
    struct Table
    {
        qreal liveCardWidth, liveRowHeight;
        qreal posterCardWidth, posterRowHeight; // movies and series alike
        qreal cardGap, sectionGap, sectionTitleSize, clearAllSize, headerGap;
        // Compares all nine fields. setWindowWidth uses it to suppress changed when two widths
        // give the same table.
        bool operator==(const Table &) const = default;
    };

    static Table forWidth(qreal width);

    explicit FavSizes(QObject *parent = nullptr);

    qreal windowWidth() const { return m_width; }
    void setWindowWidth(qreal width);

    qreal liveCardWidth() const { return m_table.liveCardWidth; }
    qreal liveRowHeight() const { return m_table.liveRowHeight; }
    // Movies and series share posterCardWidth and posterRowHeight, so they always size alike.
    qreal movieCardWidth() const { return m_table.posterCardWidth; }
    qreal movieRowHeight() const { return m_table.posterRowHeight; }
    qreal seriesCardWidth() const { return m_table.posterCardWidth; }
    qreal seriesRowHeight() const { return m_table.posterRowHeight; }
    qreal cardGap() const { return m_table.cardGap; }
    qreal sectionGap() const { return m_table.sectionGap; }
    qreal sectionTitleSize() const { return m_table.sectionTitleSize; }
    qreal clearAllSize() const { return m_table.clearAllSize; }
    qreal headerGap() const { return m_table.headerGap; }

Q_SIGNALS:
    void windowWidthChanged();
    void changed();

private:
    qreal m_width{0};
    // Depends on forWidth being static, so it can run during member initialisation.
    Table m_table{forWidth(0)};
};
