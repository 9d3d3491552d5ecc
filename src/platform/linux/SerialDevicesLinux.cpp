// Linux device list: COM entries of the port folder, described from sysfs.
#include "SerialDevices.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace odoline {

namespace fs = std::filesystem;

namespace {

// Unix98 pseudo-terminal slaves (/dev/pts/N) have these majors and no sysfs entry.
bool IsPtySlave(dev_t dev) { return major(dev) >= 136 && major(dev) <= 143; }

// One sysfs attribute, without its line end; empty when missing.
std::string ReadAttr(const fs::path& file)
{
    // Opened in binary mode; a missing or unreadable attribute gives an empty string.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return {};
    char buf[4096];
    // A single fread reads at most 4096 bytes, so a longer attribute is cut there.
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    std::string s(buf, n);
    // Strips every trailing CR and LF, so "abc\r\n" becomes "abc".
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::optional<fs::path> Resolve(const fs::path& p)
{
    std::error_code ec;
    // canonical follows every link. With the error_code overload, a broken or missing link gives
    // nullopt instead of throwing.
    fs::path r = fs::canonical(p, ec);
    if (ec)
        return std::nullopt;
    return r;
}

std::string SubsystemOf(const fs::path& dir)
{
    const auto r = Resolve(dir / "subsystem");
    // The last component of the subsystem link's target: a link to ".../class/tty" gives "tty". No
    // link gives an empty string.
    return r ? r->filename().string() : std::string();
}

std::string Upper(std::string s)
{
    // ASCII-only upper-casing, independent of the locale: "pci" becomes "PCI".
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool IsBelow(const fs::path& p, const fs::path& root)
{
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *q != *r)
            return false;
    // True only when p lies strictly below root. With root /sys, /sys/devices is below, while /sys
    // itself and /other are not.
    return q != p.end();
}

struct TDescription {
    std::string FriendlyName;
    std::string Enumerator;
};

// Describes the tty behind a device node, or nothing when it is not a serial port.
std::optional<TDescription> DescribeTty(const fs::path& sys, const fs::path& node, dev_t dev)
{
    // The "major:minor" key that dev/char is indexed by, e.g. "4:64".
    const std::string number = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    auto ttyDir = Resolve(sys / "dev" / "char" / number);
    if (!ttyDir) {
        // Without the dev/char index, the node's own name is the tty's name.
        if (const auto target = Resolve(node))
            ttyDir = Resolve(sys / "class" / "tty" / target->filename());
    }
    if (!ttyDir)
        return IsPtySlave(dev) ? std::optional<TDescription>(TDescription{"", "PTY"}) : std::nullopt;
    if (SubsystemOf(*ttyDir) != "tty")
        return std::nullopt;
    const auto device = Resolve(*ttyDir / "device");
    if (!device)
        return std::nullopt;  // a tty without hardware: console, virtual terminal

    // Resolved so that IsBelow compares it against the canonical device path; if it cannot be
    // resolved, sys is used as given.
    const auto root = Resolve(sys).value_or(sys);
    std::string product, interfaceName, other;
    bool usb = false;
    int depth = 0;
    // Climbs from the hardware device toward the sysfs root, at most 12 levels.
    for (fs::path p = *device; IsBelow(p, root) && depth < 12; p = p.parent_path(), ++depth) {
        const std::string sub = SubsystemOf(p);
        if (sub == "usb") {
            usb = true;
            if (fs::exists(p / "idVendor")) {  // the USB device itself: stop below the hubs
                product = ReadAttr(p / "product");
                break;
            }
            // Only the interface name nearest the tty is kept.
            if (interfaceName.empty())
                interfaceName = ReadAttr(p / "interface");
        } else if (other.empty() && !sub.empty() && sub != "serial-base" && sub != "usb-serial") {
            other = sub;
        }
    }
    TDescription d;
    // The USB product name is preferred over the interface name; both may be empty.
    d.FriendlyName = !product.empty() ? product : interfaceName;
    // USB anywhere on the path wins. Next, "pnp" or "acpi" give "ACPI", no subsystem gives "ROOT",
    // and any other is upper-cased.
    if (usb)
        d.Enumerator = "USB";
    else if (other == "pnp" || other == "acpi")
        d.Enumerator = "ACPI";
    else
        d.Enumerator = other.empty() ? "ROOT" : Upper(other);
    return d;
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& portDir, const std::string& sysfsRoot)
{
    std::vector<std::string> list;
    std::error_code ec;
    fs::directory_iterator it(portDir, ec);
    // A port folder that cannot be opened gives an empty list.
    if (ec)
        return list;
    const fs::path sys(sysfsRoot);
    // increment(ec) reports errors instead of throwing; any error ends the scan with what was
    // collected.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        // rfind with position 0 is a prefix test, so only names starting with "COM" are
        // considered.
        if (name.rfind("COM", 0) != 0)
            continue;
        struct stat st {};
        // stat follows links, so a COM link to a character device counts.
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        const auto d = DescribeTty(sys, it->path(), st.st_rdev);
        if (d)
            list.push_back(name + " " + d->FriendlyName + " " + d->Enumerator);
    }
    SortSerialDeviceList(list);
    return list;
}

std::string DeviceGroupName(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    long size = sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf may report no limit; then 16384 bytes are used.
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    group g{};
    group* found = nullptr;
    // On ERANGE the buffer doubles, up to 1 MiB.
    while (getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    // An unknown group or a failed lookup gives an empty string.
    return found && found->gr_name ? std::string(found->gr_name) : std::string();
}

}  // namespace odoline
