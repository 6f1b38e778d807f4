// The FFGL 2 host-plugin protocol: function codes, records and numbers that a host
// and a plugin must agree on. Shared by the plugin and by our host; nothing else is.
#pragma once

#include <cstdint>

#ifdef _WIN32
// Both sides must use one calling convention at the plugin's entry point; on 32-bit Windows a
// mismatch corrupts the stack.
#define FF_CALL __stdcall
#else
#define FF_CALL
#endif

typedef unsigned int GLuint_ff;  // GLuint without pulling GL headers into the host

// Pointer-sized value that carries every argument and answer of plugMain.
union FFMixed {
  // Numbers travel here, floats as their raw bits: 0.5 is 0x3F000000. A pointer in a 64-bit build
  // is wider, so read the member that the code calls for.
  uint32_t UIntValue;
  void* PointerValue;
};

// Zero is success, false and unsupported alike, so an answer can be read only together with the
// code that asked.
constexpr uint32_t FF_SUCCESS = 0;
constexpr uint32_t FF_FAIL = 0xFFFFFFFFu;
constexpr uint32_t FF_TRUE = 1;
constexpr uint32_t FF_FALSE = 0;
constexpr uint32_t FF_SUPPORTED = 1;
constexpr uint32_t FF_UNSUPPORTED = 0;

// Host and plugin are built separately with these values, so renumbering one breaks existing
// binaries.
constexpr uint32_t FF_GET_INFO = 0;
constexpr uint32_t FF_DEINITIALISE = 2;
constexpr uint32_t FF_GET_NUM_PARAMETERS = 4;
constexpr uint32_t FF_GET_PARAMETER_NAME = 5;
constexpr uint32_t FF_GET_PARAMETER_DEFAULT = 6;
constexpr uint32_t FF_GET_PARAMETER_DISPLAY = 7;
constexpr uint32_t FF_SET_PARAMETER = 8;
constexpr uint32_t FF_GET_PARAMETER = 9;
constexpr uint32_t FF_GET_PLUGIN_CAPS = 10;
constexpr uint32_t FF_GET_EXTENDED_INFO = 13;
constexpr uint32_t FF_GET_PARAMETER_TYPE = 15;
constexpr uint32_t FF_GET_INPUT_STATUS = 16;
constexpr uint32_t FF_PROCESS_OPENGL = 17;
constexpr uint32_t FF_INSTANTIATE_GL = 18;
constexpr uint32_t FF_DEINSTANTIATE_GL = 19;
constexpr uint32_t FF_SET_TIME = 20;
constexpr uint32_t FF_CONNECT = 21;
constexpr uint32_t FF_DISCONNECT = 22;
constexpr uint32_t FF_RESIZE = 23;
constexpr uint32_t FF_GET_NUM_PARAMETER_ELEMENTS = 31;
constexpr uint32_t FF_GET_PARAMETER_USAGE = 32;
constexpr uint32_t FF_GET_PLUGIN_SHORT_NAME = 33;
constexpr uint32_t FF_INITIALISE_V2 = 34;
constexpr uint32_t FF_GET_PARAMETER_ELEMENT_NAME = 35;
constexpr uint32_t FF_GET_PARAMETER_ELEMENT_VALUE = 36;
constexpr uint32_t FF_SET_PARAMETER_ELEMENT_VALUE = 37;
constexpr uint32_t FF_SET_BEATINFO = 38;
constexpr uint32_t FF_SET_HOSTINFO = 39;
constexpr uint32_t FF_SET_SAMPLERATE = 40;
constexpr uint32_t FF_GET_RANGE = 41;
constexpr uint32_t FF_GET_THUMBNAIL = 42;
constexpr uint32_t FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43;
constexpr uint32_t FF_GET_FILE_PARAMETER_EXTENSION = 44;
constexpr uint32_t FF_GET_PARAMETER_VISIBILITY = 45;
constexpr uint32_t FF_GET_PARAMETER_EVENTS = 46;
constexpr uint32_t FF_GET_NUM_ELEMENT_SEPARATORS = 47;
constexpr uint32_t FF_GET_SEPARATOR_ELEMENT_INDEX = 48;
constexpr uint32_t FF_ENABLE_PLUGIN_CAP = 49;
constexpr uint32_t FF_GET_PARAM_GROUP = 50;
constexpr uint32_t FF_GET_PARAM_DISPLAY_NAME = 51;

