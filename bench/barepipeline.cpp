// A bare Qt window playing a song with GStreamer's playbin, as a Qt program on GStreamer
// does with nothing of its own: the peer the player is measured beside. Like the player it
// plays audio only and decodes MP3 with mpg123; everything else is playbin's default. It
// ends at the song's end.
//
// Usage: zelmp3-bench-barepipeline SONG

#include <QApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <gst/gst.h>

#include <cstdio>

namespace {

// playbin's "flags": audio only.
constexpr guint AudioOnly = 0x2;

gboolean OnMessage(GstBus*, GstMessage* message, gpointer)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS ||
        GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        QApplication::quit();
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: zelmp3-bench-barepipeline SONG\n", stderr);
        return 2;
    }
    // Debian ranks mpg123 with libav's MP3 decoders, which would win by their names.
    if (GstPluginFeature* mpg123 =
            gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec")) {
        gst_plugin_feature_set_rank(mpg123, GST_RANK_PRIMARY + 1);
        gst_object_unref(mpg123);
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare pipeline"));
    window.resize(320, 80);
    window.show();

    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        std::fputs("no playbin (gstreamer1.0-plugins-base)\n", stderr);
        return 1;
    }
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath())
            .toEncoded();
    g_object_set(playbin, "uri", uri.constData(), "flags", AudioOnly, nullptr);
    // Qt's event loop on Linux is GLib's, which runs the bus watch.
    GstBus* bus = gst_element_get_bus(playbin);
    gst_bus_add_watch(bus, OnMessage, nullptr);
    gst_object_unref(bus);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    const int status = QApplication::exec();
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return status;
}
