#include "player/player.h"

#include "base/error.h"
#include "base/filenames.h"
#include "base/helpers.h"
#include "base/timer.h"
#include "player/songlist.h"
#include "player/songstart.h"
#include "sound/mediaengine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zel {

namespace {

// The list of a player that has none yet: no entries, and no folder it could show.
class NoSongs : public SongList {
public:
    QString Folder() const override { return QString(); }
    void SetFolder(const QString&) override
    {
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("Player"),
                    QStringLiteral("Path not found"));
    }
    int Count() const override { return 0; }
    QString Entry(int) const override { return QString(); }
    int Selected() const override { return -1; }
    void Select(int index) override
    {
        if (index != -1)
            throw Error(ErrorNumber::InvalidPropertyValue, QStringLiteral("Player"),
                        QStringLiteral("Invalid property value"));
    }
};

} // namespace

Player::Player(MediaEngine& engine, QObject* parent)
    : QObject(parent)
    , engine_(engine)
{
    Timer2 = new Timer(this, 1);
    Timer3 = new Timer(this, 1);
    AutoPlaySong = new Timer(this, 1);
    connect(Timer2, &Timer::Tick, this, &Player::Timer2Tick);
    connect(Timer3, &Timer::Tick, this, &Player::Timer3Tick);
    connect(AutoPlaySong, &Timer::Tick, this, &Player::AutoPlaySongTick);

    connect(&engine_, &MediaEngine::EndOfStream, this, &Player::EndOfStream);
    connect(&engine_, &MediaEngine::PlayerError, this, &Player::PlayerError);
    connect(&engine_, &MediaEngine::StateChanged, this, [this] {
        if (!engine_.Opening())
            openingStart_.reset(); // opened, or given up: no failure of its opening comes now
    });
}

Player::~Player() = default;

void Player::SetSongList(SongList* songs)
{
    songs_ = songs;
}

SongList& Player::Songs() const
{
    static NoSongs none;
    return songs_ ? *songs_ : none;
}

std::optional<int> Player::StoredVolume(const QString& text)
{
    bool number = false;
    const double stored = std::nearbyint(text.trimmed().toDouble(&number));
    if (!number || stored == 0 || std::isnan(stored) || std::abs(stored) >= 100000)
        return std::nullopt;
    return static_cast<int>(stored);
}

QString Player::Folder() const
{
    return Songs().Folder();
}

QString Player::SongPath(const QString& entry) const
{
    return zel::SongPath(Songs().Folder(), entry);
}

QString Player::SelectedEntry() const
{
    return Songs().Entry(Songs().Selected());
}

void Player::ShowFolder(const QString& folder)
{
    Songs().SetFolder(folder);
    emit FolderShown();
}

bool Player::StartSong(const SongStart& start)
{
    std::optional<Error> failure;
    try {
        engine_.SetFileName(start.path);
        if (start.then == SongStart::Then::Play)
            engine_.Play();
        else if (start.then == SongStart::Then::Stop)
            engine_.Stop();
    } catch (const Error& error) {
        failure = error;
    }
    return ShowStartedSong(start, failure);
}

bool Player::ShowStartedSong(const SongStart& start, const std::optional<Error>& failure)
{
    openingStart_.reset();
    std::optional<Error> failed = failure;
    if (!failed) {
        try {
            // A stopped song's time display stays at "0:00/0:00".
            if (start.then != SongStart::Then::Stop)
                emit TimeDisplayStarted();
            if (start.select >= 0)
                Songs().Select(start.select);
            if (start.title)
                emit TitleShown(*start.title);
            if (start.scroll)
                emit TitleScrollStarted();
        } catch (const Error& error) {
            failed = error;
        }
    }
    if (failed) {
        // Before the report: a box runs the event loop, and the time display's ticks would
        // show the song that is no longer open.
        if (failure)
            emit NothingPlaying();
        ReportFailedStart(start, *failed);
    }
    if (start.showFolder) {
        // Named relative to the working folder, as a command line may name it.
        const QString folder = ParentFolder(start.path);
        Try([&] { Songs().SetFolder(folder); });
        // The song is the list's place from now on, so that play, previous and next go on
        // from it.
        if (!failed && folder == Songs().Folder())
            SelectEntry(FileNameOf(start.path));
    }
    if (!failed && engine_.Opening())
        openingStart_ = start;
    return !failed;
}

void Player::SelectEntry(const QString& entry)
{
    SongList& songs = Songs();
    for (int i = 0; i < songs.Count(); ++i) {
        if (songs.Entry(i) == entry) {
            Try([&] { songs.Select(i); });
            return;
        }
    }
}

