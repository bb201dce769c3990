#include "platform/db/FbClient.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

// The embedded engine looks for an ICU library before its first attachment by trying
// every version it knows, from 4.0 up, under several file names each: some 470 failed
// library loads, each searching the library folders, which cost most of the start's
// CPU. Its configuration has no say in that search. The program already holds the
// system's ICU (the GUI library uses it), so the engine's probes for any other version
// are answered "not found" at once, and the one it settles on is the one in memory.

namespace {

using DlOpen = void* (*)(const char*, int);

DlOpen realDlopen() {
    static const DlOpen f = reinterpret_cast<DlOpen>(dlsym(RTLD_NEXT, "dlopen"));
    return f;
}

constexpr const char* kIcuPrefixes[] = {"libicuuc.so.", "libicui18n.so."};

// The version suffix of the ICU common library loaded in the process ("72"), or empty.
std::string loadedIcuVersion() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            const char* name = info->dlpi_name;
            if (!name) return 0;
            const char* slash = std::strrchr(name, '/');
            const char* base = slash ? slash + 1 : name;
            const size_t n = std::strlen(kIcuPrefixes[0]);
            if (std::strncmp(base, kIcuPrefixes[0], n) != 0) return 0;
            *static_cast<std::string*>(data) = base + n;
            return 1;
        },
        &found);
    return found;
}

// A bare ICU file name of a version other than the loaded one. Without an ICU in
// memory nothing is answered here and the engine searches as it always did.
bool isOtherIcuVersion(const char* file) {
    if (!file || std::strchr(file, '/')) return false;
    for (const char* prefix : kIcuPrefixes) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(file, prefix, n) != 0) continue;
        static const std::string loaded = loadedIcuVersion();
        return !loaded.empty() && loaded != file + n;
    }
    return false;
}

} // namespace

extern "C" void* dlopen(const char* file, int mode) {
    if (isOtherIcuVersion(file)) {
        // A path that does not exist: one look-up, and the usual text for dlerror().
        const std::string missing = std::string("/") + file;
        return realDlopen()(missing.c_str(), mode);
    }
    return realDlopen()(file, mode);
}

namespace kv::db::fb {

QString icuInMemory() {
    return QString::fromStdString(loadedIcuVersion());
}

} // namespace kv::db::fb
