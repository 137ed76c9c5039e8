#include "base/error.h"
#include "base/filenames.h"
#include "ui/controls/formcontrols.h"
#include "ui/controls/listcontrols.h"
#include "ui/controls/twips.h"
#include "ui/controls/vkeys.h"
#include "ui/skins/skinlook.h"
#include <QDir>
#include <QFile>

#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zel {
namespace {

// Shows the list with the given entries and room to spare below them; whether it came up.
bool ShowWith(ListBox& list, std::initializer_list<const char*> entries, QSize size = {200, 200})
{
    list.resize(size);
    for (const char* name : entries)
        list.AddItem(QString::fromLatin1(name));
    list.show();
    return QTest::qWaitForWindowExposed(&list);
}

TEST(ListBoxTest, SettingTheSelectionFromCodeRaisesClick)
{
    ListBox list;
    for (const char* name : {"a", "b", "c"})
        list.AddItem(QString::fromLatin1(name));
    QSignalSpy clicks(&list, &ListBox::Click);
    list.SetListIndex(1);
    list.SetListIndex(1); // the same index again still raises it
    list.SetListIndex(-1);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_THROW(list.SetListIndex(3), Error);
    EXPECT_THROW(list.SetListIndex(-2), Error);
    EXPECT_EQ(clicks.count(), 3);
}

TEST(ListBoxTest, UserClickSelectsWithTheLeftButtonOnly)
{
    ListBox list;
    ASSERT_TRUE(ShowWith(list, {"a", "b", "c"}));
    QSignalSpy clicks(&list, &ListBox::Click);
    QSignalSpy presses(&list, &ListBox::MouseDown);
    const QPoint second = list.visualRect(list.model()->index(1, 0)).center();

    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, second);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(presses.count(), 2);
    EXPECT_EQ(presses[0][0].toInt(), 2); // right
    EXPECT_EQ(presses[1][0].toInt(), 1); // left
}

// Each gesture starts with the second of three entries selected, in a list with room
// below its last entry.
TEST(ListBoxTest, EveryLeftPressOnAnEntryIsOneClickAndTheEmptyAreaKeepsTheSelection)
{
    enum class Gesture { Click, ControlClick, DoubleClick, Drag };
    struct Case {
        const char* name;
        Gesture gesture;
        int entry; // -1: the empty area below the last entry
        int clicks;
        int dblClicks;
        int selected;
    };
    const Case cases[] = {
        {"another entry", Gesture::Click, 0, 1, 0, 0},
        {"the entry already selected", Gesture::Click, 1, 1, 0, 1},
        {"control on the entry already selected", Gesture::ControlClick, 1, 1, 0, 1},
        {"below the last entry", Gesture::Click, -1, 0, 0, 1},
        {"double-click on the selected entry", Gesture::DoubleClick, 1, 1, 1, 1},
        {"double-click below the last entry", Gesture::DoubleClick, -1, 0, 0, 1},
        {"drag from the last entry to below it", Gesture::Drag, -1, 1, 0, 2},
    };
    for (const Case& c : cases) {
        ListBox list;
        ASSERT_TRUE(ShowWith(list, {"a", "b", "c"}));
        list.SetListIndex(1);
        QSignalSpy clicks(&list, &ListBox::Click);
        QSignalSpy dblClicks(&list, &ListBox::DblClick);
        const QRect last = list.visualRect(list.model()->index(2, 0));
        const QPoint point = c.entry >= 0
                                 ? list.visualRect(list.model()->index(c.entry, 0)).center()
                                 : QPoint(last.center().x(), last.bottom() + 40);
        QWidget* viewport = list.viewport();
        switch (c.gesture) {
        case Gesture::Click:
            test::ClickAt(viewport, point);
            break;
        case Gesture::ControlClick:
            test::ClickAt(viewport, point, Qt::LeftButton, Qt::ControlModifier);
            break;
        case Gesture::DoubleClick:
            test::DoubleClickAt(viewport, point);
            break;
        case Gesture::Drag: {
            QWindow* window = list.windowHandle();
            const QPoint start = viewport->mapTo(&list, last.center());
            QTest::mousePress(window, Qt::LeftButton, {}, start);
            QTest::mouseMove(window, viewport->mapTo(&list, point));
            QTest::mouseRelease(window, Qt::LeftButton, {}, viewport->mapTo(&list, point));
            break;
        }
        }
        EXPECT_EQ(clicks.count(), c.clicks) << c.name;
        EXPECT_EQ(dblClicks.count(), c.dblClicks) << c.name;
        EXPECT_EQ(list.ListIndex(), c.selected) << c.name;
        EXPECT_EQ(list.currentIndex().row(), c.selected) << c.name;
    }
}

