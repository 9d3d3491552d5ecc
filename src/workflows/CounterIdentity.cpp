/*
 * Finds out which counter is on the IR232 line. IdentityText makes raw serial and wagon texts
 * comparable. CheckCounterIdentity compares them with an expected identity and stops at the first
 * mismatch or missing answer. ReadCounterIdentity takes both numbers of whichever counter answers,
 * and IdentityDescription formats an identity for messages.
 */
#include "CounterIdentity.h"

#include "text/DeviceText.h"

namespace odoline {

std::string IdentityText(std::string_view text)
{
    std::string clean = CleanDeviceText(text);
    // Trailing blanks are cut, so "LZ19  " becomes "LZ19". On an all-blank or empty text,
    // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text is erased.
    clean.erase(clean.find_last_not_of(' ') + 1);
    return clean;
}

TIdentityCheck CheckCounterIdentity(TLinkIR232& link, const TCounterIdentity& expected)
{
    TIdentityCheck check;
    std::string serial;
    if (!link.ReadSerialNumber(serial))
        return check;
    check.Seen.Serial = IdentityText(serial);
    if (check.Seen.Serial != expected.Serial) {
        check.Answer = TIdentityAnswer::Other;
        return check;
    }
    std::string wagon;
    if (!link.ReadField("Wagennummer", wagon))
        return check;
    check.Seen.Wagon = IdentityText(wagon);
    // With no wagon expected, any wagon number the counter gives counts as Same.
    check.Answer = !expected.Wagon || *expected.Wagon == *check.Seen.Wagon ? TIdentityAnswer::Same
                                                                           : TIdentityAnswer::Other;
    return check;
}

std::optional<TCounterIdentity> ReadCounterIdentity(TLinkIR232& link)
{
    std::string serial, wagon;
    if (!link.ReadSerialNumber(serial) || !link.ReadField("Wagennummer", wagon))
        return std::nullopt;
    return TCounterIdentity{IdentityText(serial), IdentityText(wagon)};
}

std::string IdentityDescription(const TCounterIdentity& identity)
{
    std::string text = "Seriennummer " + identity.Serial;
    if (identity.Wagon && !identity.Wagon->empty())
        text += ", Wagennummer " + *identity.Wagon;
    return text;
}

}  // namespace odoline
