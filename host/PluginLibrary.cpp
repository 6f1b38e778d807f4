/*
 * Opens a plugin with dlopen, finds its entry points and keeps it loaded for the life of the
 * object. A constructed PluginLibrary has a valid handle and plugMain pointer, so Call needs no
 * null test, while the log callback may be missing. FunctionName turns function codes into text
 * for the error messages built in Plugin.
 */
#include "PluginLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace host {

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
  // Passing an error code stops the file test from throwing its own exception type, so a missing
  // path and a folder both end in the message below.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    throw std::runtime_error("cannot load " + path + ": no such file");
  // A bare file name would make dlopen search the system's library folders.
  const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved symbols fail here, with a message, instead of during a later plugin
  // call. RTLD_LOCAL keeps the plugin's symbols from being used to resolve those of libraries
  // loaded afterwards.
  handle_ = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error("cannot load " + path + ": " + dlerror());
  // A missing symbol gives null for either lookup, but only a missing plugMain rejects the
  // library.
  main_ = reinterpret_cast<FF_Main_FuncPtr>(dlsym(handle_, "plugMain"));
  setLogCallback_ = reinterpret_cast<FF_SetLogCallback_FuncPtr>(dlsym(handle_, "SetLogCallback"));
  if (!main_) {
    // The destructor does not run when the constructor throws, so the handle is closed by hand.
    dlclose(handle_);
    throw std::runtime_error("not an FFGL plugin: " + path);
  }
}

// Code and data inside the library go away here, so the last plugin call must come earlier.
// Plugin's destructor sends FF_DEINITIALISE in its body, before this member is destroyed.
PluginLibrary::~PluginLibrary() { dlclose(handle_); }

void PluginLibrary::SetLogCallback(FFLogCallback log) const {
  if (setLogCallback_) setLogCallback_(log);
}

// Each string repeats its constant's spelling. A code added to the protocol needs a case here, or
// errors show only its number, as in "function 9999".
std::string FunctionName(uint32_t code) {
  switch (code) {
    case FF_GET_INFO: return "FF_GET_INFO";
    case FF_DEINITIALISE: return "FF_DEINITIALISE";
    case FF_GET_NUM_PARAMETERS: return "FF_GET_NUM_PARAMETERS";
    case FF_GET_PARAMETER_NAME: return "FF_GET_PARAMETER_NAME";
    case FF_GET_PARAMETER_DEFAULT: return "FF_GET_PARAMETER_DEFAULT";
    case FF_GET_PARAMETER_DISPLAY: return "FF_GET_PARAMETER_DISPLAY";
    case FF_SET_PARAMETER: return "FF_SET_PARAMETER";
    case FF_GET_PARAMETER: return "FF_GET_PARAMETER";
    case FF_GET_PLUGIN_CAPS: return "FF_GET_PLUGIN_CAPS";
    case FF_GET_EXTENDED_INFO: return "FF_GET_EXTENDED_INFO";
    case FF_GET_PARAMETER_TYPE: return "FF_GET_PARAMETER_TYPE";
    case FF_GET_INPUT_STATUS: return "FF_GET_INPUT_STATUS";
    case FF_PROCESS_OPENGL: return "FF_PROCESS_OPENGL";
    case FF_INSTANTIATE_GL: return "FF_INSTANTIATE_GL";
    case FF_DEINSTANTIATE_GL: return "FF_DEINSTANTIATE_GL";
    case FF_SET_TIME: return "FF_SET_TIME";
    case FF_CONNECT: return "FF_CONNECT";
    case FF_DISCONNECT: return "FF_DISCONNECT";
    case FF_RESIZE: return "FF_RESIZE";
    case FF_GET_NUM_PARAMETER_ELEMENTS: return "FF_GET_NUM_PARAMETER_ELEMENTS";
    case FF_GET_PARAMETER_USAGE: return "FF_GET_PARAMETER_USAGE";
    case FF_GET_PLUGIN_SHORT_NAME: return "FF_GET_PLUGIN_SHORT_NAME";
    case FF_INITIALISE_V2: return "FF_INITIALISE_V2";
    case FF_GET_PARAMETER_ELEMENT_NAME: return "FF_GET_PARAMETER_ELEMENT_NAME";
    case FF_GET_PARAMETER_ELEMENT_VALUE: return "FF_GET_PARAMETER_ELEMENT_VALUE";
    case FF_SET_PARAMETER_ELEMENT_VALUE: return "FF_SET_PARAMETER_ELEMENT_VALUE";
    case FF_SET_BEATINFO: return "FF_SET_BEATINFO";
    case FF_SET_HOSTINFO: return "FF_SET_HOSTINFO";
    case FF_SET_SAMPLERATE: return "FF_SET_SAMPLERATE";
    case FF_GET_RANGE: return "FF_GET_RANGE";
    case FF_GET_THUMBNAIL: return "FF_GET_THUMBNAIL";
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: return "FF_GET_NUM_FILE_PARAMETER_EXTENSIONS";
    case FF_GET_FILE_PARAMETER_EXTENSION: return "FF_GET_FILE_PARAMETER_EXTENSION";
    case FF_GET_PARAMETER_VISIBILITY: return "FF_GET_PARAMETER_VISIBILITY";
    case FF_GET_PARAMETER_EVENTS: return "FF_GET_PARAMETER_EVENTS";
    case FF_GET_NUM_ELEMENT_SEPARATORS: return "FF_GET_NUM_ELEMENT_SEPARATORS";
    case FF_GET_SEPARATOR_ELEMENT_INDEX: return "FF_GET_SEPARATOR_ELEMENT_INDEX";
    case FF_ENABLE_PLUGIN_CAP: return "FF_ENABLE_PLUGIN_CAP";
    case FF_GET_PARAM_GROUP: return "FF_GET_PARAM_GROUP";
    case FF_GET_PARAM_DISPLAY_NAME: return "FF_GET_PARAM_DISPLAY_NAME";
    default: return "function " + std::to_string(code);
  }
}

}  // namespace host
