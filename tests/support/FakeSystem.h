// A temporary port folder with COM links to real pseudo-terminals, and a small sysfs tree that
// describes them the way the kernel describes USB serial adapters and mainboard ports.
#pragma once

#include "support/PtyPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

class FakeSystem {
public:
    FakeSystem()
    {
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(PortDir());
        for (const char* d : {"bus/usb", "bus/usb-serial", "bus/pnp", "bus/pci", "bus/serial-base",
                              "class/tty", "dev/char", "devices/pnp0"})
            fs::create_directories(Sys() / d);
        usbRoot_ = Sys() / "devices/pci0000:00/0000:00:14.0";
        fs::create_directories(usbRoot_ / "usb1");
        Link(usbRoot_ / "subsystem", Sys() / "bus/pci");
        Write(usbRoot_ / "usb1/idVendor", "1d6b");
        Write(usbRoot_ / "usb1/product", "xHCI Host Controller");
        Link(usbRoot_ / "usb1/subsystem", Sys() / "bus/usb");
    }
    ~FakeSystem()
    {
        for (int fd : masters_)
            ::close(fd);
    }

    fs::path PortDir() const { return root_ / "dev"; }
    fs::path Sys() const { return root_ / "sys"; }

    // A USB serial adapter as port COM<n>, with the given USB product and interface strings
    // (empty: the device has none). Returns the pseudo-terminal's slave path.
    std::string AddUsb(const std::string& comName, const std::string& product,
                       const std::string& interfaceName = "")
    {
        const std::string slave = NewPty();
        DescribeUsb(slave, product, interfaceName);
        Link(PortDir() / comName, slave);
        return slave;
    }

    // Describes an existing terminal (the counter simulator's) as a USB serial adapter.
    void DescribeUsb(const std::string& slave, const std::string& product,
                     const std::string& interfaceName = "")
    {
        const int k = next_++;
        const fs::path dev = usbRoot_ / "usb1" / ("1-" + std::to_string(k));
        const fs::path intf = dev / ("1-" + std::to_string(k) + ":1.0");
        const fs::path port = intf / ("ttyUSB" + std::to_string(k));
        fs::create_directories(port);
        Write(dev / "idVendor", "0403");
        if (!product.empty())
            Write(dev / "product", product);
        Link(dev / "subsystem", Sys() / "bus/usb");
        Write(intf / "bInterfaceNumber", "00");
        if (!interfaceName.empty())
            Write(intf / "interface", interfaceName);
        Link(intf / "subsystem", Sys() / "bus/usb");
        Link(port / "subsystem", Sys() / "bus/usb-serial");
        AddTty(port, "ttyUSB" + std::to_string(k), slave);
    }

    // A mainboard port (a pnp device behind the serial core), as ttyS ports look.
    std::string AddMainboardPort(const std::string& comName)
    {
        const std::string slave = NewPty();
        const int k = next_++;
        const fs::path pnp = Sys() / "devices/pnp0" / ("00:0" + std::to_string(k));
        const fs::path ctrl = pnp / ("00:0" + std::to_string(k) + ":0");
        const fs::path port = ctrl / ("00:0" + std::to_string(k) + ":0.0");
        fs::create_directories(port);
        Link(pnp / "subsystem", Sys() / "bus/pnp");
        Link(ctrl / "subsystem", Sys() / "bus/serial-base");
        Link(port / "subsystem", Sys() / "bus/serial-base");
        AddTty(port, "ttyS" + std::to_string(k), slave);
        Link(PortDir() / comName, slave);
        return slave;
    }

    // A pseudo-terminal that sysfs does not know (the counter simulator's kind).
    std::string AddBarePty(const std::string& comName)
    {
        const std::string slave = NewPty();
        Link(PortDir() / comName, slave);
        return slave;
    }

    void Link(const fs::path& at, const fs::path& target) { fs::create_symlink(target, at); }
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

private:
    std::string NewPty()
    {
        odoline::test::TRawPty pty = odoline::test::OpenRawPty();
        if (pty.master < 0)
            throw std::runtime_error("pty");
        masters_.push_back(pty.master);
        return pty.slave;
    }

    // The tty class device under a port device, indexed by the pty's device number.
    void AddTty(const fs::path& port, const std::string& name, const std::string& slave)
    {
        const fs::path tty = port / "tty" / name;
        fs::create_directories(tty);
        Link(tty / "subsystem", Sys() / "class/tty");
        Link(tty / "device", "../..");
        Link(Sys() / "class/tty" / name, tty);
        struct stat st {};
        ::stat(slave.c_str(), &st);
        Link(Sys() / "dev/char" /
                 (std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev))),
             tty);
    }

    odoline::test::TTempDir tmp_{"odoline-devs"};
    fs::path root_ = tmp_.Path();
    fs::path usbRoot_;
    std::vector<int> masters_;
    int next_ = 0;
};
