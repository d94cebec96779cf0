#pragma once
#include "repository/api/auth_api.h"

#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

// The root's registry: the provider clients and one instance of each shared state holder,
// created on first lookup and kept for the run. Screens look holders up by type.
class AppRoot : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    static AppRoot *instance();
    static AppRoot *create(QQmlEngine *, QJSEngine *);

    QString title() const { return QStringLiteral("Tessel Player"); }

    AuthApi &authApi() { return m_authApi; }

    // The one instance of a shared holder; `make` builds it on the first lookup only.
    template<typename T>
    T *holder(const std::function<T *(AppRoot &)> &make)
    {
        auto &slot = m_holders[std::type_index(typeid(T))];
        if (!slot)
            slot.reset(make(*this));
        return static_cast<T *>(slot.get());
    }

private:
    AppRoot() = default;
    AuthApi m_authApi;
    std::unordered_map<std::type_index, std::unique_ptr<QObject>> m_holders;
};
