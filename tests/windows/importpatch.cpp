/*
 * Finds one slot of the running executable's import table by walking the image headers in memory,
 * then swaps the pointer in it. The constructor looks the slot up, saves its old pointer and
 * stores the replacement; the destructor stores the old pointer back. A null m_entry means that
 * nothing is patched, so there is nothing to restore.
 */
#include "importpatch.h"

#include <windows.h>

#include <cstring>

namespace vantile::test {

namespace {

// Writes one pointer into the import table, which the loader leaves read-only.
void Store(void** entry, void* value)
{
    DWORD protection = 0;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection))
        return;
    *entry = value;
    // VirtualProtect fails without a place for the old protection, so the variable that supplies
    // the value also receives it.
    VirtualProtect(entry, sizeof *entry, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), entry, sizeof *entry);
}

// The import table entry of `function` from `dll` in this executable, or nullptr.
void** FindEntry(const char* dll, const char* function)
{
    // Every address in the headers below is an offset from this base.
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    // Where the loader put the function, for tables that keep no names beside the entries.
    const HMODULE module = GetModuleHandleA(dll);
    void* const loaded = module ? reinterpret_cast<void*>(GetProcAddress(module, function)) : nullptr;
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0)
            continue;
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        const auto* names = descriptor->OriginalFirstThunk
            ? reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk)
            : nullptr;
        // Both tables run in parallel: names[i] describes the import whose loaded address is in
        // entries[i], and a zero entry ends the walk.
        for (std::size_t i = 0; entries[i].u1.Function != 0; ++i) {
            bool match = false;
            // An import by ordinal has no name to compare, so it is passed over.
            if (names && !IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)) {
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
                match = std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0;
            } else if (!names) {
                match = loaded && reinterpret_cast<void*>(entries[i].u1.Function) == loaded;
            }
            if (match)
                return reinterpret_cast<void**>(&entries[i].u1.Function);
        }
    }
    return nullptr;
}

} // namespace

ImportPatch::ImportPatch(const char* dll, const char* function, void* replacement)
    : m_entry(FindEntry(dll, function))
{
    if (!m_entry)
        return;
    // Saved before the store, which overwrites the only copy in the table.
    m_original = *m_entry;
    Store(m_entry, replacement);
    // Store returns silently when the page cannot be made writable, so reading the entry back is
    // what shows failure.
    if (*m_entry != replacement)
        m_entry = nullptr;
}

ImportPatch::~ImportPatch()
{
    if (m_entry)
        Store(m_entry, m_original);
}

} // namespace vantile::test
