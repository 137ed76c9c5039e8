#pragma once

// Owners of the engine's GStreamer references and connections, so that each is given
// back exactly once, on every path. GStreamer's types are only declared here: this header
// reaches code that does not see GStreamer's own.

#include <memory>

typedef struct _GList GList;
typedef struct _GstBus GstBus;
typedef struct _GstCaps GstCaps;
typedef struct _GstElement GstElement;
typedef struct _GstElementFactory GstElementFactory;
typedef struct _GstIterator GstIterator;
typedef struct _GstMessage GstMessage;
typedef struct _GstPad GstPad;
typedef struct _GstPlugin GstPlugin;
typedef struct _GstPluginFeature GstPluginFeature;
typedef struct _GstStructure GstStructure;

namespace zel {

// Gives back one reference (or frees what has no count) the way its type wants.
struct GstRelease {
    void operator()(GstBus* bus) const;
    void operator()(GstCaps* caps) const;
    void operator()(GstElement* element) const;
    void operator()(GstElementFactory* factory) const;
    void operator()(GstIterator* iterator) const;
    void operator()(GstMessage* message) const;
    void operator()(GstPad* pad) const;
    void operator()(GstPlugin* plugin) const;
    void operator()(GstPluginFeature* feature) const;
    void operator()(GstStructure* structure) const;
};

// One reference of our own.
template <typename T>
using GstPtr = std::unique_ptr<T, GstRelease>;

// A list of plug-in features with a reference to each, as the registry's lists come.
struct FeatureListRelease {
    void operator()(GList* features) const;
};
using FeatureList = std::unique_ptr<GList, FeatureListRelease>;

// A new element (which comes with a floating reference) as a reference of our own; null
// stays null. A bin that the element is added to then takes a reference of its own.
GstPtr<GstElement> Sunk(GstElement* floating);

// A handler connected to a GStreamer object, undone when the holder goes: the handler of
// a signal, a probe on a pad, the sync handler of a bus. The holder keeps a reference to
// the object until then. Undoing does not wait for a call of the handler under way, so
// the holder goes only once no thread of the object can be inside it (a pipeline at
// rest).
class GstConnection {
public:
    // Adopts the id that g_signal_connect returned for the element.
    static GstConnection Signal(GstElement* element, unsigned long id);
    // Adopts the id that gst_pad_add_probe returned for the pad; the probe must stay
    // until it is undone here (return GST_PAD_PROBE_OK, never GST_PAD_PROBE_REMOVE).
    static GstConnection Probe(GstPad* pad, unsigned long id);
    // Stands for the sync handler set on the bus.
    static GstConnection SyncHandler(GstBus* bus);

    GstConnection() = default;
    GstConnection(GstConnection&& other) noexcept;
    GstConnection& operator=(GstConnection&& other) noexcept;
    ~GstConnection();

private:
    enum class Kind { None, Signal, Probe, SyncHandler };
    GstConnection(Kind kind, void* object, unsigned long id);
    void Undo();

    Kind kind_ = Kind::None;
    void* object_ = nullptr; // a reference of our own
    unsigned long id_ = 0;
};

} // namespace zel
