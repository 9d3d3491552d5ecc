// Windows backend of TInstanceChannel: the hidden window titled "Odoline" (platform's
// windows/InstanceWindow.h); no socket and no runtime folder.
#include "InstanceChannel.h"
#include "windows/InstanceWindow.h"

namespace odoline {

struct TInstanceChannel::Impl {
    std::unique_ptr<TInstanceWindow> window;  // from Listen on
};

TInstanceChannel::TInstanceChannel(const std::string& /*runtimeDir*/, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>())
{
}

TInstanceChannel::~TInstanceChannel() = default;

bool TInstanceChannel::AskToRaise() { return BringRunningCopyToFront(); }

// Asked once only: after that the second copy just waits for the mutex.
bool TInstanceChannel::AskAgainToRaise() { return false; }

bool TInstanceChannel::Listen(bool /*lockHeld: the window takes nothing over*/)
{
    impl_->window = std::make_unique<TInstanceWindow>([this] { emit raiseRequested(); });
    return impl_->window->Ok();
}

// The window stays until the channel ends, at the end of the program.
void TInstanceChannel::Close() {}

}  // namespace odoline
