/*
 * Wraps SDL's four memory functions so that a mutex-guarded set holds the address of each block
 * SDL currently owns. A static initializer saves the previous functions and installs the wrappers,
 * which forward to them and update the set; Live and IsLive query it under the same lock.
 */
#include "SdlHeap.h"

#include <SDL.h>

#include <mutex>
#include <unordered_set>

namespace {

// Never destroyed: SDL may still free blocks while the process ends.
struct Record {
    std::mutex lock;
    std::unordered_set<const void*> blocks;
};

Record& TheRecord() {
    static Record* record = new Record;
    return *record;
}

SDL_malloc_func sdlMalloc = nullptr;
SDL_calloc_func sdlCalloc = nullptr;
SDL_realloc_func sdlRealloc = nullptr;
SDL_free_func sdlFree = nullptr;

void Note(const void* block) {
    Record& record = TheRecord();
    // The set allocates through operator new, not SDL, so inserting under this lock does not
    // re-enter Malloc.
    std::lock_guard<std::mutex> hold(record.lock);
    record.blocks.insert(block);
}

void Forget(const void* block) {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.blocks.erase(block);
}

void* SDLCALL Malloc(size_t size) {
    void* block = sdlMalloc(size);
    if (block != nullptr) Note(block);
    return block;
}

void* SDLCALL Calloc(size_t count, size_t size) {
    void* block = sdlCalloc(count, size);
    if (block != nullptr) Note(block);
    return block;
}

void* SDLCALL Realloc(void* block, size_t size) {
    void* moved = sdlRealloc(block, size);
    // A null result with a nonzero size is a failure that leaves the old block allocated, so it
    // stays recorded; with size 0 it counts as freed.
    if (block != nullptr && (moved != nullptr || size == 0)) Forget(block);
    if (moved != nullptr) Note(moved);
    return moved;
}

void SDLCALL Free(void* block) {
    if (block == nullptr) return;
    // Forgotten before it is freed: afterwards another thread could be given the same address, and
    // its new entry would be erased.
    Forget(block);
    sdlFree(block);
}

[[maybe_unused]] const bool installed = [] {
    TheRecord();
    // The originals must be saved before the wrappers go in, since the wrappers call through these
    // pointers.
    SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
    return SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, Free) == 0;
}();

}  // namespace

namespace sdlheap {

std::size_t Live() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.blocks.size();
}

bool IsLive(const void* block) {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.blocks.count(block) != 0;
}

}  // namespace sdlheap
