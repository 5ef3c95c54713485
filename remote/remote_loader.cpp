/*
 * Finds the remote view's shared library beside the running program, whose path is read from the
 * /proc/self/exe link (the current directory when that link cannot be read). It opens the library
 * with dlopen and takes its table of calls only when the exported entry exists and reports the
 * same version. The outcome is kept in function statics, so the load is tried once and every later
 * call gets the same table or the same error.
 */
#include "remote/remote_module.h"

#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace halcyr::remote {

namespace {

constexpr const char* kModuleFile = "halcyr-remote-view.so";

}

const ModuleCalls* load_remote_module(std::string& error)
{
    static const ModuleCalls* s_calls = nullptr;
    static std::string s_error;
    // Set before the attempt, so a failed load is not tried again; later callers only get s_error
    // copied into `error`.
    static bool s_tried = false;
    if (!s_tried) {
        s_tried = true;
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        const std::filesystem::path file = (ec ? std::filesystem::path(".") : program.parent_path()) / kModuleFile;
        // Never closed: its code runs for the rest of the program.
        if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); !handle) {
            const char* why = ::dlerror();
            s_error = "cannot load " + file.string() + ": " + (why ? why : "unknown error");
        } else if (auto entry = reinterpret_cast<const ModuleCalls* (*)()>(::dlsym(handle, "halcyr_remote_module_calls")); !entry) {
            s_error = file.string() + " is not the remote view";
        } else if (const ModuleCalls* calls = entry(); !calls || calls->version != ModuleCalls::kVersion) {
            s_error = file.string() + " belongs to another version of the program";
        } else {
            s_calls = calls;
        }
    }
    if (!s_calls)
        error = s_error;
    return s_calls;
}

}
