/*
 * Shows one MP3's tag and audio details, and adds, saves or removes the tag. chosenSong_ is the
 * latest selection, while songPath_ is the song the fields belong to and the one the buttons write
 * to; GetTagInf brings the two together. Tag and notice frames lie on top of each other, so
 * showing or hiding the upper ones switches between editing and "no tag". edits_ is told the
 * fields whenever they are filled and later does the saving. The player's state changes start
 * Timer1, which enables or disables the writing buttons.
 */
#include "ui/windows/tagedit.h"

#include "base/error.h"
#include "base/helpers.h"
#include "base/messages.h"
#include "base/timer.h"
#include "metadata/editortag.h"
#include "metadata/genres.h"
#include "metadata/mp3details.h"
#include "metadata/mp3info.h"
#include "sound/mediaengine.h"
#include "tools/tagproposal.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/formframe.h"
#include "ui/controls/twips.h"
#include "ui/skins/skinlook.h"
#include "ui/skins/skinnedwindow.h"
#include "ui/skins/skins.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace zel {

namespace {

const QString ApplicationTitle = QStringLiteral("ZEL Mp3");
const QString NoTagNotice = QStringLiteral("This MP3 doesn't contain ID3 Tag");

} // namespace

TagEdit::TagEdit(MediaEngine& sound, zel::Mp3Info& metadata, const QString& chosenSong)
    : QWidget(nullptr)
    , sound_(sound)
    , metadata_(metadata)
    , chosenSong_(chosenSong)
{
    // A tool window keeps off the taskbar; its frame has a close box and nothing else.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(Caption));
    UseProgramIcon();
    setFixedSize(TwipsToPixelsX(6510), TwipsToPixelsY(3180));
    setPalette(SkinWindowPalette());
    setAutoFillBackground(true);
    setFont(SkinFont("MS Sans Serif", 8.25, false));
    // Has to come before the connections below, which use the pointers it sets.
    CreateControls();

    connect(Timer1, &Timer::Tick, this, [this] {
        // Switched off first, so that each start gives one check and the timer then rests.
        Timer1->SetEnabled(false);
        Timer1Tick();
    });
    // The button state follows the player's song; nothing is polled while it stays.
    connect(&sound_, &MediaEngine::StateChanged, this, [this] { Timer1->SetEnabled(true); });
    connect(cmdAdd, &FormLabel::Click, this, &TagEdit::cmdAddClick);
    connect(cmdSave, &FormLabel::Click, this, &TagEdit::cmdSaveClick);
    connect(cmdCancel, &FormLabel::Click, this, &TagEdit::cmdCancelClick);
    connect(cmdRemove, &FormLabel::Click, this, &TagEdit::cmdRemoveClick);
}

TagEdit::~TagEdit() = default;

