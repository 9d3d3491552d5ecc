// The hidden window through which a second copy raises the first (Windows).
#include "windows/InstanceWindow.h"

#include <utility>

#include <windows.h>

namespace odoline {

namespace {

constexpr const wchar_t* WindowClass = L"OdolineInstanceWindow";
// Posted after SetForegroundWindow, so that the running copy shows its window even where a
// hidden window gets no activation of its own.
constexpr UINT RaiseMessage = WM_APP + 1;

}  // namespace

struct TInstanceWindow::Impl {
    std::function<void()> onActivated;
    HWND window = nullptr;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const bool activated = (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE) || msg == RaiseMessage;
        if (self && activated && self->onActivated) {
            self->onActivated();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
};

TInstanceWindow::TInstanceWindow(std::function<void()> onActivated) : impl_(std::make_unique<Impl>())
{
    impl_->onActivated = std::move(onActivated);
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = &Impl::Proc;
    cls.hInstance = module;
    cls.lpszClassName = WindowClass;
    RegisterClassExW(&cls);  // fails harmlessly when already registered
    // A top-level window (not message-only: FindWindowW does not see those), never shown.
    impl_->window = CreateWindowExW(WS_EX_TOOLWINDOW, WindowClass, InstanceWindowTitle, WS_POPUP, 0, 0, 0, 0,
                                    nullptr, nullptr, module, nullptr);
    if (impl_->window)
        SetWindowLongPtrW(impl_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
}

TInstanceWindow::~TInstanceWindow()
{
    if (impl_->window)
        DestroyWindow(impl_->window);
}

bool TInstanceWindow::Ok() const noexcept { return impl_->window != nullptr; }

bool BringRunningCopyToFront()
{
    HWND window = FindWindowW(nullptr, InstanceWindowTitle);
    if (!window)
        return false;
    SetForegroundWindow(window);
    PostMessageW(window, RaiseMessage, 0, 0);
    return true;
}

}  // namespace odoline
