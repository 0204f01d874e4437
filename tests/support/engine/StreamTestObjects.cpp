/*
 * Supplies the out-of-class halves of the type declarations, with NiObject as base.
 */
#include "tests/support/engine/StreamTestObjects.h"

namespace stream_test {

NI_IMPLEMENT_TYPE(StreamLeaf, NiObject);
NI_IMPLEMENT_TYPE(StreamNode, NiObject);
NI_IMPLEMENT_TYPE(OldLeaf, NiObject);
NI_IMPLEMENT_TYPE(GroupedData, NiObject);

}  // namespace stream_test
