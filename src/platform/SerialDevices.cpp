/*
 * Orders serial device entries case-insensitively by folding ASCII capitals to lower case before a
 * byte-wise comparison.
 */
#include "SerialDevices.h"

#include <algorithm>

namespace odoline {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void SortSerialDeviceList(std::vector<std::string>& list)
{
    // Entries equal but for case, such as "COM1" and "com1", keep their given order.
    std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
        });
    });
}

}  // namespace odoline
