#pragma once

#include <QString>

namespace zel {

// "Read Only" when nobody may write the file, else "Normal" (also for folders and for
// paths that name nothing).
QString FileAttributeText(const QString& path);

} // namespace zel
