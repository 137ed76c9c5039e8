/*
 * Decoded sound collects in a GstAdapter until a full piece is there, and each piece then leaves
 * with a time of its own. Chain fills the adapter and PushPiece cuts from its front, while
 * SinkEvent sets the piece size from the format and drains the adapter before an event that must
 * keep its place among the sound. The fields have no lock: buffers and serialized events reach the
 * sink pad one at a time under its stream lock, and ChangeState touches the adapter only once the
 * pads are stopped.
 */
#include "sound/soundchunks.h"

#include <gst/audio/audio.h>
#include <gst/base/gstadapter.h>
#include <gst/gst.h>

#include <algorithm>

namespace {

struct ZelGatherer {
    // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent, and Self casts back the same way.
    GstElement parent;
    GstPad* sink;
    GstPad* src;
    GstAdapter* adapter;
    int ms;
    int rate;
    int frameBytes;
    gsize pieceBytes; // 0 until the format is known: everything passes at once
    // The next piece does not follow on from the last one sent; PushPiece marks that piece and
    // clears this.
    bool discont;
};

struct ZelGathererClass {
    GstElementClass parent;
};

GType zel_gatherer_get_type();

G_DEFINE_TYPE(ZelGatherer, zel_gatherer, GST_TYPE_ELEMENT)

ZelGatherer* Self(GstObject* object)
{
    return reinterpret_cast<ZelGatherer*>(object);
}

// Interleaved only: pieces of sound with each channel apart cannot be joined end to end.
GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw, layout=interleaved"));
GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw, layout=interleaved"));

GstFlowReturn PushPiece(ZelGatherer* self, gsize bytes)
{
    guint64 distance = 0;
    // Asked before the bytes are taken, since taking them moves the adapter on. The time is that
    // of the last stamped buffer at or before the front, and `distance` is how many bytes the
    // front lies past that buffer's start: 3816 bytes of 4-byte frames at 44100 Hz are 954 frames,
    // so about 21.6 ms are added.
    GstClockTime start = gst_adapter_prev_pts(self->adapter, &distance);
    const bool timed = self->rate > 0 && self->frameBytes > 0;
    if (GST_CLOCK_TIME_IS_VALID(start) && timed)
        start += gst_util_uint64_scale_int(distance / self->frameBytes, GST_SECOND, self->rate);
    GstBuffer* piece = gst_adapter_take_buffer(self->adapter, bytes);
    piece = gst_buffer_make_writable(piece);
    GST_BUFFER_PTS(piece) = start;
    GST_BUFFER_DTS(piece) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(piece) =
        timed ? gst_util_uint64_scale_int(bytes / self->frameBytes, GST_SECOND, self->rate)
              : GST_CLOCK_TIME_NONE;
    GST_BUFFER_OFFSET(piece) = GST_BUFFER_OFFSET_NONE;
    GST_BUFFER_OFFSET_END(piece) = GST_BUFFER_OFFSET_NONE;
    // Set or unset explicitly, because the buffer taken may still carry the flag of the one that
    // came in.
    if (self->discont)
        GST_BUFFER_FLAG_SET(piece, GST_BUFFER_FLAG_DISCONT);
    else
        GST_BUFFER_FLAG_UNSET(piece, GST_BUFFER_FLAG_DISCONT);
    self->discont = false;
    return gst_pad_push(self->src, piece);
}

// Hands on whatever has gathered, in whole frames.
GstFlowReturn Drain(ZelGatherer* self)
{
    gsize bytes = gst_adapter_available(self->adapter);
    if (self->frameBytes > 0)
        bytes -= bytes % self->frameBytes;
    if (bytes == 0)
        return GST_FLOW_OK;
    return PushPiece(self, bytes);
}

GstFlowReturn Chain(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    ZelGatherer* self = Self(parent);
    // Sound after a gap or a move never joins the sound before it.
    if (GST_BUFFER_IS_DISCONT(buffer)) {
        if (const GstFlowReturn flow = Drain(self); flow != GST_FLOW_OK) {
            // Chain owns the buffer until the adapter takes it, so this early return must release
            // it.
            gst_buffer_unref(buffer);
            return flow;
        }
        // Only part of a frame can be left after the drain; kept, it would shift the frames of the
        // new sound.
        gst_adapter_clear(self->adapter);
        self->discont = true;
    }
    gst_adapter_push(self->adapter, buffer);
    if (self->pieceBytes == 0)
        return Drain(self);
    // One buffer may complete several pieces or none. With pieces of 17640 bytes and buffers of
    // 4608, the fourth buffer brings 18432: one piece goes and 792 bytes wait.
    while (gst_adapter_available(self->adapter) >= self->pieceBytes) {
        if (const GstFlowReturn flow = PushPiece(self, self->pieceBytes); flow != GST_FLOW_OK)
            return flow;
    }
    return GST_FLOW_OK;
}

gboolean SinkEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    ZelGatherer* self = Self(parent);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_START:
        // Can arrive from another thread while Chain runs, so the adapter is left alone until the
        // flush stops.
        break;
    case GST_EVENT_FLUSH_STOP:
        gst_adapter_clear(self->adapter);
        self->discont = true;
        break;
    case GST_EVENT_CAPS: {
        // Goes before the fields change: the sound gathered so far must be cut and timed by the
        // old format.
        Drain(self);
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        GstAudioInfo info;
        if (gst_audio_info_from_caps(&info, caps) && GST_AUDIO_INFO_RATE(&info) > 0 &&
            GST_AUDIO_INFO_BPF(&info) > 0) {
            self->rate = GST_AUDIO_INFO_RATE(&info);
            self->frameBytes = GST_AUDIO_INFO_BPF(&info);
            // 44100 Hz, 4-byte frames and 100 ms give 4410 frames, or 17640 bytes. At least one
            // frame, since 0 would mean an unknown format.
            self->pieceBytes =
                static_cast<gsize>(self->frameBytes) * std::max(1, self->rate * self->ms / 1000);
        } else {
            self->rate = self->frameBytes = 0;
            self->pieceBytes = 0;
        }
        break;
    }
    default:
        // The end, a new segment, a gap, tags: what came before goes first. Asked through
        // the function: GST_EVENT_IS_SERIALIZED mixes two enumerations, which C++20
        // deprecates.
        if (gst_event_type_get_flags(GST_EVENT_TYPE(event)) & GST_EVENT_TYPE_SERIALIZED)
            Drain(self);
        break;
    }
    return gst_pad_event_default(pad, parent, event);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition)
{
    // The parent goes first: on the way to READY it deactivates the pads, so Chain is no longer
    // using the adapter when it is cleared.
    const GstStateChangeReturn result =
        GST_ELEMENT_CLASS(zel_gatherer_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        ZelGatherer* self = Self(GST_OBJECT(element));
        gst_adapter_clear(self->adapter);
        self->discont = true;
    }
    return result;
}

