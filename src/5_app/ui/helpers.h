#pragma once
#include "2_data/models/user_model.h"

#include <QMarginsF>
#include <QObject>
#include <QQmlEngine>
#include <QString>

// Layout rules shared by every screen. They look only at the window width in logical pixels,
// with strict comparisons: 950 exactly is not a TV, 1200 exactly gives 5 columns.
bool isTv(qreal width);
int getGridColumns(qreal width);
QMarginsF getTvSafeMargins(qreal width);
// The wide (two-column) form of the login screens: landscape, or wider than a TV.
bool isWideLayout(qreal width, qreal height);
// The profile grid has its own, inclusive steps: 4 from 1200, 3 from 900, 2 from 600, else 1.
int profileGridColumns(qreal width);
// The compact form of the catalogue browsers: the window's shorter side is below 600.
bool isCompact(qreal width, qreal height);
// The device type suggested on first run: "tv" for a landscape window whose shorter side is at
// least 600, otherwise "mobile".
QString detectDeviceType(qreal width, qreal height);

// formatExpiration lives with the account model; Helpers passes it on to QML.

// QML access to the helpers above: `Helpers.isTv(width)`, `Helpers.getGridColumns(width)`,
// `Helpers.formatExpiration(text)`, ... Bindings that pass a width re-evaluate when that width
// changes. The margins for the current window are ScreenSize.safeMarginH / safeMarginV.
class Helpers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static bool isTv(qreal width) { return ::isTv(width); }
    Q_INVOKABLE static int getGridColumns(qreal width) { return ::getGridColumns(width); }
    Q_INVOKABLE static bool isWideLayout(qreal width, qreal height) { return ::isWideLayout(width, height); }
    Q_INVOKABLE static int profileGridColumns(qreal width) { return ::profileGridColumns(width); }
    Q_INVOKABLE static QString detectDeviceType(qreal width, qreal height) { return ::detectDeviceType(width, height); }
    Q_INVOKABLE static QString formatExpiration(const QString &text) { return ::formatExpiration(text); }
};
