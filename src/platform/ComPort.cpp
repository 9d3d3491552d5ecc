#include "ComPort.h"

namespace odoline {

void TComPort::SetPortName(const std::string& name)
{
    if (name == port_)
        return;
    port_ = name;
    if (Connected()) {
        Close();
        Open();
    }
}

}  // namespace odoline
