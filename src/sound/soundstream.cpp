#include "sound/soundstream.h"

#include "sound/mediaplayer.h"
#include "sound/soundchunks.h"
#include "sound/soundengine.h"

#include <gst/audio/streamvolume.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace zel {
namespace {

// A sound server's stream buffer sized for music rather than for calls: the server asks
// for sound a tenth as often, and pause, moves and volume still act at once (the
// pipeline corks, flushes, or sets the stream's own volume on the server).
constexpr gint64 OutputBufferUs = 500000;
constexpr gint64 OutputPeriodUs = 100000;
// The pieces the output is given: as long as the server's period.
constexpr int OutputPieceMs = 100;
// How long the place is not asked for once the output starts to play. PulseAudio 16's client
// library (Debian 12) answers a stream's time asked for within the transport delay after an
// uncork with a negative time wrapped round, some 584,000 years, and holds it from then on:
// the pipeline's clock, which is the output's, stands still for the rest of the song, the
// place stays near 0 and the end never comes. The output uncorks as a song starts, goes on
// after a pause or plays on after a move, just when a display asks for the new place; a read
// a moment later is safe.
constexpr auto SettleTime = std::chrono::milliseconds(250);

QString Text(const gchar* text)
{
    return QString::fromUtf8(text ? text : "");
}

QString ErrorText(GstMessage* message)
{
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* debug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &debug);
    else
        gst_message_parse_warning(message, &error, &debug);
    QString text = Text(error ? error->message : nullptr).trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool HasProperty(GstElement* element, const char* name)
{
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

QString FactoryName(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? Text(GST_OBJECT_NAME(factory)) : QString();
}

// The element inside the automatic sound output that it picked.
GstPtr<GstElement> ChosenOutput(GstElement* automatic)
{
    if (!GST_IS_BIN(automatic))
        return nullptr;
    const GstPtr<GstIterator> children(gst_bin_iterate_elements(GST_BIN(automatic)));
    g_auto(GValue) item = G_VALUE_INIT;
    if (gst_iterator_next(children.get(), &item) != GST_ITERATOR_OK)
        return nullptr;
    return GstPtr<GstElement>(GST_ELEMENT(gst_object_ref(g_value_get_object(&item))));
}

} // namespace

std::shared_ptr<SoundStream> SoundStream::Start(const Setup& setup, std::function<void()> wake)
{
    auto stream = std::make_shared<SoundStream>(Token{}, setup, std::move(wake));
    std::thread([stream] { stream->Run(); }).detach();
    return stream;
}

SoundStream::SoundStream(Token, const Setup& setup, std::function<void()> wake)
    : setup_(setup)
    , wake_(std::move(wake))
{}

SoundStream::~SoundStream() = default;

void SoundStream::Play(std::uint64_t serial)
{
    Push({Item::Kind::Play, 0, serial});
}

void SoundStream::Pause()
{
    Push({Item::Kind::Pause});
}

void SoundStream::MoveTo(double seconds, std::uint64_t serial)
{
    Push({Item::Kind::MoveTo, seconds, serial});
}

void SoundStream::SetGain(double amplitude)
{
    Push({Item::Kind::Gain, amplitude});
}

void SoundStream::Close()
{
    {
        const std::lock_guard lock(mutex_);
        wake_ = nullptr;
        reports_.clear();
    }
    Push({Item::Kind::Close});
}

bool SoundStream::WaitForAnswer(int ms) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                             [this] { return answered_; });
}

std::vector<SoundStream::Report> SoundStream::TakeReports()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(reports_, {});
}

double SoundStream::Position() const
{
    if (std::chrono::steady_clock::now() < settlesAt_.load())
        return -1;
    // Under a lock of its own, so the thread cannot take the pipeline down meanwhile, and
    // not under the one of the queue: the sound server's thread holds its own lock while
    // it posts messages into the queue, and the position asks for that lock. A position
    // is answered from the pipeline's clock and never waits on the sound server.
    const std::lock_guard lock(queryMutex_);
    gint64 position = -1;
    if (!queryable_ || !gst_element_query_position(queryable_, GST_FORMAT_TIME, &position) ||
        position < 0)
        return -1;
    return static_cast<double>(position) / GST_SECOND;
}

