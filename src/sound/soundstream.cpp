#include "sound/soundstream.h"

#include "sound/mediaplayer.h"
#include "sound/soundchunks.h"
#include "sound/soundengine.h"

#include <gst/audio/streamvolume.h>
#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>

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

QString Text(const gchar* text)
{
    return QString::fromUtf8(text ? text : "");
}

QString ErrorText(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        gst_message_parse_error(message, &error, &debug);
    else
        gst_message_parse_warning(message, &error, &debug);
    QString text = Text(error ? error->message : nullptr).trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    g_clear_error(&error);
    g_free(debug);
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
GstElement* ChosenOutput(GstElement* automatic)
{
    if (!GST_IS_BIN(automatic))
        return nullptr;
    GstIterator* children = gst_bin_iterate_elements(GST_BIN(automatic));
    GValue item = G_VALUE_INIT;
    GstElement* chosen = nullptr;
    if (gst_iterator_next(children, &item) == GST_ITERATOR_OK)
        chosen = GST_ELEMENT(gst_object_ref(g_value_get_object(&item)));
    g_value_unset(&item);
    gst_iterator_free(children);
    return chosen;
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

SoundStream::~SoundStream()
{
    for (Item& item : items_) {
        if (item.message)
            gst_message_unref(item.message);
    }
}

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
    items_.push_back(item);
    changed_.notify_all();
}

SoundStream::Item SoundStream::Pop()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !items_.empty(); });
    Item item = items_.front();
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
        while (!done_) {
            const Item item = Pop();
            Handle(item);
            if (item.message)
                gst_message_unref(item.message);
        }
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
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // The failing element has posted why.
        if (GstMessage* error = TakeQueued(GST_MESSAGE_ERROR)) {
            HandleMessage(error);
            gst_message_unref(error);
        }
        if (!done_)
            FailOpen(PlayerErrorNumber::NotPlayable, QStringLiteral("it cannot be read"));
        return false;
    }
    return !done_;
}

bool SoundStream::Build()
{
    const auto fail = [this](const QString& why) {
        FailOpen(PlayerErrorNumber::EngineUnavailable, why);
        return false;
    };
    pipeline_ = gst_pipeline_new("song");
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&SoundStream::OnBusMessage),
                             this, nullptr);
    gst_object_unref(bus);

    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    input_ = gst_element_factory_make("audioconvert", nullptr);
    // Gathered as soon as the sound is interleaved (decoders may hand on each channel
    // apart), so that the elements after it handle a quarter of the buffers.
    GstElement* gatherer = MakeSoundGatherer(OutputPieceMs);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    volume_ = gst_element_factory_make("volume", nullptr);
    if (setup_.sink.isEmpty()) {
        sink_ = gst_element_factory_make("autoaudiosink", nullptr);
    } else {
        QString why;
        sink_ = MakeDescribedOutput(setup_.sink, why);
        if (!sink_) {
            for (GstElement* element : {source, decoder, input_, gatherer, resample, volume_}) {
                if (element)
                    gst_object_unref(gst_object_ref_sink(element));
            }
            input_ = volume_ = nullptr;
            return fail(why);
        }
    }
    for (GstElement* element : {source, decoder, input_, gatherer, resample, volume_, sink_}) {
        if (element)
            gst_bin_add(GST_BIN(pipeline_), element);
    }
    if (!source || !decoder || !input_ || !resample || !volume_ || !sink_)
        return fail(QStringLiteral("The sound engine lacks an element every song needs"));
    g_object_set(source, "location", setup_.location.constData(), nullptr);
    if (!gst_element_link(source, decoder) ||
        !gst_element_link_many(input_, gatherer, resample, volume_, nullptr))
        return fail(QStringLiteral("The sound engine's elements do not fit together"));
    if (!gst_element_link(volume_, sink_))
        return fail(QStringLiteral("The sound output \"%1\" takes no sound").arg(setup_.sink));

    g_signal_connect(decoder, "pad-added", G_CALLBACK(&SoundStream::OnPadAdded), this);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(&SoundStream::OnNoMorePads), this);
    g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(&SoundStream::OnAutoplugContinue),
                     this);
    if (GstPad* input = gst_element_get_static_pad(sink_, "sink")) {
        gst_pad_add_probe(input,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                       GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
                          reinterpret_cast<GstPadProbeCallback>(&SoundStream::OnOutputEvent), this,
                          nullptr);
        gst_object_unref(input);
    }
    return true;
}

