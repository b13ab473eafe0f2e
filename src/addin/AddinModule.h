// The add-in library as an in-process server: its count of objects and
// locks, its class factory, the folder it lies in, and the registry entries
// of its type library and its control class.
#pragma once

#include "platform/com/ClassFactory.h"
#include "platform/com/Registration.h"

#include <filesystem>
#include <string>

namespace brindle::platform { class Registry; }

namespace brindle::addin {

namespace com = platform::com;

inline constexpr const char* kThreadingModel = "Apartment";
// OLEMISC_SIMPLEFRAME | OLEMISC_ACTSLIKELABEL.
inline constexpr std::uint32_t kMiscStatus = 0x10000 | 0x2000;
inline constexpr int kToolboxBitmap = 1;

// The library's objects and server locks, once in each loaded copy of it.
com::ModuleCount& LibraryModule();

// The file of the library this code lies in, absolute.
std::filesystem::path LibraryFile();

// A factory of ReportButton controls counted in module, whose texts come from
// the catalogues in localeFolder.
com::ComPtr<com::IClassFactory> ReportButtonFactory(com::ModuleCount& module, const std::filesystem::path& localeFolder);

com::TypeLibraryEntry TypeLibraryEntry(const std::filesystem::path& libraryFile);
com::ControlClassEntry ControlClassEntry(const std::filesystem::path& libraryFile);

// Writes the type library and the control class of libraryFile into registry
// (not saved), and removes the same entries.
void RegisterLibrary(platform::Registry& registry, const std::filesystem::path& libraryFile);
void UnregisterLibrary(platform::Registry& registry, const std::filesystem::path& libraryFile);

}  // namespace brindle::addin