bool SoundStream::WaitFinished(int ms) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                             [this] { return finished_; });
}

void SoundStream::Push(Item item)
{
    const std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_all();
}

SoundStream::Item SoundStream::Pop()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !items_.empty(); });
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
}

void SoundStream::Post(const Report& report)
{
    const std::lock_guard lock(mutex_);
    if (!wake_)
        return; // closed: nobody listens any more
    const bool first = reports_.empty();
    reports_.push_back(report);
    if (report.kind == Report::Kind::Opened || report.kind == Report::Kind::OpenFailed) {
        answered_ = true;
        changed_.notify_all();
    }
    // Under the lock, so that Close cannot return while a wake call is under way.
    if (first)
        wake_();
}

void SoundStream::Run()
{
    if (Open()) {
        while (!done_)
            Handle(Pop());
    }
    TearDown();
    const std::lock_guard lock(mutex_);
    answered_ = true;
    finished_ = true;
    changed_.notify_all();
}

bool SoundStream::Open()
{
    wantPlaying_ = setup_.play;
    playSerial_ = setup_.playSerial;
    gain_ = setup_.gain;
    if (const QString why = SoundEngineError(); !why.isEmpty()) {
        FailOpen(PlayerErrorNumber::EngineUnavailable, why);
        return false;
    }
    if (!Build())
        return false;
    stage_ = Stage::Output;
    if (!ConnectOutput())
        return false;
    stage_ = Stage::File;
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // The failing element has posted why.
        if (const GstPtr<GstMessage> error = TakeQueued(GST_MESSAGE_ERROR))
            HandleMessage(error.get());
        if (!done_)
            FailOpen(PlayerErrorNumber::NotPlayable, QStringLiteral("it cannot be read"));
        return false;
    }
    return !done_;
}

bool SoundStream::Build()
{
    // A failure returns at once: the locals give back their references, and TearDown
    // what the stream holds, with whatever has come into the pipeline by then.
    const auto fail = [this](const QString& why) {
        FailOpen(PlayerErrorNumber::EngineUnavailable, why);
        return false;
    };
    const auto make = [](const char* factory) {
        return Sunk(gst_element_factory_make(factory, nullptr));
    };
    pipeline_ = Sunk(gst_pipeline_new("song"));
    {
        const GstPtr<GstBus> bus(gst_element_get_bus(pipeline_.get()));
        gst_bus_set_sync_handler(bus.get(),
                                 reinterpret_cast<GstBusSyncHandler>(&SoundStream::OnBusMessage),
                                 this, nullptr);
        connections_.push_back(GstConnection::SyncHandler(bus.get()));
    }

    const GstPtr<GstElement> source = make("filesrc");
    const GstPtr<GstElement> decoder = make("decodebin");
    input_ = make("audioconvert");
    // Gathered as soon as the sound is interleaved (decoders may hand on each channel
    // apart), so that the elements after it handle a quarter of the buffers.
    const GstPtr<GstElement> gatherer = MakeSoundGatherer(OutputPieceMs);
    const GstPtr<GstElement> resample = make("audioresample");
    volume_ = make("volume");
    if (setup_.sink.isEmpty()) {
        sink_ = make("autoaudiosink");
    } else {
        QString why;
        sink_ = MakeDescribedOutput(setup_.sink, why);
        if (!sink_)
            return fail(why);
    }
    if (!source || !decoder || !input_ || !resample || !volume_ || !sink_)
        return fail(QStringLiteral("The sound engine lacks an element every song needs"));
    for (GstElement* element : {source.get(), decoder.get(), input_.get(), gatherer.get(),
                                resample.get(), volume_.get(), sink_.get()})
        gst_bin_add(GST_BIN(pipeline_.get()), element);
    g_object_set(source.get(), "location", setup_.location.constData(), nullptr);
    if (!gst_element_link(source.get(), decoder.get()) ||
        !gst_element_link_many(input_.get(), gatherer.get(), resample.get(), volume_.get(),
                               nullptr))
        return fail(QStringLiteral("The sound engine's elements do not fit together"));
    if (!gst_element_link(volume_.get(), sink_.get()))
        return fail(QStringLiteral("The sound output \"%1\" takes no sound").arg(setup_.sink));

    const auto connect = [&](const char* signal, GCallback handler) {
        connections_.push_back(GstConnection::Signal(
            decoder.get(), g_signal_connect(decoder.get(), signal, handler, this)));
    };
    connect("pad-added", G_CALLBACK(&SoundStream::OnPadAdded));
    connect("no-more-pads", G_CALLBACK(&SoundStream::OnNoMorePads));
    connect("autoplug-continue", G_CALLBACK(&SoundStream::OnAutoplugContinue));
    if (const GstPtr<GstPad> input{gst_element_get_static_pad(sink_.get(), "sink")}) {
        const gulong probe = gst_pad_add_probe(
            input.get(),
            static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                         GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
            reinterpret_cast<GstPadProbeCallback>(&SoundStream::OnOutputEvent), this, nullptr);
        connections_.push_back(GstConnection::Probe(input.get(), probe));
    }
    return true;
}

