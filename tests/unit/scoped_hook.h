// ScopedHook: one of the engine's hooks replaced for a test's duration; the installed one
// comes back when the scope ends, so later tests see the engine's own.
#pragma once

#include "core/engine_hooks.h"

template <typename T>
class ScopedHook {
public:
    ScopedHook(T qv::EngineHooks::*field, T value) : field_(field), saved_(qv::Hooks().*field) {
        Set(value);
    }
    ~ScopedHook() { Set(saved_); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

    void Set(T value) {
        qv::EngineHooks hooks = qv::Hooks();
        hooks.*field_ = value;
        qv::InstallEngineHooks(hooks);
    }

private:
    T qv::EngineHooks::*field_;
    T saved_;
};
