#pragma once

namespace vantile::test {

/// Sends this executable's calls of one imported function elsewhere, for as long as it
/// lives, by rewriting the function's entry in the executable's import address table.
/// The data library is linked into the test executable statically, so its calls of the
/// system's functions go through that table: a test can make them fail at will, and the
/// program itself carries no hook for it. Calls from DLLs (Qt's among them) are untouched.
class ImportPatch {
public:
    /// dll as the import table names it ("KERNEL32.dll", any case), function by name.
    ImportPatch(const char* dll, const char* function, void* replacement);
    ~ImportPatch();
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    /// Whether the entry was found and rewritten.
    bool Applied() const { return m_entry != nullptr; }
    /// The function that the entry held before.
    void* Original() const { return m_original; }

private:
    void** m_entry = nullptr;
    void* m_original = nullptr;
};

} // namespace vantile::test