// Brings the sound output up on its own first: when it fails or does not answer, that is
// the sound server's doing, not the song's.
bool SoundStream::ConnectOutput()
{
    const auto queuedText = [this](GstMessageType type) {
        const GstPtr<GstMessage> message = TakeQueued(type);
        return message ? ErrorText(message.get()) : QString();
    };
    if (gst_element_set_state(sink_.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        QString why = queuedText(GST_MESSAGE_ERROR);
        FailOpen(PlayerErrorNumber::NoSoundOutput,
                 QStringLiteral("no sound output: ") +
                     (why.isEmpty() ? QStringLiteral("it cannot be opened") : why));
        return false;
    }
    if (setup_.sink.isEmpty()) {
        // Without a sound server or card the automatic output falls back to none at all
        // and plays silently; that is a failure here.
        GstPtr<GstElement> chosen = ChosenOutput(sink_.get());
        if (!chosen || FactoryName(chosen.get()) == QLatin1String("fakesink")) {
            const QString why = queuedText(GST_MESSAGE_WARNING);
            FailOpen(PlayerErrorNumber::NoSoundOutput,
                     QStringLiteral("no sound output: ") +
                         (why.isEmpty() ? QStringLiteral("no sound server or sound card was found")
                                        : why));
            return false;
        }
        if (HasProperty(chosen.get(), "buffer-time") && HasProperty(chosen.get(), "latency-time"))
            g_object_set(chosen.get(), "buffer-time", OutputBufferUs, "latency-time",
                         OutputPeriodUs, nullptr);
        if (HasProperty(chosen.get(), "stream-properties")) {
            const GstPtr<GstStructure> properties(
                gst_structure_new("properties", "media.role", G_TYPE_STRING, "music", nullptr));
            g_object_set(chosen.get(), "stream-properties", properties.get(), nullptr);
        }
        if (GST_IS_STREAM_VOLUME(chosen.get()))
            streamVolume_ = std::move(chosen);
    } else if (GST_IS_BIN(sink_.get())) {
        streamVolume_.reset(gst_bin_get_by_interface(GST_BIN(sink_.get()), GST_TYPE_STREAM_VOLUME));
    }
    ApplyGain(gain_);
    return true;
}

void SoundStream::Handle(const Item& item)
{
    switch (item.kind) {
    case Item::Kind::Play:
        wantPlaying_ = true;
        playSerial_ = item.serial;
        if (stage_ == Stage::Open)
            StartPlaying();
        break;
    case Item::Kind::Pause:
        wantPlaying_ = false;
        if (stage_ == Stage::Open)
            gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
        break;
    case Item::Kind::MoveTo:
        if (stage_ == Stage::Open) {
            Seek(item.value, item.serial);
        } else {
            movePending_ = true;
            pendingMove_ = item.value;
            moveSerial_ = item.serial;
        }
        break;
    case Item::Kind::Gain:
        gain_ = item.value;
        ApplyGain(gain_);
        break;
    case Item::Kind::Close:
        done_ = true;
        break;
    case Item::Kind::NoSound:
        if (stage_ != Stage::Open)
            FailOpen(PlayerErrorNumber::NotPlayable, NoSoundReason());
        break;
    case Item::Kind::Message:
        HandleMessage(item.message.get());
        break;
    }
}

void SoundStream::HandleMessage(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        const bool output = GST_IS_ELEMENT(GST_MESSAGE_SRC(message)) &&
                            InsideOutput(GST_ELEMENT(GST_MESSAGE_SRC(message)));
        if (stage_ != Stage::Open) {
            if (output)
                FailOpen(PlayerErrorNumber::NoSoundOutput,
                         QStringLiteral("no sound output: ") + ErrorText(message));
            else
                FailOpen(PlayerErrorNumber::NotPlayable, FileReason(message));
        } else {
            Report failed{Report::Kind::Failed};
            failed.number = PlayerErrorNumber::PlaybackFailed;
            failed.reason = output ? QStringLiteral("no sound output: ") + ErrorText(message)
                                   : ErrorText(message);
            Finish(failed);
        }
        break;
    }
    case GST_MESSAGE_EOS:
        if (stage_ == Stage::Open)
            Finish({Report::Kind::Ended});
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (stage_ != Stage::Open) {
            Opened();
        } else {
            if (wantPlaying_)
                Unsettle(); // the moved song plays on
            Post({Report::Kind::MoveLanded, 0, moveSerial_});
        }
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        GstState now = GST_STATE_NULL;
        gst_message_parse_state_changed(message, nullptr, &now, nullptr);
        if (now == GST_STATE_PLAYING)
            Post({Report::Kind::Started, 0, playSerial_});
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        if (stage_ == Stage::Open) {
            const double length = QueryLength();
            if (length > 0 && std::abs(length - length_) > 0.001) {
                length_ = length;
                Post({Report::Kind::LengthChanged, length});
            }
        }
        break;
    case GST_MESSAGE_LATENCY:
        gst_bin_recalculate_latency(GST_BIN(pipeline_.get()));
        break;
    case GST_MESSAGE_CLOCK_LOST:
        // The sound output that gave the clock is gone; a new one is chosen on the way
        // back to playing.
        if (wantPlaying_) {
            gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
            StartPlaying();
        }
        break;
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(message)) {
            g_autofree gchar* description = gst_missing_plugin_message_get_description(message);
            const GstStructure* details = gst_message_get_structure(message);
            g_autoptr(GstCaps) caps = nullptr;
            const bool audio =
                gst_structure_get(details, "detail", GST_TYPE_CAPS, &caps, nullptr) && caps &&
                !gst_caps_is_empty(caps) &&
                g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
            const std::lock_guard lock(mutex_);
            if (missingDecoder_.isEmpty()) {
                missingDecoder_ = Text(description);
                missingAudioDecoder_ = audio;
            }
        }
        break;
    default:
        break;
    }
}

