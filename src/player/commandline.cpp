/*
 * Turns the program's arguments into a single decision and supplies the texts for help and
 * version. The parser prints nothing and ends nothing: it returns a CommandLine whose action tells
 * the caller what to do.
 */
#include "player/commandline.h"

#include "base/version.h"

namespace zel {

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool options = true;
    // Kept apart from the song's text because an empty argument also counts as the first song, and
    // a later one must not replace it.
    bool named = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Has to come before the test for unknown options, which "--" would match. A second "--"
        // is taken as a song.
        if (options && argument == QStringLiteral("--")) {
            options = false;
            continue;
        }
        // Returns at once, so a song named earlier is dropped from the result.
        if (options && (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")))
            return {CommandLine::Action::Help, QString(), QString()};
        if (options && argument == QStringLiteral("--version"))
            return {CommandLine::Action::Version, QString(), QString()};
        // A lone "-" is not an option and falls through to the song.
        if (options && argument.size() > 1 && argument.startsWith(QLatin1Char('-')))
            return {CommandLine::Action::Unknown, QString(), argument};
        // Further songs are passed over, but the loop goes on: "a.mp3 b.mp3 --help" still gives
        // Help.
        if (!named) {
            line.song = argument;
            named = true;
        }
    }
    return line;
}

QString HelpText(const QString& program)
{
    // The program's name replaces %1, so any other percent sign followed by a digit in this text
    // would be read as a place marker too.
    return QStringLiteral(
               "Usage: %1 [OPTION] [SONG]\n"
               "A skinned music player for the MP3, WAV and WMA songs of a music folder.\n"
               "\n"
               "  SONG        play this song at once; when the player is already running,\n"
               "              it plays the song there and comes to the front\n"
               "  -h, --help  show this help and end\n"
               "  --version   show the version and end\n"
               "  --          end of options: a SONG after it may begin with \"-\"\n"
               "\n"
               "Without a song the player opens on the music folder of the last run, or\n"
               "brings the running player to the front. Desktop controls and media keys\n"
               "reach it over MPRIS as org.mpris.MediaPlayer2.zelmp3 (playerctl -p zelmp3).\n"
               "\n"
               "Settings and the play-list live in $XDG_CONFIG_HOME/ZEL Mp3 (ZELMP3_HOME\n"
               "names another folder). ZELMP3_AUDIO_SINK replaces the sound output with a\n"
               "GStreamer description, e.g. \"fakesink sync=true\" to play silently.\n")
        .arg(program);
}

QString VersionOutput()
{
    return QStringLiteral("ZEL Mp3 ") + VersionText();
}

} // namespace zel
