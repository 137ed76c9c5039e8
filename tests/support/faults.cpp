/*
 * Runs a file operation of a test under one chosen fault and brings back what it reported. A
 * FaultScene lays out a song folder and a data folder that belong to the user the operation runs
 * as. RunUnderFault sets up the lasting faults from the test process, runs the operation in a
 * child dropped to nobody, and afterwards puts the modes back. Faults that strike midway are made
 * inside the child by a callback that the operation calls. The functions at the end make
 * repeatable song bytes to fill the files with.
 */
#include "support/faults.h"

#include "base/messages.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zel::test {

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The user the operations run as: nobody under root, else whoever runs the tests.
struct UserIds {
    uid_t uid;
    gid_t gid;
};

UserIds TestUser()
{
    if (::geteuid() == 0) {
        if (const passwd* user = ::getpwnam("nobody"))
            return {user->pw_uid, user->pw_gid};
        ADD_FAILURE() << "there is no user nobody";
    }
    return {::geteuid(), ::getegid()};
}

void GiveToTestUser(const QString& path, mode_t mode)
{
    const UserIds user = TestUser();
    const QByteArray native = Native(path);
    if (::geteuid() == 0 && ::chown(native.constData(), user.uid, user.gid) != 0)
        ADD_FAILURE() << "chown " << path.toStdString() << ": " << std::strerror(errno);
    if (::chmod(native.constData(), mode) != 0)
        ADD_FAILURE() << "chmod " << path.toStdString() << ": " << std::strerror(errno);
}

// Another program that holds a file open, with an exclusive lock on it, until it is ended.
class Holder {
public:
    // Returns only after the child has answered over the pipe, so the file is already open and
    // locked when the operation starts.
    explicit Holder(const QString& path)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        const QByteArray native = Native(path);
        pid_t pid = ::fork();
        if (pid == 0) {
            // O_NONBLOCK keeps the open from waiting, as it would on a FIFO without a writer. The
            // lock is advisory: it stops only programs that ask for one themselves.
            const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? '1' : '0';
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(1);
            // The lock lasts as long as this process has the file open, so the child sleeps until
            // the destructor kills it.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        pid_ = pid;
        // Stays '0' when the child dies without answering: the parent's write end is closed, so
        // read then reports the end of the pipe instead of blocking.
        char held = '0';
        if (pid < 0 || ::read(ready[0], &held, 1) != 1 || held != '1')
            ADD_FAILURE() << "the holding program could not open " << path.toStdString();
        ::close(ready[0]);
    }
    ~Holder()
    {
        // After a failed pipe or fork the id is -1, and kill would send the signal to every
        // process it may reach.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    pid_t pid_ = -1;
};

} // namespace

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return "no fault";
    case Fault::ReadOnlyFile:
        return "read-only file";
    case Fault::ReadOnlyFolder:
        return "folder without write rights";
    case Fault::Deleted:
        return "deleted between showing and acting";
    case Fault::Replaced:
        return "replaced between showing and acting";
    case Fault::DiskFull:
        return "disk full part-way";
    case Fault::HeldOpen:
        return "held open by another program";
    }
    return "?";
}

Outcomes::Outcomes(std::initializer_list<std::pair<Fault, Outcome>> listed)
    : listed_(listed)
{}

Outcome Outcomes::For(Fault fault) const
{
    for (const auto& [listedFault, outcome] : listed_) {
        if (listedFault == fault)
            return outcome;
    }
    // A fault that is not listed is expected to leave the operation working; of two entries for
    // the same fault, the first counts.
    return Outcome::Done;
}

FaultScene::FaultScene(const QString& folderName)
    : folder_(base_.File(folderName))
    , dataHome_(base_.File(QStringLiteral("data")))
{
    // Nobody has to pass through the base folder to reach the folders inside it.
    SetMode(base_.Path(), 0755);
    QDir().mkpath(folder_);
    QDir().mkpath(dataHome_);
    GiveToTestUser(folder_, 0755);
    GiveToTestUser(dataHome_, 0700);
    Add(NeighbourName(), NeighbourBytes());
}

FaultScene::~FaultScene()
{
    // A scene left without write rights on its folder could not have its files deleted by an
    // ordinary user.
    SetMode(folder_, 0755);
}

QString FaultScene::Add(const QString& name, const QByteArray& bytes)
{
    const QString path = File(name);
    WriteBytes(path, bytes);
    GiveToTestUser(path, 0644);
    return path;
}

QString FaultScene::AddFolder(const QString& name)
{
    const QString path = base_.File(name);
    QDir().mkpath(path);
    GiveToTestUser(path, 0755);
    return path;
}

// Gives the bytes the operation finds when it acts: none after a deletion, the replacement after a
// replacement, else those RunUnderFault read before it set the fault up.
QByteArray FaultScene::TargetBefore(Fault fault) const
{
    if (fault == Fault::Deleted)
        return QByteArray();
    if (fault == Fault::Replaced)
        return replacement;
    return targetBytes_;
}

QStringList FaultScene::Names(const QString& folder)
{
    return EntryNames(folder);
}

QByteArray FaultScene::NeighbourBytes()
{
    // Size and seed are fixed, so a test can make the same bytes again and compare them with the
    // file.
    return SongBytes(6000, 99, true);
}

