/*
 * Turns the numbered calls of a host into work on plugin objects. Dispatch first tries the codes
 * that need no instance; parameter descriptions among them come from a shared prototype, created
 * on first use and dropped with the last initialisation. Any other code must name an instance that
 * Instantiate registered, and is carried out on that object. An instance joins the set after its
 * GL setup succeeds and leaves it at FF_DEINSTANTIATE_GL, which also deletes it. The shared state
 * is used without locking, which relies on calls not overlapping.
 */
#include "PluginManager.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "Platform.h"
#include "PluginInfo.h"

namespace {

FFMixed Result(uint32_t value) {
  FFMixed mixed{};
  mixed.UIntValue = value;
  return mixed;
}

FFMixed Pointer(const void* pointer) {
  FFMixed mixed{};
  mixed.PointerValue = const_cast<void*>(pointer);
  return mixed;
}

FFMixed FloatBits(float value) {
  uint32_t bits;
  // Copies the bits instead of converting the number: 1.0 becomes 0x3F800000, not 1.
  std::memcpy(&bits, &value, sizeof bits);
  return Result(bits);
}

float FloatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Process-wide plugin state: the prototype that answers parameter queries, how many
// initialisations are outstanding, and the instances handed to the host, so that a stale
// or foreign instance value is refused.
struct ManagerState {
  std::unique_ptr<CFFGLPlugin> prototype;
  int initialisations = 0;
  // Holds addresses without owning them; the host keeps each object until FF_DEINSTANTIATE_GL.
  std::unordered_set<CFFGLPlugin*> instances;
};

ManagerState& State() {
  // Built on first use, so it does not depend on the order in which static objects start up.
  static ManagerState state;
  return state;
}

std::unique_ptr<CFFGLPlugin> CreateInstance() {
  const CFFGLPluginInfo* info = CurrentPluginInfo();
  CFFGLPlugin* instance = nullptr;
  if (!info || info->GetFactory()(&instance) != FF_SUCCESS) {
    // A factory may store an object and still fail; the delete covers that case and does nothing
    // for null.
    delete instance;
    return nullptr;
  }
  return std::unique_ptr<CFFGLPlugin>(instance);
}

CFFGLPlugin* Prototype() {
  ManagerState& state = State();
  // A failed creation leaves this empty, so the next query tries again. After the last
  // deinitialisation a query builds a new prototype, which is not counted.
  if (!state.prototype) state.prototype = CreateInstance();
  return state.prototype.get();
}

CFFGLPlugin* LiveInstance(void* instance) {
  auto* plugin = static_cast<CFFGLPlugin*>(instance);
  // The address is looked up but not dereferenced, so the value of a deleted instance can be
  // tested. Instantiate hands out the same CFFGLPlugin pointer type, which keeps the cast from
  // void exact.
  return State().instances.count(plugin) ? plugin : nullptr;
}

ffglqs::Param* PrototypeParam(uint32_t index) {
  CFFGLPlugin* prototype = Prototype();
  return prototype ? prototype->GetParam(index) : nullptr;
}

ffglqs::ParamOption* PrototypeOption(uint32_t index) {
  return dynamic_cast<ffglqs::ParamOption*>(PrototypeParam(index));
}

// Copies at most maxToWrite characters, without a terminator, as the protocol asks.
FFMixed CopyText(const GetParamGroupStruct* request, const std::string& text) {
  if (!request || !request->address) return Result(FF_FAIL);
  // Ten characters with maxToWrite 4 write the first four and still answer success.
  const size_t count = std::min<size_t>(text.size(), request->maxToWrite);
  std::memcpy(request->address, text.data(), count);
  return Result(FF_SUCCESS);
}

FFMixed GetCapability(uint32_t capability) {
  CFFGLPlugin* prototype = Prototype();
  if (!prototype) return Result(FF_FAIL);
  switch (capability) {
    case FF_CAP_SET_TIME: return Result(FF_SUPPORTED);
    case FF_CAP_MINIMUM_INPUT_FRAMES: return Result(prototype->GetMinInputs());
    case FF_CAP_MAXIMUM_INPUT_FRAMES: return Result(prototype->GetMaxInputs());
    case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION:
      return Result(prototype->SupportsTopLeftTextureOrientation() ? FF_SUPPORTED
                                                                   : FF_UNSUPPORTED);
    default: return Result(FF_UNSUPPORTED);
  }
}

FFMixed Instantiate(const FFGLViewportStruct* viewport) {
  if (!CurrentPluginInfo() || !viewport) return Result(FF_FAIL);
  std::unique_ptr<CFFGLPlugin> instance = CreateInstance();
  if (!instance) return Result(FF_FAIL);
  // Runs before InitGL so that the defaults have gone through SetValue before anything draws with
  // them.
  instance->ResetParams();
  // InitGL makes GL calls, so the entry points have to be loaded first. On failure here the
  // unique_ptr destroys the object and no GL cleanup is due.
  if (!platform::LoadGLEntryPoints()) return Result(FF_FAIL);
  if (instance->InitGL(*viewport) != FF_SUCCESS) {
    // Destroying the object would not delete its GL objects, so the release is explicit.
    // Effect::InitGL has already torn down on failure, which is why DeInitGL must bear repeating.
    instance->DeInitGL();
    return Result(FF_FAIL);
  }
  // The host holds the object from here until FF_DEINSTANTIATE_GL. Registering it last keeps an
  // instance whose setup failed from ever being addressed.
  CFFGLPlugin* plugin = instance.release();
  State().instances.insert(plugin);
  return Pointer(plugin);
}

// Codes that need no instance.
bool AnswerGlobal(uint32_t code, FFMixed input, FFMixed& answer) {
  ManagerState& state = State();
  // Meaningful for codes that pass a number; for those that pass a struct it is just part of the
  // pointer's bits.
  const uint32_t index = input.UIntValue;
  switch (code) {
    case FF_GET_INFO: {
      const CFFGLPluginInfo* info = CurrentPluginInfo();
      answer = info ? Pointer(info->GetPluginInfo()) : Result(FF_FAIL);
      return true;
    }
    case FF_GET_EXTENDED_INFO: {
      const CFFGLPluginInfo* info = CurrentPluginInfo();
      answer = info ? Pointer(info->GetPluginExtendedInfo()) : Result(FF_FAIL);
      return true;
    }
    case FF_INITIALISE_V2:
      // Every load of the library in a process shares this module, so a host that uses
      // the plugin in several places initialises it several times: each is counted, and
      // all share one prototype (made here, or earlier by a parameter query).
      answer = Result(Prototype() ? FF_SUCCESS : FF_FAIL);
      if (answer.UIntValue == FF_SUCCESS) ++state.initialisations;
      return true;
    case FF_DEINITIALISE:
      // Takes one initialisation back; the last deletes the prototype. Live instances do
      // not use the prototype and stay usable.
      if (state.initialisations == 0) {
        // An unmatched call is refused and leaves alone a prototype that a parameter query made.
        answer = Result(FF_FAIL);
      } else {
        // After two initialisations the first call leaves 1 and the second 0, which frees the
        // prototype.
        if (--state.initialisations == 0) state.prototype.reset();
        answer = Result(FF_SUCCESS);
      }
      return true;
    case FF_GET_NUM_PARAMETERS: {
      CFFGLPlugin* prototype = Prototype();
      answer = Result(prototype ? prototype->GetNumParams() : 0);
      return true;
    }
    case FF_GET_PARAMETER_NAME: {
      ffglqs::Param* param = PrototypeParam(index);
      // The pointer leads into the prototype, so the name is valid until the last
      // deinitialisation.
      answer = Pointer(param ? param->GetName().c_str() : nullptr);
      return true;
    }
    case FF_GET_PARAMETER_DEFAULT: {
      ffglqs::Param* param = PrototypeParam(index);
      // FF_FAIL read as a float is not a number, so it cannot be mistaken for an ordinary default.
      answer = param ? FloatBits(param->GetDefault()) : Result(FF_FAIL);
      return true;
    }
    case FF_GET_PARAMETER_TYPE: {
      ffglqs::Param* param = PrototypeParam(index);
      answer = Result(param ? param->GetType() : FF_FAIL);
      return true;
    }
    case FF_GET_PLUGIN_CAPS:
      answer = GetCapability(index);
      return true;
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
      ffglqs::ParamOption* option = PrototypeOption(index);
      answer = Result(option ? uint32_t(option->GetLabels().size()) : 0);
      return true;
    }
    case FF_GET_PARAMETER_USAGE:
      answer = Result(PrototypeParam(index) ? 0 : FF_FAIL);
      return true;
    case FF_GET_PLUGIN_SHORT_NAME:
      answer = Pointer(nullptr);
      return true;
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      // Both codes share one request layout. Element 2 has the value 2.0; past the last label the
      // name is null and the value FF_FAIL.
      auto* request = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
      ffglqs::ParamOption* option = request ? PrototypeOption(request->ParameterNumber) : nullptr;
      const bool found = option && request->ElementNumber < option->GetLabels().size();
      if (code == FF_GET_PARAMETER_ELEMENT_NAME)
        answer = Pointer(found ? option->GetLabels()[request->ElementNumber].c_str() : nullptr);
      else
        answer = found ? FloatBits(float(request->ElementNumber)) : Result(FF_FAIL);
      return true;
    }
    case FF_GET_RANGE: {
      auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
      ffglqs::Param* param = request ? PrototypeParam(request->parameterNumber) : nullptr;
      if (!param) {
        answer = Result(FF_FAIL);
      } else if (auto* range = dynamic_cast<ffglqs::ParamRange*>(param)) {
        request->range = {range->GetRange().min, range->GetRange().max};
        answer = Result(FF_SUCCESS);
      } else if (auto* option = dynamic_cast<ffglqs::ParamOption*>(param)) {
        // Both ends are included: four labels give 0 to 3.
        request->range = {0.f, float(option->GetLabels().size() - 1)};
        answer = Result(FF_SUCCESS);
      } else {
        request->range = {0.f, 1.f};
        answer = Result(FF_SUCCESS);
      }
      return true;
    }
    case FF_GET_THUMBNAIL:
      answer = Result(FF_FAIL);
      return true;
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
      answer = Result(0);
      return true;
    case FF_GET_FILE_PARAMETER_EXTENSION:
      answer = Pointer(nullptr);
      return true;
    case FF_GET_PARAMETER_VISIBILITY:
      answer = Result(PrototypeParam(index) ? FF_TRUE : FF_FAIL);
      return true;
    case FF_GET_NUM_ELEMENT_SEPARATORS:
      answer = Result(0);
      return true;
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
      answer = Result(FF_FAIL);
      return true;
    case FF_GET_PARAM_GROUP:
    case FF_GET_PARAM_DISPLAY_NAME: {
      auto* request = static_cast<const GetParamGroupStruct*>(input.PointerValue);
      ffglqs::Param* param = request ? PrototypeParam(request->parameterNumber) : nullptr;
      // A parameter without a group still succeeds, with no characters written.
      if (!param)
        answer = Result(FF_FAIL);
      else
        answer = CopyText(request, code == FF_GET_PARAM_GROUP ? param->GetGroup()
                                                              : param->GetDisplayName());
      return true;
    }
    case FF_INSTANTIATE_GL:
      // Success answers a pointer and failure FF_FAIL in UIntValue, so the host must test for that
      // before using the handle.
      answer = Instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
      return true;
    default:
      return false;
  }
}