void SoundStream::Opened()
{
    if (!soundLinked_) {
        FailOpen(PlayerErrorNumber::NotPlayable, NoSoundReason());
        return;
    }
    length_ = QueryLength();
    stage_ = Stage::Open;
    {
        const std::lock_guard lock(queryMutex_);
        queryable_ = pipeline_.get();
    }
    Post({Report::Kind::Opened, length_});
    if (movePending_) {
        movePending_ = false;
        Seek(pendingMove_, moveSerial_);
    }
    if (wantPlaying_)
        StartPlaying();
}

void SoundStream::StartPlaying()
{
    Unsettle();
    gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
}

void SoundStream::Unsettle()
{
    settlesAt_ = std::chrono::steady_clock::now() + SettleTime;
}

void SoundStream::Seek(double seconds, std::uint64_t serial)
{
    moveSerial_ = serial;
    if (wantPlaying_)
        Unsettle();
    // A place past the end is the end: the song ends as soon as it plays.
    const double target = length_ > 0 ? std::min(seconds, length_) : seconds;
    const auto at = static_cast<gint64>(std::llround(std::max(target, 0.0) * GST_SECOND));
    if (!gst_element_seek_simple(
            pipeline_.get(), GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at))
        Post({Report::Kind::MoveLanded, 0, serial}); // refused: the place stays
}