// Brings the sound output up on its own first: when it fails or does not answer, that is
// the sound server's doing, not the song's.
bool SoundStream::ConnectOutput()
{
    const auto queuedText = [this](GstMessageType type) {
        GstMessage* message = TakeQueued(type);
        if (!message)
            return QString();
        const QString text = ErrorText(message);
        gst_message_unref(message);
        return text;
    };
    if (gst_element_set_state(sink_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        QString why = queuedText(GST_MESSAGE_ERROR);
        FailOpen(PlayerErrorNumber::NoSoundOutput,
                 QStringLiteral("no sound output: ") +
                     (why.isEmpty() ? QStringLiteral("it cannot be opened") : why));
        return false;
    }
    if (setup_.sink.isEmpty()) {
        // Without a sound server or card the automatic output falls back to none at all
        // and plays silently; that is a failure here.
        GstElement* chosen = ChosenOutput(sink_);
        if (!chosen || FactoryName(chosen) == QLatin1String("fakesink")) {
            if (chosen)
                gst_object_unref(chosen);
            const QString why = queuedText(GST_MESSAGE_WARNING);
            FailOpen(PlayerErrorNumber::NoSoundOutput,
                     QStringLiteral("no sound output: ") +
                         (why.isEmpty() ? QStringLiteral("no sound server or sound card was found")
                                        : why));
            return false;
        }
        if (HasProperty(chosen, "buffer-time") && HasProperty(chosen, "latency-time"))
            g_object_set(chosen, "buffer-time", OutputBufferUs, "latency-time", OutputPeriodUs,
                         nullptr);
        if (HasProperty(chosen, "stream-properties")) {
            GstStructure* properties =
                gst_structure_new("properties", "media.role", G_TYPE_STRING, "music", nullptr);
            g_object_set(chosen, "stream-properties", properties, nullptr);
            gst_structure_free(properties);
        }
        if (GST_IS_STREAM_VOLUME(chosen))
            streamVolume_ = chosen;
        else
            gst_object_unref(chosen);
    } else if (GST_IS_BIN(sink_)) {
        streamVolume_ = gst_bin_get_by_interface(GST_BIN(sink_), GST_TYPE_STREAM_VOLUME);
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
            gst_element_set_state(pipeline_, GST_STATE_PAUSED);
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
        HandleMessage(item.message);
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
        if (stage_ != Stage::Open)
            Opened();
        else
            Post({Report::Kind::MoveLanded, 0, moveSerial_});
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
        gst_bin_recalculate_latency(GST_BIN(pipeline_));
        break;
    case GST_MESSAGE_CLOCK_LOST:
        // The sound output that gave the clock is gone; a new one is chosen on the way
        // back to playing.
        if (wantPlaying_) {
            gst_element_set_state(pipeline_, GST_STATE_PAUSED);
            gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        }
        break;
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(message)) {
            gchar* description = gst_missing_plugin_message_get_description(message);
            const GstStructure* details = gst_message_get_structure(message);
            GstCaps* caps = nullptr;
            bool audio = false;
            if (gst_structure_get(details, "detail", GST_TYPE_CAPS, &caps, nullptr) && caps) {
                audio = !gst_caps_is_empty(caps) &&
                        g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)),
                                         "audio/");
                gst_caps_unref(caps);
            }
            const std::lock_guard lock(mutex_);
            if (missingDecoder_.isEmpty()) {
                missingDecoder_ = Text(description);
                missingAudioDecoder_ = audio;
            }
            g_free(description);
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
        queryable_ = pipeline_;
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
    gst_element_set_state(pipeline_, GST_STATE_PLAYING);
}

