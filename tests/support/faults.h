#pragma once

// Fault injection for the operations that write a user's files: a folder of the user's
// files, the faults that can be laid on the one an operation acts on, and a driver that
// runs the operation under a fault in a child process with the rights of an ordinary user.

#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace zel {
class MessageRecorder;
}

namespace zel::test {

enum class Fault {
    None,           // nothing goes wrong: the operation's plain effect
    ReadOnlyFile,   // the target may be read but not written
    ReadOnlyFolder, // nothing may be added to, renamed in or removed from its folder
    Deleted,        // the target goes between being shown and being acted on
    Replaced,       // another file takes the target's name between showing and acting
    DiskFull,       // the disk fills up: files may grow only to the operation's room
    HeldOpen,       // another program holds the target open, with a lock on it
};

inline constexpr Fault AllFaults[] = {Fault::None,    Fault::ReadOnlyFile, Fault::ReadOnlyFolder,
                                      Fault::Deleted, Fault::Replaced,     Fault::DiskFull,
                                      Fault::HeldOpen};

const char* FaultName(Fault fault);
// A failing case names its fault.
inline void PrintTo(Fault fault, std::ostream* out)
{
    *out << FaultName(fault);
}

// What an operation under a fault must come to.
enum class Outcome {
    Done,    // it did what it was asked
    Refused, // it reported the failure (or kept silent where that is its way) and left the
             // target as it was
};

// The outcome of an operation for each fault: Done unless listed.
class Outcomes {
public:
    Outcomes(std::initializer_list<std::pair<Fault, Outcome>> refused = {});
    Outcome For(Fault fault) const;

private:
    std::vector<std::pair<Fault, Outcome>> listed_;
};

// A music folder of the ordinary user the operations run as ("nobody" when the tests run
// as root, since root passes every right), holding a neighbour song that no operation may
// touch, and the user's own data folder (for the trash).
class FaultScene {
public:
    // The music folder is `folderName` in a temporary folder of its own (Base()); a scene
    // for the settings files names it "Setting Files", so that Base() serves as the data
    // folder.
    explicit FaultScene(const QString& folderName = QStringLiteral("music"));
    ~FaultScene();
    FaultScene(const FaultScene&) = delete;
    FaultScene& operator=(const FaultScene&) = delete;

    const QString& Folder() const { return folder_; }
    const QString& Base() const { return base_.Path(); }
    QString File(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    // The user's XDG data folder.
    const QString& DataHome() const { return dataHome_; }

    // A file of the user's in the music folder.
    QString Add(const QString& name, const QByteArray& bytes);
    // Another folder of the user's, beside the music folder, that no fault touches.
    QString AddFolder(const QString& name);

    // The file the operation acts on; what takes its place under Fault::Replaced; the room
    // the files have under Fault::DiskFull.
    QString target;
    QByteArray replacement;
    rlim_t room = 0;

    // The target's bytes as the operation found them: the replacement's under
    // Fault::Replaced, none under Fault::Deleted, else what was added.
    QByteArray TargetBefore(Fault fault) const;
    bool TargetExistsBefore(Fault fault) const { return fault != Fault::Deleted; }

    // Every name in the music folder (or another folder), hidden ones included, sorted.
    QStringList Names() const { return Names(folder_); }
    static QStringList Names(const QString& folder);

    // The neighbour song, untouched by every operation.
    static QString NeighbourName() { return QStringLiteral("neighbour.mp3"); }
    static QByteArray NeighbourBytes();

private:
    TempFolder base_;
    QString folder_;
    QString dataHome_;
    QByteArray targetBytes_;
    friend ChildReport
    RunUnderFault(FaultScene&, Fault,
                  const std::function<ChildReport(FaultScene&, const std::function<void()>&)>&);
};

// Runs an operation under a fault. The operation runs in a child process as the scene's
// user; it shows its target first, then calls `between`, where the faults that strike
// between showing and acting happen (and the disk fills), then acts, and reports what it
// saw. Rights and the holding program are laid before the child starts and taken away
// after it ends.
using Between = std::function<void()>;
using Operation = std::function<ChildReport(FaultScene& scene, const Between& between)>;
ChildReport RunUnderFault(FaultScene& scene, Fault fault, const Operation& operation);

// The message boxes a child showed, as "box" entries of "title|text".
void AddBoxes(ChildReport& report, const MessageRecorder& recorder);

// Random-looking bytes of a song that a changed byte anywhere would show: an MPEG-1 Layer
// III frame header in front, then no run of equal bytes; tagged with an ID3v1 tag when asked.
QByteArray SongBytes(int size, int seed, bool tagged);

// SongBytes (with its ID3v1 tag) behind an ID3v2.3 tag that holds the title "Song <seed>"
// and a picture of bytes that a changed byte would show, with `padding` bytes of room.
QByteArray SongWithId3v2Bytes(int size, int seed, int padding);

} // namespace zel::test
