#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstdint>
#include <expected>
#include <vector>

#include "platform/files/FileError.h"
#include "platform/files/NativePath.h"

namespace marovelle {

// The file-system calls that Qt does not offer in the form we need: exact permissions,
// links kept as links, exclusive renames, and errors with the system's own number.
namespace FileSystem {

// Links resolved, no "." or ".." left; the path must exist.
std::expected<QByteArray, FileError> resolvedNativePath(const NativePath& path);
std::expected<QString, FileError> resolvedPath(const NativePath& path);

// One folder with `permissions` (before the umask); its parent must exist.
std::expected<void, FileError> createFolder(const NativePath& path, int permissions);
// The folder and its missing parents, each new one private to the user (0700); an
// existing folder is fine, anything else in the way fails with ENOTDIR.
std::expected<void, FileError> createPrivateFolder(const QString& path);
// A folder only this user can reach: created like above where missing, then the entry
// itself must be a folder (no link), owned by this user, with no rights for anyone else.
// Anything else fails with EACCES (ENOTDIR where it is no folder).
std::expected<void, FileError> ensureOwnPrivateFolder(const QString& path);
// The names in a folder as the file system spells them, without "." and "..", in the
// order the system lists them; at most `maxNames`, so a hostile folder costs no more.
std::expected<std::vector<QByteArray>, FileError> folderEntries(const NativePath& path,
                                                                size_t maxNames = SIZE_MAX);

std::expected<QByteArray, FileError> readLink(const NativePath& path);
std::expected<void, FileError> createLink(const QByteArray& target, const NativePath& path);
std::expected<void, FileError> setPermissions(const NativePath& path, int permissions);

// Replaces what `to` names.
std::expected<void, FileError> rename(const NativePath& from, const NativePath& to);
// Fails with EEXIST when `to` exists. Where the file system has no exclusive rename, the
// file is linked under the new name and the old name removed.
std::expected<void, FileError> renameWithoutReplacing(const NativePath& from, const NativePath& to);

// Writes Qt's buffer out and waits until the system has the data on disk.
bool flushToDisk(QFileDevice& file);

// The real user id of this process.
uint currentUserID();

}  // namespace FileSystem

}  // namespace marovelle
