/*
 * Keeps a searchable copy of the song list, songs_, beside the live list_, and fills List1 from it
 * each time the search text changes. SongListChanged marks the copy stale, and whichever comes
 * first, the queued timer or the next keystroke, takes it again. Beside the shown texts, foundIn_
 * keeps each result's entry position, which EntryFor uses to turn a double-clicked row back into
 * an entry of the live list. Both player and list are held by reference and must outlive the
 * window.
 */
#include "ui/windows/songsearch.h"

#include "base/error.h"
#include "base/messages.h"
#include "base/timer.h"
#include "player/player.h"
#include "player/songstart.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <QTimer>

namespace zel {

SongSearch::SongSearch(Player& player, const ListItems& songs)
    : QWidget(nullptr)
    , player_(player)
    , list_(songs)
{
    MakeSkinnedWindow(*this, QString::fromLatin1(Caption), 7350, 2880);

    Picture1 = AddSkinSurface(*this, SongSearchSkin);

    const QFont font = SkinFont("Comic Sans MS", 9);
    List1 = new ListBox(Picture1);
    List1->setGeometry(TwipsRect(450, 450, 6465, 1740));
    List1->ApplySkinLook(font);

    Text1 = new TextBox(Picture1);
    Text1->setGeometry(TwipsRect(435, 2160, 6480, 285));
    Text1->ApplySkinLook(font);

    Label6 = new FormLabel(QStringLiteral("X"), Picture1);
    Label6->setGeometry(TwipsRect(6720, 120, 735, 255));
    Label6->ApplySkinLook(SkinFont("Matisse ITC", 9.75), Qt::AlignCenter);

    setFocusProxy(Text1);
    connect(Text1, &TextBox::Change, this, &SongSearch::Text1Change);
    connect(List1, &ListBox::DblClick, this, &SongSearch::List1DblClick);
    connect(Label6, &FormLabel::Click, this, &QWidget::hide);

    songs_.SetSongs(list_);
    songsStale_ = false;
}

SongSearch::~SongSearch() = default;

void SongSearch::ClearSearch()
{
    List1->Clear();
    foundIn_.clear();
    Text1->SetText(QString());
}

void SongSearch::SongListChanged()
{
    // A stale mark also means that a timer is already queued, so further changes need none.
    if (songsStale_)
        return;
    songsStale_ = true;
    // After the change is complete, and once for a burst of changes.
    QTimer::singleShot(0, this, [this] {
        // A keystroke may have taken the list before this ran; then there is nothing left to do.
        if (songsStale_) {
            songs_.SetSongs(list_);
            songsStale_ = false;
        }
    });
}

void SongSearch::Text1Change()
{
    if (songsStale_) {
        songs_.SetSongs(list_);
        songsStale_ = false;
    }
    std::vector<SongMatch> matches = songs_.Search(Text1->Text());
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(matches.size()));
    foundIn_.clear();
    foundIn_.reserve(matches.size());
    for (SongMatch& match : matches) {
        shown.append(std::move(match.display));
        foundIn_.push_back(match.entry);
    }
    List1->SetItems(std::move(shown));
}

// Names that differ only in letter case share one display text. With "Tune" and "TUNE" in the list
// and the result found in "TUNE", the loop remembers "Tune", goes on and returns "TUNE". "Tune"
// would be the answer only if no entry equalled the found name exactly.
QString SongSearch::EntryFor(int result) const
{
    const QString display = List1->List(result);
    const QString first =
        result < static_cast<int>(foundIn_.size()) ? songs_.Name(foundIn_[result]) : QString();
    const ListItems& songs = list_;
    QString match;
    for (int i = 0; i < songs.ListCount(); ++i) {
        const QString entry = songs.List(i);
        if (entry.compare(display, Qt::CaseInsensitive) != 0)
            continue;
        if (entry == first)
            return entry;
        if (match.isEmpty())
            match = entry;
    }
    // No such song any more: the display text itself, which the player then refuses.
    return match.isEmpty() ? display : match;
}

void SongSearch::List1DblClick()
{
    const int result = List1->ListIndex();
    if (result < 0)
        return;
    player_.StartSong(
        SongStart::SearchResult(player_.SongPath(EntryFor(result)), List1->List(result), this));
}

} // namespace zel