void Player::ReportFailedStart(const SongStart& start, const Error& error)
{
    switch (start.failure) {
    case SongStart::Failure::ErrorBox:
        emit Failed(error, FailureBox::SongError, start.owner);
        break;
    case SongStart::Failure::ErrorBoxAndStop:
        emit Failed(error, FailureBox::SongError, start.owner);
        StopAfterFailure();
        break;
    case SongStart::Failure::NotFoundAndStop:
        emit Failed(error, FailureBox::NotFound, start.owner);
        StopAfterFailure();
        break;
    case SongStart::Failure::ErrorReport:
        emit Failed(error, FailureBox::Report, start.owner);
        break;
    case SongStart::Failure::OpenErrorBox:
        // Nothing is open after a song that could not be opened; one that opened keeps
        // its name.
        if (engine_.FileName().isEmpty())
            emit Failed(error, FailureBox::SongError, start.owner);
        break;
    case SongStart::Failure::TryNext:
        AutoPlayMissed();
        break;
    }
}

void Player::StopAfterFailure()
{
    Try([&] { engine_.Stop(); });
    emit StoppedAfterFailure();
}

void Player::ListClick()
{
    CurrentIndex = Songs().Selected();
}

void Player::ListDoubleClick()
{
    CurrentIndex = Songs().Selected();
    const QString entry = SelectedEntry();
    StartSong(SongStart::DoubleClick(SongPath(entry), entry));
}

void Player::ListEnter()
{
    const int index = Songs().Selected();
    if (index < 0)
        return;
    const QString entry = Songs().Entry(index);
    StartSong(SongStart::EnterKey(SongPath(entry), entry, index));
}

void Player::PlayCommand()
{
    if (Songs().Selected() < 0)
        return;
    const QString entry = SelectedEntry();
    StartSong(SongStart::Button(SongPath(entry), entry));
}

void Player::PauseToggle()
{
    // A call that fails leaves PlayState as it was, and says nothing.
    Try([&] {
        if (PlayState != QStringLiteral("Paused")) {
            engine_.Pause();
            PlayState = QStringLiteral("Paused");
        } else {
            engine_.Play();
            PlayState = QStringLiteral("Playing");
        }
    });
}

void Player::StopCommand()
{
    Try([&] { engine_.Stop(); });
    emit Stopped();
    // Nothing follows the stopped song, also not a search of auto-play's still under way
    // or a replay about to start.
    SetFollowing(FollowOn::None);
    AutoPlaySong->SetEnabled(false);
    Timer2->SetEnabled(false);
    Timer3->SetEnabled(false);
}

int Player::PreviousIndex() const
{
    const int index = Songs().Selected();
    if (index < 0)
        return -1;
    return index == 0 ? Songs().Count() - 1 : index - 1;
}

int Player::NextIndex() const
{
    const int count = Songs().Count();
    if (count == 0)
        return -1;
    const int index = Songs().Selected();
    return index < count - 1 ? index + 1 : 0;
}

void Player::PreviousCommand()
{
    if (const int index = PreviousIndex(); index >= 0)
        StartEntry(index, SongStart::Then::Play);
}

void Player::NextCommand()
{
    if (const int index = NextIndex(); index >= 0)
        StartEntry(index, SongStart::Then::Play);
}

SongStart::Then Player::KeepingState() const
{
    return engine_.State() == MediaEngine::PlaybackState::Stopped ? SongStart::Then::Stop
                                                                  : SongStart::Then::Halt;
}

void Player::CuePrevious()
{
    if (const int index = PreviousIndex(); index >= 0)
        StartEntry(index, KeepingState());
}

void Player::CueNext()
{
    if (const int index = NextIndex(); index >= 0)
        StartEntry(index, KeepingState());
}

void Player::StartEntry(int index, SongStart::Then then)
{
    // Selecting raises the list's Click, which moves auto-play's place.
    Songs().Select(index);
    const QString entry = SelectedEntry();
    if (then == SongStart::Then::Play)
        StartSong(SongStart::Button(SongPath(entry), entry));
    else
        StartSong(SongStart::Cued(SongPath(entry), entry, then == SongStart::Then::Stop));
}

void Player::SetVolume(int value)
{
    if (value < QuietestVolume || value > LoudestVolume)
        return;
    DragVolume(value);
    emit VolumeChanged(value);
}