void TagEdit::CreateControls()
{
    const QFont buttonFont = SkinFont("MS Sans Serif", 8.25);
    // Places a label by its top left corner and lets the text decide its size; the zero width and
    // height only serve the conversion from twips.
    const auto label = [](const QString& caption, QWidget* parent, double left, double top) {
        auto* l = new FormLabel(caption, parent);
        l->move(TwipsRect(left, top, 0, 0).topLeft());
        l->adjustSize();
        return l;
    };
    const auto button = [&buttonFont](const QString& caption, QWidget* parent, QRect place) {
        auto* b = new FormLabel(caption, parent);
        b->setFont(buttonFont);
        b->setAlignment(Qt::AlignCenter);
        b->setGeometry(place);
        return b;
    };
    const auto field = [](QWidget* parent, QRect place, int maxLength) {
        auto* f = new QLineEdit(parent);
        f->setFrame(false);
        // Limits typing, and also cuts longer text that is set from a tag.
        f->setMaxLength(maxLength);
        f->setGeometry(place);
        return f;
    };

    Timer1 = new Timer(this, 1);

    // Each lower frame of a pair is made first, so the upper one lies over it.
    frmNoTag = new FormFrame(QStringLiteral("Tag info"), this);
    // The tag frame above has the same corner and width and is 120 twips taller, so it hides this
    // one completely while it shows.
    frmNoTag->setGeometry(TwipsRect(120, 120, 3975, 2055));
    labNoTag = label(NoTagNotice, frmNoTag, 360, 600);

    frmID3 = new FormFrame(QStringLiteral("Tag info"), this);
    frmID3->setGeometry(TwipsRect(120, 120, 3975, 2175));
    Title = field(frmID3, TwipsRect(960, 300, 2895, 285), TagTextWidth);
    Artist = field(frmID3, TwipsRect(960, 675, 2895, 285), TagTextWidth);
    Album = field(frmID3, TwipsRect(960, 1035, 2895, 285), TagTextWidth);
    Year = field(frmID3, TwipsRect(960, 1380, 375, 285), TagYearWidth);
    // Four digits fill the narrow box; the usual inner margin would scroll the first away.
    Year->setTextMargins(-2, 0, -2, 0);
    Genre = new QComboBox(frmID3);
    Genre->setEditable(false);
    Genre->setGeometry(TwipsRect(1920, 1320, 1935, 315));
    // Each row carries its genre number as item data, because the row's position need not equal
    // the number. TagEditorGenreIndex turns a number into a row, and ShownFields reads the number
    // back from the row.
    for (const TagEditorGenre& item : TagEditorGenres())
        Genre->addItem(item.Name.toString(), int(item.Number));
    // A short list that scrolls, as a drop-down list shows, rather than a menu of all 149.
    ApplySkinStyle(*Genre);
    Genre->setMaxVisibleItems(8);
    Comment = field(frmID3, TwipsRect(960, 1740, 2895, 285), TagTextWidth);
    // The captions stand left of their fields, level with the text.
    labTitle = label(QStringLiteral("Title:"), frmID3, 120, 300);
    labArtist = label(QStringLiteral("Artist:"), frmID3, 120, 675);
    labAlbum = label(QStringLiteral("Album:"), frmID3, 120, 1035);
    labYear = label(QStringLiteral("Year:"), frmID3, 120, 1380);
    labGenre = label(QStringLiteral("Genre"), frmID3, 1440, 1380);
    labComent = label(QStringLiteral("Comment:"), frmID3, 120, 1740);
    for (FormLabel* caption : {labTitle, labArtist, labAlbum, labYear, labGenre, labComent})
        caption->setFixedHeight(TwipsToPixelsY(285));

    frmNoMPEG = new FormFrame(QStringLiteral("MPEG info"), this);
    frmNoMPEG->setGeometry(TwipsRect(4200, 120, 2175, 2055));
    labNoMPEG = label(QStringLiteral("Probably not a MP3 file..."), frmNoMPEG, 120, 480);

    frmMPEG = new FormFrame(QStringLiteral("MPEG info"), this);
    frmMPEG->setGeometry(TwipsRect(4200, 120, 2175, 2175));
    labSize = label(QStringLiteral("Size:"), frmMPEG, 120, 240);
    labLength = label(QStringLiteral("Length:"), frmMPEG, 120, 420);
    // The labels made with empty text get their whole caption from GetMP3Inf, the others have
    // theirs replaced there.
    labLayer = label(QString(), frmMPEG, 120, 615);
    labBitRate = label(QString(), frmMPEG, 120, 825);
    labFreqChan = label(QString(), frmMPEG, 120, 1020);
    labCRC = label(QStringLiteral("CRCs:"), frmMPEG, 120, 1215);
    labCopy = label(QStringLiteral("Copyrighted:"), frmMPEG, 120, 1425);
    labOriginal = label(QStringLiteral("Original:"), frmMPEG, 120, 1620);
    labEmphasis = label(QStringLiteral("Emphasis:"), frmMPEG, 120, 1815);

    // Lies in the same place as frmButtons, so "Add ID3" can be reached only while the tag buttons
    // are hidden.
    Frame4 = new FormFrame(QString(), this);
    Frame4->setGeometry(TwipsRect(120, 2400, 6255, 615));
    cmdAdd = button(QStringLiteral("Add ID3"), Frame4, TwipsRect(0, 240, 6255, 255));

    frmButtons = new PictureBox(this);
    frmButtons->setGeometry(TwipsRect(120, 2400, 6255, 615));
    // The three small frames leave gaps, such as the one from 975 to 1080 twips; the black panel
    // keeps Frame4 from showing through them.
    frmButtons->SetBackColor(Qt::black);
    Frame1 = new FormFrame(QString(), frmButtons);
    Frame1->setGeometry(TwipsRect(0, 0, 975, 615));
    cmdSave = button(QStringLiteral("Save"), Frame1, TwipsRect(120, 240, 735, 255));
    Frame2 = new FormFrame(QString(), frmButtons);
    Frame2->setGeometry(TwipsRect(1080, 0, 975, 615));
    cmdCancel = button(QStringLiteral("Cancel"), Frame2, TwipsRect(120, 240, 735, 255));
    Frame3 = new FormFrame(QString(), frmButtons);
    Frame3->setGeometry(TwipsRect(2160, 0, 1455, 615));
    cmdRemove = button(QStringLiteral("Remove ID3"), Frame3, TwipsRect(120, 240, 1215, 255));
}

