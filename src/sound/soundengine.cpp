#include "sound/soundengine.h"

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zel {
namespace {

// Elements every song needs, and the Debian package each comes from.
struct Needed {
    const char* element;
    const char* package;
};
constexpr Needed NeededElements[] = {
    {"filesrc", "libgstreamer1.0-0"},
    {"decodebin", "gstreamer1.0-plugins-base"},
    {"audioconvert", "gstreamer1.0-plugins-base"},
    {"audioresample", "gstreamer1.0-plugins-base"},
    {"volume", "gstreamer1.0-plugins-base"},
    {"autoaudiosink", "gstreamer1.0-plugins-good"},
};

// The plug-ins of every MP3 and WAV and of the sound output, loaded during the start so
// that the first song does not wait for them. Those of WMA (the ASF reader, libav) are
// loaded only when a WMA plays.
constexpr const char* EarlyPlugins[] = {
    "coreelements", "playback",     "typefindfunctions", "id3demux", "audioparsers", "mpg123",
    "wavparse",     "audioconvert", "audioresample",     "volume",   "autodetect",   "pulseaudio",
};

// mpg123 decodes MP3 with the least work; Debian ranks it with libav's decoders, which
// then win by their names.
void RankMpg123First()
{
    GstRegistry* registry = gst_registry_get();
    const GstPtr<GstPluginFeature> mpg123(gst_registry_lookup_feature(registry, "mpg123audiodec"));
    if (!mpg123)
        return;
    const GstPtr<GstCaps> mp3(gst_caps_from_string("audio/mpeg, mpegversion=(int)1, layer=(int)3"));
    const FeatureList decoders(gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_NONE));
    const FeatureList mp3Decoders(
        gst_element_factory_list_filter(decoders.get(), mp3.get(), GST_PAD_SINK, FALSE));
    guint top = GST_RANK_PRIMARY;
    for (GList* item = mp3Decoders.get(); item; item = item->next) {
        auto* feature = static_cast<GstPluginFeature*>(item->data);
        if (feature != mpg123.get())
            top = std::max(top, gst_plugin_feature_get_rank(feature) + 1);
    }
    if (gst_plugin_feature_get_rank(mpg123.get()) < top)
        gst_plugin_feature_set_rank(mpg123.get(), top);
}

// Looking for a song's format runs every format finder that its name does not settle,
// and each one loads its plug-in: libav's finders (rare game and video formats) would
// load libav and its codec libraries for every MP3 without an ID3v2 tag.
void DropTypeFindersOf(const char* plugin)
{
    GstRegistry* registry = gst_registry_get();
    const FeatureList features(gst_registry_get_feature_list_by_plugin(registry, plugin));
    for (GList* item = features.get(); item; item = item->next) {
        if (GST_IS_TYPE_FIND_FACTORY(item->data))
            gst_registry_remove_feature(registry, GST_PLUGIN_FEATURE(item->data));
    }
}

QString Start()
{
    g_autoptr(GError) error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error))
        return QStringLiteral("The sound engine could not be started: ") +
               QString::fromUtf8(error ? error->message : "gst_init failed");
    // The sound server lists the program under this name.
    g_set_application_name("ZEL Mp3");
    for (const Needed& needed : NeededElements) {
        if (!GstPtr<GstElementFactory>(gst_element_factory_find(needed.element)))
            return QStringLiteral("The sound engine has no element \"%1\" (install %2)")
                .arg(QLatin1String(needed.element), QLatin1String(needed.package));
    }
    RankMpg123First();
    DropTypeFindersOf("libav");
    for (const char* name : EarlyPlugins) {
        // The registry keeps the plug-in loaded; the reference handed out is ours to drop.
        const GstPtr<GstPlugin> plugin(gst_plugin_load_by_name(name));
    }
    return QString();
}

struct Engine {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QString error;
    std::thread starter;

    ~Engine()
    {
        // Ending the process in the middle of the start would run the libraries' exit
        // code on half-made state.
        if (starter.joinable())
            starter.join();
    }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

std::once_flag started;

void StartOnce()
{
    std::call_once(started, [] {
        Engine& engine = TheEngine();
        engine.starter = std::thread([&engine] {
            const QString why = Start();
            const std::lock_guard lock(engine.mutex);
            engine.error = why;
            engine.finished = true;
            engine.done.notify_all();
        });
    });
}

} // namespace

void PreloadSoundEngine()
{
    StartOnce();
}

QString SoundEngineError()
{
    StartOnce();
    Engine& engine = TheEngine();
    std::unique_lock lock(engine.mutex);
    engine.done.wait(lock, [&] { return engine.finished; });
    return engine.error;
}

GstPtr<GstElement> MakeDescribedOutput(const QString& description, QString& why)
{
    g_autoptr(GError) error = nullptr;
    GstPtr<GstElement> output =
        Sunk(gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error));
    if (!error)
        return output;
    why = QStringLiteral("The sound output \"%1\" (ZELMP3_AUDIO_SINK) cannot be made: %2")
              .arg(description, QString::fromUtf8(error->message));
    return nullptr;
}

bool SoundEngineReady(int waitMs)
{
    Engine& engine = TheEngine();
    std::unique_lock lock(engine.mutex);
    return engine.done.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [&] { return engine.finished; });
}

} // namespace zel
