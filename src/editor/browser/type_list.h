// The browser's list of types: each entry's name and referenced type information, the
// members of a type as the browser lists them, the member an expression names, and the
// entry a member's value or result type leads to. No window involved.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "editor/browser/member_text.h"
#include "quorvel.h"

namespace qv::browser {

struct TypeEntry {
    std::string name;
    ITypeInfo *type = nullptr;  // referenced; null for an object without one
    std::string interfaceName;  // the name of its dispatch interface
};

// Where the browser starts: a type and, when the expression named one, a member.
struct StartPoint {
    int type = 0;
    int member = -1;
};

class TypeList {
public:
    TypeList() = default;
    TypeList(const TypeList &) = delete;
    TypeList &operator=(const TypeList &) = delete;
    ~TypeList();

    // Takes over the reference to `type` (which may be null).
    void Add(const std::string &name, ITypeInfo *type);
    // The extension types of the unit, in its order.
    void AddExtensionTypes(CODEUNIT unit);

    int Count() const { return static_cast<int>(entries.size()); }
    const TypeEntry &At(int index) const { return entries[index]; }

    // The entry of that name (without regard to case), or -1.
    int Find(const std::string &name) const;
    // The entry of that name, or the class entry whose dispatch interface has that name
    // (results are typed by interfaces, the list names classes); -1 when none.
    int Followed(const std::string &typeName) const;
    // The member names a design-state expression leads to: "Prefix.Member.Member..."
    // through the prefix's entry, a plain name among the global extensions' members,
    // else the entry of that name, else the first entry.
    StartPoint Locate(const std::string &expression) const;

private:
    std::vector<TypeEntry> entries;
};

// The members of a type in listing order (at most 200 descriptions read): hidden ones
// left out, a property described twice (get and let) kept once as its later entry.
// `none` tells whether the type had no member description at all.
std::vector<MemberText> ReadMembers(ITypeInfo *type, bool *none);

// The index of the member of that name, or -1.
int FindMember(const std::vector<MemberText> &members, const std::string &name);

// The name of a type information ("" when it has none).
std::string TypeName(ITypeInfo *type);

// An "A" string as a std::string; the string is freed.
std::string Take(BSTRA text);

}  // namespace qv::browser