void Player::DragVolume(int value)
{
    if (value < QuietestVolume || value > LoudestVolume)
        return;
    Try([&] { engine_.SetVolume(value); });
    LastVolume = static_cast<std::int16_t>(value);
}

void Player::StepVolume(int step)
{
    const int volume = LastVolume;
    if ((step < 0 && volume <= QuietestVolume) || (step > 0 && volume >= LoudestVolume))
        return;
    // Kept within the volume bar's range; the bar then follows the sound.
    Try([&] { engine_.SetVolume(std::clamp(volume + step, QuietestVolume, LoudestVolume)); });
}

void Player::Seek(int seconds)
{
    Try([&] { engine_.SetCurrentPosition(seconds); });
    emit Seeked(seconds);
}

void Player::EndOfStream()
{
    emit SongEnded(); // the display reset and the play-list's follow-on first
    if (Mode == FollowOn::RepeatSong)
        Timer2->SetEnabled(true);
    if (Mode == FollowOn::AutoPlay)
        StartAutoPlay();
}

void Player::PlayerError()
{
    const Error error = engine_.LastError();
    // A song that failed to open after its start's steps had ended is that start's
    // failure, reported as a failure at once would have been.
    if (openingStart_ && error.Number() != PlayerErrorNumber::PlaybackFailed) {
        const SongStart start = *std::exchange(openingStart_, std::nullopt);
        emit NothingPlaying();
        ReportFailedStart(start, error);
        return;
    }
    emit Failed(error, FailureBox::SongError, nullptr);
}

void Player::Timer2Tick()
{
    if (Mode == FollowOn::RepeatSong)
        Timer3->SetEnabled(true);
    Timer2->SetEnabled(false);
}

void Player::Timer3Tick()
{
    // Off before the start, so that the error box's pause cannot tick it again.
    Timer3->SetEnabled(false);
    if (StartSong(SongStart::Repeat(SongPath(RepeatSong), RepeatSong)))
        emit FollowOnStarted();
}

void Player::StartAutoPlay()
{
    autoPlayMisses_ = 0;
    AutoPlaySong->SetEnabled(true);
}

void Player::AutoPlaySongTick()
{
    // The search belongs to Auto Play: Stop, or another mode switched on, ends it.
    if (Mode != FollowOn::AutoPlay) {
        AutoPlaySong->SetEnabled(false);
        return;
    }
    const int count = Songs().Count();
    if (CurrentIndex >= count - 1)
        CurrentIndex = 0;
    else
        ++CurrentIndex;
    // A replay still waiting is dropped, whether or not the next song plays.
    Timer3->SetEnabled(false);
    if (count == 0) {
        AutoPlaySong->SetEnabled(false); // nothing to look for; the mark stays
        return;
    }
    const QString entry = Songs().Entry(CurrentIndex);
    if (!StartSong(SongStart::AutoPlay(SongPath(entry), entry, CurrentIndex)))
        return; // its failure decided when the next entry is tried
    emit FollowOnStarted();
    AutoPlaySong->SetEnabled(false);
}

void Player::AutoPlayMissed()
{
    // After a whole pass without a song that plays the search ends; the mark stays, so
    // the end of the next song the user starts goes on from there.
    // A start whose song failed only after it began to open had stopped the timer.
    if (++autoPlayMisses_ >= Songs().Count()) {
        AutoPlaySong->SetEnabled(false);
    } else {
        AutoPlaySong->SetEnabled(true);
        AutoPlaySong->SetNextTick(AutoPlayRestMs);
    }
}

void Player::SetFollowing(FollowOn mode)
{
    if (mode == Mode)
        return;
    Mode = mode;
    emit FollowingChanged(mode);
}

void Player::SwitchAutoPlay()
{
    if (Mode == FollowOn::AutoPlay) {
        SetFollowing(FollowOn::None);
        AutoPlaySong->SetEnabled(false);
        return;
    }
    SetFollowing(FollowOn::AutoPlay);
    StartAutoPlay(); // its first tick comes at once
}

void Player::SwitchRepeatSong(const QString& entry)
{
    if (Mode == FollowOn::RepeatSong) {
        SetFollowing(FollowOn::None);
        Timer2->SetEnabled(false);
        Try([&] { engine_.Stop(); });
        return;
    }
    SetFollowing(FollowOn::RepeatSong);
    Timer2->SetEnabled(true); // and so Timer3 plays the song at once
    RepeatSong = entry;
}

void Player::SwitchRepeatAll()
{
    SetFollowing(Mode == FollowOn::RepeatAll ? FollowOn::None : FollowOn::RepeatAll);
}

} // namespace zel
