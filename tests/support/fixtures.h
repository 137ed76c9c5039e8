#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace zel::test {

// A temporary folder removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder();
    const QString& Path() const { return path_; }
    // The path of a name inside the folder.
    QString File(const QString& name) const { return path_ + QLatin1Char('/') + name; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Writes the bytes to the path (creating or replacing the file) and returns the path.
QString WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// A 16-bit PCM WAV file's bytes holding a sine tone.
QByteArray ToneWav(double seconds, double frequency, int rate = 44100, int channels = 2,
                   double amplitude = 0.5);

// Runs a program to its end; returns its exit status (-1 when it could not start or took
// longer than the timeout). Standard output and error go to `output` when given.
int RunProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
               int timeoutMs = 120000);

// Makes real encoded songs of a tone, through the Debian encoders the set-up installs.
// Each fails the calling test (ADD_FAILURE) when the encoder is missing or fails, and
// returns whether the file was made.
bool MakeMp3(const QString& path, double seconds, const QStringList& lameOptions = {},
             double frequency = 440.0, int rate = 44100, int channels = 2);
bool MakeWma(const QString& path, double seconds, double frequency = 440.0);

// Runs `body` in a child process under the unprivileged user "nobody" when the tests run
// as root, who ignores file permissions; under the current user otherwise. The files the
// body touches must be reachable for that user. The body returns what went wrong, ""
// when every check held; RunAsNobody returns that text, or why the child failed.
QString RunAsNobody(const std::function<QString()>& body);

// Lets every user list and enter the folder, so that RunAsNobody can reach its files.
void OpenToEveryone(const QString& folder);

} // namespace zel::test
