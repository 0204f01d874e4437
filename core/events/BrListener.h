#pragma once
// The one observer interface of the program: a source calls OnEvent with itself, and the
// listener tells its sources apart by that pointer.

class BrEventSource;

class BrListener {
public:
    constexpr BrListener() = default;
    // Does not unsubscribe: an object leaves its sources itself before it dies.
    virtual ~BrListener() = default;

    virtual void OnEvent(BrEventSource* pkSource) = 0;

protected:
    constexpr BrListener(const BrListener&) = default;
    constexpr BrListener& operator=(const BrListener&) = default;
};
