/*
 * Exercises a tree that shows a folder between its parents and subfolders, a list of drives, and
 * the functions that match paths to drives. The tree tests make real folders, move the tree by
 * SetPath or by mouse, and compare its path, its entries and the count of Change signals. The
 * drive tests mostly use fixed lists, so few of their checks depend on the machine.
 */
#include "base/error.h"
#include "base/helpers.h"
#include "ui/controls/foldercontrols.h"

#include "support/childprocess.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zel {
namespace {

// The names the tree shows, from its top entry down, one level deeper per entry.
QStringList ShownNames(const DirListBox& tree)
{
    QStringList names;
    // indexBelow goes by the rows on view, so entries of a collapsed branch are left out; after
    // the last row it gives an invalid index, which ends the walk.
    for (QModelIndex at = tree.model()->index(0, 0); at.isValid(); at = tree.indexBelow(at))
        names << at.data().toString();
    return names;
}

// Gives the number of the Error that the step throws, or 0 when it throws nothing. Other exception
// types pass through and fail the test.
int ErrorNumberOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Error& error) {
        return error.Number();
    }
    return 0;
}

TEST(DirListBoxTest, ShowsTheChainOfFoldersAndTheVisibleSubfoldersByName)
{
    test::TempFolder root;
    for (const char* name : {"beta", "Alpha", "gamma", ".hidden"})
        QDir().mkdir(root.File(QString::fromLatin1(name)));
    test::WriteBytes(root.File(QStringLiteral("file.mp3")), "x");
    // A link to a folder counts as a subfolder, a link to a file does not: "delta" is expected
    // below, "linked.mp3" is not.
    QFile::link(root.File(QStringLiteral("gamma")), root.File(QStringLiteral("delta")));
    QFile::link(root.File(QStringLiteral("file.mp3")), root.File(QStringLiteral("linked.mp3")));

    DirListBox tree;
    QSignalSpy changes(&tree, &DirListBox::Change);
    tree.SetPath(root.Path() + QLatin1Char('/'));
    EXPECT_EQ(tree.Path(), root.Path());
    EXPECT_EQ(changes.count(), 1);
    const QStringList subFolders{"Alpha", "beta", "delta", "gamma"};
    EXPECT_EQ(tree.SubFolders(), subFolders);

    // For a folder /tmp/x the chain is "/", "tmp", "x". The split skips the empty part before the
    // leading slash, so "/" is put in by hand.
    QStringList chain{QStringLiteral("/")};
    chain += root.Path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    EXPECT_EQ(ShownNames(tree), chain + subFolders);
    // Every entry stands for its own folder.
    QModelIndex at = tree.model()->index(0, 0);
    EXPECT_EQ(tree.FolderAt(at), QStringLiteral("/"));
    // For /tmp/x the chain has 3 entries, so 4 steps down from "/" pass "tmp", "x" and "Alpha" and
    // end on "beta".
    for (int i = 0; i < chain.size() + 1; ++i)
        at = tree.indexBelow(at);
    EXPECT_EQ(tree.FolderAt(at), root.File(QStringLiteral("beta")));

    tree.SetPath(root.Path()); // the same folder: read again, no Change
    tree.SetPath(QString());   // keeps the folder
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(tree.Path(), root.Path());
}

TEST(DirListBoxTest, RootAndTheFirstFolder)
{
    DirListBox tree;
    EXPECT_EQ(tree.Path(), QDir::cleanPath(QDir::currentPath()));
    tree.SetPath(QStringLiteral("/"));
    EXPECT_EQ(tree.Path(), QStringLiteral("/"));
    EXPECT_EQ(ShownNames(tree).first(), QStringLiteral("/"));
    EXPECT_TRUE(tree.SubFolders().contains(QStringLiteral("tmp")));
    EXPECT_EQ(tree.FolderAt(tree.model()->index(0, 0, tree.model()->index(0, 0))),
              QStringLiteral("/") + tree.SubFolders().first());
}

TEST(DirListBoxTest, DoubleClickOpensAFolderAndAVanishedOneIsReadAgain)
{
    test::TempFolder root;
    QDir().mkdir(root.File(QStringLiteral("kept")));
    QDir().mkdir(root.File(QStringLiteral("kept/inner")));
    QDir().mkdir(root.File(QStringLiteral("vanishing")));
    DirListBox tree;
    tree.resize(300, 600);
    tree.SetPath(root.Path());
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy changes(&tree, &DirListBox::Change);

    // Looks the entry up anew for each click, since rows shift when the tree changes folder. The
    // point is in the viewport's coordinates, so clicks go to the viewport and not to the tree. A
    // missing name is recorded as a failure and gives (0, 0).
    const auto entry = [&](const QString& name) {
        for (QModelIndex at = tree.model()->index(0, 0); at.isValid(); at = tree.indexBelow(at))
            if (at.data().toString() == name)
                return tree.visualRect(at).center();
        ADD_FAILURE() << "no entry " << name.toStdString();
        return QPoint();
    };
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, entry(QStringLiteral("kept")));
    EXPECT_EQ(tree.Path(), root.Path()); // a click only selects
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, entry(QStringLiteral("kept")));
    EXPECT_EQ(tree.Path(), root.File(QStringLiteral("kept")));
    EXPECT_EQ(tree.SubFolders(), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(changes.count(), 1);

    // Back up the chain to the first folder, then into one that is gone meanwhile.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, entry(FileNameOf(root.Path())));
    EXPECT_EQ(tree.Path(), root.Path());
    // The tree has already read this name, and the double-click needs it still listed. The path
    // then stays, and the list is read again without it.
    QDir(root.File(QStringLiteral("vanishing"))).removeRecursively();
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, entry(QStringLiteral("vanishing")));
    EXPECT_EQ(tree.Path(), root.Path());
    EXPECT_EQ(tree.SubFolders(), QStringList{QStringLiteral("kept")});
}

