/*
 * Turns one reading of a song file into the display texts of an Mp3Details record. GetMp3Details
 * checks the path, opens the file, has ReadSongFacts collect the facts and then picks the texts by
 * the format found: FillFrameTexts for MPEG frames, the switch itself for WAV and WMA. A failure
 * to open or read ends the work before any text is set.
 */
#include "metadata/mp3details.h"

#include "base/helpers.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"

#include <array>
#include <cerrno>
#include <cmath>

namespace zel {

namespace {

// Cuts to whole seconds, so 250.9 reads as "250 seconds"; a negative length counts as 0.
QString Seconds(double seconds)
{
    return QString::number(qint64(std::floor(qMax(0.0, seconds)))) + QLatin1StringView(" seconds");
}

// The channel mode of a file without MPEG frames, by its count of channels.
QString ChannelsText(int channels)
{
    // 6 gives " 6 channels", while a count of 0 ends in an empty text.
    if (channels > 2)
        return QStringLiteral(" %1 channels").arg(channels);
    return channels == 1   ? QStringLiteral(" Mono")
           : channels == 2 ? QStringLiteral(" Stereo")
                           : QString();
}

void FillFrameTexts(const SongFacts& facts, Mp3Details& details)
{
    const MpegFrame& frame = facts.Frame;
    const quint8 b4 = frame.Header[3];
    details.CrcText = frame.Crc ? QStringLiteral("Yes") : QStringLiteral("No");
    details.VersionText = frame.Version == 1   ? QStringLiteral("MPEG 1.0")
                          : frame.Version == 2 ? QStringLiteral("MPEG 2.0")
                                               : QStringLiteral("MPEG 2.5");
    details.LayerText = QStringLiteral("Layer %1").arg(frame.Layer);
    details.FrequencyText = QString::number(frame.SampleRate) + QLatin1StringView(" Hz");
    details.BitRateText = facts.VariableRate
                              ? QString::number(facts.BitRate) + QLatin1StringView(" Kbit (VBR)")
                              : QString::number(facts.BitRate) + QLatin1StringView("Kbit");
    details.LengthText = Seconds(facts.Seconds);
    details.CopyrightText = (b4 & 0x08) ? QStringLiteral(" Yes") : QStringLiteral(" No");
    details.OriginalText = (b4 & 0x04) ? QStringLiteral(" Yes") : QStringLiteral(" No");
    static constexpr std::array<QStringView, 4> Emphasis = {u" None", u" 50/15 microsec",
                                                            u" invalid", u" CITT j. 17"};
    details.EmphasisText = Emphasis[b4 & 0x03].toString();
    static constexpr std::array<QStringView, 4> Modes = {u" Stereo", u" Joint Stereo",
                                                         u" 2 Channel", u" Mono"};
    // The byte is unsigned, so the shift gives 0 to 3 and stays inside the table.
    details.ModeText = Modes[b4 >> 6].toString();
}

} // namespace

void GetMp3Details(const QString& path, Mp3Details& details, const ErrorSink& errors)
{
    auto fail = [&errors](const Error& error) {
        if (errors)
            errors(error);
    };

    if (!FileExists(path))
        return;

    // Declared outside the block so that the facts outlive the file object, which is gone before
    // the texts are built.
    SongFacts facts;
    {
        MusicFile file;
        if (file.Open(path, MusicFile::Access::Read) != MusicFile::OpenResult::Opened) {
            fail(FileAccessError(file.Error()));
            return;
        }
        if (!ReadSongFacts(file, facts)) {
            // ReadSongFacts tells only that it failed, so a general input/output error is
            // reported.
            fail(FileAccessError(EIO));
            return;
        }
    }

    switch (facts.Format) {
    case SongFormat::Mpeg:
        FillFrameTexts(facts, details);
        break;
    case SongFormat::Wave:
    case SongFormat::Asf:
        details.BitRateText = QString::number(facts.BitRate) + QLatin1StringView("Kbit");
        details.ModeText = ChannelsText(facts.Channels);
        details.FrequencyText = QString::number(facts.SampleRate) + QLatin1StringView(" Hz");
        details.LengthText = Seconds(facts.Seconds);
        break;
    case SongFormat::Unknown:
        break;
    }
    details.SizeText = QString::number(facts.FileBytes) + QLatin1StringView(" bytes");
}

} // namespace zel
