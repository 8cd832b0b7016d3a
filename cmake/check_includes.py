#!/usr/bin/env python3
"""Checks the includes of one module against the module graph that CMake wrote.

A file may include its own module's headers and those of the modules it depends on,
directly or through them. System headers of POSIX, and those of the libraries the
platform layer stands in front of, are for modules marked as making system calls
(src/platform) only. Every refusal names the file, the line, the include
and the reason; the exit status is 1 when there is one.

Graph file, one entry per line (written by marovelle_write_module_graph):
    source <folder of the sources>
    module <name> <folder> [<folder> ...]     folders relative to the source folder
    deps <name> <name> ...                    targets it links, modules or not
    systemcalls <name>

Allow-list: "<file relative to the source folder> <include as written>" per line,
"#" starts a comment.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc')

# The headers of POSIX and of the Linux system interface beside the C and C++ libraries.
POSIX_HEADERS = {
    'aio.h', 'arpa/inet.h', 'cpio.h', 'dirent.h', 'dlfcn.h', 'fcntl.h', 'fmtmsg.h', 'fnmatch.h',
    'ftw.h', 'glob.h', 'grp.h', 'iconv.h', 'langinfo.h', 'libgen.h', 'monetary.h', 'mqueue.h',
    'ndbm.h', 'netdb.h', 'nl_types.h', 'poll.h', 'pthread.h', 'pwd.h', 'regex.h', 'sched.h',
    'search.h', 'semaphore.h', 'signal.h', 'spawn.h', 'strings.h', 'syslog.h', 'tar.h',
    'termios.h', 'ulimit.h', 'unistd.h', 'utime.h', 'utmpx.h', 'wordexp.h', 'pty.h', 'mntent.h',
    'ifaddrs.h', 'execinfo.h', 'link.h', 'shadow.h', 'paths.h', 'err.h', 'error.h',
}
POSIX_FOLDERS = ('sys/', 'arpa/', 'net/', 'netinet/', 'linux/', 'asm/', 'bits/')

# The libraries that src/platform stands in front of (Qt aside).
PLATFORM_LIBRARY_HEADERS = {'portaudio.h', 'fftw3.h', 'RtMidi.h', 'rtmidi/RtMidi.h'}
PLATFORM_LIBRARY_FOLDERS = ('openssl/', 'libavformat/', 'libavcodec/', 'libavutil/', 'libswresample/',
                            'jack/', 'alsa/', 'avahi-client/', 'avahi-common/', 'qt6keychain/')


def is_posix(header):
    return header in POSIX_HEADERS or header.startswith(POSIX_FOLDERS)


def is_platform_library(header):
    return header in PLATFORM_LIBRARY_HEADERS or header.startswith(PLATFORM_LIBRARY_FOLDERS)


class Graph:
    def __init__(self, path):
        self.source = None
        self.folders = {}   # module -> folders
        self.deps = {}      # target -> targets
        self.system_calls = set()
        with open(path, encoding='utf-8') as f:
            for line in f:
                parts = line.split()
                if not parts:
                    continue
                kind, rest = parts[0], parts[1:]
                if kind == 'source':
                    self.source = ' '.join(rest)
                elif kind == 'module':
                    self.folders[rest[0]] = [p.strip('/') for p in rest[1:]]
                elif kind == 'deps':
                    self.deps.setdefault(rest[0], []).extend(rest[1:])
                elif kind == 'systemcalls':
                    self.system_calls.update(rest)
        if self.source is None:
            raise SystemExit(f'{path}: no "source" line')

    def reachable(self, module):
        """The module and every module it depends on, directly or through others."""
        seen, stack = set(), [module]
        while stack:
            target = stack.pop()
            if target in seen:
                continue
            seen.add(target)
            stack.extend(self.deps.get(target, []))
        return {m for m in seen if m in self.folders}

    def owner(self, relative):
        """The module whose folder holds a file (the deepest folder wins), or None."""
        best, best_length = None, -1
        for module, folders in self.folders.items():
            for folder in folders:
                if (relative == folder or relative.startswith(folder + '/')) and len(folder) > best_length:
                    best, best_length = module, len(folder)
        return best


def read_allow_list(path):
    entries = set()
    if not path:
        return entries
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                file, include = line.split(None, 1)
                entries.add((file, include.strip()))
    return entries


def module_files(graph, module):
    """The module's files; a folder inside it that is a module of its own is left out."""
    for folder in graph.folders[module]:
        for root, _, names in os.walk(os.path.join(graph.source, folder)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    relative = os.path.relpath(os.path.join(root, name), graph.source).replace(os.sep, '/')
                    if graph.owner(relative) == module:
                        yield relative


def resolve(graph, relative_file, bracket, name):
    """The include's file relative to the source folder when it is one of ours."""
    candidates = []
    if bracket == '"':
        candidates.append(os.path.join(os.path.dirname(relative_file), name))
    candidates.append(name)
    for candidate in candidates:
        normal = os.path.normpath(candidate).replace(os.sep, '/')
        if not normal.startswith('../') and os.path.isfile(os.path.join(graph.source, normal)):
            return normal
    return None


def check(graph, module, allowed_entries):
    """The refusals for one module's files, and the allow-list entries it did not need."""
    refusals, used = [], set()
    allowed = graph.reachable(module)
    declared = [t for t in graph.deps.get(module, []) if t in graph.folders or t in graph.deps]
    may_call_system = module in graph.system_calls
    for relative in module_files(graph, module):
        with open(os.path.join(graph.source, relative), encoding='utf-8', errors='replace') as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            written = f'<{name}>' if bracket == '<' else f'"{name}"'
            reason = None
            target = resolve(graph, relative, bracket, name)
            if target is not None:
                owner = graph.owner(target)
                if owner is None:
                    reason = 'reaches a file that belongs to no module'
                elif owner not in allowed:
                    reason = (f'reaches {owner}, which {module} does not depend on '
                              f'(its DEPS: {", ".join(declared) or "none"})')
            elif bracket == '<' and is_posix(name) and not may_call_system:
                reason = 'is a POSIX system header; system calls belong in src/platform'
            elif bracket == '<' and is_platform_library(name) and not may_call_system:
                reason = 'is a header of a platform library; only src/platform uses it'
            if reason is None:
                continue
            if (relative, written) in allowed_entries:
                used.add((relative, written))
                continue
            refusals.append(f'{os.path.join(graph.source, relative)}:{number}: #include {written} {reason}')
    own = {e for e in allowed_entries if graph.owner(e[0]) == module}
    return refusals, sorted(own - used)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--graph', required=True)
    parser.add_argument('--module', required=True)
    parser.add_argument('--allow')
    parser.add_argument('--stamp')
    args = parser.parse_args()

    graph = Graph(args.graph)
    if args.module not in graph.folders:
        sys.exit(f'{args.graph}: no module {args.module}')
    refusals, unneeded = check(graph, args.module, read_allow_list(args.allow))
    for file, include in unneeded:
        print(f'note: allow-list entry {file} {include} is no longer needed')
    if refusals:
        print('\n'.join(refusals), file=sys.stderr)
        print(f'{args.module}: {len(refusals)} include(s) against the module order '
              f'(DEPS in src/CMakeLists.txt)', file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, 'w', encoding='utf-8'):
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
