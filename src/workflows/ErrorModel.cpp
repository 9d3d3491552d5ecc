#include "ErrorModel.h"

#include "ComPort.h"

namespace odoline {

bool CatchPortFault(IWorkflowEnvironment& env, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const EComPortError& e) {
        env.ShowMessage(e.what(), "Fehler", TMessageIcon::Error);
        return false;
    }
}

}  // namespace odoline