// Keys that are the window's commands select nothing themselves, even with entries whose
// names begin with the keys' text; other keys still find an entry by its first letter.
TEST(ListBoxTest, CommandKeysNeverSearchTheList)
{
    ListBox list;
    list.SetCommandKeys(
        {VKey::Return, VKey::Space, VKey::NumpadPlus, VKey::NumpadMinus, VKey::Slash});
    ASSERT_TRUE(ShowWith(list, {" leading space.mp3", "+plus.mp3", "-dash.mp3", "/slash.mp3",
                                "delta.mp3", "song.mp3"}));
    list.setFocus();
    const int song = 5;
    list.SetListIndex(song);
    QSignalSpy clicks(&list, &ListBox::Click);
    QSignalSpy keys(&list, &ListBox::KeyDown);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code;
    };
    const Case cases[] = {
        {Qt::Key_Space, Qt::NoModifier, VKey::Space},
        {Qt::Key_Plus, Qt::KeypadModifier, VKey::NumpadPlus},
        {Qt::Key_Minus, Qt::KeypadModifier, VKey::NumpadMinus},
        {Qt::Key_Slash, Qt::NoModifier, VKey::Slash},
        {Qt::Key_Return, Qt::NoModifier, VKey::Return},
    };
    for (const Case& c : cases) {
        keys.clear();
        QTest::keyClick(&list, c.key, c.modifiers);
        ASSERT_EQ(keys.count(), 1) << c.code;
        EXPECT_EQ(keys[0][0].toInt(), c.code);
        EXPECT_EQ(list.ListIndex(), song) << c.code;
        EXPECT_EQ(list.currentIndex().row(), song) << c.code;
    }
    EXPECT_EQ(clicks.count(), 0);

    QTest::keyClick(&list, Qt::Key_D);
    EXPECT_EQ(list.ListIndex(), 4);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ListBoxTest, ItemFromPointGivesTheNearestEntry)
{
    ListBox list;
    ASSERT_TRUE(ShowWith(list, {"a", "b", "c"}, QSize(200, 300)));
    const QRect first = list.visualRect(list.model()->index(0, 0));
    const QRect third = list.visualRect(list.model()->index(2, 0));
    EXPECT_EQ(list.ItemFromPoint(first.center()), 0);
    EXPECT_EQ(list.ItemFromPoint(QPoint(150, third.center().y())), 2);
    EXPECT_EQ(list.ItemFromPoint(QPoint(5, third.bottom() + 100)), 2); // empty area below
    EXPECT_GE(list.ItemFromPoint(QPoint(-5, first.center().y())), 65536);
    EXPECT_GE(list.ItemFromPoint(QPoint(5, list.viewport()->height() + 5)), 65536);
    list.Clear();
    EXPECT_GE(list.ItemFromPoint(first.center()), 65536);
}

