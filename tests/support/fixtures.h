#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <Qt>

#include <functional>
#include <vector>

class QWidget;

namespace zel::test {

// A temporary folder removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder();
    // Also removes names that are not UTF-8, which QTemporaryDir cannot spell.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const QString& Path() const { return path_; }
    // The path of a name inside the folder.
    QString File(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// A folder of songs that a test program makes the first time a test asks for it and keeps
// to its end, as real songs take a moment to encode: `make` fills it.
class SongFolder {
public:
    explicit SongFolder(const std::function<void(const TempFolder&)>& make) { make(folder_); }
    const QString& Path() const { return folder_.Path(); }
    QString File(const QString& name) const { return folder_.File(name); }

private:
    TempFolder folder_;
};

// A window's controls, for a test that acts on them as the user does. Only tests reach a
// window's controls; the program's own code uses the window's intent methods.
template <class Window>
auto& Form(Window& window)
{
    return window.FormForTesting();
}

// Waits until the condition holds, letting events run; false when the time ran out first.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Mouse gestures as the window system delivers them: the presses and releases go to the
// widget's window at the point, so the widget under the point by then receives each one,
// and Qt turns the second press of a double-click into a double-click event. A press
// sent straight to a widget bypasses all of that.
void ClickAt(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = {});
void DoubleClickAt(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton);

// Writes the bytes to the path (creating or replacing the file) and returns the path.
// Paths go to the system byte for byte (FileNameBytes), as the program's do.
QString WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);
// Whether anything has the name, byte for byte.
bool Exists(const QString& path);

// Song names that are not valid UTF-8, as archives from older systems unpack them: Latin-1,
// Windows-1252, a lone continuation byte, an overlong form, and two that differ in one such
// byte only (both show as "a\uFFFD.mp3").
struct OddName {
    const char* kind;
    QByteArray bytes;
};
const std::vector<OddName>& NamesNotUtf8();

// The names in a folder, hidden ones included, sorted: of its files, or of everything in it.
QStringList FileNames(const QString& folder);
QStringList EntryNames(const QString& folder);

// A 16-bit PCM WAV file's bytes holding a sine tone.
QByteArray ToneWav(double seconds, double frequency, int rate = 44100, int channels = 2,
                   double amplitude = 0.5);

// Runs a program to its end; returns its exit status (-1 when it could not start or took
// longer than the timeout). Standard output and error go to `output` when given.
int RunProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
               int timeoutMs = 120000);

// Runs a program (a path) with arguments given as the system's bytes, as a shell passes
// them, also bytes that are not UTF-8 (QProcess would turn those into U+FFFD). Standard
// output and error go to `output`. Returns the exit status, -1 when it did not exit.
int RunProgramWithBytes(const QByteArray& program, const QList<QByteArray>& arguments,
                        QByteArray* output);

// Makes real encoded songs of a tone, through the Debian encoders the set-up installs.
// Each fails the calling test (ADD_FAILURE) when the encoder is missing or fails, and
// returns whether the file was made.
bool MakeMp3(const QString& path, double seconds, const QStringList& lameOptions = {},
             double frequency = 440.0, int rate = 44100, int channels = 2);
bool MakeWma(const QString& path, double seconds, double frequency = 440.0);
// Runs ffmpeg quietly, never asking, on the arguments (inputs, options and the output);
// on a failure the calling test fails with ffmpeg's words.
bool RunFfmpeg(const QStringList& arguments);
// Encodes the WAV file into `out` with ffmpeg's output options.
bool EncodeWav(const QString& wav, const QString& out, const QStringList& options);

// A small PNG picture (ffmpeg), and a copy of an MP3 with that picture embedded as its
// cover in an ID3v2 tag of the version (3 or 4), with the text fields given as
// "key=value" (ffmpeg's names: "title", "artist", "genre").
bool MakePicture(const QString& path);
bool AddCoverPicture(const QString& mp3, const QString& picture, const QString& out,
                     int id3v2Version = 3, const QStringList& fields = {});

// The ID3v2 frames of a song as mutagen, an independent reader, sees them (Debian's
// python3-mutagen), in the tag's order: "TIT2=text" for a text frame (values joined by
// "/"), "COMM:description:language=text", "APIC:type:mime=" and the SHA-1 of the picture
// data, "ID=" and the SHA-1 of the data for any other frame; "version=2.3" first. Empty,
// with a test failure, when mutagen cannot read the file.
QStringList ReadWithMutagen(const QString& path);

// The sound outputs a test can give the players it makes, as the engine's descriptions.
// Every test runs with a silent output that plays as fast as it can decode (set for all
// tests in tests/CMakeLists.txt); these are the others.
// Silent, and in real time: for tests that watch the clock.
QString RealTimeOutput();
// Writes the decoded sound to a 16-bit WAV file at `wav`; as fast as it can decode. The
// file is complete once the player that wrote it is gone.
QString CaptureOutput(const QString& wav);
// Opens a song as any output does, then fails on its first sound a tenth of a second in:
// a failure that comes after the opening's call has returned.
QString LateFailingOutput();

// Sets the sound output of the players created while it lives, and puts the old one
// back afterwards.
class ScopedAudioSink {
public:
    explicit ScopedAudioSink(const QString& description);
    ~ScopedAudioSink();
    ScopedAudioSink(const ScopedAudioSink&) = delete;
    ScopedAudioSink& operator=(const ScopedAudioSink&) = delete;

private:
    QByteArray old_;
    bool had_;
};

// Gives the programs started with `environment` that sound output.
void UseAudioSink(QProcessEnvironment& environment, const QString& description);

// Decoded sound as CaptureOutput writes it: the first channel as values in -1 ... 1.
struct Capture {
    int rate = 0;
    int channels = 0;
    std::vector<double> left;
    double Seconds() const { return rate > 0 ? static_cast<double>(left.size()) / rate : 0; }
};

// Reads a 16-bit integer or 32-bit float WAV file; fails the calling test and returns an
// empty capture when it is neither.
Capture ReadCapture(const QString& path);

// The frequency of a tone from the zero crossings of the middle 80 % of the sound.
double ToneFrequency(const Capture& sound);

// The RMS level of the middle 80 % of the sound, in decibels of full scale.
double LevelDb(const Capture& sound);

} // namespace zel::test