// ReadOnlyFile, ReadOnlyFolder and HeldOpen are in place before the child starts. Deleted,
// Replaced and DiskFull happen only when the operation calls the callback it is given, so it has
// to do so between showing and acting.
ChildReport RunUnderFault(FaultScene& scene, Fault fault, const Operation& operation)
{
    // The bytes of the target as the operation will find it, kept for TargetBefore.
    if (QFile::exists(scene.target))
        scene.targetBytes_ = ReadBytes(scene.target);
    if (fault == Fault::ReadOnlyFile)
        SetMode(scene.target, 0444);
    if (fault == Fault::ReadOnlyFolder)
        SetMode(scene.Folder(), 0555);
    // The holder is a child of the test process and opens the file with that process's rights, not
    // with those of nobody.
    std::unique_ptr<Holder> holder;
    if (fault == Fault::HeldOpen)
        holder = std::make_unique<Holder>(scene.target);

    // This runs in the forked copy: what it changes in the scene or the environment does not reach
    // the test process, and only the report comes back.
    const ChildReport report = RunInLimitedChild(DropToNobody, [&] {
        ChildReport out;
        qputenv("XDG_DATA_HOME", Native(scene.DataHome()));
        const Between between = [&] {
            const QByteArray target = Native(scene.target);
            if (fault == Fault::Deleted && ::unlink(target.constData()) != 0)
                out.Add(QStringLiteral("error"), QStringLiteral("cannot delete the target"));
            if (fault == Fault::Replaced) {
                // As another program saves a file: a new one put in the old one's place.
                const QString next = scene.File(QStringLiteral(".replacing"));
                // The conditions run in order and stop at the first failure. The file is closed,
                // and so written out, before rename puts it over the target in one step; a program
                // that has the old file open keeps the old bytes.
                QFile file(next);
                if (!file.open(QIODevice::WriteOnly) ||
                    file.write(scene.replacement) != scene.replacement.size() ||
                    (file.close(), ::rename(Native(next).constData(), target.constData()) != 0))
                    out.Add(QStringLiteral("error"), QStringLiteral("cannot replace the target"));
            }
            if (fault == Fault::DiskFull) {
                // The limit holds from here on, so what the operation wrote before the callback is
                // not held to it.
                if (const QString why = LimitFileSize(scene.room); !why.isEmpty())
                    out.Add(QStringLiteral("error"), why);
            }
        };
        const ChildReport result = operation(scene, between);
        // Read only after the operation has returned, since the callback adds its errors to out
        // while the operation runs. Entries are whole lines, so the two reports can simply be
        // joined.
        QByteArray bytes = out.Bytes() + result.Bytes();
        return ChildReport::Parse(bytes);
    });

    // The holder is ended and the modes are put back only after the child is done, so the fault
    // lasts for the whole operation.
    holder.reset();
    SetMode(scene.Folder(), 0755);
    if (QFile::exists(scene.target) && fault == Fault::ReadOnlyFile)
        SetMode(scene.target, 0644);
    return report;
}

void AddBoxes(ChildReport& report, const MessageRecorder& recorder)
{
    for (const MessageRequest& box : recorder.boxes)
        report.Add(QStringLiteral("box"), box.title + QLatin1Char('|') + box.text);
}

QByteArray SongBytes(int size, int seed, bool tagged)
{
    QByteArray bytes(size, '\0');
    // The seed shifts the generator's start, so equal arguments give equal bytes. Seed 99 adds
    // 783981 and starts at 2464318223.
    quint32 state = 2463534242u + static_cast<quint32>(seed) * 7919u;
    for (int i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(state >> 24);
    }
    const char header[] = {'\xFF', '\xFB', '\x90', '\x64'};
    // These bytes are the same for all seeds; a size below 4 takes only as many as fit.
    for (int i = 0; i < 4 && i < size; ++i)
        bytes[i] = header[i];
    // The ID3v1 tag is always 128 bytes, 3 + 30 + 30 + 30 + 4 + 30 + 1, and comes on top of the
    // size: 6000 gives 6128.
    if (tagged) {
        QByteArray tag = "TAG";
        tag += QByteArray("Song ").append(QByteArray::number(seed)).leftJustified(30, ' ');
        tag += QByteArray("Artist").leftJustified(30, ' ');
        tag += QByteArray("Album").leftJustified(30, ' ');
        tag += "1999";
        tag += QByteArray("Comment").leftJustified(30, ' ');
        tag += char(17);
        bytes += tag;
    }
    return bytes;
}

QByteArray SongWithId3v2Bytes(int size, int seed, int padding)
{
    const auto frame = [](const QByteArray& id, const QByteArray& body) {
        QByteArray bytes = id;
        // The frame size is written as four plain bytes, highest first, and leaves out the frame's
        // own header. The picture's 14 + 3000 bytes become 00 00 0B C6.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((body.size() >> shift) & 0xFF);
        return bytes + QByteArray(2, '\0') + body;
    };
    const QByteArray picture = SongBytes(3000, seed + 100, false);
    // Lengths are given for literals with zero bytes inside, which would otherwise be cut at the
    // first one.
    const QByteArray frames =
        frame("TIT2", '\0' + QByteArray("Song ").append(QByteArray::number(seed))) +
        frame("APIC", QByteArray("\0image/jpeg\0\3\0", 14) + picture);
    // Padding counts towards the tag's size, while the ten bytes of the tag header do not.
    const qsizetype body = frames.size() + padding;
    QByteArray tag("ID3\3\0\0", 6);
    // Unlike a frame's size, the tag's uses only seven bits of each byte. With seed 1 and no
    // padding the frames take 17 + 3024 = 3041 bytes, written as 0, 0, 23, 97, since 23 * 128 + 97
    // = 3041.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += char((body >> shift) & 0x7F);
    return tag + frames + QByteArray(padding, '\0') + SongBytes(size, seed, true);
}

} // namespace zel::test