TEST(ListBoxTest, AShownListFilledEntryByEntryTellsItsViewInBatches)
{
    // A view lays out all its rows for each insertion it hears of: told of every one of
    // thousands of appends with the events running in between, it would take minutes.
    ListBox list;
    list.resize(200, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    constexpr int Entries = 3000;
    for (int i = 0; i < Entries; ++i) {
        list.AddItem(QString::number(i));
        QCoreApplication::processEvents();
        // The list itself always has every entry.
        ASSERT_EQ(list.ListCount(), i + 1);
        ASSERT_EQ(list.List(i), QString::number(i));
    }
    EXPECT_LT(inserted.count(), Entries / 10);
    EXPECT_GE(inserted.count(), 1);
    // Anything that touches the rows brings the view up to date at once.
    list.SetListIndex(Entries - 1);
    EXPECT_EQ(list.model()->rowCount(), Entries);
    EXPECT_EQ(list.currentIndex().row(), Entries - 1);

    // A single entry after a quiet spell is shown at once; so is a hidden list's on show.
    QTest::qWait(ListModel::AppendBatchMs + 5);
    list.AddItem(QStringLiteral("one more"));
    EXPECT_EQ(list.model()->rowCount(), Entries + 1);
    list.hide();
    for (const char* name : {"x", "y", "z"})
        list.AddItem(QString::fromLatin1(name));
    list.show();
    EXPECT_EQ(list.model()->rowCount(), Entries + 4);
    list.RemoveItem(0);
    EXPECT_EQ(list.model()->rowCount(), Entries + 3);
    EXPECT_EQ(list.List(Entries + 2), QStringLiteral("z"));
}

TEST(FileListBoxTest, ListsMatchingOrdinaryFilesSortedByName)
{
    test::TempFolder folder;
    for (const char* name : {"b.mp3", "A.MP3", "c.wav", "d.wma", "e.txt", ".hidden.mp3"})
        test::WriteBytes(folder.File(QString::fromLatin1(name)), "x");
    QDir(folder.Path()).mkdir(QStringLiteral("folder.mp3"));

    FileListBox list;
    list.SetPattern(QStringLiteral("*.mp3;*.wav;*.wma"));
    QSignalSpy changes(&list, &FileListBox::PathChange);
    list.SetPath(folder.Path() + QLatin1Char('/'));
    EXPECT_EQ(list.Path(), QDir(folder.Path()).absolutePath());
    EXPECT_EQ(changes.count(), 1);
    QStringList names;
    for (int i = 0; i < list.ListCount(); ++i)
        names << list.List(i);
    EXPECT_EQ(names, (QStringList{"A.MP3", "b.mp3", "c.wav", "d.wma"}));
}

// The list orders names as a comparison that ignores letter case does, with names that
// differ only in case in their plain order, also where the names go beyond ASCII (a
// Kelvin sign folds to k, a long s to s) or one is the beginning of another.
TEST(FileListBoxTest, OrderIgnoresLetterCaseBeyondAsciiToo)
{
    test::TempFolder folder;
    const QStringList names = {
        QStringLiteral("abba - song 10.mp3"),
        QStringLiteral("ABBA - Song 1.mp3"),
        QStringLiteral("Abba - Song 1.mp3"),
        QStringLiteral("abba - song 1.mp3"),
        QStringLiteral("abba - song 1x.mp3"),
        QString::fromUtf8("\u00c4rger.mp3"),
        QString::fromUtf8("\u00e4rger.mp3"),
        QStringLiteral("arger.mp3"),
        QString::fromUtf8("\u212aelvin.mp3"),
        QStringLiteral("kelvin.mp3"),
        QStringLiteral("Kelvin.MP3"),
        QString::fromUtf8("\u017fong.mp3"),
        QStringLiteral("song.mp3"),
        QStringLiteral("Song.Wma"),
        QStringLiteral("[brackets].mp3"),
        QStringLiteral("_under.mp3"),
        QStringLiteral("zz.mp3"),
        QStringLiteral("ZZ top - la grange.wav"),
    };
    for (const QString& name : names)
        test::WriteBytes(folder.File(name), "x");
    test::WriteBytes(folder.File(QStringLiteral("notes.mp3.txt")), "x");
    test::WriteBytes(folder.File(QStringLiteral("mp3")), "x");

    FileListBox list(QStringLiteral("*.mp3;*.wav;*.wma"));
    list.SetPath(folder.Path());
    QStringList shown;
    for (int i = 0; i < list.ListCount(); ++i)
        shown << list.List(i);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    EXPECT_EQ(shown, expected);
}

// A name with bytes that are not UTF-8 is listed by those bytes and shown with U+FFFD in
// their place; it never becomes the name of the file spelled with U+FFFD, nor of its
// look-alike.
TEST(FileListBoxTest, ANameThatIsNotValidUtf8IsListedByItsBytes)
{
    test::TempFolder folder;
    const QByteArray look("bad \xEF\xBF\xBD name.mp3");
    QList<QByteArray> names{"bad \xFF name.mp3", look, "ok.mp3"};
    for (const test::OddName& name : test::NamesNotUtf8())
        names << name.bytes;
    for (const QByteArray& name : names)
        test::WriteBytes(folder.File(FileNameText(name)), name);
    FileListBox list;
    list.SetPattern(QStringLiteral("*.mp3"));
    list.SetPath(folder.Path());
    ASSERT_EQ(list.ListCount(), names.size());
    QSet<QByteArray> listed;
    for (int i = 0; i < list.ListCount(); ++i) {
        const QString name = list.List(i);
        listed << FileNameBytes(name);
        // The entry names its own file, whose bytes are its name.
        EXPECT_EQ(test::ReadBytes(folder.File(name)), FileNameBytes(name));
        const QString shown = list.model()->index(i, 0).data(Qt::DisplayRole).toString();
        EXPECT_EQ(shown, DisplayName(name));
        EXPECT_FALSE(HasStrayBytes(shown));
    }
    EXPECT_EQ(listed, QSet<QByteArray>(names.begin(), names.end()));
}

TEST(FileListBoxTest, MissingFolderIsRefusedAndTheListStays)
{
    test::TempFolder folder;
    test::WriteBytes(folder.File(QStringLiteral("a.mp3")), "x");
    FileListBox list;
    list.SetPattern(QStringLiteral("*.mp3"));
    list.SetPath(folder.Path());
    EXPECT_THROW(list.SetPath(folder.File(QStringLiteral("gone"))), Error);
    EXPECT_EQ(list.Path(), folder.Path());
    EXPECT_EQ(list.ListCount(), 1);
    list.SetPath(QString()); // empty keeps the folder
    EXPECT_EQ(list.Path(), folder.Path());
}

// A folder that has gone since it was listed empties the list on Refresh, and the error
// says which folder; one that cannot be read gives the system's reason as well.
TEST(FileListBoxTest, AFolderThatCannotBeListedSaysWhichAndWhy)
{
    test::TempFolder root;
    test::OpenToEverybody(root.Path());
    const QString music = root.File(QStringLiteral("music"));
    ASSERT_TRUE(QDir().mkpath(music));
    test::WriteBytes(music + QStringLiteral("/a.mp3"), "x");
    FileListBox list(QStringLiteral("*.mp3"));
    list.SetPath(music);
    EXPECT_FALSE(list.Refresh());
    EXPECT_EQ(list.ListCount(), 1);
    ASSERT_TRUE(QDir(music).removeRecursively());
    const std::optional<Error> failure = list.Refresh();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Number(), ErrorNumber::PathNotFound);
    EXPECT_EQ(failure->Description(), QStringLiteral("Path not found: ") + music);
    EXPECT_EQ(list.ListCount(), 0);

    // Root reads every folder, so the list is made as somebody else.
    const QString locked = root.File(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const QString report = test::RunAsNobody([&] {
        FileListBox other;
        try {
            other.SetPath(locked);
        } catch (const Error& error) {
            const QString expected = QStringLiteral("Path/File access error: ") + locked +
                                     QStringLiteral(" (Permission denied)");
            return error.Description() == expected ? QString() : error.Description();
        }
        return QStringLiteral("listed");
    });
    EXPECT_EQ(report, QString());
    test::SetMode(locked, 0700);
}

TEST(FileListBoxTest, RootKeepsItsSlash)
{
    FileListBox list;
    list.SetPath(QStringLiteral("/"));
    EXPECT_EQ(list.Path(), QStringLiteral("/"));
}

TEST(ScrollBarTest, BackwardsRangeKeepsTheFormValues)
{
    ScrollBar bar(Qt::Vertical);
    bar.SetMin(0);
    bar.SetMax(-2290);
    QSignalSpy changes(&bar, &ScrollBar::Change);
    bar.SetValue(-500);
    EXPECT_EQ(bar.Value(), -500);
    EXPECT_EQ(changes.count(), 1);
    bar.SetValue(-500); // no change, no event
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(bar.value(), bar.minimum() + 500); // 0 sits at the top
    EXPECT_THROW(bar.SetValue(300), Error);
    EXPECT_THROW(bar.SetValue(-5000), Error);
    EXPECT_EQ(bar.Value(), -500);
}

TEST(ScrollBarTest, RangeBeyondSixteenBitsAndClamping)
{
    ScrollBar bar(Qt::Horizontal);
    bar.SetMax(100);
    bar.SetValue(90);
    // A song of eleven hours after a short one: the range follows it.
    bar.SetMax(40000);
    EXPECT_EQ(bar.Max(), 40000);
    bar.SetValue(39000);
    EXPECT_EQ(bar.Value(), 39000);
    QSignalSpy changes(&bar, &ScrollBar::Change);
    bar.SetMax(50); // the value follows the shrinking range
    EXPECT_EQ(bar.Value(), 50);
    EXPECT_EQ(changes.count(), 1);
}

// A seek bar with no song has a range of one value: its track shows no thumb, where Qt
// would fill the whole track with one. Any longer range shows the thumb.
TEST(ScrollBarTest, ARangeOfOneValueShowsNoThumb)
{
    ScrollBar bar(Qt::Horizontal);
    ApplySkinStyle(bar);
    bar.resize(300, 12);
    const auto thumbPixels = [&bar] {
        const QImage image = bar.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == SkinColour::Handle;
        return count;
    };
    struct Case {
        int max;
        bool thumb;
    };
    for (const Case c : {Case{100, true}, Case{0, false}, Case{1, true}, Case{0, false}}) {
        bar.SetMax(c.max);
        const int pixels = thumbPixels();
        EXPECT_EQ(pixels > 0, c.thumb) << c.max << ": " << pixels;
        if (c.thumb) {
            EXPECT_LT(pixels, bar.width() * bar.height() / 4) << c.max;
        }
    }
}

TEST(ScrollBarTest, ArrowClickIsAChangeNotAScroll)
{
    ScrollBar bar(Qt::Horizontal);
    bar.resize(200, 16);
    bar.SetMax(100);
    bar.SetSmallChange(5);
    QSignalSpy changes(&bar, &ScrollBar::Change);
    QSignalSpy scrolls(&bar, &ScrollBar::Scroll);
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar.Value(), 5);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(scrolls.count(), 0);
}

