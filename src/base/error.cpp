/*
 * Formats the message once, from the members because the parameters are already moved from, so
 * what() only returns it.
 */
#include "base/error.h"

#include <utility>

namespace zel {

Error::Error(int number, QString source, QString description)
    : number_(number)
    , source_(std::move(source))
    , description_(std::move(description))
    , what_(QStringLiteral("%1 - %2 (%3)").arg(source_, description_).arg(number_).toStdString())
{}

ErrorSink SilentSink()
{
    return [](const Error&) {};
}

} // namespace zel