TEST(DirListBoxTest, FoldersThatCannotBeShownAreRefusedAndTheTreeStays)
{
    test::TempFolder root;
    test::OpenToEverybody(root.Path());
    // Mode 0700 keeps this folder to its owner, while the one around it must stay readable for the
    // other user, whose tree starts there.
    const QString locked = root.File(QStringLiteral("locked"));
    QDir().mkdir(locked);
    QDir().mkdir(locked + QStringLiteral("/inside"));
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    test::WriteBytes(root.File(QStringLiteral("file")), "x");

    DirListBox tree;
    tree.SetPath(root.Path());
    QSignalSpy changes(&tree, &DirListBox::Change);
    struct Case {
        QString path;
        int error;
    };
    const Case cases[] = {
        {root.File(QStringLiteral("missing")), ErrorNumber::PathNotFound},
        {root.File(QStringLiteral("file")), ErrorNumber::PathNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorNumberOf([&] { tree.SetPath(c.path); }), c.error) << c.path.toStdString();
        EXPECT_EQ(tree.Path(), root.Path());
    }
    EXPECT_EQ(changes.count(), 0);

    // Without the rights to read it (root reads everything, so as somebody else).
    const QString report = test::RunAsNobody([&] {
        // The outcome is handed back as text: the first mismatch in words, or an empty string. Had
        // the folder been let in, ErrorNumberOf would give 0 and the report would name error 0.
        DirListBox other;
        other.SetPath(root.Path());
        const int error = ErrorNumberOf([&] { other.SetPath(locked); });
        if (error != ErrorNumber::PathFileAccess)
            return QStringLiteral("an unreadable folder gave error %1").arg(error);
        if (other.Path() != root.Path())
            return QStringLiteral("the tree moved to ") + other.Path();
        return QString();
    });
    EXPECT_EQ(report, QString());
}

TEST(DriveTest, TheDriveOfAPathAndTheFolderItShows)
{
    const std::vector<Drive> drives{{"/", ""}, {"/media/usb", "STICK"}, {"/media/usb2", ""}};
    struct Case {
        const char* path;
        const char* drive;
    };
    // /media/usb/a lies below both "/" and "/media/usb", and the deeper one wins. Whole folder
    // names have to match: /media/usbx starts with the letters of /media/usb but belongs to "/". A
    // relative path lies on no drive.
    const Case drivesOf[] = {
        {"/home/me", "/"},
        {"/media/usb", "/media/usb"},
        {"/media/usb/a", "/media/usb"},
        {"/media/usb2/b", "/media/usb2"},
        {"/media/usbx", "/"},
        {"relative", ""},
    };
    for (const Case& c : drivesOf)
        EXPECT_EQ(DriveOf(QString::fromLatin1(c.path), drives), QString::fromLatin1(c.drive))
            << c.path;
    EXPECT_EQ(DriveOf(QStringLiteral("/x"), {}), QString());

    // The current folder is where the drive it lies on starts; other drives at their root.
    EXPECT_EQ(DriveFolder(QStringLiteral("/"), QStringLiteral("/home/me/"), drives),
              QStringLiteral("/home/me"));
    EXPECT_EQ(DriveFolder(QStringLiteral("/media/usb"), QStringLiteral("/home/me"), drives),
              QStringLiteral("/media/usb"));
    EXPECT_EQ(DriveFolder(QStringLiteral("/media/usb"), QStringLiteral("/media/usb/x"), drives),
              QStringLiteral("/media/usb/x"));
}

TEST(DriveListBoxTest, ListsTheReadableDrivesAndRaisesChangeForChoices)
{
    const std::vector<Drive> system = ReadableDrives();
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.front().root, QStringLiteral("/"));
    for (const Drive& drive : system)
        EXPECT_TRUE(QFileInfo(drive.root).isDir()) << drive.root.toStdString();

    DriveListBox list;
    // A new box starts with the system's drives; the fixed list replaces them for the checks that
    // follow.
    EXPECT_EQ(list.Drives().size(), system.size());
    list.SetDrives({{"/", ""}, {"/media/usb", "STICK"}});
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(1), QStringLiteral("/media/usb [STICK]"));
    EXPECT_EQ(list.Drive(), QStringLiteral("/"));

    QSignalSpy changes(&list, &DriveListBox::Change);
    list.ShowDriveOf(QStringLiteral("/media/usb/songs"));
    EXPECT_EQ(list.Drive(), QStringLiteral("/media/usb"));
    EXPECT_EQ(changes.count(), 0); // following the tree is no choice
    list.SetDrive(QStringLiteral("/"));
    EXPECT_EQ(changes.count(), 1);
    // A root that is not in the list is refused with nothing changed: the drive stays and no
    // Change is raised.
    EXPECT_EQ(ErrorNumberOf([&] { list.SetDrive(QStringLiteral("/nowhere")); }), 68);
    EXPECT_EQ(list.Drive(), QStringLiteral("/"));
    EXPECT_EQ(changes.count(), 1);

    // A new list of drives keeps the chosen one where it is still there.
    list.SetDrive(QStringLiteral("/media/usb"));
    // /media/usb moves from row 1 to row 2, so the choice must be found by its root; keeping the
    // row would pick /media/cd.
    list.SetDrives({{"/", ""}, {"/media/cd", ""}, {"/media/usb", "STICK"}});
    EXPECT_EQ(list.Drive(), QStringLiteral("/media/usb"));
    // With the chosen drive gone, the choice falls back to "/", the one entry left.
    list.SetDrives({{"/", ""}});
    EXPECT_EQ(list.Drive(), QStringLiteral("/"));
}

} // namespace
} // namespace zel
