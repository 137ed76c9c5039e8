/*
 * Gives back GStreamer references and takes down handlers when their owners go. The GstRelease
 * overloads serve as unique_ptr deleters, one per type, while GstConnection pairs a handler with a
 * reference to the object it sits on. Its destructor and move assignment both end in Undo, which
 * removes the handler first and drops the reference after.
 */
#include "sound/gstholders.h"

#include <gst/gst.h>

#include <utility>

namespace zel {

// unique_ptr calls its deleter only for a non-null pointer, so none of these overloads tests for
// null.
void GstRelease::operator()(GstBus* bus) const
{
    gst_object_unref(bus);
}

// Caps, like messages, are mini objects and not GstObjects, so gst_object_unref does not fit them.
void GstRelease::operator()(GstCaps* caps) const
{
    gst_caps_unref(caps);
}

void GstRelease::operator()(GstElement* element) const
{
    gst_object_unref(element);
}

void GstRelease::operator()(GstElementFactory* factory) const
{
    gst_object_unref(factory);
}

// An iterator has no reference count; the holder must be its only owner.
void GstRelease::operator()(GstIterator* iterator) const
{
    gst_iterator_free(iterator);
}

void GstRelease::operator()(GstMessage* message) const
{
    gst_message_unref(message);
}

void GstRelease::operator()(GstPad* pad) const
{
    gst_object_unref(pad);
}

void GstRelease::operator()(GstPlugin* plugin) const
{
    gst_object_unref(plugin);
}

void GstRelease::operator()(GstPluginFeature* feature) const
{
    gst_object_unref(feature);
}

void GstRelease::operator()(GstStructure* structure) const
{
    gst_structure_free(structure);
}

// Drops the reference to each feature as well as the list's nodes.
void FeatureListRelease::operator()(GList* features) const
{
    gst_plugin_feature_list_free(features);
}

GstPtr<GstElement> Sunk(GstElement* floating)
{
    if (!floating)
        return nullptr;
    // Turns a floating reference into ours without raising the count. On an element no longer
    // floating it would add a reference instead.
    return GstPtr<GstElement>(GST_ELEMENT(gst_object_ref_sink(floating)));
}

GstConnection GstConnection::Signal(GstElement* element, unsigned long id)
{
    // The holder takes an additional reference, so the caller's own stays the caller's to give
    // back.
    return {Kind::Signal, gst_object_ref(element), id};
}

GstConnection GstConnection::Probe(GstPad* pad, unsigned long id)
{
    return {Kind::Probe, gst_object_ref(pad), id};
}

// A sync handler has no id; Undo goes by the kind alone here, so 0 does not mean a failed
// connection.
GstConnection GstConnection::SyncHandler(GstBus* bus)
{
    return {Kind::SyncHandler, gst_object_ref(bus), 0};
}

GstConnection::GstConnection(Kind kind, void* object, unsigned long id)
    : kind_(kind)
    , object_(object)
    , id_(id)
{}

// The source is left at Kind::None, so its destructor undoes nothing.
GstConnection::GstConnection(GstConnection&& other) noexcept
    : kind_(std::exchange(other.kind_, Kind::None))
    , object_(std::exchange(other.object_, nullptr))
    , id_(std::exchange(other.id_, 0))
{}

GstConnection& GstConnection::operator=(GstConnection&& other) noexcept
{
    // Without this test, assigning a holder to itself would undo the connection it should keep.
    if (this != &other) {
        Undo();
        kind_ = std::exchange(other.kind_, Kind::None);
        object_ = std::exchange(other.object_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

GstConnection::~GstConnection()
{
    Undo();
}

void GstConnection::Undo()
{
    switch (kind_) {
    case Kind::None:
        return;
    case Kind::Signal:
        // An id of 0 means nothing was connected; only the reference is given back then.
        if (id_ != 0)
            g_signal_handler_disconnect(object_, id_);
        break;
    case Kind::Probe:
        if (id_ != 0)
            gst_pad_remove_probe(GST_PAD(object_), id_);
        break;
    case Kind::SyncHandler:
        // A null function clears the bus's handler.
        gst_bus_set_sync_handler(GST_BUS(object_), nullptr, nullptr, nullptr);
        break;
    }
    // Comes after the handler's removal, since this may be the last reference. The reset below
    // makes a further Undo return at once.
    gst_object_unref(object_);
    kind_ = Kind::None;
    object_ = nullptr;
    id_ = 0;
}

} // namespace zel
