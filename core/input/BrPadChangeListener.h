#pragma once
// Told by the pad watcher when gamepads were plugged in or out; the value is always 0.

#include <cstdint>

class BrPadChangeListener {
public:
    virtual ~BrPadChangeListener() = default;
    virtual void OnPadsChanged(std::int32_t iValue) = 0;

protected:
    BrPadChangeListener() = default;
    BrPadChangeListener(const BrPadChangeListener&) = default;
    BrPadChangeListener& operator=(const BrPadChangeListener&) = default;
};