void SoundStream::ApplyGain(double amplitude)
{
    if (streamVolume_)
        gst_stream_volume_set_volume(GST_STREAM_VOLUME(streamVolume_.get()),
                                     GST_STREAM_VOLUME_FORMAT_LINEAR, amplitude);
    else if (volume_)
        g_object_set(volume_.get(), "volume", amplitude, nullptr);
}

void SoundStream::FailOpen(int number, const QString& reason)
{
    Report failed{Report::Kind::OpenFailed};
    failed.number = number;
    failed.reason = reason;
    Finish(failed);
}

void SoundStream::Finish(const Report& report)
{
    {
        // No position from a pipeline on its way down.
        const std::lock_guard lock(queryMutex_);
        queryable_ = nullptr;
    }
    Post(report);
    done_ = true;
}

void SoundStream::TearDown()
{
    {
        const std::lock_guard lock(queryMutex_);
        queryable_ = nullptr;
    }
    // At rest first: the pipeline's threads have ended then, so none is inside one of our
    // handlers as they are undone.
    if (pipeline_)
        gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    connections_.clear();
    streamVolume_.reset();
    sink_.reset();
    volume_.reset();
    input_.reset();
    pipeline_.reset();
}

QString SoundStream::FileReason(GstMessage* error) const
{
    {
        const std::lock_guard lock(mutex_);
        if (!missingDecoder_.isEmpty()) {
            if (missingAudioDecoder_)
                return QStringLiteral("no decoder for %1 (a GStreamer plug-in is missing)")
                    .arg(missingDecoder_);
            return QStringLiteral("unrecognized file format (it holds %1, no sound)")
                .arg(missingDecoder_);
        }
    }
    if (!soundLinked_) {
        if (const QString reason = NoSoundReason(); reason != QLatin1String("it holds no sound"))
            return reason;
    }
    g_autoptr(GError) gerror = nullptr;
    g_autofree gchar* debug = nullptr;
    gst_message_parse_error(error, &gerror, &debug);
    QString reason;
    if (gerror && gerror->domain == GST_STREAM_ERROR &&
        (gerror->code == GST_STREAM_ERROR_TYPE_NOT_FOUND ||
         gerror->code == GST_STREAM_ERROR_WRONG_TYPE))
        reason = QStringLiteral("unrecognized file format");
    else if (gerror && gerror->domain == GST_STREAM_ERROR &&
             gerror->code == GST_STREAM_ERROR_CODEC_NOT_FOUND)
        reason = QStringLiteral("no decoder for it (a GStreamer plug-in is missing)");
    else if (gerror && gerror->domain == GST_RESOURCE_ERROR)
        reason = ErrorText(error);
    else
        reason = QStringLiteral("it cannot be decoded (%1)").arg(ErrorText(error));
    return reason;
}

QString SoundStream::NoSoundReason() const
{
    const std::lock_guard lock(mutex_);
    if (otherStream_.isEmpty())
        return QStringLiteral("it holds no sound");
    return QStringLiteral("unrecognized file format (it holds %1, no sound)").arg(otherStream_);
}

GstPtr<GstMessage> SoundStream::TakeQueued(int type)
{
    const std::lock_guard lock(mutex_);
    for (auto item = items_.begin(); item != items_.end(); ++item) {
        if (item->message && GST_MESSAGE_TYPE(item->message.get()) == type) {
            GstPtr<GstMessage> message = std::move(item->message);
            items_.erase(item);
            return message;
        }
    }
    return nullptr;
}

bool SoundStream::InsideOutput(GstElement* element) const
{
    for (GstObject* at = GST_OBJECT(element); at; at = GST_OBJECT_PARENT(at)) {
        if (at == GST_OBJECT(sink_.get()))
            return true;
    }
    return false;
}

double SoundStream::QueryLength() const
{
    gint64 length = -1;
    if (!gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &length) || length <= 0)
        return 0;
    return static_cast<double>(length) / GST_SECOND;
}

