#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <string>

namespace zel {

// The one error type of the program: every failing platform call, file access or
// conversion raises it, and every error box shows its three parts.
class Error : public std::exception {
public:
    Error(int number, QString source, QString description);

    int Number() const { return number_; }
    const QString& Source() const { return source_; }
    const QString& Description() const { return description_; }

    const char* what() const noexcept override { return what_.c_str(); }

private:
    int number_;
    QString source_;
    QString description_;
    std::string what_;
};

// Error numbers used across the program. The player's own numbers sit above the
// classic run-time ones so the two never collide.
namespace ErrorNumber {
inline constexpr int Overflow = 6;
inline constexpr int DivisionByZero = 11;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;
inline constexpr int PathFileAccess = 75;
inline constexpr int InvalidArgument = 5;
inline constexpr int DeviceIo = 57;
inline constexpr int InvalidPropertyValue = 380;
} // namespace ErrorNumber

// Where a routine that may fail sends its error when the caller decides how it is
// reported: the error box for the windows, nothing at all for hover texts.
using ErrorSink = std::function<void(const Error&)>;

// Drops the error: for callers whose failures are skipped silently.
ErrorSink SilentSink();

// Runs one step of a handler whose failing steps are skipped silently: an Error ends the
// step and the handler goes on with the next one.
template <typename Step>
void Try(Step&& step)
{
    try {
        step();
    } catch (const Error&) {
    }
}

} // namespace zel
