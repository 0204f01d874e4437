// Gives the shared precompiled test header a translation unit to live in.
