// Linked into each Linux library that carries its own copy of libstdc++ (CMakeLists.txt,
// link_runtime_statically). That copy keeps an emergency exception pool of about 70 KB on
// the heap, which nothing frees when the library is unloaded: a host that loads and unloads
// plugins (a scan, a set closed and opened) would lose it at every load. The runtime's own
// release of it runs when the library goes, after its static objects are destroyed.
namespace __gnu_cxx {
void __freeres() noexcept;
}

__attribute__((destructor)) static void ReleaseRuntimePool() { __gnu_cxx::__freeres(); }