void TagEdit::Load()
{
    // GetTagInf goes first, since it sets songPath_ to the chosen song; the details are then read
    // for that same song.
    GetTagInf();
    GetMP3Inf();
    // The name tools window then places itself beside it.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Starts from the corner of the window's own screen, which on a second screen is not 0, 0.
    // Without any screen the origin stays 0, 0.
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    move(origin + QPoint(TwipsToPixelsX(15), TwipsToPixelsY(15)));
}

bool TagEdit::IsPlaying(const QString& path) const
{
    // An exact comparison, letter case included, so both paths have to be spelled alike.
    return sound_.FileName() == path;
}

// Switches the fields and their buttons together. Hiding them uncovers the notice and, where
// ShowNoTag left it visible, "Add ID3".
void TagEdit::ShowTagFrames(bool shown)
{
    frmID3->setVisible(shown);
    frmButtons->setVisible(shown);
}

// Only notes the selection. The fields, and whatever Add, Save or Remove writes, stay with
// songPath_ until GetTagInf runs through Load, Cancel, a reload or the next show.
void TagEdit::ChooseSong(const QString& path)
{
    chosenSong_ = path;
}

void TagEdit::GetTagInf()
{
    songPath_ = chosenSong_;
    Timer1->SetEnabled(true); // the song may be another one now
    if (!FileExists(songPath_))
        return;
    // Tells two cases without a tag apart: left empty, the file simply has none; filled, the file
    // could not be read, and the notice gives the reason.
    std::optional<Error> unreadable;
    const std::optional<EditorTag> tag = ReadEditorTag(songPath_, unreadable);
    if (!tag) {
        ShowNoTag(unreadable);
        return;
    }
    ShowNoTag(std::nullopt); // beneath, for a Remove ID3 to come
    // Has to follow ShowNoTag, which hides these frames.
    ShowTagFrames(true);
    Title->setText(tag->Title);
    Artist->setText(tag->Artist);
    Album->setText(tag->Album);
    Year->setText(tag->Year);
    Comment->setText(tag->Comment);
    Genre->setCurrentIndex(TagEditorGenreIndex(tag->Genre));
    // Comes after the last field is set, and passes what the controls hold rather than the tag
    // itself: a line edit cuts text at its maximum length, so the two can differ.
    edits_.Shown(ShownFields());
}

