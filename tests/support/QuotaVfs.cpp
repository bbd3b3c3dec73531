/*
 * Passes every SQLite file call on to the default file system, but makes each write to a named
 * file ask a ledger first whether the file may grow. The ledger keeps one size per file name for
 * the whole process, behind a mutex. Opening, writing, truncating and deleting keep those sizes in
 * step with the disk, and a write that would push their sum over the limit gets SQLITE_FULL. A
 * connection has to name this file system to use it, after install() has registered it.
 */
#include "tests/support/QuotaVfs.hpp"

#include <sqlite3.h>

#include <limits>
#include <map>
#include <mutex>

namespace test_support {

namespace {

// Shared by the hooks and the QuotaVfs methods. The limit starts at the largest 64-bit value,
// which stands for no limit.
struct Ledger {
    std::mutex mutex;
    std::map<std::string, std::int64_t> sizes;
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    int refusals = 0;

    // The caller must already hold the mutex, which this does not take. The sum is worked out
    // afresh on each call, so there is no running total to keep in step when a size changes.
    std::int64_t total() const {
        std::int64_t sum = 0;
        for (const auto& [name, size] : sizes) {
            sum += size;
        }
        return sum;
    }
};

Ledger& ledger() {
    static Ledger instance;
    return instance;
}

// A file of this system: the header SQLite sees, followed by the real file's own state.
struct QuotaFile {
    // Must stay the first member: SQLite hands the hooks a pointer to this header, and they cast
    // it back to the whole QuotaFile.
    sqlite3_file base;
    // Points just past this struct, into the same block of memory that SQLite allocates, so it is
    // never freed on its own.
    sqlite3_file* real;
    std::string* name; // null for temporary files, which are not counted
};

// Looked up once and kept. install() registers its own file system as a non-default one, so this
// lookup does not find the quota hooks and they cannot end up calling themselves.
sqlite3_vfs* realVfs() {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    return real;
}

sqlite3_file* realOf(sqlite3_file* file) {
    return reinterpret_cast<QuotaFile*>(file)->real;
}

// Frees the name but leaves the ledger entry, because a closed file still takes up its bytes on
// the disk.
int quotaClose(sqlite3_file* file) {
    auto* f = reinterpret_cast<QuotaFile*>(file);
    const int rc = f->real->pMethods != nullptr ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    delete f->name;
    f->name = nullptr;
    return rc;
}

int quotaRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    return realOf(file)->pMethods->xRead(realOf(file), out, amount, offset);
}

// The file has to reach offset + amount: 4096 bytes at offset 8192 ask for a size of 12288. A
// refused write never reaches the real file, so its contents stay as they were.
int quotaWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* f = reinterpret_cast<QuotaFile*>(file);
    if (f->name != nullptr && !QuotaVfs::install().grow(*f->name, offset + amount)) {
        return SQLITE_FULL;
    }
    return f->real->pMethods->xWrite(f->real, data, amount, offset);
}

// The ledger follows only after the real file has changed. A cut gives its bytes back to the quota
// at once.
int quotaTruncate(sqlite3_file* file, sqlite3_int64 size) {
    auto* f = reinterpret_cast<QuotaFile*>(file);
    const int rc = f->real->pMethods->xTruncate(f->real, size);
    if (rc == SQLITE_OK && f->name != nullptr) {
        QuotaVfs::install().resize(*f->name, size);
    }
    return rc;
}

int quotaSync(sqlite3_file* file, int flags) {
    return realOf(file)->pMethods->xSync(realOf(file), flags);
}
int quotaFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return realOf(file)->pMethods->xFileSize(realOf(file), size);
}
int quotaLock(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xLock(realOf(file), level);
}
int quotaUnlock(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}
int quotaCheckReservedLock(sqlite3_file* file, int* out) {
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), out);
}
int quotaFileControl(sqlite3_file* file, int op, void* arg) {
    // Growing a file in chunks would bypass the write hook.
    if (op == SQLITE_FCNTL_CHUNK_SIZE || op == SQLITE_FCNTL_SIZE_HINT) {
        // SQLite's answer for an operation that a file system does not know, so SQLite carries on
        // without it.
        return SQLITE_NOTFOUND;
    }
    return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}
int quotaSectorSize(sqlite3_file* file) {
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}
int quotaDeviceCharacteristics(sqlite3_file* file) {
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}
// The shared memory calls go straight through and leave the ledger alone, so what they map is not
// counted against the quota.
int quotaShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
}
int quotaShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}
void quotaShmBarrier(sqlite3_file* file) {
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}
int quotaShmUnmap(sqlite3_file* file, int deleteFlag) {
    return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}

// Version 2: no memory-mapped reads, so every byte goes through the hooks above.
const sqlite3_io_methods QUOTA_METHODS = {
    2,
    quotaClose,
    quotaRead,
    quotaWrite,
    quotaTruncate,
    quotaSync,
    quotaFileSize,
    quotaLock,
    quotaUnlock,
    quotaCheckReservedLock,
    quotaFileControl,
    quotaSectorSize,
    quotaDeviceCharacteristics,
    quotaShmMap,
    quotaShmLock,
    quotaShmBarrier,
    quotaShmUnmap,
    nullptr,
    nullptr,
};

int quotaOpen(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<QuotaFile*>(file);
    // SQLite closes a file only when its methods are set, so they stay null until the open has
    // succeeded. The name is likewise allocated only after that point, and a failed open leaves
    // nothing to free.
    f->base.pMethods = nullptr;
    // The first byte after this struct; install() asks for that extra space through szOsFile.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->name = nullptr;
    const int rc = realVfs()->xOpen(realVfs(), name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        return rc;
    }
    if (name != nullptr) {
        f->name = new std::string(name);
        // A file that already has contents counts from the moment it is opened. This is not
        // checked against the limit, so opening a large file can leave room() negative.
        sqlite3_int64 size = 0;
        f->real->pMethods->xFileSize(f->real, &size);
        QuotaVfs::install().resize(*f->name, size);
    }
    f->base.pMethods = &QUOTA_METHODS;
    return SQLITE_OK;
}