void SoundStream::Seek(double seconds, std::uint64_t serial)
{
    moveSerial_ = serial;
    // A place past the end is the end: the song ends as soon as it plays.
    const double target = length_ > 0 ? std::min(seconds, length_) : seconds;
    const auto at = static_cast<gint64>(std::llround(std::max(target, 0.0) * GST_SECOND));
    if (!gst_element_seek_simple(
            pipeline_, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), at))
        Post({Report::Kind::MoveLanded, 0, serial}); // refused: the place stays
}

void SoundStream::ApplyGain(double amplitude)
{
    if (streamVolume_)
        gst_stream_volume_set_volume(GST_STREAM_VOLUME(streamVolume_),
                                     GST_STREAM_VOLUME_FORMAT_LINEAR, amplitude);
    else if (volume_)
        g_object_set(volume_, "volume", amplitude, nullptr);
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
    if (!pipeline_)
        return;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    if (streamVolume_)
        gst_object_unref(streamVolume_);
    streamVolume_ = nullptr;
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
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
    GError* gerror = nullptr;
    gchar* debug = nullptr;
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
    g_clear_error(&gerror);
    g_free(debug);
    return reason;
}

QString SoundStream::NoSoundReason() const
{
    const std::lock_guard lock(mutex_);
    if (otherStream_.isEmpty())
        return QStringLiteral("it holds no sound");
    return QStringLiteral("unrecognized file format (it holds %1, no sound)").arg(otherStream_);
}

GstMessage* SoundStream::TakeQueued(int type)
{
    const std::lock_guard lock(mutex_);
    for (auto item = items_.begin(); item != items_.end(); ++item) {
        if (item->message && GST_MESSAGE_TYPE(item->message) == type) {
            GstMessage* message = item->message;
            items_.erase(item);
            return message;
        }
    }
    return nullptr;
}

bool SoundStream::InsideOutput(GstElement* element) const
{
    for (GstObject* at = GST_OBJECT(element); at; at = GST_OBJECT_PARENT(at)) {
        if (at == GST_OBJECT(sink_))
            return true;
    }
    return false;
}

double SoundStream::QueryLength() const
{
    gint64 length = -1;
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &length) || length <= 0)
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
        wanted = GST_MESSAGE_SRC(message) == GST_OBJECT(stream->pipeline_) ||
                 GST_MESSAGE_TYPE(message) == GST_MESSAGE_DURATION_CHANGED;
        break;
    case GST_MESSAGE_ELEMENT:
        wanted = gst_is_missing_plugin_message(message);
        break;
    default:
        break;
    }
    // A message dropped here is the handler's to release; a wanted one goes to the queue
    // with the reference.
    if (wanted)
        stream->Push({Item::Kind::Message, 0, 0, message});
    else
        gst_message_unref(message);
    return GST_BUS_DROP;
}

void SoundStream::OnPadAdded(GstElement*, GstPad* pad, void* self)
{
    auto* stream = static_cast<SoundStream*>(self);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const QString type = caps && !gst_caps_is_empty(caps)
                             ? Text(gst_structure_get_name(gst_caps_get_structure(caps, 0)))
                             : QString();
    if (caps)
        gst_caps_unref(caps);
    if (type.startsWith(QLatin1String("audio/x-raw"))) {
        GstPad* input = gst_element_get_static_pad(stream->input_, "sink");
        if (!gst_pad_is_linked(input) && gst_pad_link(pad, input) == GST_PAD_LINK_OK)
            stream->soundLinked_ = true;
        gst_object_unref(input);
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
    GList* decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
            GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
        GST_RANK_MARGINAL);
    GList* takers = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    const bool video = takers != nullptr;
    gst_plugin_feature_list_free(takers);
    gst_plugin_feature_list_free(decoders);
    return video ? FALSE : TRUE;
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
    Stage reading = Stage::File;
    stream->stage_.compare_exchange_strong(reading, Stage::OutputStream);
    return GST_PAD_PROBE_REMOVE;
}

} // namespace zel