void TagEdit::GetMP3Inf()
{
    Mp3Details details;
    const ErrorSink box = ErrorBoxSink(this);
    GetMp3Details(chosenSong_, details,
                  [&](const Error& error) { box(AboutSong(error, chosenSong_)); });
    // The label is sized again after each change, as it would otherwise keep the width of its
    // former text.
    const auto set = [](FormLabel* label, const QString& caption) {
        label->SetCaption(caption);
        label->adjustSize();
    };
    QString length;
    // A length that cannot be converted is shown as zero, so that the remaining captions are still
    // filled in.
    try {
        length = FormatPlayTime(RoundSeconds(LeadingNumber(details.LengthText)));
    } catch (const Error&) {
        length = FormatPlayTime(0);
    }
    set(labSize,
        QStringLiteral("Size: ") + metadata_.FormatFileSize(LeadingNumber(details.SizeText)));
    set(labLength, QStringLiteral("Length: ") + length);
    set(labLayer, details.VersionText + QLatin1Char(' ') + details.LayerText);
    set(labBitRate, details.BitRateText);
    set(labFreqChan, details.FrequencyText + QLatin1Char(' ') + details.ModeText);
    set(labCRC, QStringLiteral("CRCs: ") + details.CrcText);
    set(labCopy, QStringLiteral("Copyrighted: ") + details.CopyrightText);
    set(labEmphasis, QStringLiteral("Emphasis: ") + details.EmphasisText);
    set(labOriginal, QStringLiteral("Original: ") + details.OriginalText);
    // A file that was read but holds no audio the reader knows gets the notice beneath.
    frmMPEG->setVisible(details.SizeText.isEmpty() || !details.LengthText.isEmpty());
}

void TagEdit::Timer1Tick()
{
    const bool playing = IsPlaying(chosenSong_);
    // A change is due when the song plays and the buttons are enabled, or when it doesn't and they
    // are disabled; in both cases the two values are equal. cmdSave can stand for all three
    // buttons because they are switched together here.
    if (playing == cmdSave->isEnabled()) {
        for (FormLabel* b : {cmdSave, cmdRemove, cmdAdd})
            b->setEnabled(!playing);
    }
}

void TagEdit::ShowNoTag(const std::optional<Error>& unreadable)
{
    labNoTag->SetCaption(unreadable ? QStringLiteral("This MP3 can't be read: ") +
                                          unreadable->Description()
                                    : NoTagNotice);
    labNoTag->adjustSize();
    // An unreadable file is not offered "Add ID3", so no tag gets appended to it from here.
    Frame4->setVisible(!unreadable);
    ShowTagFrames(false);
}

Error TagEdit::AboutSong(const Error& error, const QString& path)
{
    return Error(error.Number(), error.Source(), error.Description() + QStringLiteral(": ") + path);
}

void TagEdit::ReportFailure(const Error& error)
{
    // The operations act on the window's song, which the selection may have left.
    const Error about = AboutSong(error, songPath_);
    MsgBox(about.Source() + QStringLiteral(" - ") + QString::number(about.Number()) +
               QStringLiteral(" - ") + about.Description(),
           MsgButtons::Ok, ApplicationTitle, MsgIcon::None, this);
}

void TagEdit::ReportChangedOnDisk()
{
    MsgBox(QStringLiteral("The file changed on disk since it was shown, so nothing was "
                          "written. It is shown again as it is now."),
           MsgButtons::Ok, QStringLiteral("Tag Error"), MsgIcon::Exclamation, this);
    // The reload replaces text typed but not saved, and when a tag is found edits_ starts again
    // from the fields as they are now on disk.
    GetTagInf();
    GetMP3Inf();
}

void TagEdit::cmdAddClick()
{
    // Checked here as well as by the disabled button, because Timer1Tick looks only at chosenSong_
    // and only after a tick, while the write goes to songPath_.
    if (IsPlaying(songPath_)) {
        MsgBox(QStringLiteral("Can't Edit Playing Song"), MsgButtons::Ok,
               QStringLiteral("Tag Error"), MsgIcon::None, this);
        return;
    }
    try {
        // The fields show only once the file holds the tag they edit.
        if (AppendTag(songPath_, EmptyTagBytes()) == TagChange::FileChanged) {
            ReportChangedOnDisk();
            return;
        }
        // Reached only after AppendTag returned without throwing; on an Error the notice and "Add
        // ID3" stay in view for another try.
        ShowTagFrames(true);
        // Only shown: the file keeps the empty tag until the user saves.
        const NewTagProposal proposal = ProposeNewTag(songPath_);
        Album->setText(proposal.Fields.Album);
        Artist->setText(proposal.Fields.Artist);
        Title->setText(proposal.Fields.Title);
        Year->setText(proposal.Fields.Year);
        Comment->setText(proposal.Fields.Comment);
        Genre->setCurrentIndex(TagEditorGenreIndex(proposal.Fields.Genre));
        // The proposed values count as the shown state, although the file still holds the empty
        // tag.
        edits_.Shown(ShownFields());
        // A failed proposal still carries fields, so they are filled in first and the failure is
        // reported afterwards.
        if (proposal.Failure)
            ReportFailure(*proposal.Failure);
    } catch (const Error& error) {
        ReportFailure(error);
    }
}

