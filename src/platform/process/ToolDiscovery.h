#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace marovelle {

// Finding the external programs the user installs (ffmpeg, ffprobe, uv) and the
// search path every child process gets. Nothing is cached but the fixed folders:
// every call looks at the file system afresh. Safe from any thread.

// The usual Linux places for user- and distribution-installed programs, in order:
// /usr/local/bin, /usr/bin, /bin and ~/.local/bin. Computed once per process.
const QStringList& toolSearchFolders();

// A folder searched before all others, e.g. the application's own "bin" folder, or
// none when the provider is unset or answers an empty text. The provider is called
// from any thread on every lookup.
void setPreferredToolFolderProvider(std::function<QString()> provider);

// Absolute path of the first executable file called `name` in the preferred folder,
// the fixed folders, then the entries of PATH.
std::optional<QString> findExecutable(const QString& name);

// PATH for child processes: the fixed folders, then this process's PATH (or
// "/usr/bin:/bin:/usr/sbin:/sbin"), without empty entries or repeats.
QString childSearchPath();

// The first non-empty line a tool prints about its version ("-version" for ffmpeg and
// ffprobe, "--version" for others); none when it cannot start, fails or prints
// nothing readable. Waits for the tool: keep it off the main thread.
std::optional<QString> toolVersion(const QString& path);

// The required tools that are not found: "ffmpeg" or nothing.
QStringList missingTools();

// The command that installs the missing tools on Debian-based systems; names ffmpeg
// when nothing is missing.
QString brewInstallHint();

}  // namespace marovelle
