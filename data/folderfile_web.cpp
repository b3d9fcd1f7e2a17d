// The browser's storage under the folder: Emscripten keeps the files in memory and copies
// them to the browser's IndexedDB when asked. A save waits for that copy (the program is
// suspended meanwhile, by Asyncify), so that it is reported done only once it is stored.

#include "folderfile.h"

#include <emscripten.h>

#include <cerrno>

// While the storage works the page takes no input: a click or a key would otherwise reach
// the program in the middle of the save. The code is ENOSPC for a full storage, EACCES for
// one the browser refuses to this page (private windows, blocked storage), EIO otherwise.
EM_ASYNC_JS(int, vantile_persist_folder, (int enospc, int eacces, int eio), {
    const page = Module['vantilePage'];
    if (page && page.busy) page.busy(true);
    try {
        const error = await new Promise((resolve) => {
            try {
                FS.syncfs(false, resolve);
            } catch (e) {
                resolve(e);
            }
        });
        if (!error) return 0;
        const name = String((error && error.name) || error);
        if (page && page.storageFailed) page.storageFailed(name);
        if (/Quota/i.test(name)) return enospc;
        if (/Security|NotAllowed|InvalidState|Unknown/i.test(name)) return eacces;
        return eio;
    } finally {
        if (page && page.busy) page.busy(false);
    }
});

namespace vantile::detail {

int PersistFolder()
{
    return vantile_persist_folder(ENOSPC, EACCES, EIO);
}

} // namespace vantile::detail
