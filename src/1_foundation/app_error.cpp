/*
 * Maps any caught exception to text: AppError gives its own text, other standard exceptions get
 * "Error: " plus what().
 */
#include "1_foundation/app_error.h"

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QStringLiteral("Error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Error: unknown");
    }
}
