#pragma once
// Takes over a describe text and frees it.

#include <string>

inline std::string TakeText(char* pcText) {
    std::string kText = pcText ? pcText : "(null)";
    delete[] pcText;
    return kText;
}
