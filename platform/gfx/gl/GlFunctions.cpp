/*
 * Fills the table by looking up each entry point under its own name, going on past a missing one
 * to the end.
 */
#include "platform/gfx/gl/GlFunctions.h"

namespace gfx {

bool GlFunctions::Load(Loader getProcAddress) {
    bool complete = true;
#define CAREMONT_GL_LOAD(type, name)                                      \
    name = reinterpret_cast<type>(getProcAddress(#name));                 \
    complete = complete && name != nullptr;
    CAREMONT_GL_FUNCTIONS(CAREMONT_GL_LOAD)
#undef CAREMONT_GL_LOAD
    return complete;
}

}  // namespace gfx