void Finalize(GObject* object)
{
    g_object_unref(Self(GST_OBJECT(object))->adapter);
    G_OBJECT_CLASS(zel_gatherer_parent_class)->finalize(object);
}

void zel_gatherer_class_init(ZelGathererClass* klass)
{
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    gst_element_class_set_static_metadata(element, "Sound gatherer", "Filter/Audio",
                                          "Hands on decoded sound in pieces of a set length",
                                          "ZEL Mp3");
    element->change_state = ChangeState;
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void zel_gatherer_init(ZelGatherer* self)
{
    self->sink = gst_pad_new_from_static_template(&sinkTemplate, "sink");
    gst_pad_set_chain_function(self->sink, Chain);
    gst_pad_set_event_function(self->sink, SinkEvent);
    GST_PAD_SET_PROXY_CAPS(self->sink);
    GST_PAD_SET_PROXY_ALLOCATION(self->sink);
    gst_element_add_pad(GST_ELEMENT(self), self->sink);
    self->src = gst_pad_new_from_static_template(&srcTemplate, "src");
    GST_PAD_SET_PROXY_CAPS(self->src);
    gst_element_add_pad(GST_ELEMENT(self), self->src);
    self->adapter = gst_adapter_new();
    self->ms = 100;
    self->rate = self->frameBytes = 0;
    self->pieceBytes = 0;
    self->discont = true;
}

} // namespace

namespace zel {

GstPtr<GstElement> MakeSoundGatherer(int ms)
{
    GstPtr<GstElement> gatherer = Sunk(GST_ELEMENT(g_object_new(zel_gatherer_get_type(), nullptr)));
    // Set before any format arrives, as the piece size is worked out only then.
    Self(GST_OBJECT(gatherer.get()))->ms = std::max(ms, 1);
    return gatherer;
}

} // namespace zel