int quotaDelete(sqlite3_vfs* /*vfs*/, const char* name, int syncDir) {
    const int rc = realVfs()->xDelete(realVfs(), name, syncDir);
    // A file that could not be deleted keeps its bytes in the ledger.
    if (rc == SQLITE_OK) {
        QuotaVfs::install().forget(name);
    }
    return rc;
}

int quotaAccess(sqlite3_vfs* /*vfs*/, const char* name, int flags, int* out) {
    return realVfs()->xAccess(realVfs(), name, flags, out);
}
int quotaFullPathname(sqlite3_vfs* /*vfs*/, const char* name, int size, char* out) {
    return realVfs()->xFullPathname(realVfs(), name, size, out);
}
void* quotaDlOpen(sqlite3_vfs* /*vfs*/, const char* name) {
    return realVfs()->xDlOpen(realVfs(), name);
}
void quotaDlError(sqlite3_vfs* /*vfs*/, int size, char* out) {
    realVfs()->xDlError(realVfs(), size, out);
}
void (*quotaDlSym(sqlite3_vfs* /*vfs*/, void* handle, const char* symbol))(void) {
    return realVfs()->xDlSym(realVfs(), handle, symbol);
}
void quotaDlClose(sqlite3_vfs* /*vfs*/, void* handle) {
    realVfs()->xDlClose(realVfs(), handle);
}
int quotaRandomness(sqlite3_vfs* /*vfs*/, int size, char* out) {
    return realVfs()->xRandomness(realVfs(), size, out);
}
int quotaSleep(sqlite3_vfs* /*vfs*/, int micros) {
    return realVfs()->xSleep(realVfs(), micros);
}
int quotaCurrentTime(sqlite3_vfs* /*vfs*/, double* out) {
    return realVfs()->xCurrentTime(realVfs(), out);
}
int quotaGetLastError(sqlite3_vfs* /*vfs*/, int size, char* out) {
    return realVfs()->xGetLastError != nullptr ? realVfs()->xGetLastError(realVfs(), size, out) : 0;
}
int quotaCurrentTimeInt64(sqlite3_vfs* /*vfs*/, sqlite3_int64* out) {
    return realVfs()->xCurrentTimeInt64(realVfs(), out);
}

} // namespace

QuotaVfs& QuotaVfs::install() {
    static QuotaVfs instance;
    // Static because SQLite keeps the pointer it is given at registration and reads through it
    // later.
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v{};
        v.iVersion = 2;
        // Room for both states in one block: this struct first, then as many bytes as the real
        // file system needs for its own.
        v.szOsFile = static_cast<int>(sizeof(QuotaFile)) + realVfs()->szOsFile;
        v.mxPathname = realVfs()->mxPathname;
        v.zName = NAME;
        v.xOpen = quotaOpen;
        v.xDelete = quotaDelete;
        v.xAccess = quotaAccess;
        v.xFullPathname = quotaFullPathname;
        v.xDlOpen = quotaDlOpen;
        v.xDlError = quotaDlError;
        v.xDlSym = quotaDlSym;
        v.xDlClose = quotaDlClose;
        v.xRandomness = quotaRandomness;
        v.xSleep = quotaSleep;
        v.xCurrentTime = quotaCurrentTime;
        v.xGetLastError = quotaGetLastError;
        v.xCurrentTimeInt64 = quotaCurrentTimeInt64;
        return v;
    }();
    // The 0 keeps the default file system in place. Being static, the registration runs on the
    // first call only, so the hooks can call install() freely to reach the instance.
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    (void)registered;
    return instance;
}

// Takes effect at the next write that grows a file. A limit below what is already held removes
// nothing.
void QuotaVfs::setLimit(std::int64_t bytes) {
    const std::lock_guard lock(ledger().mutex);
    ledger().limit = bytes;
}

void QuotaVfs::removeLimit() {
    setLimit(std::numeric_limits<std::int64_t>::max());
}

std::int64_t QuotaVfs::used() const {
    const std::lock_guard lock(ledger().mutex);
    return ledger().total();
}

// Negative when the files hold more than the limit, as after lowering it below used().
std::int64_t QuotaVfs::room() const {
    const std::lock_guard lock(ledger().mutex);
    return ledger().limit - ledger().total();
}

int QuotaVfs::refusals() const {
    const std::lock_guard lock(ledger().mutex);
    return ledger().refusals;
}

// With a limit of 10000 and two files of 4096 each, growing one to 8192 would make 8192 + 4096 =
// 12288, so it is refused, counted, and the recorded size stays 4096. Rewriting bytes within the
// recorded size passes even when the ledger is over the limit. A name not seen before starts at 0.
bool QuotaVfs::grow(const std::string& name, std::int64_t newSize) {
    const std::lock_guard lock(ledger().mutex);
    auto& size = ledger().sizes[name];
    if (newSize <= size) {
        return true;
    }
    if (ledger().total() + (newSize - size) > ledger().limit) {
        ++ledger().refusals;
        return false;
    }
    size = newSize;
    return true;
}

// Records the size as a fact, up or down, without asking the limit; only grow() can refuse.
void QuotaVfs::resize(const std::string& name, std::int64_t newSize) {
    const std::lock_guard lock(ledger().mutex);
    ledger().sizes[name] = newSize;
}

void QuotaVfs::forget(const std::string& name) {
    const std::lock_guard lock(ledger().mutex);
    ledger().sizes.erase(name);
}

} // namespace test_support
