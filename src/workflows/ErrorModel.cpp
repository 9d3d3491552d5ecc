#include "ErrorModel.h"

#include "ComPort.h"

namespace odoline {

bool CatchPortFault(const std::function<void()>& command,
                    const std::function<void(const std::string& message)>& report)
{
    try {
        command();
        return true;
    } catch (const EComPortError& e) {
        report(e.what());
        return false;
    }
}

}  // namespace odoline
