// POSIX backend of the file trust checks.
#include "FileTrust.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace odoline {

namespace {

// Wraps the path in typographic quote marks for the failure texts below.
std::string Quoted(const std::string& path) { return "„" + path + "“"; }

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    // Everything before the last slash, with two special cases: "a/b.txt" gives "a", "/x" gives
    // "/", and a name with no slash gives ".".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The owner of reference when its folder is shared by a group: then files of that owner are
// the group's and may be used too.
bool SharedOwner(const std::string& reference, uid_t& owner)
{
    struct stat folder {
    }, ref{};
    // A missing reference, or one whose folder cannot be read or is not a directory, gives no
    // shared owner.
    if (reference.empty() || ::stat(FolderOf(reference).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    // The folder must be group-writable but not world-writable. Mode 0775 passes; 0755 and 0777
    // fail.
    if ((folder.st_mode & S_IWGRP) == 0 || (folder.st_mode & S_IWOTH) != 0)
        return false;
    // lstat does not follow links, so only a regular file at reference itself lends its owner.
    if (::lstat(reference.c_str(), &ref) != 0 || !S_ISREG(ref.st_mode))
        return false;
    owner = ref.st_uid;
    return true;
}

}  // namespace

TResult CheckOwnFile(const std::string& path, const std::string& reference, bool folder)
{
    struct stat st {};
    // A path that does not exist is accepted, since there is nothing to distrust; any other lstat
    // error is returned as an OS error.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? TResult::Success() : TResult::FromOsError(errno);
    // Because lstat does not follow links, a link at path is seen here and refused.
    if (S_ISLNK(st.st_mode))
        return TResult::Failure(Quoted(path) + " ist ein Verweis auf eine andere Datei.");
    // The folder flag decides whether a directory or a regular file is required.
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return TResult::Failure(Quoted(path) +
                                (folder ? " ist kein Ordner." : " ist keine gewöhnliche Datei."));
    if ((st.st_mode & S_IWOTH) != 0)
        return TResult::Failure(Quoted(path) + " kann von allen Benutzern geändert werden.");
    uid_t shared = 0;
    // Ownership by the effective user passes at once. Otherwise shared is compared only after
    // SharedOwner has succeeded and set it.
    if (st.st_uid != ::geteuid() && !(SharedOwner(reference, shared) && st.st_uid == shared))
        return TResult::Failure(Quoted(path) + " gehört einem anderen Benutzer (Benutzernummer " +
                                std::to_string(st.st_uid) + ").");
    return TResult::Success();
}

TResult CreateEmptyFile(const std::string& path)
{
    int fd;
    do {
        // O_EXCL fails with EEXIST when the name is taken, and O_NOFOLLOW refuses a link. Mode
        // 0666 is still trimmed by the umask.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return TResult::FromOsError(errno);
    ::close(fd);
    return TResult::Success();
}

}  // namespace odoline
