#pragma once

#include <QString>
#include <QStringList>

namespace zel {

// What the player's command line asks for.
struct CommandLine {
    enum class Action {
        Run,     // start the player, with the song when one is named
        Help,    // print the help and end
        Version, // print the version and end
        Unknown, // an option the player does not know: say so and end
    };
    Action action = Action::Run;
    QString song;   // Run: the song argument as given (CommandLineSong strips its quotes), or ""
    QString option; // Unknown: the option as given
};

// Reads the arguments (the first is the program). The first of --help, -h, --version or
// an unknown option decides; "--" ends the options, so a song whose name begins with "-"
// can be named after it. Only the first song counts.
CommandLine ParseCommandLine(const QStringList& arguments);

// The text --help prints, for the program's name as it was started.
QString HelpText(const QString& program);

// The line --version prints: "ZEL Mp3 1.0 Build [31]".
QString VersionOutput();

} // namespace zel