EditorTag TagEdit::ShownFields() const
{
    EditorTag tag;
    tag.Title = Title->text();
    tag.Artist = Artist->text();
    tag.Album = Album->text();
    tag.Year = Year->text();
    tag.Comment = Comment->text();
    const int genre = Genre->currentIndex();
    // With no row selected the index is -1 and has no item data, so the genre becomes NoGenre.
    tag.Genre = genre < 0 ? NoGenre : static_cast<quint8>(Genre->itemData(genre).toInt());
    return tag;
}

void TagEdit::cmdSaveClick()
{
    const EditorTag tag = ShownFields();
    if (IsPlaying(songPath_)) {
        MsgBox(QStringLiteral("Can't Edit The Playing Song"), MsgButtons::Ok,
               QStringLiteral("ReName Error"), MsgIcon::Information, this);
        return;
    }
    try {
        // Save reports two refusals as results and other failures as an Error. Any other result
        // passes without a message, and the fields stay as typed.
        const TagChange change = edits_.Save(songPath_, tag);
        if (change == TagChange::FileChanged)
            ReportChangedOnDisk();
        else if (change == TagChange::Id3v2Unsafe)
            MsgBox(FileNameOf(songPath_) + QStringLiteral(": ") +
                       QString::fromLatin1(Id3v2UnsafeText) + QLatin1Char('.'),
                   MsgButtons::Ok, QStringLiteral("Tag Error"), MsgIcon::Exclamation, this);
    } catch (const Error& error) {
        ReportFailure(error);
    }
}

// Drops unsaved text by reading the file again. It reads the chosen song, so after the selection
// has moved on, the window changes to that song. After "Add ID3" it shows the empty tag that was
// already written.
void TagEdit::cmdCancelClick()
{
    GetTagInf();
    GetMP3Inf();
}

void TagEdit::cmdRemoveClick()
{
    // The song the window cuts is checked too, should the selection have moved on.
    if (IsPlaying(chosenSong_) || IsPlaying(songPath_)) {
        MsgBox(QStringLiteral("Can't Edit Playing Song"), MsgButtons::Ok,
               QStringLiteral("Tag Error"), MsgIcon::None, this);
        return;
    }
    setWindowTitle(QString::fromLatin1(RemovingCaption));
    // Either the result or the failure is set. Both are kept until the usual caption is back, so
    // that no message appears under the removing caption. The failure is tested first, as change
    // is empty in that case.
    std::optional<TagChange> change;
    std::optional<Error> failure;
    try {
        change = CutTag(songPath_);
    } catch (const Error& error) {
        failure = error;
    }
    setWindowTitle(QString::fromLatin1(Caption));
    if (failure)
        ReportFailure(*failure);
    else if (change == TagChange::FileChanged)
        ReportChangedOnDisk();
    else
        ShowTagFrames(false); // the MPEG frame keeps the size from before
}

void TagEdit::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Created hidden earlier (the tray hides it), the window may be shown for a song
    // chosen since.
    if (songPath_ != chosenSong_) {
        GetTagInf();
        GetMP3Inf();
    }
}

void TagEdit::closeEvent(QCloseEvent* event)
{
    // Accepted without a question, so text that was not saved is lost with the window.
    event->accept();
    // Deleted once its close is over; the next use makes a new one.
    emit Closed();
}

} // namespace zel