// Codes addressed to one live instance.
FFMixed AnswerInstance(uint32_t code, FFMixed input, CFFGLPlugin& plugin) {
  const uint32_t index = input.UIntValue;
  switch (code) {
    case FF_GET_PARAMETER_DISPLAY:
      return Pointer(plugin.GetParameterDisplay(index));
    case FF_SET_PARAMETER: {
      auto* request = static_cast<const SetParameterStruct*>(input.PointerValue);
      ffglqs::Param* param = request ? plugin.GetParam(request->ParameterNumber) : nullptr;
      if (!param) return Result(FF_FAIL);
      // The value waits in the parameter until the next frame sends it as a uniform. An option
      // with two or more labels turns 1.6 into 1, which FF_GET_PARAMETER then reports.
      param->SetValue(FloatFromBits(request->NewParameterValue.UIntValue));
      return Result(FF_SUCCESS);
    }
    case FF_GET_PARAMETER: {
      ffglqs::Param* param = plugin.GetParam(index);
      return param ? FloatBits(param->GetValue()) : Result(FF_FAIL);
    }
    case FF_GET_INPUT_STATUS:
      // Input 0 counts as used whether or not the host has connected one, since FF_CONNECT and
      // FF_DISCONNECT change nothing.
      return Result(index == 0 ? FF_INPUT_IN_USE : FF_FAIL);
    case FF_PROCESS_OPENGL: {
      auto* frame = static_cast<const ProcessOpenGLStruct*>(input.PointerValue);
      return Result(frame ? plugin.ProcessOpenGL(*frame) : FF_FAIL);
    }
    case FF_DEINSTANTIATE_GL:
      // The GL release comes before the delete because the destructor does not do it, and it
      // expects the instance's context to be current. Erasing the address makes later calls with
      // this handle fail; plugin is a dangling reference after the delete.
      plugin.DeInitGL();
      State().instances.erase(&plugin);
      delete &plugin;
      return Result(FF_SUCCESS);
    case FF_SET_TIME: {
      // A double does not fit the 32-bit UIntValue, so the time comes by address.
      auto* time = static_cast<const double*>(input.PointerValue);
      if (!time) return Result(FF_FAIL);
      plugin.SetTime(*time);
      return Result(FF_SUCCESS);
    }
    case FF_CONNECT:
    case FF_DISCONNECT:
      return Result(FF_SUCCESS);
    case FF_RESIZE: {
      auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
      if (!viewport) return Result(FF_FAIL);
      // Stored without a GL call; the next frame's resolution uniform picks it up.
      plugin.Resize(*viewport);
      return Result(FF_SUCCESS);
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE:
      // Option elements keep the values 0, 1, 2, ... they were announced with.
      return Result(FF_FAIL);
    case FF_SET_BEATINFO: {
      auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      if (!beat) return Result(FF_FAIL);
      plugin.SetBeatInfo(beat->bpm, beat->barPhase);
      return Result(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO: {
      auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
      if (!host) return Result(FF_FAIL);
      plugin.SetHostInfo(host->name, host->version);
      return Result(FF_SUCCESS);
    }
    case FF_SET_SAMPLERATE:
      plugin.SetSampleRate(index);
      return Result(FF_SUCCESS);
    case FF_GET_PARAMETER_EVENTS: {
      // No parameter changes of our own to report.
      auto* events = static_cast<GetParamEventsStruct*>(input.PointerValue);
      if (!events) return Result(FF_FAIL);
      events->numEvents = 0;
      return Result(FF_SUCCESS);
    }
    case FF_ENABLE_PLUGIN_CAP:
      return Result(GetCapability(index).UIntValue == FF_UNSUPPORTED ? FF_FAIL : FF_SUCCESS);
    default:
      return Result(FF_FAIL);
  }
}

}  // namespace

FFMixed CFFGLPluginManager::Dispatch(uint32_t code, FFMixed input, void* instance) {
  FFMixed answer{};
  // Global codes are tried first, so they work with a null or stale instance.
  if (AnswerGlobal(code, input, answer)) return answer;
  CFFGLPlugin* plugin = LiveInstance(instance);
  if (!plugin) return Result(FF_FAIL);
  return AnswerInstance(code, input, *plugin);
}
