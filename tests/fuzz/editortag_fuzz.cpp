// The tag editor's reading of a file's last 128 bytes, and its three writes, over
// arbitrary file contents: a tag is found exactly where the marker stands, its texts fit
// their fields, what Save writes reads back as the same tag, and no write changes a byte
// outside the 128 of the tag.

#include "fuzzfile.h"

#include "base/error.h"
#include "metadata/editortag.h"
#include "metadata/musicfile.h"
#include "metadata/songfacts.h"

#include <optional>

namespace {

bool HasMarker(const QByteArray& bytes)
{
    if (bytes.size() < zel::TagLength)
        return false;
    return bytes.mid(bytes.size() - zel::TagLength, 3).toLower() == "tag";
}

void CheckFits(const zel::EditorTag& tag)
{
    for (const QString* text : {&tag.Title, &tag.Artist, &tag.Album, &tag.Comment}) {
        FUZZ_CHECK(text->size() <= zel::TagTextWidth);
        FUZZ_CHECK(!text->contains(QChar(0)));
    }
    FUZZ_CHECK(tag.Year.size() <= zel::TagYearWidth);
    FUZZ_CHECK(!tag.Year.contains(QChar(0)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static zel::fuzz::MemoryFile file;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    file.Fill(data, size);

    const std::optional<zel::EditorTag> tag = zel::ReadEditorTag(file.Path());
    FUZZ_CHECK(tag.has_value() == HasMarker(bytes));
    const qsizetype audio = tag ? bytes.size() - zel::TagLength : bytes.size();

    if (tag) {
        CheckFits(*tag);
        // Save writes the shown tag back: the same bytes read back as the same tag.
        const QByteArray saved = zel::EditorTagBytes(*tag);
        FUZZ_CHECK(saved.size() == zel::TagLength);
        FUZZ_CHECK(zel::OverwriteTag(file.Path(), saved) == zel::TagChange::Done);
        const QByteArray after = file.Contents();
        FUZZ_CHECK(after.size() == bytes.size());
        FUZZ_CHECK(after.left(audio) == bytes.left(audio));
        // An ID3v1.1 track stays where the comment leaves its two bytes free.
        QByteArray expected = saved;
        const auto free = [](char c) { return c == ' ' || c == 0; };
        if (bytes[audio + 125] == 0 && bytes[audio + 126] != 0 && free(saved[125]) &&
            free(saved[126])) {
            expected[125] = 0;
            expected[126] = bytes[audio + 126];
        }
        FUZZ_CHECK(after.mid(audio) == expected);
        const std::optional<zel::EditorTag> again = zel::ReadEditorTag(file.Path());
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(zel::EditorTagBytes(*again) == saved);
        FUZZ_CHECK(again->Genre == tag->Genre);

        // An append finds the tag and changes nothing; a cut takes the tag alone.
        FUZZ_CHECK(zel::AppendTag(file.Path(), zel::EmptyTagBytes()) ==
                   zel::TagChange::FileChanged);
        FUZZ_CHECK(zel::CutTag(file.Path()) == zel::TagChange::Done);
        FUZZ_CHECK(file.Contents() == bytes.left(audio));
    } else {
        // Neither a save nor a cut touches a file without a tag; an append adds one, in
        // the place of a blanked one behind the audio.
        FUZZ_CHECK(zel::OverwriteTag(file.Path(), zel::EmptyTagBytes()) ==
                   zel::TagChange::FileChanged);
        FUZZ_CHECK(zel::CutTag(file.Path()) == zel::TagChange::FileChanged);
        FUZZ_CHECK(file.Contents() == bytes);
        bool blanked = false;
        {
            zel::MusicFile song;
            FUZZ_CHECK(song.Open(file.Path(), zel::MusicFile::Access::Read) ==
                       zel::MusicFile::OpenResult::Opened);
            blanked = zel::EndsWithBlankedTag(song);
        }
        FUZZ_CHECK(zel::AppendTag(file.Path(), zel::EmptyTagBytes()) == zel::TagChange::Done);
        FUZZ_CHECK(file.Contents() ==
                   (blanked ? bytes.left(audio - zel::TagLength) : bytes) + zel::EmptyTagBytes());
        const std::optional<zel::EditorTag> added = zel::ReadEditorTag(file.Path());
        FUZZ_CHECK(added && *added == zel::EditorTag{});
    }
    return 0;
}
