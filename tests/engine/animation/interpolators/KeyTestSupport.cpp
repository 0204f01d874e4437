/*
 * Gives the key tests' streamable array holder its NiObject type data.
 */
#include "tests/engine/animation/interpolators/KeyTestSupport.h"

namespace key_test {

NI_IMPLEMENT_TYPE(KeyArrayObject, NiObject);

}  // namespace key_test
