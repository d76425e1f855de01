#include "editor/browser/type_list.h"

#include <algorithm>

namespace qv::browser {

namespace {

constexpr long kMaxMembers = 200;

std::string InterfaceName(ITypeInfo *type) {
    ITypeInfo *dispatch = OA_GetDispatchType(type);
    std::string name = TypeName(dispatch);
    if (dispatch) dispatch->Release();
    return name;
}

}  // namespace

std::string Take(BSTRA text) {
    std::string result = text ? std::string(reinterpret_cast<const char *>(text),
                                            SysStringByteLen(reinterpret_cast<BSTR>(text)))
                              : std::string();
    if (text) SysFreeString(reinterpret_cast<BSTR>(text));
    return result;
}

std::string TypeName(ITypeInfo *type) {
    if (!type) return std::string();
    BSTR name = nullptr;
    type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    std::string text = SysStringLen(name) ? Take(OA_AsciiFromBSTRW(name)) : std::string();
    SysFreeString(name);
    return text;
}

std::vector<MemberText> ReadMembers(ITypeInfo *type, bool *none) {
    std::vector<MemberText> members;
    *none = true;
    for (long i = 0; type && i < kMaxMembers; ++i) {
        std::string text = Take(OA_GetTypeDescA(type, i, 1));
        if (text.empty()) break;
        *none = false;
        MemberText member;
        if (!ParseMemberText(text, &member) || member.hidden) continue;
        if (FollowsValue(member.kind)) {
            members.erase(std::remove_if(members.begin(), members.end(),
                                         [&](const MemberText &m) {
                                             return FollowsValue(m.kind) &&
                                                    SameName(m.name, member.name);
                                         }),
                          members.end());
        }
        members.push_back(member);
    }
    return members;
}

int FindMember(const std::vector<MemberText> &members, const std::string &name) {
    for (size_t i = 0; i < members.size(); ++i)
        if (SameName(members[i].name, name)) return static_cast<int>(i);
    return -1;
}

TypeList::~TypeList() {
    for (TypeEntry &t : entries)
        if (t.type) t.type->Release();
}

void TypeList::Add(const std::string &name, ITypeInfo *type) {
    entries.push_back({name, type, InterfaceName(type)});
}

void TypeList::AddExtensionTypes(CODEUNIT unit) {
    for (long i = 0;; ++i) {
        OA_InvokeErrorSilent();
        ITypeInfo *type = CU_ExtensionType(unit, i);
        if (!type) break;
        OA_InvokeErrorSilent();
        Add(Take(CU_ExtensionTypeName(unit, i)), type);
    }
}

int TypeList::Find(const std::string &name) const {
    for (size_t i = 0; i < entries.size(); ++i)
        if (SameName(entries[i].name, name)) return static_cast<int>(i);
    return -1;
}

int TypeList::Followed(const std::string &typeName) const {
    int named = Find(typeName);
    if (named >= 0 || typeName.empty()) return named;
    for (size_t i = 0; i < entries.size(); ++i)
        if (SameName(entries[i].interfaceName, typeName)) return static_cast<int>(i);
    return -1;
}

StartPoint TypeList::Locate(const std::string &e) const {
    StartPoint start;
    bool none = true;
    size_t dot = e.find('.');
    if (dot != std::string::npos) {
        int type = Find(e.substr(0, dot + 1));
        size_t at = dot + 1;
        while (type >= 0) {
            size_t next = e.find('.', at);
            std::string part =
                e.substr(at, next == std::string::npos ? std::string::npos : next - at);
            std::vector<MemberText> members = ReadMembers(entries[type].type, &none);
            int member = FindMember(members, part);
            if (member < 0) break;
            start = {type, member};
            if (next == std::string::npos) break;
            type = Followed(members[member].typeName);
            at = next + 1;
        }
        if (start.member >= 0) return start;
    } else {
        for (size_t t = 0; t < entries.size(); ++t) {
            if (entries[t].name != "(extensions)") continue;
            int member = FindMember(ReadMembers(entries[t].type, &none), e);
            if (member >= 0) return {static_cast<int>(t), member};
        }
    }
    int named = Find(e);
    return {named >= 0 ? named : 0, -1};
}

}  // namespace qv::browser
