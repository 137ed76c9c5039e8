#include "app/toolcommand.h"

#include "base/dirsearch.h"
#include "base/filenames.h"
#include "base/pendingwrites.h"
#include "base/posixfile.h"
#include "metadata/editortag.h"
#include "metadata/genres.h"
#include "metadata/id3v2tag.h"
#include "metadata/mp3details.h"
#include "metadata/mp3info.h"
#include "metadata/tagwrite.h"
#include "tools/nameproposal.h"
#include "tools/namerules.h"

#include <QIODevice>
#include <QMap>

#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace zel {

namespace {

constexpr int StatusOk = 0;
constexpr int StatusFileFailed = 1;
constexpr int StatusUsage = 2;

const char UsageText[] =
    "Usage: zelmp3-tool COMMAND [OPTIONS] [--] ARGUMENTS...\n"
    "\n"
    "Commands:\n"
    "  info FILE...         the tag and MPEG values of each file\n"
    "  details FILE...      the song details texts of each file\n"
    "  tag FILE [--title T] [--artist A] [--album B] [--year Y] [--comment C] [--genre N]\n"
    "                       changes the given fields of the file's tag (and of its\n"
    "                       ID3v2 tag, where it has one) and writes it\n"
    "  clear-tag FILE       blanks the file's tag\n"
    "  genres               the genre list as position=name\n"
    "  clean-name TEXT...   each text as a cleaned song name\n"
    "\n"
    "Options:\n"
    "  --help               shows this text\n"
    "  --version            shows the program's version\n"
    "  --                   ends the options, so that a name may begin with \"-\"\n";

struct CommandLine {
    QStringList arguments;
    QMap<QString, QString> values;
    bool help = false;
    bool version = false;
    QString error;
};

// Options and arguments may come in any order until "--"; an option that takes a value
// takes the next argument whatever it looks like, or the text after "=".
CommandLine Parse(const QStringList& args, qsizetype from, const QStringList& valueOptions)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = from; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded || arg == QLatin1StringView("-") || !arg.startsWith(QLatin1Char('-'))) {
            line.arguments.append(arg);
            continue;
        }
        if (arg == QLatin1StringView("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1StringView("--help") || arg == QLatin1StringView("-h")) {
            line.help = true;
            continue;
        }
        if (arg == QLatin1StringView("--version")) {
            line.version = true;
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? arg.mid(2) : arg.mid(2, equals - 2);
        if (!arg.startsWith(QLatin1StringView("--")) || !valueOptions.contains(name)) {
            line.error = QStringLiteral("unknown option %1").arg(arg);
            return line;
        }
        if (equals >= 0) {
            line.values.insert(name, arg.mid(equals + 1));
        } else if (i + 1 < args.size()) {
            line.values.insert(name, args[++i]);
        } else {
            line.error = QStringLiteral("option %1 needs a value").arg(arg);
            return line;
        }
    }
    return line;
}

// The output of info and details: every line goes into one text, written out in large
// pieces, so 3,000 songs cost a handful of writes rather than 75,000 small ones.
class Output {
public:
    explicit Output(QTextStream& out)
        : out_(out)
    {
        bytes_.reserve(FlushAt + 4096);
    }
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Line(QLatin1StringView name, const QString& value)
    {
        Name(name);
        AppendEscaped(value);
        End();
    }
    void Line(QLatin1StringView name, qint64 value)
    {
        Name(name);
        char digits[24];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        Put(digits, end - digits);
        End();
    }
    void Line(QLatin1StringView name, QLatin1StringView value)
    {
        Name(name);
        Put(value.data(), value.size());
        End();
    }
    void Blank() { Put("\n", 1); }
    // The text so far goes out in UTF-8: straight to the stream's file when it has one.
    void Flush()
    {
        if (bytes_.empty())
            return;
        if (QIODevice* device = out_.device()) {
            out_.flush();
            device->write(bytes_.data(), qint64(bytes_.size()));
        } else {
            out_ << QString::fromUtf8(bytes_.data(), qsizetype(bytes_.size()));
        }
        bytes_.clear(); // keeps its room
    }

