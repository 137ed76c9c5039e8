// The sound engine's client functions, as MediaPlayer calls them, forwarding to the
// engine's library loaded at run time. Linked at start-up, the library and the two
// hundred libraries it brings (every codec, filter and output of the engine) cost a
// tenth of a second before main() begins; loaded by the player on a thread of its own,
// that time passes while the windows are built.
//
// Until the library is loaded every function here waits for it; when it cannot be loaded
// mpv_create gives no handle (MediaPlayer then reports the engine as unavailable, with
// SoundEngineLoadError as the reason) and nothing else is ever called.

#include "core/mpvlibrary.h"

#include <mpv/client.h>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <thread>

namespace zel {
namespace {

struct Functions {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_command_ret) commandRet = nullptr;
    decltype(&::mpv_free_node_contents) freeNodeContents = nullptr;
    decltype(&::mpv_get_property) getProperty = nullptr;
    decltype(&::mpv_set_property) setProperty = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
};

std::once_flag loaded;
Functions functions;
std::string loadError;

template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        loadError = std::string("the library has no ") + name;
    return function != nullptr;
}

void Load()
{
    // The library of the client interface these declarations come from.
    const std::string name = "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
    // Its own symbols stay its own: nothing of the program resolves against the engine's
    // libraries. Their functions are bound when first called, as in a linked program;
    // most of them (other codecs, filters, outputs) never are.
    void* library = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        loadError = why ? why : "cannot load " + name;
        return;
    }
    Functions found;
    const bool complete = Resolve(library, "mpv_create", found.create) &&
                          Resolve(library, "mpv_initialize", found.initialize) &&
                          Resolve(library, "mpv_terminate_destroy", found.terminateDestroy) &&
                          Resolve(library, "mpv_set_option_string", found.setOptionString) &&
                          Resolve(library, "mpv_request_log_messages", found.requestLogMessages) &&
                          Resolve(library, "mpv_set_wakeup_callback", found.setWakeupCallback) &&
                          Resolve(library, "mpv_wait_event", found.waitEvent) &&
                          Resolve(library, "mpv_error_string", found.errorString) &&
                          Resolve(library, "mpv_command", found.command) &&
                          Resolve(library, "mpv_command_ret", found.commandRet) &&
                          Resolve(library, "mpv_free_node_contents", found.freeNodeContents) &&
                          Resolve(library, "mpv_get_property", found.getProperty) &&
                          Resolve(library, "mpv_set_property", found.setProperty) &&
                          Resolve(library, "mpv_observe_property", found.observeProperty);
    // The library stays loaded for the life of the process, as a linked one would.
    if (complete)
        functions = found;
}

const Functions& Mpv()
{
    std::call_once(loaded, Load);
    return functions;
}

// Ending the process in the middle of a load would run the engine's libraries' exit
// code on half-made state.
struct Preload {
    std::thread loader;
    ~Preload()
    {
        if (loader.joinable())
            loader.join();
    }
};

} // namespace

void PreloadSoundEngine()
{
    static Preload preload;
    if (!preload.loader.joinable())
        preload.loader = std::thread([] { Mpv(); });
}

std::string SoundEngineLoadError()
{
    Mpv();
    return loadError;
}

} // namespace zel

using zel::Mpv;

mpv_handle* mpv_create(void)
{
    return Mpv().create ? Mpv().create() : nullptr;
}

int mpv_initialize(mpv_handle* ctx)
{
    return Mpv().initialize(ctx);
}

void mpv_terminate_destroy(mpv_handle* ctx)
{
    Mpv().terminateDestroy(ctx);
}

int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data)
{
    return Mpv().setOptionString(ctx, name, data);
}

int mpv_request_log_messages(mpv_handle* ctx, const char* min_level)
{
    return Mpv().requestLogMessages(ctx, min_level);
}

void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d)
{
    Mpv().setWakeupCallback(ctx, cb, d);
}

mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout)
{
    return Mpv().waitEvent(ctx, timeout);
}

const char* mpv_error_string(int error)
{
    return Mpv().errorString ? Mpv().errorString(error) : "the sound engine is not loaded";
}

int mpv_command(mpv_handle* ctx, const char** args)
{
    return Mpv().command(ctx, args);
}

int mpv_command_ret(mpv_handle* ctx, const char** args, mpv_node* result)
{
    return Mpv().commandRet(ctx, args, result);
}

void mpv_free_node_contents(mpv_node* node)
{
    Mpv().freeNodeContents(node);
}

int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data)
{
    return Mpv().getProperty(ctx, name, format, data);
}

int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data)
{
    return Mpv().setProperty(ctx, name, format, data);
}

int mpv_observe_property(mpv_handle* mpv, uint64_t reply_userdata, const char* name,
                         mpv_format format)
{
    return Mpv().observeProperty(mpv, reply_userdata, name, format);
}
