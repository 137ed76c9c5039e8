#include "metadata/mp3details.h"

#include "metadata/musicfile.h"
#include "platform/helpers.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <sys/stat.h>

namespace zel {

namespace {

constexpr qsizetype ReadSize = 4096;
constexpr qsizetype LastFrameStart = 4091;

// The classic run-time number for an index past the end of an array.
constexpr int SubscriptOutOfRange = 9;

Error DivisionByZeroError()
{
    return Error(ErrorNumber::DivisionByZero, QStringLiteral("ZEL Mp3"),
                 QStringLiteral("Division by zero"));
}

// The Layer III rows of the two versions, used for every layer.
int BitRate(bool mpeg2, int index)
{
    if (mpeg2)
        return index <= 7 ? 8 * index : 16 * (index - 4);
    if (index <= 5)
        return 8 * index + 24;
    if (index <= 9)
        return 16 * index - 16;
    if (index <= 13)
        return 32 * (index - 5);
    return 320;
}

// The seconds in which the frames after the first 57 play: the smallest count of
// seconds whose frames, 38 a second and one more in every third, cover them all.
qint64 VbrSeconds(qint32 frames)
{
    const qint64 rest = qint64(frames) - 57;
    if (rest <= 0)
        return 0;
    auto covered = [](qint64 seconds) { return 38 * seconds + seconds / 3; };
    qint64 seconds = rest * 3 / 115;
    while (covered(seconds) < rest)
        ++seconds;
    while (seconds > 1 && covered(seconds - 1) >= rest)
        --seconds;
    return seconds;
}

} // namespace

quint8 IsMultipleOfThree(qint32 n)
{
    return n % 3 == 0 ? 1 : 0;
}

bool ByteInRange(quint8 value, quint8 low, quint8 high)
{
    return low <= value && value <= high;
}

void VbrDetailsOfLength(qint64 fileBytes, qint32 frames, VbrResult& result)
{
    const qint64 seconds = VbrSeconds(frames);
    result.LengthText = QString::number(seconds) + QLatin1StringView(" seconds");
    // With no time to spread the bytes over there is no average to show.
    const qint64 rate = seconds > 0 ? fileBytes * 8 / (seconds * 1000) : 0;
    result.BitRateText = QString::number(rate) + QLatin1StringView(" Kbit (VBR)");
}

void VbrDetails(const QString& path, qint32 frames, VbrResult& result)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw FileAccessError(errno);
    VbrDetailsOfLength(st.st_size, frames, result);
}

void GetMp3Details(const QString& path, Mp3Details& details, const ErrorSink& errors)
{
    auto fail = [&errors](const Error& error) {
        if (errors)
            errors(error);
    };

    if (!FileExists(path))
        return;

    std::array<quint8, ReadSize> buffer{};
    qint64 fileBytes = 0;
    {
        MusicFile file;
        if (file.Open(path, MusicFile::Access::Read) != MusicFile::OpenResult::Opened) {
            fail(FileAccessError(file.Error()));
            return;
        }
        fileBytes = file.Size();
        if (file.ReadAt(0, reinterpret_cast<char*>(buffer.data()),
                        qMin<qint64>(fileBytes, ReadSize)) < 0) {
            fail(FileAccessError(EIO));
            return;
        }
    }

    qsizetype o = -1;
    for (qsizetype at = 0; at <= LastFrameStart; ++at) {
        const quint8 next = buffer[at + 1];
        if (buffer[at] == 0xFF &&
            (ByteInRange(next, 0xFA, 0xFF) || ByteInRange(next, 0xF2, 0xF7))) {
            o = at;
            break;
        }
    }

    if (o >= 0) {
        const quint8 b2 = buffer[o + 1];
        const quint8 b3 = buffer[o + 2];
        const quint8 b4 = buffer[o + 3];

        details.CrcText = (b2 & 0x01) == 0 ? QStringLiteral("Yes") : QStringLiteral("No");

        const bool mpeg2 = ByteInRange(b2, 0xF2, 0xF7);
        details.VersionText = mpeg2 ? QStringLiteral("MPEG 2.0") : QStringLiteral("MPEG 1.0");
        const int versionFactor = mpeg2 ? 1 : 2;

        if (b2 == 0xFA || b2 == 0xFB || b2 == 0xF2 || b2 == 0xF3)
            details.LayerText = QStringLiteral("Layer 3");
        else if (b2 == 0xFC || b2 == 0xFD || b2 == 0xF4 || b2 == 0xF5)
            details.LayerText = QStringLiteral("Layer 2");
        else
            details.LayerText = QStringLiteral("Layer 1");

        // The low four bits take the padding and private bits along, so the reserved
        // rate index reads as the third rate.
        const int v = b3 & 0x0F;
        const int base = v <= 3 ? 22050 : v <= 7 ? 24000 : 16000; // the MPEG-2 rates
        details.FrequencyText = QString::number(base * versionFactor) + QLatin1StringView(" Hz");

        const int bitRate = BitRate(mpeg2, b3 >> 4);
        details.BitRateText = QString::number(bitRate);

        if (bitRate / 8 == 0) {
            fail(DivisionByZeroError());
            return;
        }
        const qint64 seconds = fileBytes / (bitRate / 8) / 1000;

        if (o + 40 <= ReadSize &&
            std::equal(buffer.begin() + o + 36, buffer.begin() + o + 40, "Xing")) {
            if (o + 48 > ReadSize) {
                fail(Error(SubscriptOutOfRange, QStringLiteral("ZEL Mp3"),
                           QStringLiteral("Subscript out of range")));
                return;
            }
            const qint32 frames = buffer[o + 45] * 65536 + buffer[o + 46] * 256 + buffer[o + 47];
            VbrResult vbr;
            VbrDetailsOfLength(fileBytes, frames, vbr);
            details.BitRateText = vbr.BitRateText;
            details.LengthText = vbr.LengthText;
        } else {
            details.BitRateText += QLatin1StringView("Kbit");
            details.LengthText = QString::number(seconds) + QLatin1StringView(" seconds");
        }

        details.CopyrightText = (b4 & 0x08) ? QStringLiteral(" Yes") : QStringLiteral(" No");
        details.OriginalText = (b4 & 0x04) ? QStringLiteral(" Yes") : QStringLiteral(" No");
        static constexpr std::array<QStringView, 4> Emphasis = {u" None", u" 50/15 microsec",
                                                                u" invalid", u" CITT j. 17"};
        details.EmphasisText = Emphasis[b4 & 0x03].toString();
        static constexpr std::array<QStringView, 4> Modes = {u" Stereo", u" Joint Stereo",
                                                             u" 2 Channel", u" Mono"};
        details.ModeText = Modes[b4 >> 6].toString();
    }

    details.SizeText = QString::number(fileBytes) + QLatin1StringView(" bytes");
}

} // namespace zel
