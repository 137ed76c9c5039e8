// The error box of the song starts: a failure while a box is open waits for the next box
// instead of opening one inside it.

#include "base/messages.h"
#include "ui/dialogs/songerrorbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zel {
namespace {

// Stands in for a box left open a while: songs fail in its event loop, `during[k]` of them
// while the k-th box is open.
class BoxesWithFailuresInside : public MessageService {
public:
    BoxesWithFailuresInside(SongErrorBox& box, std::vector<int> during)
        : box_(box)
        , during_(std::move(during))
    {}

    MsgResult Show(const MessageRequest& request) override
    {
        texts.push_back(request.text);
        ++open_;
        deepest = std::max(deepest, open_);
        const std::size_t shown = texts.size() - 1;
        for (int i = 0; shown < during_.size() && i < during_[shown]; ++i) {
            ++raised_;
            box_.Show(Error(53, QStringLiteral("MediaPlayer"),
                            QStringLiteral("song %1 is missing").arg(raised_)),
                      nullptr);
        }
        --open_;
        return MsgResult::Ok;
    }
    QString ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }

    std::vector<QString> texts;
    int deepest = 0;

private:
    SongErrorBox& box_;
    std::vector<int> during_;
    int open_ = 0;
    int raised_ = 1;
};

TEST(SongErrorBoxTest, FailuresWhileABoxIsOpenComeInOneBoxAfterIt)
{
    struct Case {
        const char* what;
        std::vector<int> during; // failures while each box is open
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"one failure", {}, {"MediaPlayer - song 1 is missing"}},
        {"one more while it is open",
         {1},
         {"MediaPlayer - song 1 is missing", "MediaPlayer - song 2 is missing"}},
        {"a flood while it is open",
         {99},
         {"MediaPlayer - song 1 is missing",
          "MediaPlayer - song 100 is missing\n\n98 more songs could not be played either."}},
        {"more while the box that gathers them is open",
         {2, 3},
         {"MediaPlayer - song 1 is missing",
          "MediaPlayer - song 3 is missing\n\n1 more song could not be played either.",
          "MediaPlayer - song 6 is missing\n\n2 more songs could not be played either."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongErrorBox box;
        BoxesWithFailuresInside service(box, c.during);
        const ScopedMessageService scope(service);
        box.Show(Error(53, QStringLiteral("MediaPlayer"), QStringLiteral("song 1 is missing")),
                 nullptr);
        EXPECT_EQ(service.deepest, 1);
        ASSERT_EQ(service.texts.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(service.texts[i], QString::fromUtf8(c.texts[i])) << i;
        EXPECT_FALSE(box.IsOpen());
        EXPECT_EQ(box.Gathered(), 0);
    }
}

} // namespace
} // namespace zel
