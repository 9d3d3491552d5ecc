// The counter's end of a pseudo-terminal, and the link COM<N> in the port folder that
// leads the program to the other end.
#pragma once

#include "ComPort.h"
#include <filesystem>
#include <string>

namespace odoline::sim {

class PtyLine {
public:
    // Opens the pseudo-terminal, both ends raw, and links portDir/COM<port> to its slave
    // side (replacing a stale link). Throws std::system_error.
    PtyLine(const std::filesystem::path& portDir, int port);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // The end the simulator reads and writes; -1 after Close.
    int Fd() const noexcept { return master_; }
    const std::string& SlavePath() const noexcept { return slavePath_; }
    std::string PortName() const { return odoline::PortName(port_); }

    // Closes the line, as a pulled adapter does, and removes the link.
    void Close() noexcept;

private:
    std::filesystem::path link_;
    int port_;
    int master_ = -1;
    // Our own descriptor of the slave side: while it is open the master never reports a
    // hang-up between two clients, and the raw settings stay in place.
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace odoline::sim
