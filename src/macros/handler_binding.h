// Handler prototypes of a context and their binding to the procedures of modules as they
// compile: a public procedure with a prototype's name and exactly its signature becomes
// the handler's procedure, until its module goes.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <stdint.h>

#include <vector>

#include "values/type_code.h"

namespace qv {

class Compiler;
class Module;
struct Procedure;

struct HandlerPrototype {
    static constexpr int kMaxParameters = 31;

    BSTR text = nullptr;               // prefixed with "Public " when it lacked it
    BSTR name = nullptr;
    bool function = false;             // a Function, else a Sub
    TypeCode resultType = 0;           // 0 for a Sub
    TypeCode parameterTypes[kMaxParameters] = {};
    int parameterCount = 0;
    uint32_t byReferenceMask = 0;      // bit n set unless parameter n is ByVal
    uint32_t optionalMask = 0;
    bool paramArray = false;           // the last parameter collects the rest
    void *owner = nullptr;             // the handler object
    Procedure *bound = nullptr;        // none until a matching procedure compiles
    Module *boundModule = nullptr;
};

// The context's handler list (prototypes are owned by their handler objects).
class HandlerList {
public:
    void Add(HandlerPrototype *prototype) { prototypes.push_back(prototype); }
    void Remove(HandlerPrototype *prototype);
    // A procedure that is not Private, just parsed in module (its header line current):
    // binds it to the prototype of its name, or reports why it does not match.
    void Bind(Compiler &compiler, Module *module, Procedure &procedure);
    // The module goes: its procedures stop being handlers.
    void Unbind(const Module *module);

private:
    std::vector<HandlerPrototype *> prototypes;
};

// The hook the procedure headers call: binds through the compiling module's context.
void BindHandlerPrototypes(Compiler &compiler, Procedure &procedure);

}  // namespace qv
