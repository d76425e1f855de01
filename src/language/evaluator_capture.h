// Run-time errors raised while the compiler computes a value itself (constant folding,
// constant expressions). The operations raise them as at run time; a capture scope keeps
// them as a number for the compiler to report as a compile error of the line, instead
// of letting them reach a run, the requester of an evaluation, or nothing at all.
#pragma once

namespace qv {

class EngineContext;
struct Evaluation;

class CompileTimeErrors {
public:
    CompileTimeErrors();
    ~CompileTimeErrors();
    CompileTimeErrors(const CompileTimeErrors &) = delete;
    CompileTimeErrors &operator=(const CompileTimeErrors &) = delete;

    // The error raised since the scope began or since the last Take (0 for none); the
    // scope is clear again afterwards.
    int Take();

private:
    struct Saved;
    EngineContext *context_;
    Saved *saved_;
};

}  // namespace qv
