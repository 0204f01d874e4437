#pragma once
// What the engine libraries' tests share: walking a library's creator table against the
// names files use for its classes.
//
// Header only, like StreamTestSupport.h.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/stream/NiObjectStream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace test_support {

// Checks that `Library` registers exactly `kRegistrations`, in their order: every name at its
// index, with a creator unless the row is marked pending (bPending), the stream finding the
// same. Each built class's fresh object goes to `checkObject(spObject, kRow)` for the checks
// a library adds.
template <typename Library, typename Registration, std::size_t N, typename CheckObject>
void ExpectRegistrationsInOrder(const Registration (&kRegistrations)[N], CheckObject checkObject) {
    ASSERT_EQ(Library::GetCreatorCount(), N);
    EXPECT_TRUE(Library::IsStarted());
    for (std::uint32_t i = 0; i < Library::GetCreatorCount(); ++i) {
        const Registration& kExpected = kRegistrations[i];
        SCOPED_TRACE(kExpected.pcName);
        EXPECT_STREQ(Library::GetCreatorName(i), kExpected.pcName);
        EXPECT_EQ(Library::HasCreator(i), !kExpected.bPending);
        const NiObjectStream::CreateFunction pfnCreate = NiObjectStream::FindCreator(kExpected.pcName);
        if (kExpected.bPending) {
            EXPECT_EQ(pfnCreate, nullptr);
            continue;
        }
        ASSERT_NE(pfnCreate, nullptr);
        NiPointer<NiObject> spObject = pfnCreate();
        ASSERT_NE(spObject, nullptr);
        checkObject(spObject, kExpected);
    }
}

}  // namespace test_support
