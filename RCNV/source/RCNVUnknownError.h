// No exception leaves a method of the library's classes: one that is thrown ends the method with
// RCNV_ERR_UNKNOWN and the line "<method>-->,Unknown error".
#pragma once

#include <stdexcept>

#include "CDebugLogMac.h"
#include "RCNV.h"

template <typename Method> RCNVResultCode CatchUnknownError(const char* name, Method&& method) noexcept {
    try {
        return method();
    } catch (...) {
        DEBUG_LOG("%s-->,Unknown error", name);
        return RCNV_ERR_UNKNOWN;
    }
}

// A library singleton that a method needs; its absence is a fault that ends the method as unknown.
template <typename Singleton> Singleton& RequireInstance(Singleton* instance) {
    if (instance == nullptr)
        throw std::logic_error("a library singleton is missing");
    return *instance;
}

// The singleton of a library class that a method needs.
template <typename Singleton> Singleton& Instance() {
    return RequireInstance(Singleton::GetInstance());
}
