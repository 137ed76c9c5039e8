// What the player makes of its command line.

#include "player/commandline.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(CommandLineTest, OptionsAndTheSong)
{
    using Action = CommandLine::Action;
    const struct {
        QStringList arguments; // after the program's own name
        Action action;
        const char* song;
        const char* option;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"/music/a.mp3"}, Action::Run, "/music/a.mp3", ""},
        {{"\"/music/a b.mp3\""}, Action::Run, "\"/music/a b.mp3\"", ""}, // quotes kept for later
        {{"a.mp3", "b.mp3"}, Action::Run, "a.mp3", ""},                  // one song only
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--version"}, Action::Version, "", ""},
        {{"a.mp3", "--help"}, Action::Help, "", ""},
        {{"--version", "--help"}, Action::Version, "", ""}, // the first decides
        {{"--shuffle", "--help"}, Action::Unknown, "", "--shuffle"},
        {{"-x"}, Action::Unknown, "", "-x"},
        {{"--", "--help"}, Action::Run, "--help", ""}, // a song of that name
        {{"--", "-odd.mp3"}, Action::Run, "-odd.mp3", ""},
        {{"-"}, Action::Run, "-", ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(QStringList{"zelmp3"} + c.arguments);
        const std::string name = c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.action, c.action) << name;
        EXPECT_EQ(line.song, QString::fromUtf8(c.song)) << name;
        EXPECT_EQ(line.option, QString::fromUtf8(c.option)) << name;
    }
}

} // namespace
} // namespace zel