constexpr uint32_t FF_TYPE_BOOLEAN = 0;
constexpr uint32_t FF_TYPE_EVENT = 1;
constexpr uint32_t FF_TYPE_RED = 2;
constexpr uint32_t FF_TYPE_GREEN = 3;
constexpr uint32_t FF_TYPE_BLUE = 4;
constexpr uint32_t FF_TYPE_XPOS = 5;
constexpr uint32_t FF_TYPE_YPOS = 6;
constexpr uint32_t FF_TYPE_STANDARD = 10;
constexpr uint32_t FF_TYPE_OPTION = 11;
constexpr uint32_t FF_TYPE_BUFFER = 12;
constexpr uint32_t FF_TYPE_INTEGER = 13;
constexpr uint32_t FF_TYPE_FILE = 14;
constexpr uint32_t FF_TYPE_TEXT = 100;
constexpr uint32_t FF_TYPE_HUE = 200;
constexpr uint32_t FF_TYPE_SATURATION = 201;
constexpr uint32_t FF_TYPE_BRIGHTNESS = 202;
constexpr uint32_t FF_TYPE_ALPHA = 203;

constexpr uint32_t FF_CAP_SET_TIME = 5;
// The answers to this capability and the next are input counts, not FF_SUPPORTED.
constexpr uint32_t FF_CAP_MINIMUM_INPUT_FRAMES = 10;
constexpr uint32_t FF_CAP_MAXIMUM_INPUT_FRAMES = 11;
constexpr uint32_t FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16;

constexpr uint32_t FF_EFFECT = 0;
constexpr uint32_t FF_SOURCE = 1;
constexpr uint32_t FF_MIXER = 2;

constexpr uint32_t FF_INPUT_NOT_IN_USE = 0;
constexpr uint32_t FF_INPUT_IN_USE = 1;

// The order and size of the fields are the binary layout the host reads, so no member can be added
// or moved on one side alone.
struct PluginInfoStruct {
  uint32_t APIMajorVersion;
  uint32_t APIMinorVersion;
  char PluginUniqueID[4];  // not terminated
  char PluginName[16];     // not necessarily terminated
  uint32_t PluginType;
};

// The two texts stay owned by the plugin library, so a host has to copy them before unloading it.
struct PluginExtendedInfoStruct {
  uint32_t PluginMajorVersion;
  uint32_t PluginMinorVersion;
  const char* Description;
  const char* About;
  uint32_t FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct SetParameterStruct {
  uint32_t ParameterNumber;
  FFMixed NewParameterValue;
};

struct FFGLViewportStruct {
  GLuint_ff x, y, width, height;
};

// The picture can be smaller than its texture: 1920 visible in 2048 allocated makes the largest
// horizontal coordinate 0.9375, not 1.
struct FFGLTextureStruct {
  uint32_t Width, Height;                  // visible picture
  uint32_t HardwareWidth, HardwareHeight;  // allocated texture
  GLuint_ff Handle;
};

// inputTextures points to an array of numInputTextures pointers. An effect that draws into
// framebuffers of its own has to bind HostFBO again for its final picture.
struct ProcessOpenGLStruct {
  uint32_t numInputTextures;
  FFGLTextureStruct** inputTextures;
  GLuint_ff HostFBO;
};

// Both numbers count from 0, so an element number equal to the label count is already out of
// range.
struct GetParameterElementNameStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
};
using GetParameterElementValueStruct = GetParameterElementNameStruct;

struct SetParameterElementValueStruct {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
  FFMixed NewParameterValue;
};

// Passed on to the shaders as bpm and phase; until the first one arrives an instance uses 120 and
// 0.
struct SetBeatinfoStruct {
  float bpm;
  float barPhase;
};

// Either pointer may be null, which is stored as empty text.
struct SetHostinfoStruct {
  const char* name;
  const char* version;
};

struct RangeStruct {
  float min;
  float max;
};

// The host fills parameterNumber and the plugin writes range; a failed request leaves range as it
// was.
struct GetRangeStruct {
  uint32_t parameterNumber;
  RangeStruct range;
};

struct GetThumbnailStruct {
  uint32_t width;
  uint32_t height;
  void* rgbaPixelBuffer;
};

struct FileExtensionStruct {
  uint32_t ParameterNumber;
  uint32_t ExtensionNumber;
};

// The plugin has no parameter events to report; it only ever writes the count.
struct GetParamEventsStruct {
  uint32_t numEvents;
  void* events;
};

struct GetSeparatorElementIndexStruct {
  uint32_t ParameterNumber;
  uint32_t SeparatorIndex;
};

// address is the host's buffer and maxToWrite its limit in characters. The text arrives without a
// terminator and its length is not answered, so clearing the buffer first lets the host find the
// end.
struct GetParamGroupStruct {
  uint32_t parameterNumber;
  char* address;
  uint32_t maxToWrite;
};
using GetParamDisplayNameStruct = GetParamGroupStruct;

// The code decides which member of input is read and whether instance matters.
typedef FFMixed(FF_CALL* FF_Main_FuncPtr)(uint32_t code, FFMixed input, void* instance);
typedef void (*FFLogCallback)(const char* line);
typedef void(FF_CALL* FF_SetLogCallback_FuncPtr)(FFLogCallback log);