TEST(ScrollBarTest, DraggingTheThumbRaisesScroll)
{
    ScrollBar bar(Qt::Horizontal);
    bar.SetMax(100);
    QSignalSpy changes(&bar, &ScrollBar::Change);
    QList<int> seen; // what a Scroll handler reads
    QObject::connect(&bar, &ScrollBar::Scroll, [&] { seen << bar.Value(); });
    bar.setSliderDown(true);
    bar.setSliderPosition(40); // what a drag does
    bar.setSliderPosition(90);
    EXPECT_EQ(seen, (QList<int>{40, 90}));
    EXPECT_EQ(bar.Value(), 90);
    EXPECT_EQ(changes.count(), 0);
    bar.setSliderDown(false);
    EXPECT_EQ(changes.count(), 1);
}

TEST(MenuArrayTest, ClickReportsTheIndexAndLeavesTheMarkToTheHandler)
{
    QWidget holder;
    MenuArray menu(QStringLiteral("Song"),
                   {QStringLiteral("One"), QStringLiteral("-"), QStringLiteral("Two")}, &holder);
    QSignalSpy clicks(&menu, &MenuArray::Click);
    menu.Menu()->actions().at(2)->trigger();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 2);
    EXPECT_FALSE(menu.Checked(2));
    menu.SetChecked(2, true);
    menu.Menu()->actions().at(2)->trigger();
    EXPECT_TRUE(menu.Checked(2));
    EXPECT_EQ(menu.Caption(1), QStringLiteral("-"));
    EXPECT_THROW(menu.Checked(3), Error);
}