    // A value for one line: a character below U+0020, and a byte of a file name that is
    // not UTF-8, as \xNN; a backslash as \\.
    static void AppendEscaped(QString& text, const QString& value)
    {
        static const char hex[] = "0123456789ABCDEF";
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar c = value[i];
            const int stray = StrayByteAt(value, i);
            if (c == QLatin1Char('\\')) {
                text += QLatin1StringView("\\\\");
            } else if (c.unicode() < 0x20 || stray >= 0) {
                const int byte = stray >= 0 ? stray : c.unicode();
                const char escape[] = {'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
                text += QLatin1StringView(escape, 4);
            } else {
                text += c;
            }
        }
    }

private:
    static constexpr qsizetype FlushAt = 1 << 18;

    // The buffer keeps its room between flushes, so this is a copy and nothing more: a
    // std::string's append is inline, where QByteArray's resize costs a call and checks
    // for sharing on each of a song's 26 lines.
    void Put(const char* data, qsizetype size) { bytes_.append(data, std::size_t(size)); }
    void Name(QLatin1StringView name)
    {
        Put(name.data(), name.size());
        Put("=", 1);
    }
    // Escaped and in UTF-8, written straight into the buffer: a value holds at most three
    // bytes for each of its characters, four for an escape.
    void AppendEscaped(const QString& value)
    {
        static const char hex[] = "0123456789ABCDEF";
        const std::size_t start = bytes_.size();
        bytes_.resize(start + 4 * std::size_t(value.size()));
        char* out = bytes_.data() + start;
        const char16_t* in = reinterpret_cast<const char16_t*>(value.constData());
        const char16_t* const end = in + value.size();
        while (in < end) {
            // Most of every value: a run of printable ASCII, found first and then copied a
            // character a byte in a loop the compiler turns into vector moves.
            const char16_t* run = in;
            while (run < end && *run >= 0x20 && *run < 0x80 && *run != u'\\')
                ++run;
            for (; in < run; ++in)
                *out++ = static_cast<char>(*in);
            if (in == end)
                break;
            const char32_t u = *in++;
            // The second half of a pair never gets here: the pair's branch takes it.
            const int stray = StrayByte(char16_t(u));
            if (u == u'\\') {
                *out++ = '\\';
                *out++ = '\\';
            } else if (u < 0x20 || stray >= 0) {
                const char32_t byte = stray >= 0 ? char32_t(stray) : u;
                *out++ = '\\';
                *out++ = 'x';
                *out++ = hex[byte >> 4];
                *out++ = hex[byte & 0xF];
            } else if (u < 0x80) {
                *out++ = static_cast<char>(u);
            } else if (u < 0x800) {
                *out++ = static_cast<char>(0xC0 | (u >> 6));
                *out++ = static_cast<char>(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && in < end && QChar::isLowSurrogate(*in)) {
                const char32_t full = QChar::surrogateToUcs4(char16_t(u), *in++);
                *out++ = static_cast<char>(0xF0 | (full >> 18));
                *out++ = static_cast<char>(0x80 | ((full >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((full >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (full & 0x3F));
            } else {
                // A lone surrogate has no UTF-8 form; it stands as U+FFFD, as in toUtf8.
                const char32_t c = QChar::isSurrogate(u) ? 0xFFFD : u;
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        bytes_.resize(std::size_t(out - bytes_.data()));
    }
    void End()
    {
        Put("\n", 1);
        if (qsizetype(bytes_.size()) >= FlushAt)
            Flush();
    }

    QTextStream& out_;
    std::string bytes_;
};

QString Message(const QString& text)
{
    return QStringLiteral("zelmp3-tool: ") + text + QLatin1Char('\n');
}

// Reports a FILE argument that names no ordinary file.
void ReportNotPresent(const QString& path, QTextStream& err)
{
    struct stat st {};
    err << Message(::lstat(posix::Native(path).constData(), &st) == 0
                       ? QStringLiteral("%1: not an ordinary file").arg(EscapeToolValue(path))
                       : QStringLiteral("%1: no such file").arg(EscapeToolValue(path)));
}

// ": " and why a write failed ("Disk full"); "" when nothing says why.
QString Because(const std::optional<Error>& failure)
{
    return failure ? QStringLiteral(": ") + failure->Description() : QString();
}

// Reports a FILE argument that names no ordinary file; true when the file is usable.
bool CheckFile(const QString& path, QTextStream& err)
{
    if (IsOrdinaryFile(path))
        return true;
    ReportNotPresent(path, err);
    return false;
}

// One look-up, one open and the reads of the FileName assignment per song: the tag's
// presence comes from that same reading. Returns false when the path names no ordinary
// file.
bool InfoBlock(const QString& path, Output& out)
{
    Mp3Info info;
    info.SetFileName(path);
    out.Line(QLatin1StringView("Path"), path);
    out.Line(QLatin1StringView("FileName"), info.FileName());
    // The texts as a person reads them: a script wants "Night Drone", not its padding.
    out.Line(QLatin1StringView("Title"), WithoutTagPadding(info.Title()));
    out.Line(QLatin1StringView("Artist"), WithoutTagPadding(info.Artist()));
    out.Line(QLatin1StringView("Album"), WithoutTagPadding(info.Album()));
    out.Line(QLatin1StringView("Year"), WithoutTagPadding(info.Year()));
    out.Line(QLatin1StringView("Comments"), WithoutTagPadding(info.Comments()));
    out.Line(QLatin1StringView("Track"), info.Track());
    out.Line(QLatin1StringView("Genre"), info.Genre());
    out.Line(QLatin1StringView("HasTag"),
             info.TagRead() ? QLatin1StringView("true") : QLatin1StringView("false"));
    out.Line(QLatin1StringView("FileBytes"), info.FileBytes());
    out.Line(QLatin1StringView("Seconds"), info.Seconds());
    out.Line(QLatin1StringView("MpegVersion"), info.MpegVersion());
    out.Line(QLatin1StringView("LayerVersion"), info.LayerVersion());
    out.Line(QLatin1StringView("kbits"), info.kbits());
    out.Line(QLatin1StringView("Frames"), info.Frames());
    out.Line(QLatin1StringView("Hz"), info.Hz());
    out.Line(QLatin1StringView("Mode"), info.Mode());
    out.Line(QLatin1StringView("PrivateBit"), info.PrivateBit());
    out.Line(QLatin1StringView("CrCs"), info.CrCs());
    out.Line(QLatin1StringView("Copyrighted"), info.Copyrighted());
    out.Line(QLatin1StringView("Original"), info.Original());
    out.Line(QLatin1StringView("EMPHASIS"), info.EMPHASIS());
    out.Line(QLatin1StringView("CHANNELS"), info.CHANNELS());
    out.Line(QLatin1StringView("InfoString"), info.InfoString());
    return !info.FileName().isEmpty();
}

// Returns false when the reader reported a failure.
bool DetailsBlock(const QString& path, bool present, Output& out)
{
    Mp3Details details;
    std::optional<Error> failure;
    if (present)
        GetMp3Details(path, details, [&failure](const Error& error) { failure = error; });
    out.Line(QLatin1StringView("Path"), path);
    out.Line(QLatin1StringView("BitRateText"), details.BitRateText);
    out.Line(QLatin1StringView("ModeText"), details.ModeText);
    out.Line(QLatin1StringView("CopyrightText"), details.CopyrightText);
    out.Line(QLatin1StringView("CrcText"), details.CrcText);
    out.Line(QLatin1StringView("EmphasisText"), details.EmphasisText);
    out.Line(QLatin1StringView("FrequencyText"), details.FrequencyText);
    out.Line(QLatin1StringView("LayerText"), details.LayerText);
    out.Line(QLatin1StringView("LengthText"), details.LengthText);
    out.Line(QLatin1StringView("VersionText"), details.VersionText);
    out.Line(QLatin1StringView("OriginalText"), details.OriginalText);
    out.Line(QLatin1StringView("SizeText"), details.SizeText);
    if (!failure)
        return true;
    out.Line(QLatin1StringView("Error"), QStringLiteral("%1 %2 - %3")
                                             .arg(failure->Number())
                                             .arg(failure->Source(), failure->Description()));
    return false;
}

int Blocks(const QStringList& paths, bool details, QTextStream& out, QTextStream& err)
{
    int status = StatusOk;
    Output output(out);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i > 0)
            output.Blank();
        const QString& path = paths[i];
        if (!details) {
            if (!InfoBlock(path, output)) {
                ReportNotPresent(path, err);
                status = StatusFileFailed;
            }
            continue;
        }
        const bool present = CheckFile(path, err);
        if (!present)
            status = StatusFileFailed;
        if (!DetailsBlock(path, present, output)) {
            err << Message(
                QStringLiteral("%1: cannot read the details").arg(EscapeToolValue(path)));
            status = StatusFileFailed;
        }
    }
    return status;
}

int Tag(const QString& path, const QMap<QString, QString>& values, QTextStream& err)
{
    std::optional<quint8> genre;
    if (values.contains(QStringLiteral("genre"))) {
        bool ok = false;
        const uint number = values.value(QStringLiteral("genre")).toUInt(&ok, 10);
        if (!ok || number > 255) {
            err << Message(QStringLiteral("--genre takes a number from 0 to 255"));
            return StatusUsage;
        }
        genre = static_cast<quint8>(number);
    }
    if (!CheckFile(path, err))
        return StatusFileFailed;

    Mp3Info info;
    info.SetFileName(path);
    // A song tagged only in ID3v2 starts its ID3v1 tag from those fields, not blank ones.
    if (!info.TagRead()) {
        if (const std::optional<Id3v2Fields> fields = ReadId3v2Fields(path)) {
            info.SetTitle(fields->Title);
            info.SetArtist(fields->Artist);
            info.SetAlbum(fields->Album);
            info.SetYear(fields->Year);
            info.SetComments(fields->Comment);
            if (const quint8 number = GenreNumberOfName(fields->Genre); number != NoGenre)
                info.SetGenre(number);
        }
    }
    // Only the fields given change, in both tags.
    Id3v2Update update;
    const auto apply = [&values](const char* name, auto setter) {
        const QString key = QLatin1StringView(name);
        // Bytes that are not UTF-8 are taken as the tag's own code page.
        if (values.contains(key))
            setter(MendedName(values.value(key)));
    };
    apply("title", [&](const QString& v) { info.SetTitle(v), update.Title = v; });
    apply("artist", [&](const QString& v) { info.SetArtist(v), update.Artist = v; });
    apply("album", [&](const QString& v) { info.SetAlbum(v), update.Album = v; });
    apply("year", [&](const QString& v) { info.SetYear(v), update.Year = v; });
    apply("comment", [&](const QString& v) { info.SetComments(v), update.Comment = v; });
    if (genre) {
        info.SetGenre(*genre);
        update.Genre = genre;
    }
    if (!info.WriteTag(update)) {
        err << Message(QStringLiteral("%1: cannot write the tag").arg(EscapeToolValue(path)) +
                       Because(info.LastError()));
        return StatusFileFailed;
    }
    if (info.Id3v2Unsafe()) {
        err << Message(EscapeToolValue(path) + QStringLiteral(": ") +
                       QString::fromLatin1(Id3v2UnsafeText));
        return StatusFileFailed;
    }
    return StatusOk;
}

int ClearTag(const QString& path, QTextStream& err)
{
    if (!CheckFile(path, err))
        return StatusFileFailed;
    Mp3Info info;
    info.SetFileName(path);
    if (!info.HasTag()) {
        err << Message(QStringLiteral("%1: has no tag to clear").arg(EscapeToolValue(path)));
        return StatusFileFailed;
    }
    if (!info.ClearTag()) {
        err << Message(QStringLiteral("%1: cannot clear the tag").arg(EscapeToolValue(path)) +
                       Because(info.LastError()));
        return StatusFileFailed;
    }
    return StatusOk;
}

int Usage(QTextStream& err, const QString& problem)
{
    if (!problem.isEmpty())
        err << Message(problem);
    err << UsageText;
    return StatusUsage;
}

} // namespace

QString ToolVersionText()
{
    return QStringLiteral("zelmp3-tool %1 Build [%2]")
        .arg(QStringLiteral(ZELMP3_VERSION_TEXT))
        .arg(ZELMP3_BUILD_NUMBER);
}

QString EscapeToolValue(const QString& value)
{
    QString text;
    text.reserve(value.size());
    Output::AppendEscaped(text, value);
    return text;
}

int RunToolCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // A write of an earlier run that was cut off is finished before anything is read.
    FinishPendingWrites();
    if (args.isEmpty())
        return Usage(err, QStringLiteral("no command given"));
    const QString& command = args.first();
    if (command == QLatin1StringView("--help") || command == QLatin1StringView("-h")) {
        out << UsageText;
        return StatusOk;
    }
    if (command == QLatin1StringView("--version")) {
        out << ToolVersionText() << QLatin1Char('\n');
        return StatusOk;
    }

    const QStringList tagOptions = {QStringLiteral("title"),   QStringLiteral("artist"),
                                    QStringLiteral("album"),   QStringLiteral("year"),
                                    QStringLiteral("comment"), QStringLiteral("genre")};
    const bool isTag = command == QLatin1StringView("tag");
    const CommandLine line = Parse(args, 1, isTag ? tagOptions : QStringList());
    if (!line.error.isEmpty())
        return Usage(err, line.error);
    if (line.help) {
        out << UsageText;
        return StatusOk;
    }
    if (line.version) {
        out << ToolVersionText() << QLatin1Char('\n');
        return StatusOk;
    }
    const QStringList& rest = line.arguments;

    if (command == QLatin1StringView("info") || command == QLatin1StringView("details")) {
        if (rest.isEmpty())
            return Usage(err, QStringLiteral("%1 needs at least one FILE").arg(command));
        return Blocks(rest, command == QLatin1StringView("details"), out, err);
    }
    if (isTag || command == QLatin1StringView("clear-tag")) {
        if (rest.size() != 1)
            return Usage(err, QStringLiteral("%1 needs exactly one FILE").arg(command));
        return isTag ? Tag(rest.first(), line.values, err) : ClearTag(rest.first(), err);
    }
    if (command == QLatin1StringView("genres")) {
        if (!rest.isEmpty())
            return Usage(err, QStringLiteral("genres takes no arguments"));
        const auto genres = Mp3InfoGenres();
        for (std::size_t i = 0; i < genres.size(); ++i)
            out << i << QLatin1Char('=') << EscapeToolValue(genres[i].toString())
                << QLatin1Char('\n');
        return StatusOk;
    }
    if (command == QLatin1StringView("clean-name")) {
        if (rest.isEmpty())
            return Usage(err, QStringLiteral("clean-name needs at least one TEXT"));
        for (const QString& text : rest)
            out << EscapeToolValue(CleanSongName(CleanSongName(text))) << QLatin1Char('\n');
        return StatusOk;
    }
    return Usage(err, QStringLiteral("unknown command %1").arg(command));
}

} // namespace zel
