#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

namespace zel {

// A window made when it is first asked for, and made again on the first use after it was
// closed: the one way the program holds such windows. Get() creates and loads it; Close()
// hides it and deletes it once control is back in the event loop, since the handler that
// closes a window often runs inside that window (or inside an event yield within one).
template <class Window>
class OnDemandWindow {
public:
    // `make` creates the window and runs its load.
    explicit OnDemandWindow(std::function<std::unique_ptr<Window>()> make)
        : make_(std::move(make))
    {}
    ~OnDemandWindow() = default;

    OnDemandWindow(const OnDemandWindow&) = delete;
    OnDemandWindow& operator=(const OnDemandWindow&) = delete;

    // The window, created and loaded when there is none.
    Window& Get()
    {
        if (!window_)
            window_ = make_();
        return *window_;
    }
    bool Exists() const { return window_ != nullptr; }
    // Whether the window exists and is shown.
    bool Visible() const { return window_ && window_->isVisible(); }
    // Whether `window` is the one held: a window being closed still runs its handlers.
    bool Holds(const QWidget* window) const { return window_ && window_.get() == window; }

    // Hides the window and lets it go; the next Get() makes a new one.
    void Close()
    {
        if (!window_)
            return;
        window_->hide();
        window_.release()->deleteLater();
    }
    // Deletes the window at once, for the end of the program.
    void Destroy() { window_.reset(); }

private:
    std::function<std::unique_ptr<Window>()> make_;
    std::unique_ptr<Window> window_;
};

} // namespace zel