TEST(FormLabelTest, ClickNeedsPressAndReleaseOverTheLabel)
{
    QWidget parent;
    FormLabel label(QStringLiteral("X"), &parent);
    label.resize(40, 20);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicks(&label, &FormLabel::Click);
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

// Two buttons at one place, the first giving way to the second when clicked, as the tag
// editor's "Remove ID3" gives way to "Add ID3": a double-click on the first must run the
// first once and the second not at all.
TEST(FormLabelTest, ADoubleClickIsOneClick)
{
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        const char* click; // the control's Click signal
    };
    const Case cases[] = {
        {"label", [](QWidget* parent) { return new FormLabel(QStringLiteral("Remove"), parent); },
         SIGNAL(Click())},
        {"picture box", [](QWidget* parent) { return new PictureBox(parent); }, SIGNAL(Click())},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(120, 60);
        QWidget* first = c.make(&window);
        QWidget* second = c.make(&window);
        for (QWidget* control : {first, second})
            control->setGeometry(10, 10, 80, 20);
        second->hide();
        QObject::connect(first, c.click, first, SLOT(hide()));
        QObject::connect(first, c.click, second, SLOT(show()));
        QSignalSpy firstClicks(first, c.click);
        QSignalSpy secondClicks(second, c.click);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        test::DoubleClickAt(first, QPoint(40, 10));
        EXPECT_EQ(firstClicks.count(), 1) << c.name;
        EXPECT_EQ(secondClicks.count(), 0) << c.name;
        // A click of its own, after the double-click, is the second control's.
        test::ClickAt(second, QPoint(40, 10));
        EXPECT_EQ(secondClicks.count(), 1) << c.name;
    }
}

} // namespace
} // namespace zel

