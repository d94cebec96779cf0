/*
 * Maps a window width to one fixed size Table. setWindowWidth always reports a width change, but
 * it emits changed only when the width crosses into a band with a different table.
 */
#include "5_app/ui/fav_sizes.h"

FavSizes::Table FavSizes::forWidth(qreal width)
{
    // Each bound is exclusive: a width of 360 already falls in the second band. Values follow the
    // field order of Table.
    if (width < 360)
        return {80, 80, 90, 130, 8, 20, 15, 12, 8};
    if (width < 600)
        return {80, 80, 100, 145, 10, 24, 16, 13, 10};
    if (width < 900)
        return {190, 160, 150, 215, 16, 32, 20, 14, 14};
    if (width < 1280)
        return {100, 100, 100, 100, 18, 36, 22, 15, 16};
    return {200, 200, 190, 270, 24, 48, 28, 18, 20};
}

FavSizes::FavSizes(QObject *parent) : QObject(parent) {}

void FavSizes::setWindowWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    Q_EMIT windowWidthChanged();
    const Table table = forWidth(width);
    // A resize within one band leaves every size binding untouched.
    if (table == m_table)
        return;
    m_table = table;
    Q_EMIT changed();
}
