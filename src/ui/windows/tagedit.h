#pragma once

#include "metadata/editortag.h"

#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLineEdit;

namespace zel {

class Error;
class FormFrame;
class FormLabel;
class MediaEngine;
class Mp3Info;
class PictureBox;
class Timer;

// The tag editor's controls, by the names they have always had.
struct TagEditForm {
    Timer* Timer1;          // takes the button state again after the player's song changed
    FormFrame* frmNoTag;    // "Tag info" beneath frmID3: the no-tag notice
    FormLabel* labNoTag;    // "This MP3 doesn't contain ID3 Tag"
    FormFrame* frmID3;      // "Tag info": the tag's fields
    QLineEdit* Title;       // title field, 30 characters
    QLineEdit* Artist;      // artist field, 30 characters
    QLineEdit* Album;       // album field, 30 characters
    QLineEdit* Year;        // year field, 4 characters
    QComboBox* Genre;       // the 149 genres in sorted order, each carrying its number
    QLineEdit* Comment;     // comment field, 30 characters
    FormLabel* labTitle;    // "Title:"
    FormLabel* labArtist;   // "Artist:"
    FormLabel* labAlbum;    // "Album:"
    FormLabel* labYear;     // "Year:"
    FormLabel* labGenre;    // "Genre"
    FormLabel* labComent;   // "Comment:"
    FormFrame* frmNoMPEG;   // "MPEG info" beneath frmMPEG: no frame header found
    FormLabel* labNoMPEG;   // "Probably not a MP3 file..."
    FormFrame* frmMPEG;     // "MPEG info": the first frame header's details
    FormLabel* labSize;     // "Size: " and the file size
    FormLabel* labLength;   // "Length: " and the play time
    FormLabel* labLayer;    // version and layer
    FormLabel* labBitRate;  // bit rate
    FormLabel* labFreqChan; // sampling rate and channel mode
    FormLabel* labCRC;      // "CRCs: "
    FormLabel* labCopy;     // "Copyrighted: "
    FormLabel* labOriginal; // "Original: "
    FormLabel* labEmphasis; // "Emphasis: "
    FormFrame* Frame4;      // beneath frmButtons: the one wide "Add ID3" button
    FormLabel* cmdAdd;      // "Add ID3": appends an empty tag
    PictureBox* frmButtons; // the buttons of a song with a tag
    FormFrame* Frame1;      // holds "Save"
    FormLabel* cmdSave;     // "Save": writes the fields over the tag
    FormFrame* Frame2;      // holds "Cancel"
    FormLabel* cmdCancel;   // "Cancel": reads the song again
    FormFrame* Frame3;      // holds "Remove ID3"
    FormLabel* cmdRemove;   // "Remove ID3": cuts the tag off
};

// The tag editor: a small framed tool window that shows the ID3v1 tag and the MPEG
// details of the chosen song (the one the name tools chose last), and adds, saves and
// removes its tag. It refuses to change the song the player's engine has open.
//
// Three pairs of frames lie on the same places, the upper one over the lower one:
// frmID3 over frmNoTag, frmMPEG over frmNoMPEG, frmButtons over Frame4. Hiding the
// upper one of a pair shows the lower one.
class TagEdit : public QWidget, private TagEditForm {
    Q_OBJECT
public:
    static constexpr char Caption[] = "Vorby MP3 ID3 Tag Editor";
    static constexpr char RemovingCaption[] = "Removing Tag";

    // Starts on `chosenSong`, the song chosen before the window was made.
    TagEdit(MediaEngine& sound, zel::Mp3Info& metadata, const QString& chosenSong);
    ~TagEdit() override;

    // The window load: shows the tag and the details of the chosen song and moves the
    // window near the top-left corner of the screen.
    void Load();

    // The name tools chose another song; it shows at the next GetTagInf and GetMP3Inf, or
    // when the window shows again.
    void ChooseSong(const QString& path);
    // Shows the tag of the chosen song, which becomes the window's song; a path that
    // names no file leaves the window as it was. Reports nothing.
    void GetTagInf();
    // Shows the MPEG details of the chosen song; a failure of the details reader shows
    // its error box.
    void GetMP3Inf();

    // The song the window shows: the chosen song as GetTagInf last took it.
    const QString& SongPath() const { return songPath_; }

    // The label buttons' handlers.
    void cmdAddClick();
    void cmdSaveClick();
    void cmdCancelClick();
    void cmdRemoveClick();
    // The button state: the three editing buttons are enabled exactly while the song is
    // not the player's open one.
    void Timer1Tick();

    // For tests, which act on the controls as the user does.
    TagEditForm& FormForTesting() { return *this; }

signals:
    // The window closed; it goes once its close is over.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    // Whether the path is the player's open song: exactly the same text.
    bool IsPlaying(const QString& path) const;
    void ShowTagFrames(bool shown);
    // The frame beneath the tag's: the no-tag notice with "Add ID3", or for a song that
    // cannot be read, why, and no button (a tag cannot be added to what cannot be read).
    void ShowNoTag(const std::optional<Error>& unreadable);
    // The error with the song named after its description, so that a box says which file
    // it is about.
    static Error AboutSong(const Error& error, const QString& path);
    // The message box of a failed tag operation: source, number and description.
    void ReportFailure(const Error& error);
    // The file no longer is as shown: says so and reads it again.
    void ReportChangedOnDisk();
    // The fields as the boxes hold them.
    EditorTag ShownFields() const;

    MediaEngine& sound_;
    zel::Mp3Info& metadata_;
    QString chosenSong_;
    QString songPath_;
    EditorTagEdits edits_; // the fields as shown, so that Save writes what was changed
};

} // namespace zel