namespace zel {
namespace {

TEST(ScrollBarTest, TrackClickMovesByTheLargeChangeInFormUnits)
{
    ScrollBar bar(Qt::Vertical);
    bar.SetMin(0);
    bar.SetMax(-2290);
    bar.SetLargeChange(20);
    QSignalSpy changes(&bar, &ScrollBar::Change);
    bar.triggerAction(QAbstractSlider::SliderPageStepAdd); // towards the bottom
    EXPECT_EQ(bar.Value(), -20);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub); // stops at the top
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
} // namespace zel

namespace zel {
namespace {

// Counts the paint events of the widgets it watches, with the region of each.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets)
            widget->installEventFilter(this);
    }
    std::map<QObject*, std::vector<QRegion>> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted[watched].push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// The title line over a skin, with the time display's box reaching into its top rows as
// in the player.
struct TitleOnASkin {
    TitleOnASkin()
        : skin(new PictureBox(&window))
        , above(new FormLabel(QStringLiteral("0:00/0:00"), skin))
        , title(new TickerLabel(QString(), skin))
    {
        window.resize(490, 120);
        skin->setGeometry(0, 0, 490, 120);
        QPixmap picture(490, 120);
        picture.fill(QColor(20, 60, 20));
        skin->SetPicture(picture);
        above->setGeometry(192, 41, 97, 33);
        title->setGeometry(32, 72, 425, 25);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(14.25);
        font.setBold(true);
        title->ApplySkinLook(font, Qt::AlignCenter);
    }
    QWidget window;
    PictureBox* skin;
    FormLabel* above;
    TickerLabel* title;
};

TEST(TickerLabelTest, ATurnRepaintsOnlyTheGlyphStripOfTheLabel)
{
    TitleOnASkin player;
    player.title->SetCaption(QStringLiteral("Song    "));
    player.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player.window));
    QTest::qWait(50);
    PaintWatch watch{player.skin, player.above, player.title};
    for (int tick = 0; tick < 8; ++tick) {
        const QString caption = player.title->Caption();
        player.title->SetCaption(caption.mid(1) + caption.left(1));
        QTest::qWait(20);
    }
    EXPECT_EQ(player.title->Caption(), QStringLiteral("Song    ")); // round once
    EXPECT_TRUE(watch.painted[player.skin].empty());
    EXPECT_TRUE(watch.painted[player.above].empty());
    ASSERT_FALSE(watch.painted[player.title].empty());
    for (const QRegion& region : watch.painted[player.title]) {
        const QRect strip = region.boundingRect();
        EXPECT_LT(strip.height(), player.title->height());
        EXPECT_LT(strip.width(), player.title->width());
    }
}

// How far apart two pictures of the same size are: the mean difference of their green,
// 0 for the same picture, 1 for black against full green everywhere.
double GreenDistance(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGreen(a.pixel(x, y)) - qGreen(b.pixel(x, y))) / 255.0;
    return sum / (a.width() * a.height());
}

