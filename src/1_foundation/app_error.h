#pragma once
#include <QString>
#include <exception>

// The one error type of the application. `text()` is the error's ordinary text form, which
// failure states and log lines carry: "Exception: " + message for a plain error.
class AppError : public std::exception
{
public:
    static AppError plain(const QString &message) { return AppError(QStringLiteral("Exception: "), message); }
    static AppError typeError(const QString &message) { return AppError(QStringLiteral("TypeError: "), message); }
    static AppError format(const QString &message) { return AppError(QStringLiteral("FormatException: "), message); }
    static AppError http(const QString &message) { return AppError(QStringLiteral("HttpException: "), message); }

    const QString &text() const { return m_text; }
    // The message alone, without the kind before it ("Connection refused").
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    AppError(const QString &kind, const QString &message)
        : m_text(kind + message), m_message(message), m_utf8(m_text.toUtf8())
    {
    }
    QString m_text;
    QString m_message;
    QByteArray m_utf8;
};

// The text form of whatever was caught, for the log lines and failure states that quote it.
QString errorText(std::exception_ptr error);
