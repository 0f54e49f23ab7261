// A reference held on a model object for the length of a scope: the registry's lookups add one
// that every path of an operation must give back.
#pragma once

#include <utility>

template <typename T> class HeldRef {
public:
    explicit HeldRef(T* object = nullptr) : m_object(object) {}
    ~HeldRef() { reset(); }
    HeldRef(const HeldRef&) = delete;
    HeldRef& operator=(const HeldRef&) = delete;

    // Takes over the new reference and gives the old one back.
    void reset(T* object = nullptr) {
        T* previous = std::exchange(m_object, object);
        if (previous != nullptr)
            previous->Release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object;
};
