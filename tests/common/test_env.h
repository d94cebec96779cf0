#pragma once
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <QTemporaryDir>

// Points XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME and the store at a fresh temporary
// directory, so no test touches the real home. Call before anything opens the store.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    QString root() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.path() + QStringLiteral("/data/tessel-player"); }

    // Forgets the opened containers so the next open reads the files again, like a restart.
    static void restartStore();

private:
    QTemporaryDir m_dir;
};

// Opens the containers the application opens at start-up.
void openAllContainers();

// QCoro::waitFor never returns when the awaited task throws; this one rethrows instead.
template<typename T>
T waitForOrThrow(QCoro::Task<T> task)
{
    std::exception_ptr error;
    std::optional<T> result;
    auto run = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(run());
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
