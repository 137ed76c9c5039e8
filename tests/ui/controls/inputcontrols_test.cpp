/*
 * Checks a three-state check box and a text box by their values and signals. The check box is set
 * from code and by mouse; the text box gets clicks and a key, of which just a left double-click
 * may raise its signal.
 */
#include "base/error.h"
#include "ui/controls/inputcontrols.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(CheckBoxTest, ValuesFromCodeRaiseClickWhenTheyChange)
{
    CheckBox box(QStringLiteral("Option"));
    QSignalSpy clicks(&box, &CheckBox::Click);
    EXPECT_EQ(box.Value(), 0);
    box.SetValue(0); // no change, no Click
    EXPECT_EQ(clicks.count(), 0);
    // 1 is ticked and 2 is greyed, the reverse of Qt::CheckState, where PartiallyChecked is 1 and
    // Checked is 2, so a plain cast would swap them.
    box.SetValue(1);
    EXPECT_EQ(box.checkState(), Qt::Checked);
    box.SetValue(2);
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(clicks.count(), 2);
    for (int bad : {-1, 3}) {
        EXPECT_THROW(box.SetValue(bad), Error) << bad;
        EXPECT_EQ(box.Value(), 2);
    }
    EXPECT_EQ(clicks.count(), 2);
}

TEST(CheckBoxTest, AUserClickTicksAClearOrGreyedBoxAndClearsATickedOne)
{
    QWidget parent;
    CheckBox box(QStringLiteral("Option"), &parent);
    box.resize(150, 20);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicks(&box, &CheckBox::Click);
    struct Case {
        int before;
        int after;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 1}}) {
        box.SetValue(c.before);
        // The last case goes from 0 to 2 in code, which raises a Click of its own; without
        // clearing, the mouse click would be counted as the second.
        clicks.clear();
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, 10));
        EXPECT_EQ(box.Value(), c.after) << c.before;
        EXPECT_EQ(clicks.count(), 1) << c.before;
    }
}

TEST(NoteBoxTest, OnlyADoubleClickRaisesDblClick)
{
    NoteBox box;
    box.resize(200, 100);
    box.SetText(QStringLiteral("one\ntwo"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QSignalSpy doubles(&box, &NoteBox::DblClick);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(10, 8));
    QTest::keyClick(&box, Qt::Key_A);
    EXPECT_EQ(doubles.count(), 0);
    QTest::mouseDClick(box.viewport(), Qt::RightButton, {}, QPoint(10, 8));
    EXPECT_EQ(doubles.count(), 0);
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_EQ(doubles.count(), 1);
}

} // namespace
} // namespace zel
