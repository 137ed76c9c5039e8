#pragma once

#include <QString>
#include <QWidget>

namespace zel {

class DirListBox;
class Error;
class FileListBox;
class FormLabel;
class Mp3Info;
class PictureBox;
class Player;
struct PlayerOptions;
class TextBox;

// The name tools window's controls and hover state, by the names they have always had.
struct FormatMp3Form {
    PictureBox* PicMainSkin; // the skin; a press on it moves the window
    PictureBox* Picture1;    // the black panel holding the controls
    TextBox* Text1;          // the proposed name
    FileListBox* File1;      // the ".mp3" files of the folder
    DirListBox* Dir1;        // the folders; its folder is the list's
    FormLabel* Label1;       // "Rename"
    FormLabel* Label2;       // "Done"

    QString HoverName;         // the list entry under the pointer, "" over none
    bool ListMenuOpen = false; // a right press froze HoverName and the hover text
};

// The name tools window: lists the ".mp3" files of one folder, proposes a tidy name for
// the selected song, renames, deletes and moves songs and plays them in the player. It
// tells which song it selected, for the tag editor to follow beside it. "Done" closes it
// and asks for the player back; the next use loads it anew.
class FormatMp3 : public QWidget, private FormatMp3Form {
    Q_OBJECT
public:
    static constexpr char Caption[] = "Mp3Tools";

    FormatMp3(Player& player, zel::Mp3Info& metadata, const PlayerOptions& options);
    ~FormatMp3() override;

    // The window load: the folder list on the player's folder, nothing under the pointer,
    // the window centred.
    void Load();

    // The Song menu's "Mp3 Name Tools": shows the window with the pointed-at song's name,
    // on the player's folder, selecting the player's list position (an index this list
    // does not have selects nothing).
    void ShowFromPlayer(const QString& pointedSong, const QString& folder, int index);

    // Commands.
    void RenameCommand(); // "Rename", and Enter in the list or the text
    void DoneCommand();   // "Done"
    void UseTag();        // "Use Tag": the tag's artist and title as the new name
    void MoveCommand();   // "Move...": moves the song that was under the pointer
    // "Refresh": the list reads its folder again; a folder that has gone says so.
    void RefreshCommand();

    // For tests, which act on the controls as the user does.
    FormatMp3Form& FormForTesting() { return *this; }

signals:
    // A click chose the song at the path: the tag editor shows it.
    void SongChosen(const QString& path);
    // A press on the list, with the entry it holds ("" for none), for the move item's
    // caption; a right press then asks for the list's menu at the point of the screen.
    void ListPressed(const QString& entry);
    void ListMenuRequested(QPoint at);
    // A middle press on the proposed name: its menu at the point of the screen.
    void NameMenuRequested(QPoint at);
    // "Done", or the window system's close: the player takes in what changed and comes
    // back, and the tag editor goes.
    void PlayerBackRequested();
    // The window closed; it goes once control is back in the event loop.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The error box of the error, then a pause of 300 event yields. With no error the box
    // shows number 0 and " - ".
    void ErrorReport(const Error& error);
    void ErrorReport();
    // The path of an entry of this window's list.
    QString SongPath(const QString& entry) const;

    void File1Click();
    void File1DblClick();
    void File1KeyDown(int keyCode, int shift);
    void File1MouseDown(int button, int shift, QPoint point);
    void File1MouseMove(int buttons, int shift, QPoint point);
    void Text1KeyDown(int keyCode, int shift);
    void Text1MouseDown(int button, int shift, QPoint point);
    void Dir1Change();

    // The entry under a point of the list becomes HoverName, with its hover text.
    void Hover(QPoint point);
    void ShowTagTexts();
    void MoveTrackNumberCommand();
    void DeleteSelected();
    void PlaySelected();
    // "Done"'s step before the window closes, once.
    void BringPlayerBack();

    Player& player_;
    zel::Mp3Info& metadata_;
    const PlayerOptions& options_;
    bool playerBack_ = false; // BringPlayerBack has run
};

} // namespace zel
