#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QString>

// The "Auto-Start on Boot" switch. On asks the autostart plug-in (through the process's
// registrar) for its "registerBootCallback" and is stored only when the plug-in answers true;
// off removes the entry the plug-in wrote, then stores false. The switch is kept in the
// platform preferences store (Preferences). Thread: UI; the plug-in answers synchronously.
//
// QML: `AutoStart.enabled`, `const message = AutoStart.setEnabled(true)` ("" on success).
class AutoStart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The stored switch; false when absent or while the preferences cannot be read.
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    // False while the preferences file cannot be read: the switch then changes nothing.
    Q_PROPERTY(bool available READ available NOTIFY changed)
public:
    static inline const QString unavailableText =
        QStringLiteral("Auto-Start is unavailable: the preferences file could not be read");
    static inline const QString notRegisteredText =
        QStringLiteral("Auto-Start could not be set up on this system");
    static inline const QString notRemovedText = QStringLiteral("The Auto-Start entry could not be removed");
    static inline const QString notSavedText = QStringLiteral("The Auto-Start setting could not be saved");

    static AutoStart *instance();
    static AutoStart *create(QQmlEngine *, QJSEngine *);

    bool enabled() const;
    bool available() const;

    // "" when the switch now stands at `on`; otherwise the text to show, and the switch (and
    // the entry) stay as they were.
    Q_INVOKABLE QString setEnabled(bool on);

    // Where the plug-in writes the entry: <config>/autostart/<executable's name>.desktop.
    static QString entryPath();

Q_SIGNALS:
    void changed();

private:
    AutoStart() = default;
};
