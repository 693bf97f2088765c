// The element index: one record per element, stored in blocks of 65,536 records so that
// growing a large index never moves the records already written.
#pragma once

#include <cstdint>
#include <memory>

struct ElementRecord {
    int32_t start;           // offset of the element's '<'
    int32_t length;          // '<' through the end tag's '>'; start tag only when there is no end tag
    uint32_t startTagLength : 31;
    uint32_t unended : 1;    // start tag not closed by "/>" and no end tag found for it
    uint32_t endTagLength : 31;
    uint32_t notWellFormed : 1;  // record 0 only: some parse error occurred
    int32_t parent;
    int32_t firstChild;
    int32_t next;
    int32_t prev;            // for a first child: the parent's last child
};

class ElementIndex {
public:
    static constexpr int32_t BlockSize = 65536;

    ElementIndex() = default;
    ElementIndex(const ElementIndex&) = delete;
    ElementIndex& operator=(const ElementIndex&) = delete;

    ElementRecord& operator[](int32_t n) { return blocks[n / BlockSize][n % BlockSize]; }
    const ElementRecord& operator[](int32_t n) const { return blocks[n / BlockSize][n % BlockSize]; }

    // Grows storage toward `requested` records (0: half again the records in use), at most
    // one block per call. Existing records keep their numbers and contents.
    void grow(int32_t recordsInUse, int32_t requested = 0);

    int32_t indexCapacity = 0;       // records for which storage exists
    int32_t blockTableCapacity = 0;  // slots in the table of block pointers

private:
    std::unique_ptr<std::unique_ptr<ElementRecord[]>[]> blocks;
};