// A turned title is drawn as that text laid out anew would be, but for the glyphs' places
// within a pixel: those differ by under 0.01, a title turned a character too far or too
// short by over 0.03.
TEST(TickerLabelTest, ATurnedTitleLooksLikeTheTurnedText)
{
    constexpr double NearlyAlike = 0.02;
    TitleOnASkin turned;
    TitleOnASkin fresh;
    turned.title->SetCaption(QStringLiteral("Blue Night    "));
    for (TitleOnASkin* player : {&turned, &fresh}) {
        player->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&player->window));
    }
    for (int turn = 1; turn <= 6; ++turn) {
        SCOPED_TRACE(turn);
        const QString caption = turned.title->Caption();
        turned.title->SetCaption(caption.mid(1) + caption.left(1));
        fresh.title->SetCaption(QString());
        fresh.title->SetCaption(turned.title->Caption());
        EXPECT_LT(GreenDistance(turned.title->grab().toImage(), fresh.title->grab().toImage()),
                  NearlyAlike);
    }
    // A caption that is no turn is laid out anew.
    turned.title->SetCaption(QStringLiteral("Other    "));
    fresh.title->SetCaption(QStringLiteral("Other    "));
    EXPECT_EQ(turned.title->Caption(), QStringLiteral("Other    "));
    EXPECT_LT(GreenDistance(turned.title->grab().toImage(), fresh.title->grab().toImage()),
              NearlyAlike);
}

// The seek bar follows the playing second; over a long song most seconds leave its thumb
// on the same pixels.
TEST(ScrollBarTest, AValueThatLeavesTheThumbWhereItIsRepaintsNothing)
{
    QWidget window;
    ScrollBar bar(Qt::Horizontal, &window);
    bar.setGeometry(30, 100, 433, 9); // the player's seek bar
    bar.SetMax(7200);                 // a two-hour song
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    PaintWatch watch{&bar};
    for (int second = 1; second <= 5; ++second) {
        bar.SetValue(second);
        QTest::qWait(10);
    }
    EXPECT_TRUE(watch.painted[&bar].empty());
    bar.SetValue(3600);
    QTest::qWait(20);
    EXPECT_FALSE(watch.painted[&bar].empty());
}

TEST(FitLabelTest, CaptionsShrinkToTheirBoxAndDigitsDoNotChangeTheSize)
{
    QWidget parent;
    FitLabel label(QString(), &parent);
    label.resize(97, 33); // the player's time display
    QFont nominal(QStringLiteral("Liberation Sans"));
    nominal.setPointSizeF(15.75);
    nominal.setBold(true);
    label.ApplySkinLook(nominal, Qt::AlignCenter);
    const auto fits = [&] {
        return QFontMetricsF(label.font()).horizontalAdvance(label.Caption()) <=
               label.contentsRect().width();
    };
    label.SetCaption(QStringLiteral("0:00/0:00"));
    const QFont shortTimes = label.font();
    EXPECT_TRUE(fits());
    label.SetCaption(QStringLiteral("1:48/3:07"));
    EXPECT_EQ(label.font(), shortTimes); // the same shape keeps its size
    for (const char* longest : {"59:59/59:59", "9:59:59/9:59:59", "1:11:11/1:11:11"}) {
        label.SetCaption(QString::fromLatin1(longest));
        EXPECT_TRUE(fits()) << longest;
        EXPECT_LT(label.font().pointSizeF(), nominal.pointSizeF()) << longest;
    }
    // A wide box gives the full size back.
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    label.resize(400, 33);
    EXPECT_EQ(label.font().pointSizeF(), nominal.pointSizeF());
}

TEST(TwipsTest, FifteenTwipsAPixelAtNinetySixDpi)
{
    // The offscreen platform reports 96 dpi.
    EXPECT_DOUBLE_EQ(TwipsPerPixelX(), 15.0);
    EXPECT_EQ(TwipsToPixelsX(7350), 490);
    EXPECT_EQ(TwipsToPixelsY(4770), 318);
    EXPECT_EQ(TwipsRect(735, 720, 240, 240), QRect(49, 48, 16, 16));
}

} // namespace
} // namespace zel
