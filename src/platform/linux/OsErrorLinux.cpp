// POSIX backend of the system error texts: errno values.
#include "Result.h"

#include <cerrno>
#include <cstring>

namespace odoline {

std::string SystemErrorText(int err)
{
    // strerror_r, not strerror: safe on any thread. The GNU variant may return a static
    // text instead of filling buf.
    char buf[256] = {};
    const char* text = strerror_r(err, buf, sizeof buf);
    return text ? std::string(text) : std::string(buf);
}

std::string OsErrorText(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return "Zugriff verweigert.";
    case ENOENT:
        return "Der Ordner wurde nicht gefunden.";
    case ENOTDIR:
        return "Ein Teil des Pfades ist kein Ordner.";
    case EISDIR:
        return "Unter diesem Namen steht ein Ordner.";
    case EROFS:
        return "Das Laufwerk ist schreibgeschützt.";
    case ENOSPC:
        return "Auf dem Laufwerk ist kein Platz mehr.";
    case ENAMETOOLONG:
        return "Der Dateiname ist zu lang.";
    case EIO:
        return "Ein-/Ausgabefehler.";
    default:
        break;
    }
    return "Systemfehler " + std::to_string(err) + ": " + SystemErrorText(err);
}

}  // namespace odoline
