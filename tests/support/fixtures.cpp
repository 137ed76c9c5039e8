/*
 * Gives tests their files, programs and sounds: it writes and reads files by the bytes of their
 * names, drives widgets, runs encoders and measures tones. The usual path for sound starts in
 * ToneWav, whose samples go through an encoder run as a child process; a player then writes what
 * it decodes through CaptureOutput, and ReadCapture turns that into numbers for ToneFrequency and
 * LevelDb. The choice of sound output travels in one environment variable, which has to be set
 * before the player is created. Most helpers that meet a broken set-up record a test failure and
 * still return, so the caller goes on running.
 */
#include "support/fixtures.h"

#include "base/filenames.h"
#include "base/posixfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <limits>
#include <numbers>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace zel::test {

TempFolder::TempFolder()
    : path_(dir_.path())
{
    if (!dir_.isValid())
        ADD_FAILURE() << "cannot create a temporary folder";
}

// The walk runs while dir_ is still alive, as members are destroyed after this body, and it
// removes the top folder as well.
TempFolder::~TempFolder()
{
    if (!dir_.isValid())
        return;
    // Deepest first; a folder's own rights are given back so that it can be emptied.
    ::nftw(
        FileNameBytes(path_).constData(),
        [](const char* path, const struct stat* st, int kind, FTW*) {
            // FTW_DEPTH reports a folder as FTW_DP after its entries, so rmdir comes last.
            // FTW_PHYS keeps the walk from following symbolic links: the link is unlinked and what
            // it points to stays.
            if (kind == FTW_DP) {
                ::chmod(path, st->st_mode | S_IRWXU);
                ::rmdir(path);
            } else {
                ::unlink(path);
            }
            // Zero keeps the walk going, so one entry that cannot be removed does not stop the
            // rest.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0, and it is tested once more after the last wait.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // qWait runs the event loop; a plain sleep would hold back the very timers and signals the
        // condition may depend on.
        QTest::qWait(5);
    }
    return true;
}

namespace {

// Adds up the offsets of the widget and its parents: point (3, 4) in a child at (10, 20) of the
// window becomes (13, 24).
QPoint InWindow(QWidget* widget, QPoint point)
{
    return widget->mapTo(widget->window(), point);
}

} // namespace

// The event goes to the native window, which exists only once the widget's window has been
// created, so show the window first.
void ClickAt(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(widget->window()->windowHandle(), button, modifiers, InWindow(widget, point));
    QCoreApplication::processEvents();
}

void DoubleClickAt(QWidget* widget, QPoint point, Qt::MouseButton button)
{
    QTest::mouseDClick(widget->window()->windowHandle(), button, {}, InWindow(widget, point));
    QCoreApplication::processEvents();
}

// The path comes back even when writing failed; the recorded failure is the only sign. The mode
// 0644, less the umask, counts only for a file created here; an existing one keeps its rights.
QString WriteBytes(const QString& path, const QByteArray& bytes)
{
    posix::UniqueFd fd(
        ::open(FileNameBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.IsOpen() || posix::WriteAll(fd.Get(), bytes.constData(), bytes.size()) != 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// A file that yields no value and an empty file both give an empty array; use Exists to tell a
// missing file apart.
QByteArray ReadBytes(const QString& path)
{
    return posix::ReadRegularFile(path).value_or(QByteArray());
}

const std::vector<OddName>& NamesNotUtf8()
{
    // A \x escape swallows every hexadecimal digit after it, so the character following one must
    // not be 0-9 or a-f, as the space, dot and "q" here are not.
    static const std::vector<OddName> names{
        {"Latin-1", "caf\xE9 song.mp3"},
        {"Windows-1252", "\x93quoted\x94.mp3"},
        {"lone continuation byte", "lone \x80 byte.mp3"},
        {"overlong form", "overlong \xC0\xAF.mp3"},
        {"look-alike one", "a\xE9.mp3"},
        {"look-alike two", "a\xE8.mp3"},
    };
    return names;
}

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as
// existing.
bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(FileNameBytes(path).constData(), &st) == 0;
}

namespace {

void AppendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void AppendLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

} // namespace

// QDir::System brings in entries such as sockets, FIFOs and broken links, which the listing would
// otherwise leave out.
QStringList FileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList EntryNames(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Builds a 44-byte header and then the samples, two bytes each. One second at 44100 Hz in stereo
// is 44100 frames, 176400 data bytes and a file of 176444 bytes.
QByteArray ToneWav(double seconds, double frequency, int rate, int channels, double amplitude)
{
    const auto frames = static_cast<quint32>(std::lround(seconds * rate));
    const quint32 dataBytes = frames * channels * 2;
    QByteArray out;
    out.reserve(44 + dataBytes);
    out.append("RIFF");
    // The RIFF length leaves out its own first 8 bytes, so 44 header bytes count as 36.
    AppendLe32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    AppendLe32(out, 16);
    AppendLe16(out, 1);
    AppendLe16(out, static_cast<quint16>(channels));
    AppendLe32(out, static_cast<quint32>(rate));
    AppendLe32(out, static_cast<quint32>(rate * channels * 2));
    AppendLe16(out, static_cast<quint16>(channels * 2));
    AppendLe16(out, 16);
    out.append("data");
    AppendLe32(out, dataBytes);
    for (quint32 i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
        // The amplitude must stay within 0 to 1: at 1 the peak is 32767, and more would not fit a
        // qint16.
        const auto sample = static_cast<qint16>(std::lround(value * 32767));
        for (int c = 0; c < channels; ++c)
            AppendLe16(out, static_cast<quint16>(sample));
    }
    return out;
}

int RunProgram(const QString& program, const QStringList& arguments, QByteArray* output,
               int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait collects the killed process before the QProcess is destroyed. Output
        // gathered up to the timeout is not handed over.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Forks by hand so that the arguments reach execv unchanged. The argument array is built before
// the fork, leaving the child only system calls to make. execv does not search PATH, hence the
// need for a path.
int RunProgramWithBytes(const QByteArray& program, const QList<QByteArray>& arguments,
                        QByteArray* output)
{
    int pipeFds[2];
    // Both ends close by themselves at exec, while the copies dup2 makes on 1 and 2 do not inherit
    // the flag and stay open for the program.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The pipe is drained before waitpid: a child with more output than the pipe holds would
    // otherwise block while the parent waits for it. The end of input only arrives because the
    // parent has closed its own writing end.
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        output->append(buffer, got);
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal gives -1; one that could not be executed gives the child's 127.
    return pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool MakeMp3(const QString& path, double seconds, const QStringList& lameOptions, double frequency,
             int rate, int channels)
{
    const QString wav = path + QStringLiteral(".source.wav");
    WriteBytes(wav, ToneWav(seconds, frequency, rate, channels));
    QStringList arguments{QStringLiteral("--quiet")};
    arguments << lameOptions << wav << path;
    QByteArray output;
    const int status = RunProgram(QStringLiteral("lame"), arguments, &output);
    // Removed before the status is looked at, so a failed encoding leaves no source file beside
    // the song for folder listings to pick up.
    QFile::remove(wav);
    if (status != 0) {
        ADD_FAILURE() << "lame failed (" << status << "): " << output.toStdString();
        return false;
    }
    return true;
}

bool MakeWma(const QString& path, double seconds, double frequency)
{
    const QString wav = path + QStringLiteral(".source.wav");
    WriteBytes(wav, ToneWav(seconds, frequency));
    const bool made = EncodeWav(wav, path,
                                {QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                                 QStringLiteral("-b:a"), QStringLiteral("128k")});
    QFile::remove(wav);
    return made;
}

bool RunFfmpeg(const QStringList& arguments)
{
    QByteArray output;
    // With -y an existing output is overwritten without a prompt, and the log level keeps the
    // captured output down to errors, which then form the failure message.
    const int status =
        RunProgram(QStringLiteral("ffmpeg"),
                   QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                               QStringLiteral("error"), QStringLiteral("-y")} +
                       arguments,
                   &output);
    if (status != 0) {
        ADD_FAILURE() << "ffmpeg failed (" << status << "): " << output.toStdString();
        return false;
    }
    return true;
}

bool EncodeWav(const QString& wav, const QString& out, const QStringList& options)
{
    // ffmpeg applies options to the next file named, so these must stand between the input and the
    // output to act on the encoding.
    return RunFfmpeg(QStringList{QStringLiteral("-i"), wav} + options + QStringList{out});
}

bool MakePicture(const QString& path)
{
    // The colour source has no end of its own; the limit of one frame is what makes ffmpeg stop.
    return RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("color=c=red:s=64x64"), QStringLiteral("-frames:v"),
                      QStringLiteral("1"), path});
}

bool AddCoverPicture(const QString& mp3, const QString& picture, const QString& out,
                     int id3v2Version, const QStringList& fields)
{
    // Only the sound is taken from the song, so a cover it already has is dropped, and both
    // streams are copied without encoding them again.
    QStringList arguments{QStringLiteral("-i"),
                          mp3,
                          QStringLiteral("-i"),
                          picture,
                          QStringLiteral("-map"),
                          QStringLiteral("0:a"),
                          QStringLiteral("-map"),
                          QStringLiteral("1:v"),
                          QStringLiteral("-c"),
                          QStringLiteral("copy"),
                          QStringLiteral("-id3v2_version"),
                          QString::number(id3v2Version)};
    for (const QString& field : fields)
        arguments << QStringLiteral("-metadata") << field;
    arguments << QStringLiteral("-disposition:v:0") << QStringLiteral("attached_pic") << out;
    return RunFfmpeg(arguments);
}

QStringList ReadWithMutagen(const QString& path)
{
    // translate=False keeps the frames as the file's own tag version has them instead of
    // converting them to 2.4, and load_v1=False keeps an ID3v1 tag from filling in for a missing
    // ID3v2 one.
    static const QString script = QStringLiteral(R"(
import hashlib, sys
from mutagen.id3 import ID3
tag = ID3(sys.argv[1], load_v1=False, translate=False)
print("version=2.%d" % tag.version[1])
for frame in tag.values():
    sha = lambda data: hashlib.sha1(data).hexdigest()
    if frame.FrameID == "APIC":
        print("APIC:%d:%s=%s" % (frame.type, frame.mime, sha(frame.data)))
    elif frame.FrameID == "COMM":
        print("COMM:%s:%s=%s" % (frame.desc, frame.lang, "/".join(frame.text)))
    elif frame.FrameID.startswith("T") and frame.FrameID != "TXXX":
        print("%s=%s" % (frame.FrameID, "/".join(str(t) for t in frame.text)))
    else:
        print("%s=%s" % (frame.HashKey, sha(frame._writeData())))
)");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // The channels stay separate here: standard output is parsed line by line, and Python's errors
    // go to the failure message.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << "mutagen cannot read " << path.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {

constexpr char SinkVariable[] = "ZELMP3_AUDIO_SINK";

} // namespace

QString RealTimeOutput()
{
    // sync=true makes the sink hold each buffer until its time on the clock.
    return QStringLiteral("fakesink sync=true");
}

QString LateFailingOutput()
{
    // The sleep is in microseconds, 100000 being a tenth of a second; it delays the error that the
    // second element raises at its first buffer.
    return QStringLiteral("identity sleep-time=100000 ! identity error-after=1 ! fakesink");
}

QString CaptureOutput(const QString& wav)
{
    return QStringLiteral("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink "
                          "location=\"%1\"")
        .arg(wav);
}

// Both members read the variable before the body overwrites it. had_ is needed because qgetenv
// gives an empty array for an unset variable and for an empty one. Nested scopes must end in
// reverse order, as each puts back what it found.
ScopedAudioSink::ScopedAudioSink(const QString& description)
    : old_(qgetenv(SinkVariable))
    , had_(qEnvironmentVariableIsSet(SinkVariable))
{
    qputenv(SinkVariable, description.toUtf8());
}

ScopedAudioSink::~ScopedAudioSink()
{
    if (had_)
        qputenv(SinkVariable, old_);
    else
        qunsetenv(SinkVariable);
}

void UseAudioSink(QProcessEnvironment& environment, const QString& description)
{
    environment.insert(QString::fromLatin1(SinkVariable), description);
}

// Walks the chunks from byte 12, keeping the format from "fmt " and returning at the first "data"
// chunk that follows it. A "data" chunk met before the format is skipped, since its channel count
// is still 0.
Capture ReadCapture(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    const auto le16 = [&](qsizetype at) {
        return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
    };
    const auto le32 = [&](qsizetype at) {
        return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
    };
    Capture sound;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        ADD_FAILURE() << "not a WAV file: " << path.toStdString();
        return sound;
    }
    int format = 0;
    int bits = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        qsizetype size = le32(at + 4);
        const qsizetype body = at + 8;
        // The writer may leave the length open when it was not closed cleanly.
        if (size > bytes.size() - body)
            size = bytes.size() - body;
        if (id == "fmt " && size >= 16) {
            format = le16(body);
            sound.channels = le16(body + 2);
            sound.rate = static_cast<int>(le32(body + 4));
            bits = le16(body + 14);
            // 0xFFFE marks the extensible format, where the real format code is the first two
            // bytes of the sub-format at offset 24; reading it takes a chunk of at least 26 bytes.
            if (format == 0xFFFE && size >= 26)
                format = le16(body + 24);
        } else if (id == "data" && sound.channels > 0) {
            const int frameBytes = sound.channels * bits / 8;
            if (frameBytes <= 0)
                break;
            // Steps a whole frame at a time, 4 bytes for 16-bit stereo, and reads just its first
            // sample; an incomplete frame at the end is left out.
            for (qsizetype frame = body; frame + frameBytes <= body + size; frame += frameBytes) {
                if (format == 1 && bits == 16) {
                    sound.left.push_back(static_cast<qint16>(le16(frame)) / 32768.0);
                } else if (format == 3 && bits == 32) {
                    const quint32 raw = le32(frame);
                    float value;
                    std::memcpy(&value, &raw, sizeof value);
                    sound.left.push_back(value);
                } else {
                    ADD_FAILURE() << "unexpected sample format " << format << "/" << bits;
                    return Capture();
                }
            }
            return sound;
        }
        // Chunks start at even offsets, so an odd length has a padding byte after it: a size of 5
        // moves on by 6.
        at = body + size + (size & 1);
    }
    ADD_FAILURE() << "no sound in " << path.toStdString();
    return Capture();
}

namespace {

// Cuts a tenth off each end, so 1000 samples give 100 up to but not including 900, and silence or
// fading at the edges does not affect the measurements.
std::pair<std::size_t, std::size_t> MiddlePart(const Capture& sound)
{
    const std::size_t margin = sound.left.size() / 10;
    return {margin, sound.left.size() - margin};
}

} // namespace

// Counts upward crossings of zero and divides the periods between the first and the last by the
// time they span. Three crossings over 200 samples at 44100 Hz are two periods: 2 * 44100 / 200 =
// 441 Hz. Fewer than two crossings span no period and give 0.
double ToneFrequency(const Capture& sound)
{
    const auto [from, to] = MiddlePart(sound);
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        const double a = sound.left[i - 1];
        const double b = sound.left[i];
        if (a < 0 && b >= 0) {
            // Places the crossing between the two samples on a straight line: -0.1 followed by 0.3
            // crosses a quarter of a sample after the first. Whole sample positions would make the
            // result coarser.
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2 || sound.rate <= 0)
        return 0;
    return (crossings - 1) * sound.rate / (last - first);
}

// Takes ten times the logarithm of the mean square, which equals twenty times that of the RMS. A
// sine of amplitude 0.5 has a mean square of 0.125, about -9 dB. Pure silence comes out as minus
// infinity, like an empty capture.
double LevelDb(const Capture& sound)
{
    const auto [from, to] = MiddlePart(sound);
    if (to <= from)
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += sound.left[i] * sound.left[i];
    return 10 * std::log10(sum / static_cast<double>(to - from));
}

} // namespace zel::test