int SoundStream::OnBusMessage(GstBus*, GstMessage* message, void* self)
{
    auto* stream = static_cast<SoundStream*>(self);
    bool wanted = false;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_WARNING:
    case GST_MESSAGE_LATENCY:
    case GST_MESSAGE_CLOCK_LOST:
        wanted = true;
        break;
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_STATE_CHANGED:
    case GST_MESSAGE_DURATION_CHANGED:
        // What the whole pipeline says, not each element on its way.
        wanted = GST_MESSAGE_SRC(message) == GST_OBJECT(stream->pipeline_.get()) ||
                 GST_MESSAGE_TYPE(message) == GST_MESSAGE_DURATION_CHANGED;
        break;
    case GST_MESSAGE_ELEMENT:
        wanted = gst_is_missing_plugin_message(message);
        break;
    default:
        break;
    }
    // The handler is given the message's reference: a wanted one goes to the queue with
    // it, any other is given back here.
    GstPtr<GstMessage> owned(message);
    if (wanted)
        stream->Push({Item::Kind::Message, 0, 0, std::move(owned)});
    return GST_BUS_DROP;
}

void SoundStream::OnPadAdded(GstElement*, GstPad* pad, void* self)
{
    auto* stream = static_cast<SoundStream*>(self);
    GstPtr<GstCaps> caps(gst_pad_get_current_caps(pad));
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    const QString type = caps && !gst_caps_is_empty(caps.get())
                             ? Text(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)))
                             : QString();
    if (type.startsWith(QLatin1String("audio/x-raw"))) {
        const GstPtr<GstPad> input(gst_element_get_static_pad(stream->input_.get(), "sink"));
        if (!gst_pad_is_linked(input.get()) && gst_pad_link(pad, input.get()) == GST_PAD_LINK_OK)
            stream->soundLinked_ = true;
        return;
    }
    const std::lock_guard lock(stream->mutex_);
    if (stream->otherStream_.isEmpty())
        stream->otherStream_ = type;
}

void SoundStream::OnNoMorePads(GstElement*, void* self)
{
    auto* stream = static_cast<SoundStream*>(self);
    if (!stream->soundLinked_)
        stream->Push({Item::Kind::NoSound});
}

// Streams that hold no sound (pictures, video, text) are left as they are: decoding them
// would only cost work, and may load a video decoder's libraries.
int SoundStream::OnAutoplugContinue(GstElement*, GstPad*, GstCaps* caps, void*)
{
    if (gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return TRUE;
    const gchar* type = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    for (const char* other : {"text/", "image/", "subpicture/", "closedcaption/"}) {
        if (g_str_has_prefix(type, other))
            return FALSE;
    }
    if (!g_str_has_prefix(type, "video/"))
        return TRUE;
    // A container (ASF, for one) also names itself video; only a video decoder's input is
    // video itself.
    const FeatureList decoders(gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
            GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
        GST_RANK_MARGINAL));
    const FeatureList takers(
        gst_element_factory_list_filter(decoders.get(), caps, GST_PAD_SINK, FALSE));
    return takers ? FALSE : TRUE;
}

int SoundStream::OnOutputEvent(GstPad*, GstPadProbeInfo* info, void* self)
{
    auto* stream = static_cast<SoundStream*>(self);
    const bool format =
        (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM)
            ? GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_CAPS
            : GST_QUERY_TYPE(GST_PAD_PROBE_INFO_QUERY(info)) == GST_QUERY_CAPS ||
                  GST_QUERY_TYPE(GST_PAD_PROBE_INFO_QUERY(info)) == GST_QUERY_ACCEPT_CAPS;
    if (!format)
        return GST_PAD_PROBE_OK;
    // The song's sound is ready for the output, which asks the sound server what it takes
    // and then opens a stream there: what is left of the opening is the sound server's.
    // The probe stays for the later formats (it costs a comparison) so that it is removed
    // on the one way down, in TearDown.
    Stage reading = Stage::File;
    stream->stage_.compare_exchange_strong(reading, Stage::OutputStream);
    return GST_PAD_PROBE_OK;
}

} // namespace zel
