/*
 * Implements the type declaration of TestTexture, with NiTexture as base.
 */
#include "tests/support/engine/TestTexture.h"

namespace test_support {

NI_IMPLEMENT_TYPE(TestTexture, NiTexture);

}  // namespace test_support
