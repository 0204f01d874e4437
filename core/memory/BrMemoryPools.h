#pragma once
// The game's four named pools and the slot bindings made before anything else allocates:
// "ThirdParty" behind global new and delete, "TestPool" for records and objects,
// "StringPool" through which all text is copied, "ScratchPool" for temporary buffers.

#include <cstdint>

class BrHeapAllocator;
class BrPoolAllocator;

class BrMemoryPools {
public:
    static constexpr std::uint32_t kThirdPartyBytes = 536870912;
    static constexpr std::uint32_t kTestPoolBytes = 134217728;
    static constexpr std::uint32_t kStringPoolBytes = 4194304;
    static constexpr std::uint32_t kScratchPoolBytes = 15728640;

    // Creates the pools in order and binds them. False (with a message) when a region could
    // not be reserved; the slots then stay with the process heap.
    static bool Create();
    // Around the mass teardown of a running game: "ThirdParty" and "TestPool" stop sorting
    // their free lists, and sort them once when resumed.
    static void SetBinsSuspended(bool bSuspended);
    // The end of the run: "TestPool" deleted, the shared empty texts released, "StringPool"
    // and "ScratchPool" deleted, "ThirdParty" destroyed in place. Blocks freed later into any
    // of the four regions are ignored.
    static void Release();

    static BrPoolAllocator* GetThirdParty();
    static BrPoolAllocator* GetTestPool();
    static BrHeapAllocator* GetStringPool();
    static BrPoolAllocator* GetScratchPool();
};
