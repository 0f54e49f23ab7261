// Fields of records that one thread replaces while others read them: numbers are atomics, texts
// are swapped whole under a small lock, so a reader never sees half of a value.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

// An atomic number that copies like the number it holds, so records made of them stay copyable.
template <typename T> class AtomicValue {
public:
    AtomicValue(T value = T{}) noexcept : m_value(value) {}
    AtomicValue(const AtomicValue& other) noexcept : m_value(other.load()) {}
    AtomicValue& operator=(const AtomicValue& other) noexcept {
        store(other.load());
        return *this;
    }
    AtomicValue& operator=(T value) noexcept {
        store(value);
        return *this;
    }
    operator T() const noexcept { return load(); }

    T load() const noexcept { return m_value.load(); }
    void store(T value) noexcept { m_value.store(value); }

private:
    std::atomic<T> m_value;
};

// A text that readers receive as a copy; a writer replaces it whole.
class SharedString {
public:
    SharedString(std::string value = {}) : m_value(std::move(value)) {}
    SharedString(const char* value) : m_value(value) {}
    SharedString(const SharedString& other) : m_value(other.Get()) {}
    SharedString& operator=(const SharedString& other) {
        if (this != &other)
            Set(other.Get());
        return *this;
    }
    SharedString& operator=(std::string value) {
        Set(std::move(value));
        return *this;
    }
    SharedString& operator=(const char* value) {
        Set(value);
        return *this;
    }
    operator std::string() const { return Get(); }

    std::string Get() const {
        std::lock_guard lock(m_lock);
        return m_value;
    }
    void Set(std::string value) {
        {
            std::lock_guard lock(m_lock);
            m_value.swap(value);
        }
        // The old text is freed here, outside the lock.
    }

private:
    mutable std::mutex m_lock;
    std::string m_value;
};
