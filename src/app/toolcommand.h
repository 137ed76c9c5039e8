#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace zel {

// The zelmp3-tool command line: `args` are the arguments after the program name, `out`
// takes the results and `err` the messages. Returns the exit status: 0 when everything
// worked, 1 when a file was missing or could not be read or written, 2 for bad usage.
int RunToolCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// "zelmp3-tool 1.0 Build [12]": the project version and the build number.
QString ToolVersionText();

// A value for one output line: a character below U+0020 as \xNN (upper-case hex), a
// backslash as \\, everything else unchanged.
QString EscapeToolValue(const QString& value);

} // namespace zel
