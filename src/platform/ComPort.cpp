/*
 * Builds port names from numbers and moves an open port to a new name by closing it and opening it
 * again.
 */
#include "ComPort.h"

namespace odoline {

std::string PortName(int number) { return "COM" + std::to_string(number); }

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
