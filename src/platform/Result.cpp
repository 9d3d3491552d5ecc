// The German texts of system error numbers, the same on every backend (errno values exist
// on both); SystemErrorText, the system's own text, comes from the backend.
#include "Result.h"

#include <cerrno>

namespace odoline {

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
