/*
 * Runs pending Qt events; without an application object it does nothing.
 */
#include "base/events.h"

#include <QCoreApplication>

namespace zel {

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace zel
