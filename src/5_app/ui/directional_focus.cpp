/*
 * Picks the item that an arrow key should focus, using only the geometry of items in the scene.
 * move() finds the focus root above the starting item and collects the reachable items under it in
 * depth-first child order. It maps the starting item to the candidate that contains it, then
 * scores the other candidates by their scene rectangles. The code keeps no state between calls.
 */
#include "5_app/ui/directional_focus.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <limits>

namespace {

// The item itself counts. When no ancestor sets focusRoot, the topmost ancestor becomes the root.
QQuickItem *focusRootOf(QQuickItem *item)
{
    QQuickItem *last = item;
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (p->property("focusRoot").toBool())
            return p;
        last = p;
    }
    return last;
}

// Zero-sized items are excluded even when they are visible and accept tab focus.
bool reachable(QQuickItem *item)
{
    return item->isVisible() && item->isEnabled() && item->activeFocusOnTab() && item->width() > 0
        && item->height() > 0;
}

// A hidden or disabled child prunes its whole subtree. A child that is only not tab-focusable is
// left out, but its children are still searched.
void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        // A nested focus root (a dialog's content) is not part of this one.
        if (child->property("focusRoot").toBool())
            continue;
        if (reachable(child))
            out.append(child);
        collect(child, out);
    }
}

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The focusable item that `item` belongs to (a text field's inner input belongs to the field).
QQuickItem *focusableOwner(QQuickItem *item, const QList<QQuickItem *> &candidates)
{
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (candidates.contains(p))
            return p;
    return nullptr;
}

} // namespace

bool DirectionalFocus::move(QQuickItem *from, int key)
{
    if (!from || (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    QQuickItem *root = focusRootOf(from);
    QList<QQuickItem *> candidates;
    collect(root, candidates);
    if (candidates.isEmpty())
        return false;

    // For example, a focused inner text input resolves to the text field that contains it. The
    // result is null when no candidate is an ancestor of from.
    QQuickItem *current = focusableOwner(from, candidates);
    if (!current) {
        // Nothing focusable has the focus yet: start at the top left.
        QQuickItem *first = nullptr;
        QRectF best;
        for (QQuickItem *c : candidates) {
            const QRectF r = sceneRect(c);
            // Reading order with a 1-pixel row tolerance. Tops of 10 and 10.5 count as the same
            // row, so the leftmost item wins. A top more than 1 pixel higher always wins. first
            // cannot stay null here because candidates is not empty.
            if (!first || r.top() < best.top() - 1 || (qAbs(r.top() - best.top()) <= 1 && r.left() < best.left())) {
                first = c;
                best = r;
            }
        }
        first->forceActiveFocus(Qt::TabFocusReason);
        return true;
    }

    const QRectF here = sceneRect(current);
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    QQuickItem *best = nullptr;
    bool bestOverlaps = false;
    qreal bestScore = std::numeric_limits<qreal>::max();
    for (QQuickItem *c : candidates) {
        if (c == current)
            continue;
        const QRectF r = sceneRect(c);
        // Only items that lie beyond the current one in the key's direction.
        qreal gap = 0;
        switch (key) {
        case Qt::Key_Left: gap = here.left() - r.right(); break;
        case Qt::Key_Right: gap = r.left() - here.right(); break;
        case Qt::Key_Up: gap = here.top() - r.bottom(); break;
        case Qt::Key_Down: gap = r.top() - here.bottom(); break;
        }
        // Allows up to 1 pixel of overlap with the current item. Anything further back in the
        // key's direction is skipped.
        if (gap < -1)
            continue;
        // Items in line with the current one come first, then the nearest.
        const bool overlaps = horizontal ? (r.top() < here.bottom() && r.bottom() > here.top())
                                         : (r.left() < here.right() && r.right() > here.left());
        const qreal across = horizontal ? qAbs(r.center().y() - here.center().y())
                                        : qAbs(r.center().x() - here.center().x());
        // Worked example for Right, with here at x 0–100, y 0–50. Item A at x 110, y 0–50 has gap
        // 10, overlaps, and across 0, giving a score of 10. Item B at x 105, y 60–110 has gap 5,
        // no overlap, and across 60, giving 5 + 120 = 125. A wins.
        const qreal score = qMax<qreal>(gap, 0) + across * (overlaps ? 0.1 : 2);
        // Any item in line beats any item out of line, whatever the scores. Within the same class
        // the lower score wins. On a tie, the item met first in collect order stays.
        if (!best || (overlaps && !bestOverlaps) || (overlaps == bestOverlaps && score < bestScore)) {
            best = c;
            bestOverlaps = overlaps;
            bestScore = score;
        }
    }
    if (!best)
        return false;
    // Left and Up report a backward tab reason; Right and Down report a forward one.
    best->forceActiveFocus(key == Qt::Key_Left || key == Qt::Key_Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}
